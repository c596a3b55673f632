// ui_harness.cpp -- see ui_harness.h.
#include "ui_harness.h"

#include <cstdio>
#include <cstring>

namespace {

// Every field here is copied in both snapshot_initial_state and shell_reset; a value held by only
// one of them would leak from one case into the next.
struct shell_state {
    char input_path[PATH_BUFFER];
    char output_folder[PATH_BUFFER];
    char file_title[PATH_BUFFER];
    char probe_path[PATH_BUFFER];
    int compress_result;
    int decompress_result;
    HWND screen_window[SCREEN_SLOTS];
    int screen_created[SCREEN_SLOTS];
    blocking_calls blocking;
};
shell_state initial;
int message_box_recorders = 0;  // live test_message_boxes objects

int WINAPI record_message_box(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    // Null texts are stored as "" because a std::string cannot be built from a null pointer. IDOK
    // comes back at once, so no modal box stops the run.
    test_message_boxes::shown().push_back({owner, text ? text : "", caption ? caption : "", type});
    return IDOK;
}

}  // namespace

void snapshot_initial_state() {
    std::memcpy(initial.input_path, input_path, PATH_BUFFER);
    std::memcpy(initial.output_folder, output_folder, PATH_BUFFER);
    std::memcpy(initial.file_title, file_title, PATH_BUFFER);
    std::memcpy(initial.probe_path, probe_path, PATH_BUFFER);
    initial.compress_result = compress_result;
    initial.decompress_result = decompress_result;
    std::memcpy(initial.screen_window, screen_window, sizeof(screen_window));
    std::memcpy(initial.screen_created, screen_created, sizeof(screen_created));
    initial.blocking = shell_blocking;
}

void shell_reset() {
    for (int n = 1; n <= SCREEN_COUNT; ++n) {
        if (screen_window[n] != nullptr && IsWindow(screen_window[n])) {
            DestroyWindow(screen_window[n]);
        }
        // Windows made outside the registry's bookkeeping (such as a no-flag screen
        // opened twice) are found by class.
        while (HWND stray = FindWindowA(SCREEN_REGISTRY[n].class_name, nullptr)) {
            DestroyWindow(stray);
        }
        // UnregisterClassA fails while a window of the class exists, hence the destruction above
        // comes first. A class left registered would make the next registration, and with it
        // open_screen, fail.
        UnregisterClassA(SCREEN_REGISTRY[n].class_name, GetModuleHandleA(nullptr));
    }
    // Drained before the globals are restored, so whatever a handler writes while its window goes
    // away is overwritten below.
    pump();
    std::memcpy(input_path, initial.input_path, PATH_BUFFER);
    std::memcpy(output_folder, initial.output_folder, PATH_BUFFER);
    std::memcpy(file_title, initial.file_title, PATH_BUFFER);
    std::memcpy(probe_path, initial.probe_path, PATH_BUFFER);
    compress_result = initial.compress_result;
    decompress_result = initial.decompress_result;
    std::memcpy(screen_window, initial.screen_window, sizeof(screen_window));
    std::memcpy(screen_created, initial.screen_created, sizeof(screen_created));
    shell_blocking = initial.blocking;
    // The line above has just put the real message box back. A recorder that is still alive must
    // outlast the reset: started_shell constructs its boxes member before SetUp gets here.
    if (message_box_recorders > 0) shell_blocking.message_box = record_message_box;
}

bool pump(WPARAM* exit_code) {
    bool quit = false;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            quit = true;
            if (exit_code != nullptr) *exit_code = msg.wParam;
            // Draining goes on after a quit, so nothing stays queued for the next caller.
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return quit;
}

bool click(HWND screen, int id, WPARAM* exit_code) {
    // SendMessageA returns only after the screen's handler has run; pump then delivers what the
    // handler posted, a quit included.
    SendMessageA(screen, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(screen, id));
    return pump(exit_code);
}

std::string window_text(HWND hwnd) {
    char text[512] = {};
    GetWindowTextA(hwnd, text, sizeof(text));
    return text;
}

std::string class_name_of(HWND hwnd) {
    char name[256] = {};
    GetClassNameA(hwnd, name, sizeof(name));
    return name;
}

RECT child_rect(HWND parent, HWND child) {
    RECT r = {};
    GetWindowRect(child, &r);
    // The RECT is passed as two points, so both corners move to client coordinates. With the
    // client origin at (253, 225), a child at (260, 230)-(340, 254) becomes (7, 5)-(87, 29),
    // returned as {7, 5, 80, 24}.
    MapWindowPoints(HWND_DESKTOP, parent, (POINT*)&r, 2);
    return RECT{r.left, r.top, r.right - r.left, r.bottom - r.top};
}

std::string hex_bytes(const std::string& s) {
    std::string out;
    char hex[4];
    // Unsigned, since a negative char would be widened and print as FFFFFF89 instead of 89. Two
    // digits, the space and the terminator fill hex exactly.
    for (unsigned char c : s) {
        std::snprintf(hex, sizeof(hex), "%02X ", c);
        out += hex;
    }
    return out;
}

std::vector<int> visible_screens() {
    std::vector<int> shown;
    for (int n = 1; n <= SCREEN_COUNT; ++n) {
        HWND w = FindWindowA(SCREEN_REGISTRY[n].class_name, nullptr);
        if (w != nullptr && IsWindowVisible(w)) shown.push_back(n);
    }
    return shown;
}

test_message_boxes::test_message_boxes() {
    shown().clear();
    ++message_box_recorders;
    shell_blocking.message_box = record_message_box;
}
test_message_boxes::~test_message_boxes() {
    // Only the last recorder to go restores the real function; with two alive, the first
    // destruction leaves the count at 1 and recording on.
    if (--message_box_recorders == 0) shell_blocking.message_box = initial.blocking.message_box;
}
std::vector<recorded_box>& test_message_boxes::shown() {
    static std::vector<recorded_box> boxes;
    return boxes;
}

void started_shell::SetUp() {
    shell_reset();
    ASSERT_EQ(shell_start(GetModuleHandleA(nullptr)), 1);
    pump();
    screen1 = FindWindowA("画面1", nullptr);
    ASSERT_NE(screen1, nullptr);
}

void started_shell::TearDown() {
    // Runs before the boxes member is destroyed, so recording is still on during this reset.
    shell_reset();
}

namespace {
bool recording_creations = false;

LRESULT CALLBACK record_creation(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND && recording_creations) {
        const CREATESTRUCTA* cs = ((const CBT_CREATEWNDA*)lParam)->lpcs;
        created_window c;
        // The hook runs before creation is complete, so an entry does not prove that the window
        // came to exist.
        c.hwnd = (HWND)wParam;
        c.class_name = IS_INTRESOURCE(cs->lpszClass) ? "#atom" : cs->lpszClass;
        c.text = cs->lpszName != nullptr ? cs->lpszName : "";
        c.style = (DWORD)cs->style;
        c.exstyle = cs->dwExStyle;
        c.x = cs->x;
        c.y = cs->y;
        c.width = cs->cx;
        c.height = cs->cy;
        c.parent = cs->hwndParent;
        c.menu = cs->hMenu;
        c.instance = cs->hInstance;
        creation_log::entries().push_back(c);
    }
    // A nonzero result would refuse the window, so the answer is left to the next hook.
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
}  // namespace

creation_log::creation_log() {
    entries().clear();
    recording_creations = true;
    hook = SetWindowsHookExA(WH_CBT, record_creation, nullptr, GetCurrentThreadId());
}
creation_log::~creation_log() {
    recording_creations = false;
    if (hook != nullptr) UnhookWindowsHookEx(hook);
}
std::vector<created_window>& creation_log::entries() {
    static std::vector<created_window> log;
    return log;
}
// The pointer refers into the log itself, and a later window creation may reallocate it; use the
// result before making more windows.
const created_window* creation_log::find(HWND hwnd) {
    for (const created_window& c : entries()) {
        if (c.hwnd == hwnd) return &c;
    }
    return nullptr;
}
