// screen_results.cpp -- the message_screen family: the nine screens that end a path
// through the wizard (3, 4, 5, 7, 8, 10, 11, 12, 13). Each shows one label and an
// ＯＫ button; they differ only in the columns of MEMBERS. The error members show
// the result code that their opener stored before creating them.
#include <cstdio>
#include <cstring>

#include "screens.h"
#include "shell.h"
#include "texts.h"

// Control ids, the same in every member.
constexpr int ID_MESSAGE_LABEL = 1;
constexpr int ID_MESSAGE_OK = 2;

enum message_font { FONT_BUTTON, FONT_LABEL, FONT_COUNT };
constexpr int BUTTON_FONT_HEIGHT = 12;
constexpr int LABEL_FONT_HEIGHT = 20;

// What ＯＫ does.
enum ok_action {
    OK_END_RUN,  // WM_DESTROY sent to the own window, which stays: the loop ends
    OK_BACK,     // hide, then show the screen that asked (back_to)
    OK_DESTROY,  // DestroyWindow; its WM_DESTROY ends the run
};

struct message_member {
    int screen;
    const char* label;        // the literal; for error members the text before the code
    int x, y, width, height;  // label rectangle, client coordinates
    const int* code;          // error members: the result shown after the label text
    ok_action on_ok;
    int back_to;  // OK_BACK only
};

enum member_index {
    MEMBER_COMPRESS_DONE,
    MEMBER_SELECT_ERROR,
    MEMBER_COMPRESS_ERROR,
    MEMBER_EON_DONE,
    MEMBER_EON_ERROR,
    MEMBER_LZ77_DONE,
    MEMBER_LZ77_ERROR,
    MEMBER_INPUT_ERROR,
    MEMBER_OUTPUT_ERROR,
    MEMBER_COUNT
};

namespace {

const message_member MEMBERS[MEMBER_COUNT] = {
    // clang-format off
//   screen                 label                   x    y    w    h   code                on_ok       back_to
    {SCREEN_COMPRESS_DONE,  TXT_COMPRESS_DONE,     120, 100, 160,  20, nullptr,            OK_END_RUN, 0},
    {SCREEN_SELECT_ERROR,   TXT_SELECT_ERROR,       80, 100, 260,  20, nullptr,            OK_BACK,    SCREEN_METHOD_SELECT},
    {SCREEN_COMPRESS_ERROR, TXT_COMPRESS_FAILED,    70, 100, 260,  40, &compress_result,   OK_END_RUN, 0},
    {SCREEN_EON_DONE,       TXT_DECOMPRESS_DONE,   110, 100, 180,  20, nullptr,            OK_END_RUN, 0},
    {SCREEN_EON_ERROR,      TXT_DECOMPRESS_FAILED,  70, 100, 260,  40, &decompress_result, OK_END_RUN, 0},
    {SCREEN_LZ77_DONE,      TXT_DECOMPRESS_DONE,   110, 100, 180,  20, nullptr,            OK_END_RUN, 0},
    {SCREEN_LZ77_ERROR,     TXT_DECOMPRESS_FAILED,  70, 100, 260,  40, &decompress_result, OK_END_RUN, 0},
    {SCREEN_INPUT_ERROR,    TXT_INPUT_ERROR,        80, 100, 240,  20, nullptr,            OK_BACK,    SCREEN_FILE_SELECT},
    // 210 high: the label lies over the ＯＫ button, which still gets the clicks
    // because a plain static takes no mouse input.
    {SCREEN_OUTPUT_ERROR,   TXT_OUTPUT_ERROR,       80, 100, 240, 210, nullptr,            OK_DESTROY, 0},
    // clang-format on
};

// Fonts of each member's window, made once at WM_CREATE and kept until the process
// ends; no two members share them.
HFONT member_fonts[MEMBER_COUNT][FONT_COUNT];

const int TRANSPARENT_IDS[] = {ID_MESSAGE_LABEL};

}  // namespace

// Error label: the 41-byte literal (13 double-byte characters, a line feed, 7
// double-byte characters ending in ：) and the code as at most four characters.
constexpr int LABEL_BUFFER = 50;
constexpr int CODE_CHARS = 4;
static_assert(sizeof(TXT_COMPRESS_FAILED) == 42 && sizeof(TXT_DECOMPRESS_FAILED) == 42,
              "error literal is 41 bytes of code page 932");
static_assert(sizeof(TXT_COMPRESS_FAILED) + CODE_CHARS <= LABEL_BUFFER, "the longest label fits");
static_assert(sizeof(TXT_CODE_OVERFLOW) == CODE_CHARS + 1, "overflow mark fills the field");

namespace {

// Builds the error label for `code` into buf. Every code the screens receive (100 to
// 600, or -1 before a request) has at most four characters and appears as "%d"
// makes it; a longer one is shown as the overflow mark rather than cut off, since a
// truncated number would name another code.
void format_error_label(char (&buf)[LABEL_BUFFER], const char* literal, int code) {
    char temp[CODE_CHARS + 1];
    int needed = std::snprintf(temp, sizeof(temp), "%d", code);
    std::memset(buf, 0, sizeof(buf));
    std::strcpy(buf, literal);
    // Some C runtimes answer -1 instead of the needed length when the text is cut.
    std::strcat(buf, (needed < 0 || needed > CODE_CHARS) ? TXT_CODE_OVERFLOW : temp);
}

LRESULT message_screen_on_create(int member, HWND hwnd, const CREATESTRUCTA* cs) {
    const message_member& m = MEMBERS[member];
    HFONT* fonts = member_fonts[member];
    fonts[FONT_BUTTON] = create_screen_font(BUTTON_FONT_HEIGHT, FACE_MINCHO);
    fonts[FONT_LABEL] = create_screen_font(LABEL_FONT_HEIGHT, FACE_MINCHO);

    char buf[LABEL_BUFFER];
    const char* label = m.label;
    if (m.code != nullptr) {
        format_error_label(buf, m.label, *m.code);
        label = buf;
    }
    const control_def controls[] = {
        // clang-format off
    //   id                class     text    exstyle                 style  x    y    w        h         font
        {ID_MESSAGE_LABEL, "STATIC", label,  0,                      0,     m.x, m.y, m.width, m.height, FONT_LABEL},
        {ID_MESSAGE_OK,    "BUTTON", TXT_OK, WS_EX_OVERLAPPEDWINDOW, 0,     145, 200, 100,     50,       FONT_BUTTON},
        // clang-format on
    };
    create_controls(hwnd, cs->hInstance, controls, 2, fonts);
    return 0;
}

LRESULT message_screen_on_command(int member, HWND hwnd, WPARAM wParam) {
    // The whole wParam: id 2 with BN_CLICKED (0) in the high word; nothing else.
    if (wParam != ID_MESSAGE_OK) return 0;
    const message_member& m = MEMBERS[member];
    switch (m.on_ok) {
    case OK_END_RUN:
        // Runs our own WM_DESTROY handling without destroying the window.
        SendMessageA(hwnd, WM_DESTROY, 0, 0);
        break;
    case OK_BACK:
        // The screen to go back to made this one, so it exists; the check only keeps
        // the wizard from hiding its last visible window.
        if (screen_window[m.back_to] != nullptr) switch_screen(hwnd, screen_window[m.back_to]);
        break;
    case OK_DESTROY: DestroyWindow(hwnd); break;
    }
    return 0;
}

LRESULT message_screen_proc(int member, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE: return message_screen_on_create(member, hwnd, (const CREATESTRUCTA*)lParam);
    case WM_COMMAND: return message_screen_on_command(member, hwnd, wParam);
    case WM_CTLCOLORSTATIC: return shell_transparent_static(wParam, lParam, TRANSPARENT_IDS, 1);
    case WM_DESTROY: PostQuitMessage(0); return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

}  // namespace

LRESULT CALLBACK compress_done_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return message_screen_proc(MEMBER_COMPRESS_DONE, hwnd, msg, wParam, lParam);
}
LRESULT CALLBACK select_error_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return message_screen_proc(MEMBER_SELECT_ERROR, hwnd, msg, wParam, lParam);
}
LRESULT CALLBACK compress_error_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return message_screen_proc(MEMBER_COMPRESS_ERROR, hwnd, msg, wParam, lParam);
}
LRESULT CALLBACK eon_done_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return message_screen_proc(MEMBER_EON_DONE, hwnd, msg, wParam, lParam);
}
LRESULT CALLBACK eon_error_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return message_screen_proc(MEMBER_EON_ERROR, hwnd, msg, wParam, lParam);
}
LRESULT CALLBACK lz77_done_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return message_screen_proc(MEMBER_LZ77_DONE, hwnd, msg, wParam, lParam);
}
LRESULT CALLBACK lz77_error_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return message_screen_proc(MEMBER_LZ77_ERROR, hwnd, msg, wParam, lParam);
}
LRESULT CALLBACK input_error_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return message_screen_proc(MEMBER_INPUT_ERROR, hwnd, msg, wParam, lParam);
}
LRESULT CALLBACK output_error_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return message_screen_proc(MEMBER_OUTPUT_ERROR, hwnd, msg, wParam, lParam);
}
