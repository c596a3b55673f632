// shell.h -- what the wizard's screens share: the UI state, the registry of the
// thirteen screens, class registration, the common window rule, screen switching,
// fonts, table-driven child controls, and the one door for blocking calls.
//
// A screen file (screen_*.cpp) holds a static control table and a flat window
// procedure; it opens the next screen with open_screen() and shows message boxes
// or file/folder dialogs only through shell_blocking, so tests can stand in.
#ifndef EON_UI_SHELL_H
#define EON_UI_SHELL_H

#include <windows.h>
#include <commdlg.h>
#include <shlobj.h>

// ---------------------------------------------------------------------------
// Screens and their registry
// ---------------------------------------------------------------------------

// Screen numbers; screen n is the window of class 画面n. Index 0 of the per-screen
// arrays below is unused so that the number is the index.
enum screen_number {
    // clang-format off
    SCREEN_FILE_SELECT     = 1,   // 画面1  ファイル指定
    SCREEN_METHOD_SELECT   = 2,   // 画面2  圧縮方式指定
    SCREEN_COMPRESS_DONE   = 3,   // 画面3  圧縮完了
    SCREEN_SELECT_ERROR    = 4,   // 画面4  選択エラー
    SCREEN_COMPRESS_ERROR  = 5,   // 画面5  圧縮エラー
    SCREEN_EON_DECOMPRESS  = 6,   // 画面6  解凍
    SCREEN_EON_DONE        = 7,   // 画面７ 解凍完了
    SCREEN_EON_ERROR       = 8,   // 画面８ 解凍エラー
    SCREEN_LZ77_DECOMPRESS = 9,   // 画面9  解凍実行
    SCREEN_LZ77_DONE       = 10,  // 画面10 解凍完了
    SCREEN_LZ77_ERROR      = 11,  // 画面11 解凍エラー
    SCREEN_INPUT_ERROR     = 12,  // 画面12 入力ファイルエラー
    SCREEN_OUTPUT_ERROR    = 13,  // 画面13 出力フォルダエラー
    // clang-format on
};
constexpr int SCREEN_COUNT = 13;
constexpr int SCREEN_SLOTS = SCREEN_COUNT + 1;  // slot 0 unused

// One registry row.
//   created_once  true: the class is registered and the window created the first
//                 time the screen is needed (screen_created[n] then says so) and
//                 later needs show the same window. false (screens 7, 8, 10, 11):
//                 registered and created at each need; each ends the run, so a
//                 second need never comes in a real run.
struct screen_def {
    const char* class_name;  // code page 932
    const char* caption;     // code page 932
    WNDPROC proc;
    bool created_once;
};

// Indexed by screen number; SCREEN_REGISTRY[0] is all zero.
extern const screen_def SCREEN_REGISTRY[SCREEN_SLOTS];

// ---------------------------------------------------------------------------
// Shared UI state: process-wide, UI thread only. Text buffers are zero-filled at
// start and hold zero-terminated code page 932 strings of at most 255 bytes.
// ---------------------------------------------------------------------------

// clang-format off
constexpr int PATH_BUFFER = 256;  // bytes, terminator included
constexpr int NO_RESULT   = -1;   // no request yet: neither 0 nor 100..599, selects no screen
// clang-format on

// Set first thing at start (shell_start); read by every class registration and
// window creation.
extern HINSTANCE app_instance;
// Written by screen 1 (open-file dialog, drop, 次へ); read by screens 1, 2, 6, 9.
extern char input_path[PATH_BUFFER];
// Written by screen 1 (folder dialog, デスクトップ, 次へ) and by 実行 on screens 6
// and 9, which append the output name; read by screens 2, 6, 9.
extern char output_folder[PATH_BUFFER];
// File-name part of input_path. Written by screen 1 (dialog, 次へ) and cut by 実行
// on screens 6 and 9; read by screens 2, 6, 9.
extern char file_title[PATH_BUFFER];
// Written and read by screen 2 (圧縮スタート).
extern char probe_path[PATH_BUFFER];
// Written by screen 2 (圧縮スタート); read by screen 2 and screen 5 (shows it).
extern int compress_result;
// Written by screens 6 and 9 (実行); read by them and by screens 8 and 11.
extern int decompress_result;
// Window of each screen, null until created; written by whoever creates the screen
// (open_screen, create_first_screen).
extern HWND screen_window[SCREEN_SLOTS];
// 1 once a created-once screen's window exists; written by open_screen.
extern int screen_created[SCREEN_SLOTS];

// ---------------------------------------------------------------------------
// Start, classes, windows, switching
// ---------------------------------------------------------------------------

// Registers a screen class: CS_HREDRAW | CS_VREDRAW, the system application icon
// (large and small both at the default size), the arrow cursor, the stock
// LTGRAY_BRUSH background, no menu. Returns the class atom, 0 on failure (also when
// the class already exists).
ATOM register_screen_class(HINSTANCE instance, WNDPROC proc, const char* class_name);

// The common creation rule of every screen: WS_EX_OVERLAPPEDWINDOW, WS_CAPTION |
// WS_SYSMENU | WS_MINIMIZEBOX, outer rectangle (250, 200) 400 x 300, no parent, no
// menu, app_instance, not visible yet. Returns the window or null.
HWND create_screen_window(const char* class_name, const char* caption);

// Creates screen 1 by the common rule with the caption ファイル指定 and stores it in
// screen_window[SCREEN_FILE_SELECT]. Returns 0 if no window was made; otherwise
// shows it (SW_SHOW), updates it and returns 1.
int create_first_screen(HINSTANCE instance, const char* class_name);

// What WinMain does before its message loop: stores the instance, registers 画面1
// with file_select_proc and creates the first screen. Returns 1 when screen 1 is
// shown, 0 when registration or creation failed (WinMain then returns 0 quietly).
// Tests call this instead of WinMain so that they can pump messages themselves.
int shell_start(HINSTANCE instance);

// Hides `from`, then shows `to`: at most one screen is visible at any time.
void switch_screen(HWND from, HWND to);

// Every transition to another screen goes through here.
//   from    the screen window now shown (it is hidden only if `to` can be shown)
//   screen  the SCREEN_* number to show
// A created-once screen that exists is shown again as the same window. Otherwise
// its class is registered (failure: returns 0, nothing changes on screen, no
// message) and its window created by the common rule with the registry's caption;
// the handle goes to screen_window[screen] and, for created-once screens,
// screen_created[screen] becomes 1. If the window cannot be created, `from` stays
// shown, a message box owned by `from` says so, the class is unregistered again
// so that a later attempt starts afresh, and 0 is returned.
// Store any result the new screen shows (compress_result, decompress_result)
// before calling: its WM_CREATE reads it. Returns 1 when `screen` is shown.
int open_screen(HWND from, int screen);

// ---------------------------------------------------------------------------
// Fonts and child controls
// ---------------------------------------------------------------------------

// CreateFontA(height, 0, 0, 0, FW_DONTCARE, no italic/underline/strike-out,
// SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
// DEFAULT_PITCH | FF_DONTCARE, face). Screens make their fonts once, in WM_CREATE,
// and never delete them. Returns null if the font cannot be made (the control then
// keeps its default font).
HFONT create_screen_font(int height, const char* face);

// One child control. Every control gets WS_CHILD | WS_VISIBLE on top of `style`;
// the id goes in the menu argument. `font` indexes the font array passed to
// create_controls.
struct control_def {
    int id;
    const char* class_name;   // "STATIC", "BUTTON", "EDIT"
    const char* text;         // code page 932
    DWORD exstyle;            // 0x300 (WS_EX_OVERLAPPEDWINDOW) for push buttons and edits
    DWORD style;              // extra style bits, e.g. BS_GROUPBOX | WS_GROUP
    int x, y, width, height;  // client coordinates of the parent
    int font;                 // index into the fonts array
};

// Creates the controls of `table` in order as children of `parent` (instance from
// the WM_CREATE creation data) and sends each WM_SETFONT(fonts[row.font], TRUE)
// right after creating it. A control that cannot be created is left out. Find a
// control later with GetDlgItem(parent, id).
void create_controls(HWND parent, HINSTANCE instance, const control_def* table, int count,
                     const HFONT* fonts);

// WM_CTLCOLORSTATIC for a screen: if the sending control's id (GetWindowLongA
// GWL_ID) is one of ids[0..count), sets TRANSPARENT on the device context and
// returns the stock LTGRAY_BRUSH (never a new brush: one per repaint would leak);
// otherwise returns 0.
LRESULT shell_transparent_static(WPARAM wParam, LPARAM lParam, const int* ids, int count);

// ---------------------------------------------------------------------------
// Blocking calls
// ---------------------------------------------------------------------------

// Every call that would wait for the user in a modal loop of its own goes through
// this table; screens never call these functions directly. The members start as
// the real Win32 functions. A test replaces a member with a recorder that answers
// at once, or keeps the real one and answers the dialog from a thread timer.
struct blocking_calls {
    int(WINAPI* message_box)(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
    BOOL(WINAPI* get_open_file_name)(LPOPENFILENAMEA ofn);
    PIDLIST_ABSOLUTE(WINAPI* browse_for_folder)(LPBROWSEINFOA bio);
};
extern blocking_calls shell_blocking;

// Convenience for the message-box member.
int shell_message_box(HWND owner, const char* text, const char* caption, UINT type);

#endif
