// screen_method.cpp -- screen 2 (画面2, 圧縮方式指定): the user picks ハフマン方式
// or LZ77方式 and presses 圧縮スタート; the screen checks the choice, probes that a
// file can be created in the destination folder, asks the engine to compress into
// folder\title.eon (or .0e2) and opens the screen for the outcome. 戻る returns to
// screen 1.
#include <cstdio>

#include "engine.h"
#include "path_cp932.h"
#include "screens.h"
#include "shell.h"
#include "texts.h"

enum {
    // clang-format off
    ID_METHOD_GROUP   = 1,
    ID_METHOD_HUFFMAN = 2,
    ID_METHOD_LZ77    = 3,
    ID_METHOD_START   = 4,
    ID_METHOD_BACK    = 5,
    // clang-format on
};

enum { FONT_ALL, FONT_COUNT };

namespace {

// The two auto radio buttons form one group, begun by the Huffman one; neither is
// checked at creation, and only the user's clicks ever change them.
const control_def CONTROLS[] = {
    // clang-format off
//   id                 class     text              exstyle style                          x    y    w    h  font
    {ID_METHOD_GROUP,   "BUTTON", TXT_METHOD_GROUP, 0,     BS_GROUPBOX | WS_GROUP,        35,  35, 320, 100, FONT_ALL},
    {ID_METHOD_HUFFMAN, "BUTTON", TXT_HUFFMAN,      0,     BS_AUTORADIOBUTTON | WS_GROUP, 60,  60, 150,  30, FONT_ALL},
    {ID_METHOD_LZ77,    "BUTTON", TXT_LZ77,         0,     BS_AUTORADIOBUTTON,            60,  90, 150,  30, FONT_ALL},
    {ID_METHOD_START,   "BUTTON", TXT_START,        0x300, BS_PUSHBUTTON,                 80, 200, 100,  50, FONT_ALL},
    {ID_METHOD_BACK,    "BUTTON", TXT_BACK,         0x300, BS_PUSHBUTTON,                210, 200, 100,  50, FONT_ALL},
    // clang-format on
};
const int TRANSPARENT_IDS[] = {ID_METHOD_GROUP, ID_METHOD_HUFFMAN, ID_METHOD_LZ77};

HFONT method_fonts[FONT_COUNT];

// The compressed file's extension for each method: the title keeps its own
// extension and gets this one appended.
#define EXT_EON ".eon"
#define EXT_0E2 ".0e2"

LRESULT method_on_create(HWND hwnd, const CREATESTRUCTA* cs) {
    method_fonts[FONT_ALL] = create_screen_font(12, FACE_MINCHO);
    create_controls(hwnd, cs->hInstance, CONTROLS, sizeof(CONTROLS) / sizeof(CONTROLS[0]),
                    method_fonts);
    return 0;
}

bool method_is_checked(HWND hwnd, int id) {
    return SendMessageA(GetDlgItem(hwnd, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// The Huffman probe: probe_path is the output file itself, which compression
// replaces anyway, so opening it with "wb" (create or empty) is harmless.
bool method_probe_huffman() {
    std::FILE* probe = std::fopen(probe_path, "wb");
    if (probe == nullptr) return false;
    // Closed before the engine opens the same file.
    std::fclose(probe);
    return true;
}

// The LZ77 probe: probe_path names the .eon file, not this method's output, so it
// must not empty an existing file of that name. It creates the file only if it is
// absent and removes what it created; if the name exists, a uniquely named
// temporary file in the folder (made and removed again) answers whether a file can
// be created there.
bool method_probe_lz77() {
    HANDLE probe = CreateFileA(probe_path, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe != INVALID_HANDLE_VALUE) {
        CloseHandle(probe);
        DeleteFileA(probe_path);
        return true;
    }
    DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return false;
    char temporary[MAX_PATH];
    if (GetTempFileNameA(output_folder, "eon", 0, temporary) == 0) return false;
    DeleteFileA(temporary);
    return true;
}

LRESULT method_on_start(HWND hwnd) {
    // Composed first, used only once a method is chosen. A path that does not fit
    // in its buffer is refused like a folder that cannot take the file: nothing is
    // written and no partial path is used.
    char composed[PATH_BUFFER];
    bool fits = cp932_join_path(composed, PATH_BUFFER, output_folder, file_title, EXT_EON);

    int operation;
    const char* extension;
    if (method_is_checked(hwnd, ID_METHOD_HUFFMAN)) {
        operation = OP_HUFFMAN_COMPRESS;
        extension = EXT_EON;
    } else if (method_is_checked(hwnd, ID_METHOD_LZ77)) {
        operation = OP_LZ77_COMPRESS;
        extension = EXT_0E2;
    } else {
        open_screen(hwnd, SCREEN_SELECT_ERROR);
        return 0;
    }
    if (!fits) {
        open_screen(hwnd, SCREEN_OUTPUT_ERROR);
        return 0;
    }
    cp932_copy_if_fits(probe_path, PATH_BUFFER, composed);
    bool probed = operation == OP_HUFFMAN_COMPRESS ? method_probe_huffman() : method_probe_lz77();
    if (!probed) {
        open_screen(hwnd, SCREEN_OUTPUT_ERROR);  // the engine is not called
        return 0;
    }
    // Both extensions have four bytes, so the output path fits when the probe did.
    char output_path[PATH_BUFFER];
    cp932_join_path(output_path, PATH_BUFFER, output_folder, file_title, extension);

    compress_result = run_operation(input_path, output_path, operation);
    if (compress_result == RESULT_OK) {
        open_screen(hwnd, SCREEN_COMPRESS_DONE);
    } else if (compress_result >= 100 && compress_result <= 599) {
        open_screen(hwnd, SCREEN_COMPRESS_ERROR);
    }
    // Any other answer (600 for LZ77): screen 2 stays, with no message.
    return 0;
}

LRESULT method_on_command(HWND hwnd, WPARAM wParam) {
    // Clicks on the radio buttons arrive as 2 and 3 and need nothing here: the
    // buttons check themselves.
    switch (wParam) {
    case ID_METHOD_START: return method_on_start(hwnd);
    case ID_METHOD_BACK: switch_screen(hwnd, screen_window[SCREEN_FILE_SELECT]); return 0;
    }
    return 0;
}

}  // namespace

LRESULT CALLBACK method_select_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE: return method_on_create(hwnd, (const CREATESTRUCTA*)lParam);
    case WM_COMMAND: return method_on_command(hwnd, wParam);
    case WM_CTLCOLORSTATIC:
        return shell_transparent_static(wParam, lParam, TRANSPARENT_IDS,
                                        sizeof(TRANSPARENT_IDS) / sizeof(TRANSPARENT_IDS[0]));
    case WM_DESTROY: PostQuitMessage(0); return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}
