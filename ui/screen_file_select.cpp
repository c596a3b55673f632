// screen_file_select.cpp -- screen 1 (画面1, ファイル指定): the input file (typed,
// open-file dialog or a drop from the shell) and the destination folder (typed,
// folder dialog or the desktop button); 次へ asks the engine what kind of file the
// input is and opens the screen for that kind; キャンセル ends the run.
//
// Path buffers hold 256 bytes. The platform may hand back longer paths (dialogs and
// the desktop call work with MAX_PATH, drops and edit boxes with any length): they
// are received in buffers of their own and refused with a message box when they do
// not fit, never cut short, since a cut path may name another file.
#include <cstddef>
#include <cstring>

#include "shell.h"
// WIN32_LEAN_AND_MEAN leaves out drops and the dialogs' error codes.
#include <cderr.h>
#include <shellapi.h>

#include "engine.h"
#include "path_cp932.h"
#include "screens.h"
#include "texts.h"

enum {
    // clang-format off
    ID_FILE_SELECT_INPUT_LABEL   = 1,
    ID_FILE_SELECT_INPUT_BROWSE  = 2,
    ID_FILE_SELECT_INPUT_EDIT    = 3,
    ID_FILE_SELECT_FOLDER_BROWSE = 4,
    ID_FILE_SELECT_FOLDER_EDIT   = 5,
    ID_FILE_SELECT_DESKTOP       = 6,
    ID_FILE_SELECT_FOLDER_GROUP  = 7,
    ID_FILE_SELECT_NEXT          = 8,
    ID_FILE_SELECT_CANCEL        = 9,
    // clang-format on
};

enum { FONT_LABEL, FONT_EDIT, FONT_COUNT };

namespace {

// The group box comes after the folder row it frames.
const control_def CONTROLS[] = {
    // clang-format off
//   id                            class     text            exstyle style                  x    y    w    h  font
    {ID_FILE_SELECT_INPUT_LABEL,   "STATIC", TXT_INPUT_FILE, 0,     0,                     20,  33,  73,  14, FONT_LABEL},
    {ID_FILE_SELECT_INPUT_BROWSE,  "BUTTON", TXT_BROWSE,     0x300, BS_PUSHBUTTON,        100,  30,  40,  20, FONT_LABEL},
    {ID_FILE_SELECT_INPUT_EDIT,    "EDIT",   "",             0x300, ES_AUTOHSCROLL,       140,  30, 200,  20, FONT_EDIT},
    {ID_FILE_SELECT_FOLDER_BROWSE, "BUTTON", TXT_BROWSE,     0x300, BS_PUSHBUTTON,        100, 100,  40,  20, FONT_LABEL},
    {ID_FILE_SELECT_FOLDER_EDIT,   "EDIT",   "",             0x300, ES_AUTOHSCROLL,       140, 100, 200,  20, FONT_EDIT},
    {ID_FILE_SELECT_DESKTOP,       "BUTTON", TXT_DESKTOP,    0x300, BS_PUSHBUTTON,        100, 130, 120,  30, FONT_LABEL},
    {ID_FILE_SELECT_FOLDER_GROUP,  "BUTTON", TXT_SAVE_TO,    0,     BS_GROUPBOX | WS_GROUP, 35,  75, 320, 100, FONT_LABEL},
    {ID_FILE_SELECT_NEXT,          "BUTTON", TXT_NEXT,       0x300, BS_PUSHBUTTON,         80, 200, 100,  50, FONT_LABEL},
    {ID_FILE_SELECT_CANCEL,        "BUTTON", TXT_CANCEL,     0x300, BS_PUSHBUTTON,        210, 200, 100,  50, FONT_LABEL},
    // clang-format on
};
const int TRANSPARENT_IDS[] = {ID_FILE_SELECT_INPUT_LABEL, ID_FILE_SELECT_FOLDER_GROUP};

// Fonts of screen 1, made once at WM_CREATE and kept until the process ends.
HFONT file_select_fonts[FONT_COUNT];

}  // namespace

// Longest text read back from an edit box to tell whether it fits: anything longer
// is refused without being read in full.
constexpr int EDIT_READ_LIMIT = 4 * PATH_BUFFER;

namespace {

LRESULT file_select_on_create(HWND hwnd, const CREATESTRUCTA* cs) {
    DragAcceptFiles(hwnd, TRUE);  // the only screen that takes drops
    file_select_fonts[FONT_LABEL] = create_screen_font(12, FACE_MINCHO);
    file_select_fonts[FONT_EDIT] = create_screen_font(12, FACE_CENTURY);
    create_controls(hwnd, cs->hInstance, CONTROLS, sizeof(CONTROLS) / sizeof(CONTROLS[0]),
                    file_select_fonts);
    return 0;
}

// Open-file dialog. The dialog works in buffers of its own, so that a failure
// (FNERR_BUFFERTOOSMALL writes a size into the first bytes of lpstrFile) cannot
// spoil input_path; a confirmed choice is copied into input_path and file_title.
LRESULT file_select_on_open_file(HWND hwnd) {
    char chosen_path[PATH_BUFFER];
    char chosen_title[PATH_BUFFER] = {};
    std::memcpy(chosen_path, input_path, PATH_BUFFER);  // the dialog's initial name

    OPENFILENAMEA ofn;
    std::memset(&ofn, 0, sizeof(ofn));
    // 76 bytes: the record without its three trailing fields (pvReserved,
    // dwReserved, FlagsEx).
    static_assert(offsetof(OPENFILENAMEA, pvReserved) == 76, "the older record size");
    ofn.lStructSize = offsetof(OPENFILENAMEA, pvReserved);
    ofn.hwndOwner = hwnd;
    ofn.lpstrFilter = TXT_OPEN_FILTER;
    ofn.nFilterIndex = 0;  // no custom filter: the first pair
    ofn.lpstrFile = chosen_path;
    ofn.nMaxFile = PATH_BUFFER;
    ofn.lpstrFileTitle = chosen_title;
    ofn.nMaxFileTitle = PATH_BUFFER;
    ofn.Flags = OFN_FILEMUSTEXIST;
    ofn.nMaxCustFilter = PATH_BUFFER;

    if (shell_blocking.get_open_file_name(&ofn)) {
        std::memcpy(input_path, chosen_path, PATH_BUFFER);
        std::memcpy(file_title, chosen_title, PATH_BUFFER);
    } else if (CommDlgExtendedError() == FNERR_BUFFERTOOSMALL) {
        shell_message_box(hwnd, TXT_PATH_TOO_LONG, CAP_INPUT_ERROR_BOX, MB_OK);
    }
    // Confirmed or not, the box shows input_path: after a cancel, its earlier value.
    SetWindowTextA(GetDlgItem(hwnd, ID_FILE_SELECT_INPUT_EDIT), input_path);
    return 0;
}

// A folder path from the platform (up to MAX_PATH bytes) into output_folder and the
// box, or a message box when it does not fit; output_folder then stays as it was.
void file_select_take_folder(HWND hwnd, const char* folder) {
    if (!cp932_copy_if_fits(output_folder, PATH_BUFFER, folder)) {
        shell_message_box(hwnd, TXT_FOLDER_TOO_LONG, CAP_FOLDER_ERROR, MB_OK);
        return;
    }
    SetWindowTextA(GetDlgItem(hwnd, ID_FILE_SELECT_FOLDER_EDIT), output_folder);
}

// Folder dialog. A cancel (no item) leaves output_folder and the box as they were.
LRESULT file_select_on_browse_folder(HWND hwnd) {
    // The dialog writes the display name into a MAX_PATH buffer, more than
    // output_folder holds.
    char display_name[MAX_PATH] = {};
    char folder[MAX_PATH] = {};

    BROWSEINFOA bio;
    std::memset(&bio, 0, sizeof(bio));
    bio.hwndOwner = hwnd;
    bio.pidlRoot = nullptr;  // the namespace from the desktop down
    bio.pszDisplayName = display_name;
    bio.lpszTitle = TXT_FOLDER_TITLE;
    bio.ulFlags = BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT | BIF_EDITBOX;  // 0x15

    // The folder browser needs COM on this thread, single-threaded apartment.
    HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    PIDLIST_ABSOLUTE item = shell_blocking.browse_for_folder(&bio);
    if (item != nullptr) {
        if (SHGetPathFromIDListA(item, folder)) file_select_take_folder(hwnd, folder);
        CoTaskMemFree(item);
    }
    if (SUCCEEDED(com)) CoUninitialize();
    return 0;
}

LRESULT file_select_on_desktop(HWND hwnd) {
    char folder[MAX_PATH] = {};
    if (SUCCEEDED(SHGetFolderPathA(nullptr, CSIDL_DESKTOP, nullptr, SHGFP_TYPE_CURRENT, folder))) {
        file_select_take_folder(hwnd, folder);
    }
    return 0;
}

LRESULT file_select_on_drop(HWND hwnd, HDROP drop) {
    UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
    if (count != 1) {
        shell_message_box(hwnd, TXT_DROP_COUNT, CAP_DROP_ERROR, MB_OK);
    } else if (DragQueryFileA(drop, 0, nullptr, 0) >= (UINT)PATH_BUFFER) {
        // The answer is the length without the terminator.
        shell_message_box(hwnd, TXT_DROP_TOO_LONG, CAP_DROP_ERROR, MB_OK);
    } else {
        // A single dropped folder is taken like a file; 次へ then sees what the
        // engine answers for it.
        DragQueryFileA(drop, 0, input_path, PATH_BUFFER);
        SetWindowTextA(GetDlgItem(hwnd, ID_FILE_SELECT_INPUT_EDIT), input_path);
    }
    DragFinish(drop);
    return 0;
}

// Reads an edit box into `text` (EDIT_READ_LIMIT bytes). Returns false when the
// box holds more than a path buffer takes.
bool file_select_read_box(HWND box, char* text) {
    // GetWindowTextLengthA may answer more than the bytes there are, never less.
    if (GetWindowTextLengthA(box) >= EDIT_READ_LIMIT) return false;
    text[0] = '\0';
    GetWindowTextA(box, text, EDIT_READ_LIMIT);
    return std::strlen(text) < (size_t)PATH_BUFFER;
}

int file_select_target_of(int result) {
    // clang-format off
    switch (result) {
    case KIND_PLAIN:                return SCREEN_METHOD_SELECT;
    case KIND_EON:                  return SCREEN_EON_DECOMPRESS;
    case KIND_0E2:                  return SCREEN_LZ77_DECOMPRESS;
    case RESULT_DETECT_OPEN_FAILED: return SCREEN_INPUT_ERROR;
    }
    // clang-format on
    return 0;  // any other answer (501 and the like): no reaction
}

LRESULT file_select_on_next(HWND hwnd) {
    char typed_input[EDIT_READ_LIMIT];
    char typed_folder[EDIT_READ_LIMIT];
    bool input_fits = file_select_read_box(GetDlgItem(hwnd, ID_FILE_SELECT_INPUT_EDIT),
                                           typed_input);
    bool folder_fits = file_select_read_box(GetDlgItem(hwnd, ID_FILE_SELECT_FOLDER_EDIT),
                                            typed_folder);
    if (!input_fits || !folder_fits) {
        shell_message_box(hwnd, TXT_PATH_TOO_LONG, CAP_INPUT_ERROR_BOX, MB_OK);
        return 0;
    }
    cp932_copy_if_fits(input_path, PATH_BUFFER, typed_input);
    cp932_copy_if_fits(output_folder, PATH_BUFFER, typed_folder);
    if (input_path[0] == '\0' || output_folder[0] == '\0') {
        shell_message_box(hwnd, TXT_INPUT_EMPTY, CAP_INPUT_ERROR_BOX, MB_OK);
        return 0;
    }
    // The title is a tail of input_path, so it always fits.
    cp932_copy_if_fits(file_title, PATH_BUFFER, cp932_file_title(input_path));

    // The folder rides in the output argument; detection does not use it.
    int result = run_operation(input_path, output_folder, OP_DETECT);
    int target = file_select_target_of(result);
    if (target != 0) open_screen(hwnd, target);
    return 0;
}

LRESULT file_select_on_command(HWND hwnd, WPARAM wParam) {
    // The whole wParam: only clicks (notification code 0) count, so edit-box
    // notifications match nothing.
    // clang-format off
    switch (wParam) {
    case ID_FILE_SELECT_INPUT_BROWSE:  return file_select_on_open_file(hwnd);
    case ID_FILE_SELECT_FOLDER_BROWSE: return file_select_on_browse_folder(hwnd);
    case ID_FILE_SELECT_DESKTOP:       return file_select_on_desktop(hwnd);
    case ID_FILE_SELECT_NEXT:          return file_select_on_next(hwnd);
    case ID_FILE_SELECT_CANCEL:
        // Ends the run through this window's own WM_DESTROY; the window stays.
        SendMessageA(hwnd, WM_DESTROY, 0, 0);
        return 0;
    }
    // clang-format on
    return 0;
}

}  // namespace

LRESULT CALLBACK file_select_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // clang-format off
    switch (msg) {
    case WM_CREATE:    return file_select_on_create(hwnd, (const CREATESTRUCTA*)lParam);
    case WM_COMMAND:   return file_select_on_command(hwnd, wParam);
    case WM_DROPFILES: return file_select_on_drop(hwnd, (HDROP)wParam);
    case WM_CTLCOLORSTATIC:
        return shell_transparent_static(wParam, lParam, TRANSPARENT_IDS,
                                        sizeof(TRANSPARENT_IDS) / sizeof(TRANSPARENT_IDS[0]));
    case WM_DESTROY:   PostQuitMessage(0); return 0;
    }
    // clang-format on
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}
