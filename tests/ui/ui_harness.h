// ui_harness.h -- drives the wizard's real windows in-process under Wine: start the
// shell as WinMain does (without its blocking loop), click by WM_COMMAND, drain the
// queue, read what the window system reports, and stand in for message boxes.
#ifndef EON_TESTS_UI_HARNESS_H
#define EON_TESTS_UI_HARNESS_H

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell.h"

// Takes a copy of the shell's state as the program starts; shell_reset() restores
// it. Called by main() before any test runs.
void snapshot_initial_state();

// Destroys every screen window, unregisters every screen class, restores the state
// taken at start and the real blocking calls, and drains the queue (quit included),
// so that the next case starts as a fresh process would.
void shell_reset();

// Dispatches every queued message. Returns true if a quit message came out of the
// queue, with its exit code in *exit_code.
bool pump(WPARAM* exit_code = nullptr);

// A click: WM_COMMAND with wParam = id (BN_CLICKED in the high word), as a push
// button sends it to its parent; then the queue is drained. Returns what pump()
// returns for that draining.
bool click(HWND screen, int id, WPARAM* exit_code = nullptr);

// Window texts, classes and rectangles as the window system has them.
std::string window_text(HWND hwnd);
std::string class_name_of(HWND hwnd);
RECT child_rect(HWND parent, HWND child);     // left, top, width, height in client pixels
std::string hex_bytes(const std::string& s);  // "89 E6 ..", readable in failures

// The screens (by number) whose windows exist and are visible, found with
// FindWindowA by class name.
std::vector<int> visible_screens();

// A message box shown through shell_blocking while a test_message_boxes exists.
struct recorded_box {
    HWND owner;
    std::string text;
    std::string caption;
    UINT type;
};
struct test_message_boxes {
    test_message_boxes();
    ~test_message_boxes();
    static std::vector<recorded_box>& shown();
};

// The arguments of every CreateWindowExA of this thread while a creation_log
// exists, as a CBT hook sees them: the styles asked for, before the system adds or
// drops bits of its own.
struct created_window {
    HWND hwnd;
    std::string class_name;
    std::string text;
    DWORD style, exstyle;
    int x, y, width, height;
    HWND parent;
    HMENU menu;  // a child's id
    HINSTANCE instance;
};
struct creation_log {
    creation_log();
    ~creation_log();
    static std::vector<created_window>& entries();
    static const created_window* find(HWND hwnd);
    HHOOK hook;
};

// Fixture: the shell started as WinMain starts it, message boxes recorded, and
// everything reset afterwards.
class started_shell : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    HWND screen1 = nullptr;
    test_message_boxes boxes;
};

#endif
