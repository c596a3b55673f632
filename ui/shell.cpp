// shell.cpp -- the wizard's shared machinery: UI state with its initial values, the
// screen registry, class registration, the common window rule, screen switching,
// fonts, table-driven controls and the blocking-call table.
#include "shell.h"

#include "screens.h"
#include "texts.h"

// ---------------------------------------------------------------------------
// Registry: screen n at index n.
// ---------------------------------------------------------------------------

const screen_def SCREEN_REGISTRY[SCREEN_SLOTS] = {
    // clang-format off
//   class name    caption              proc                  created once
    {nullptr,      nullptr,             nullptr,              false},
    {CLS_SCREEN1,  CAP_FILE_SELECT,     file_select_proc,     true},   // by shell_start
    {CLS_SCREEN2,  CAP_METHOD_SELECT,   method_select_proc,   true},
    {CLS_SCREEN3,  CAP_COMPRESS_DONE,   compress_done_proc,   true},
    {CLS_SCREEN4,  CAP_SELECT_ERROR,    select_error_proc,    true},
    {CLS_SCREEN5,  CAP_COMPRESS_ERROR,  compress_error_proc,  true},
    {CLS_SCREEN6,  CAP_EON_DECOMPRESS,  eon_decompress_proc,  true},
    {CLS_SCREEN7,  CAP_DECOMPRESS_DONE, eon_done_proc,        false},
    {CLS_SCREEN8,  CAP_DECOMPRESS_ERR,  eon_error_proc,       false},
    {CLS_SCREEN9,  CAP_LZ77_DECOMPRESS, lz77_decompress_proc, true},
    {CLS_SCREEN10, CAP_DECOMPRESS_DONE, lz77_done_proc,       false},
    {CLS_SCREEN11, CAP_DECOMPRESS_ERR,  lz77_error_proc,      false},
    {CLS_SCREEN12, CAP_INPUT_ERROR,     input_error_proc,     true},
    {CLS_SCREEN13, CAP_OUTPUT_ERROR,    output_error_proc,    true},
    // clang-format on
};

// ---------------------------------------------------------------------------
// Shared UI state, at its initial values.
// ---------------------------------------------------------------------------

HINSTANCE app_instance = nullptr;
char input_path[PATH_BUFFER] = {};
char output_folder[PATH_BUFFER] = {};
char file_title[PATH_BUFFER] = {};
char probe_path[PATH_BUFFER] = {};
int compress_result = NO_RESULT;
int decompress_result = NO_RESULT;
HWND screen_window[SCREEN_SLOTS] = {};
int screen_created[SCREEN_SLOTS] = {};

blocking_calls shell_blocking = {MessageBoxA, GetOpenFileNameA, SHBrowseForFolderA};

// Common window geometry: the outer rectangle in screen pixels.
constexpr int SCREEN_X = 250;
constexpr int SCREEN_Y = 200;
constexpr int SCREEN_WIDTH = 400;
constexpr int SCREEN_HEIGHT = 300;
constexpr DWORD SCREEN_EXSTYLE = WS_EX_OVERLAPPEDWINDOW;  // 0x300
// No WS_VISIBLE: a screen appears only when it is switched to. No maximise box and
// no sizing border: the layout is fixed.
constexpr DWORD SCREEN_STYLE = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;  // 0x00CA0000
static_assert(SCREEN_EXSTYLE == 0x300 && SCREEN_STYLE == 0x00CA0000, "common screen styles");

ATOM register_screen_class(HINSTANCE instance, WNDPROC proc, const char* class_name) {
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof(wc);
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = proc;
    wc.cbClsExtra = 0;
    wc.cbWndExtra = 0;
    wc.hInstance = instance;
    // The small icon is asked for at the default (large) size as well; the system
    // scales it down.
    wc.hIcon = (HICON)LoadImageA(nullptr, IDI_APPLICATION, IMAGE_ICON, 0, 0,
                                 LR_SHARED | LR_DEFAULTSIZE);
    wc.hIconSm = (HICON)LoadImageA(nullptr, IDI_APPLICATION, IMAGE_ICON, 0, 0,
                                   LR_SHARED | LR_DEFAULTSIZE);
    wc.hCursor = (HCURSOR)LoadImageA(nullptr, IDC_ARROW, IMAGE_CURSOR, 0, 0,
                                     LR_SHARED | LR_DEFAULTSIZE);
    wc.hbrBackground = (HBRUSH)GetStockObject(LTGRAY_BRUSH);
    wc.lpszMenuName = nullptr;
    wc.lpszClassName = class_name;
    return RegisterClassExA(&wc);
}

HWND create_screen_window(const char* class_name, const char* caption) {
    // clang-format off
    return CreateWindowExA(SCREEN_EXSTYLE, class_name, caption, SCREEN_STYLE,
                           SCREEN_X, SCREEN_Y, SCREEN_WIDTH, SCREEN_HEIGHT,
                           nullptr,       // no parent: every screen is top-level
                           nullptr,       // no menu
                           app_instance,
                           nullptr);      // no creation data
    // clang-format on
}

int create_first_screen(HINSTANCE instance, const char* class_name) {
    app_instance = instance;
    HWND window = create_screen_window(class_name, CAP_FILE_SELECT);
    screen_window[SCREEN_FILE_SELECT] = window;
    if (window == nullptr) return 0;
    screen_created[SCREEN_FILE_SELECT] = 1;
    // Always SW_SHOW: the show command the program was started with is ignored.
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    return 1;
}

int shell_start(HINSTANCE instance) {
    app_instance = instance;
    char szClassName[] = CLS_SCREEN1;
    if (register_screen_class(instance, file_select_proc, szClassName) == 0) return 0;
    return create_first_screen(instance, szClassName);
}

void switch_screen(HWND from, HWND to) {
    ShowWindow(from, SW_HIDE);
    ShowWindow(to, SW_SHOW);
}

int open_screen(HWND from, int screen) {
    if (screen < 1 || screen > SCREEN_COUNT) return 0;
    const screen_def& def = SCREEN_REGISTRY[screen];
    if (def.created_once && screen_created[screen]) {
        switch_screen(from, screen_window[screen]);
        return 1;
    }
    if (register_screen_class(app_instance, def.proc, def.class_name) == 0) return 0;
    HWND window = create_screen_window(def.class_name, def.caption);
    if (window == nullptr) {
        // Switching now would hide the only visible screen and leave nothing in its
        // place. Keep `from` shown and say why nothing happened; forget the class
        // so that pressing the button again really tries again.
        UnregisterClassA(def.class_name, app_instance);
        shell_message_box(from, TXT_SCREEN_OPEN_FAILED, CAP_SCREEN_OPEN_FAILED, MB_OK);
        return 0;
    }
    screen_window[screen] = window;
    if (def.created_once) screen_created[screen] = 1;
    switch_screen(from, window);
    return 1;
}

HFONT create_screen_font(int height, const char* face) {
    return CreateFontA(height, 0, 0, 0, FW_DONTCARE, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       DEFAULT_PITCH | FF_DONTCARE, face);
}

void create_controls(HWND parent, HINSTANCE instance, const control_def* table, int count,
                     const HFONT* fonts) {
    for (int i = 0; i < count; ++i) {
        const control_def& row = table[i];
        // A child's id rides in the menu argument.
        HWND control = CreateWindowExA(
            row.exstyle, row.class_name, row.text, WS_CHILD | WS_VISIBLE | row.style, row.x, row.y,
            row.width, row.height, parent, (HMENU)(INT_PTR)row.id, instance, nullptr);
        if (control != nullptr) SendMessageA(control, WM_SETFONT, (WPARAM)fonts[row.font], TRUE);
    }
}

LRESULT shell_transparent_static(WPARAM wParam, LPARAM lParam, const int* ids, int count) {
    LONG id = GetWindowLongA((HWND)lParam, GWL_ID);
    for (int i = 0; i < count; ++i) {
        if (ids[i] == id) {
            SetBkMode((HDC)wParam, TRANSPARENT);
            return (LRESULT)GetStockObject(LTGRAY_BRUSH);
        }
    }
    return 0;
}

int shell_message_box(HWND owner, const char* text, const char* caption, UINT type) {
    return shell_blocking.message_box(owner, text, caption, type);
}
