// screen_test_support.h -- what the tests of screens 1, 2, 6 and 9 share: folders
// and files through the ANSI file functions (code page 932 names such as 表
// included) inside the tests' scratch folders, a fixture that walks from screen 1
// with them, a real HDROP, answering Wine's real modal dialogs from a thread timer,
// and checks of a screen's controls against a table.
#ifndef EON_TESTS_UI_SCREEN_TEST_SUPPORT_H
#define EON_TESTS_UI_SCREEN_TEST_SUPPORT_H

#include <functional>
#include <string>
#include <vector>

#include "test_support.h"
#include "ui_harness.h"

using byte_string = std::string;  // file contents, any bytes

// Files and folders by code page 932 paths, usually a scratch_folder's path(name),
// which keeps such names as they are. make_dir makes a folder and answers its path.
std::string make_dir(const std::string& path);
void write_bytes(const std::string& path, const byte_string& content);
byte_string read_bytes(const std::string& path);
bool exists(const std::string& path);
// Names in a folder, sorted, without "." and "..".
std::vector<std::string> list_dir(const std::string& folder);

// Test inputs: text with many distinct bytes, and every byte value in a mixed order.
byte_string sample_text();
byte_string sample_binary();
// What the engine itself writes for `input` compressed with Huffman (into a
// temporary file beside nothing the test looks at).
byte_string engine_compressed(const std::string& input);

// The fixture of the walks that start from screen 1 with real files: a scratch
// folder, reaching a screen by typing both boxes and pressing 次へ, and starting
// the wizard afresh within one case.
class walked_shell : public started_shell {
protected:
    // Screen 1 with `input` and `folder` typed, then 次へ: `screen` is expected.
    HWND reach(const std::string& input, const std::string& folder, int screen);
    // Ends the wizard and starts it again as a new run of the program does.
    void restart();
    scratch_folder dir;
};

// An HDROP as the shell hands one over (GlobalAlloc, a DROPFILES header, ANSI
// names, a second zero at the end). The receiver frees it with DragFinish.
HANDLE make_drop(const std::vector<std::string>& paths);

// Answers the next modal dialog of this thread: a thread timer, armed now, fires
// inside the dialog's own modal loop, finds the visible "#32770" window of this
// thread and calls `answer` with it, which fills it and sends IDOK or IDCANCEL and
// returns true, or returns false when the dialog is not ready yet (it is then
// called again at the next tick). dialog_seen() then tells whether it was
// answered and dialog_caption() gives its caption.
void answer_next_dialog(std::function<bool(HWND dialog)> answer);

// The text of the selected item of the folder dialog's tree.
std::string folder_dialog_selection(HWND dialog);
bool dialog_seen();
std::string dialog_caption();

// A push button click as the user makes it: BM_CLICK on the control, which sends
// its parent WM_COMMAND itself; then the queue is drained.
bool press(HWND screen, int id, WPARAM* exit_code = nullptr);

// One row of a screen's control table.
struct control_row {
    int id;
    const char* window_class;  // as GetClassNameA reports it: "Static", "Button", "Edit"
    const char* text;
    DWORD style;    // WS_CHILD | WS_VISIBLE included
    DWORD exstyle;  // as asked for; 0x300 for push buttons and edit boxes
    int x, y, width, height;
    int font_height;
    const char* font_face;
};

// Checks each control of `screen` against the rows (creation arguments from the
// CBT log, then what the window system reports, text and font), and that the
// screen's children were created in exactly this order.
void expect_controls(HWND screen, const control_row* rows, int count);

// WM_CTLCOLORSTATIC for every control of `rows`: the stock LTGRAY_BRUSH and a
// transparent background for the ids listed in transparent_ids, 0 and the device
// context untouched for all others.
void expect_transparent_ids(HWND screen, const control_row* rows, int count,
                            const std::vector<int>& transparent_ids);

#endif
