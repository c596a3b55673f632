// screen_decompress.cpp -- the twin decompression screens: screen 6 (画面6, 解凍)
// for eon files and screen 9 (画面9, 解凍実行) for 0e2 files. 実行 names the
// output folder\title-without-its-last-extension, runs the twin's operation and
// opens its success or failure screen; 戻る returns to screen 1.
#include "engine.h"
#include "path_cp932.h"
#include "screens.h"
#include "shell.h"
#include "texts.h"

enum {
    // clang-format off
    ID_DECOMPRESS_LABEL   = 1,
    ID_DECOMPRESS_EXECUTE = 2,
    ID_DECOMPRESS_BACK    = 3,
    // clang-format on
};

enum { FONT_BUTTON, FONT_LABEL, FONT_COUNT };

namespace {

const control_def CONTROLS[] = {
    // clang-format off
//   id                     class     text                  exstyle style          x    y    w    h  font
    {ID_DECOMPRESS_LABEL,   "STATIC", TXT_DECOMPRESS_LABEL, 0,     0,             120, 100, 160,  20, FONT_LABEL},
    {ID_DECOMPRESS_EXECUTE, "BUTTON", TXT_EXECUTE,          0x300, BS_PUSHBUTTON,  80, 200, 100,  50, FONT_BUTTON},
    {ID_DECOMPRESS_BACK,    "BUTTON", TXT_BACK,             0x300, BS_PUSHBUTTON, 210, 200, 100,  50, FONT_BUTTON},
    // clang-format on
};
const int TRANSPARENT_IDS[] = {ID_DECOMPRESS_LABEL};

}  // namespace

// What tells the twins apart.
struct decompress_twin {
    int operation;       // OP_HUFFMAN_DECOMPRESS or OP_LZ77_DECOMPRESS
    int success_screen;  // 7 or 10
    int failure_screen;  // 8 or 11
};
namespace {

const decompress_twin EON_TWIN = {OP_HUFFMAN_DECOMPRESS, SCREEN_EON_DONE, SCREEN_EON_ERROR};
const decompress_twin LZ77_TWIN = {OP_LZ77_DECOMPRESS, SCREEN_LZ77_DONE, SCREEN_LZ77_ERROR};

// Each twin window keeps fonts of its own.
HFONT eon_fonts[FONT_COUNT];
HFONT lz77_fonts[FONT_COUNT];

LRESULT decompress_on_create(HWND hwnd, const CREATESTRUCTA* cs, HFONT* fonts) {
    fonts[FONT_BUTTON] = create_screen_font(12, FACE_MINCHO);
    fonts[FONT_LABEL] = create_screen_font(20, FACE_MINCHO);
    create_controls(hwnd, cs->hInstance, CONTROLS, sizeof(CONTROLS) / sizeof(CONTROLS[0]), fonts);
    return 0;
}

LRESULT decompress_on_execute(HWND hwnd, const decompress_twin& twin) {
    // A title without any "." stays as it is; if that makes the output the input
    // itself, the engine refuses it (207) and the failure screen shows the code.
    cp932_cut_extension(file_title);
    // output_folder becomes the output file path, but only whole: a folder and
    // title that do not fit its 256 bytes are reported as an output that cannot
    // be created, and nothing is read or written.
    char output_path[PATH_BUFFER];
    if (cp932_join_path(output_path, PATH_BUFFER, output_folder, file_title, nullptr)) {
        cp932_copy_if_fits(output_folder, PATH_BUFFER, output_path);
        decompress_result = run_operation(input_path, output_folder, twin.operation);
    } else {
        decompress_result = RESULT_DECOMPRESS_CREATE_FAILED;
    }
    // Any nonzero answer, 600 included, is a failure; its screen shows the code.
    open_screen(hwnd, decompress_result == RESULT_OK ? twin.success_screen : twin.failure_screen);
    return 0;
}

LRESULT decompress_on_command(HWND hwnd, WPARAM wParam, const decompress_twin& twin) {
    switch (wParam) {
    case ID_DECOMPRESS_EXECUTE: return decompress_on_execute(hwnd, twin);
    case ID_DECOMPRESS_BACK: switch_screen(hwnd, screen_window[SCREEN_FILE_SELECT]); return 0;
    }
    return 0;
}

LRESULT decompress_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                        const decompress_twin& twin, HFONT* fonts) {
    switch (msg) {
    case WM_CREATE: return decompress_on_create(hwnd, (const CREATESTRUCTA*)lParam, fonts);
    case WM_COMMAND: return decompress_on_command(hwnd, wParam, twin);
    case WM_CTLCOLORSTATIC:
        return shell_transparent_static(wParam, lParam, TRANSPARENT_IDS,
                                        sizeof(TRANSPARENT_IDS) / sizeof(TRANSPARENT_IDS[0]));
    case WM_DESTROY: PostQuitMessage(0); return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

}  // namespace

LRESULT CALLBACK eon_decompress_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return decompress_proc(hwnd, msg, wParam, lParam, EON_TWIN, eon_fonts);
}

LRESULT CALLBACK lz77_decompress_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return decompress_proc(hwnd, msg, wParam, lParam, LZ77_TWIN, lz77_fonts);
}
