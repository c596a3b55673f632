// screen_test_support.cpp -- see screen_test_support.h.
#include "screen_test_support.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <commctrl.h>
#include <shlobj.h>

#include "engine.h"

// Gives the screen tests real input and then compares what the windows show with expected values.
// Byte strings go to disk and come back unchanged, so generated samples can be compared with the
// engine's output. The walk helpers type paths into screen 1 and follow the wizard from there. A
// modal dialog blocks the code that opens it, so its answer is armed beforehand and runs from a
// timer, with file-level variables carrying the outcome back to the test. The control checks read
// both the creation log and the live windows.
std::string make_dir(const std::string& path) {
    CreateDirectoryA(path.c_str(), nullptr);
    return path;
}

// Binary mode keeps "\n" and "\r\n" as given. A failed open ends this function alone; the calling
// test runs on unless it checks for the failure.
void write_bytes(const std::string& path, const byte_string& content) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr) << path;
    if (!content.empty()) std::fwrite(content.data(), 1, content.size(), out);
    std::fclose(out);
}

// A file that cannot be opened gives the same empty string as an empty file, so use exists() where
// the difference matters.
byte_string read_bytes(const std::string& path) {
    byte_string content;
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr) return content;
    char block[4096];
    size_t got;
    while ((got = std::fread(block, 1, sizeof(block), in)) > 0) content.append(block, got);
    std::fclose(in);
    return content;
}

// True for folders as well as files, since any attributes count.
bool exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A folder that cannot be searched gives an empty list. Sorting makes the result independent of
// the order in which the file system reports names.
std::vector<std::string> list_dir(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        if (std::strcmp(found.cFileName, ".") != 0 && std::strcmp(found.cFileName, "..") != 0) {
            names.push_back(found.cFileName);
        }
    } while (FindNextFileA(search, &found));
    FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
}

byte_string sample_text() {
    std::string text;
    for (int line = 0; line < 200; ++line) {
        text += "Line " + std::to_string(line) +
                ": the quick brown fox jumps over the lazy dog.\r\n";
    }
    text += "圧縮と解凍\r\n";  // code page 932 bytes as well
    return text;
}

// The same 20256 bytes on each call: the seed is fixed and the unsigned arithmetic wraps.
// Positions 0, 3, 6 and so on keep eight bits, the others only 0 to 15, so low values are far more
// frequent than high ones.
byte_string sample_binary() {
    byte_string data;
    unsigned state = 12345;
    for (int i = 0; i < 20000; ++i) {
        state = state * 1103515245u + 12345u;
        data += (char)((state >> 16) & (i % 3 == 0 ? 0xFF : 0x0F));
    }
    for (int value = 0; value < 256; ++value) {
        data += (char)value;  // every byte value at least once
    }
    return data;
}

// `input` is a path, not content. The bytes are read while `reference` is still in scope, and an
// engine failure is recorded without stopping the read.
byte_string engine_compressed(const std::string& input) {
    scratch_folder reference;
    std::string out = reference.path("reference.eon");
    EXPECT_EQ(run_operation(input.c_str(), out.c_str(), OP_HUFFMAN_COMPRESS), 0);
    return read_bytes(out);
}

HWND walked_shell::reach(const std::string& input, const std::string& folder, int screen) {
    SetWindowTextA(GetDlgItem(screen1, 3), input.c_str());
    SetWindowTextA(GetDlgItem(screen1, 5), folder.c_str());
    click(screen1, 8);  // 次へ
    // Compares the whole list, so a second visible screen fails too. The handle is returned even
    // then.
    EXPECT_EQ(visible_screens(), std::vector<int>{screen});
    return screen_window[screen];
}

void walked_shell::restart() {
    shell_reset();
    ASSERT_EQ(shell_start(GetModuleHandleA(nullptr)), 1);
    // The fixture's handle still names the previous run's window; reach() types into screen1, so
    // it has to be renewed here.
    screen1 = screen_window[1];
}

HANDLE make_drop(const std::vector<std::string>& paths) {
    // For "C:\a" and "C:\bc" this comes to 1 + 5 + 6 = 12 bytes. An empty list leaves just the
    // final zero.
    size_t names_bytes = 1;  // the second zero that ends the list
    for (const std::string& p : paths) names_bytes += p.size() + 1;
    HGLOBAL drop = GlobalAlloc(GHND, sizeof(DROPFILES) + names_bytes);
    DROPFILES* header = (DROPFILES*)GlobalLock(drop);
    header->pFiles = sizeof(DROPFILES);  // the names follow the header
    header->fWide = FALSE;
    char* names = (char*)(header + 1);
    for (const std::string& p : paths) {
        std::memcpy(names, p.c_str(), p.size() + 1);
        names += p.size() + 1;
    }
    *names = '\0';
    GlobalUnlock(drop);
    return drop;
}

// ---------------------------------------------------------------------------
// Modal dialogs answered from a thread timer.
// ---------------------------------------------------------------------------

namespace {
std::function<bool(HWND)> pending_answer;
bool answered = false;
std::string answered_caption;
// Counts ticks without a dialog and ticks with an unready one together, so both kinds of waiting
// share one limit.
int timer_ticks = 0;
constexpr int TIMER_MS = 50;
constexpr int GIVE_UP_TICKS = 400;  // 20 s: then the test fails instead of hanging

// Returning FALSE stops the enumeration at the first match; without a match the caller's handle
// stays null.
BOOL CALLBACK find_dialog(HWND hwnd, LPARAM found) {
    if (class_name_of(hwnd) == "#32770" && IsWindowVisible(hwnd)) {
        *(HWND*)found = hwnd;
        return FALSE;
    }
    return TRUE;
}

void CALLBACK dialog_timer(HWND, UINT, UINT_PTR id, DWORD) {
    HWND dialog = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), find_dialog, (LPARAM)&dialog);
    if (dialog == nullptr) {
        if (++timer_ticks > GIVE_UP_TICKS) KillTimer(nullptr, id);
        return;
    }
    // Stopped before answering: the answer may itself run a message loop, in which
    // this timer must not fire again.
    KillTimer(nullptr, id);
    // Read before the answer runs, because answering may destroy the dialog.
    std::string caption = window_text(dialog);
    if (!pending_answer(dialog)) {
        if (++timer_ticks <= GIVE_UP_TICKS) {
            // The old timer is already gone, so waiting on needs a new one. With no window the
            // system picks the id, which is why the callback kills the id it was passed.
            SetTimer(nullptr, 0, TIMER_MS, dialog_timer);
        } else {
            // Never ready: close it, so the test fails instead of hanging.
            SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        }
        return;
    }
    answered = true;
    answered_caption = caption;
    pending_answer = nullptr;
}
}  // namespace

// Call this before the action that opens the dialog, as that action does not return until the
// dialog closes. There is one slot: a second call replaces a pending answer. Anything the answer
// captures by reference must live until it has run.
void answer_next_dialog(std::function<bool(HWND dialog)> answer) {
    pending_answer = answer;
    answered = false;
    answered_caption.clear();
    timer_ticks = 0;
    SetTimer(nullptr, 0, TIMER_MS, dialog_timer);
}

std::string folder_dialog_selection(HWND dialog) {
    HWND tree = FindWindowExA(dialog, nullptr, WC_TREEVIEWA, nullptr);
    HTREEITEM selected = tree ? (HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0)
                              : nullptr;
    // No tree or no selection yet gives "", which an answer can take as not ready and return
    // false.
    if (selected == nullptr) return "";
    char text[MAX_PATH] = {};
    TVITEMA item = {};
    item.mask = TVIF_TEXT;
    item.hItem = selected;
    item.pszText = text;
    item.cchTextMax = sizeof(text);
    SendMessageA(tree, TVM_GETITEMA, 0, (LPARAM)&item);
    return text;
}

// Stays false when the wait ran out, including when the dialog was then cancelled.
bool dialog_seen() {
    return answered;
}

std::string dialog_caption() {
    return answered_caption;
}

bool press(HWND screen, int id, WPARAM* exit_code) {
    // The parent's handler runs inside this call, so a modal dialog it opens must have its answer
    // armed before press().
    SendMessageA(GetDlgItem(screen, id), BM_CLICK, 0, 0);
    return pump(exit_code);
}

// ---------------------------------------------------------------------------
// Controls against a table.
// ---------------------------------------------------------------------------

void expect_controls(HWND screen, const control_row* rows, int count) {
    std::vector<HWND> expected_order;
    for (int i = 0; i < count; ++i) {
        const control_row& r = rows[i];
        SCOPED_TRACE(testing::Message() << "control id " << r.id);
        HWND control = GetDlgItem(screen, r.id);
        // A missing control ends the whole check, so the remaining rows and the creation order are
        // not compared.
        ASSERT_NE(control, nullptr);
        expected_order.push_back(control);
        const created_window* made = creation_log::find(control);
        ASSERT_NE(made, nullptr);
        // The window system drops WS_EX_WINDOWEDGE from a child without a frame
        // style before any hook sees it: of 0x300 only WS_EX_CLIENTEDGE remains.
        DWORD exstyle = r.exstyle & ~WS_EX_WINDOWEDGE;
        // First the arguments the control was created with; the live window is read further down,
        // so a later move or text change shows up as a difference between the two.
        EXPECT_EQ(made->style, r.style) << std::hex << made->style;
        EXPECT_EQ(made->exstyle, exstyle) << std::hex << made->exstyle;
        EXPECT_EQ(made->text, r.text) << hex_bytes(made->text);
        EXPECT_EQ(made->x, r.x);
        EXPECT_EQ(made->y, r.y);
        EXPECT_EQ(made->width, r.width);
        EXPECT_EQ(made->height, r.height);
        EXPECT_EQ(made->parent, screen);
        EXPECT_EQ(made->menu, (HMENU)(INT_PTR)r.id);
        EXPECT_EQ(made->instance, GetModuleHandleA(nullptr));

        EXPECT_EQ(class_name_of(control), r.window_class);
        EXPECT_EQ(window_text(control), r.text) << hex_bytes(window_text(control));
        RECT box = child_rect(screen, control);
        EXPECT_EQ(box.left, r.x);
        EXPECT_EQ(box.top, r.y);
        // child_rect puts width and height in right and bottom, not coordinates.
        EXPECT_EQ(box.right, r.width);
        EXPECT_EQ(box.bottom, r.height);
        EXPECT_TRUE(IsWindowVisible(control));

        HFONT font = (HFONT)SendMessageA(control, WM_GETFONT, 0, 0);
        // A control that was never sent WM_SETFONT answers null here.
        ASSERT_NE(font, nullptr);
        LOGFONTA lf = {};
        ASSERT_EQ(GetObjectA(font, sizeof(lf), &lf), (int)sizeof(lf));
        EXPECT_EQ(lf.lfHeight, r.font_height);
        EXPECT_EQ(lf.lfWidth, 0);
        EXPECT_EQ(lf.lfWeight, FW_DONTCARE);
        EXPECT_EQ(lf.lfItalic, 0);
        EXPECT_EQ(lf.lfCharSet, SHIFTJIS_CHARSET);
        EXPECT_EQ(lf.lfOutPrecision, OUT_DEFAULT_PRECIS);
        EXPECT_EQ(lf.lfClipPrecision, CLIP_DEFAULT_PRECIS);
        EXPECT_EQ(lf.lfQuality, DEFAULT_QUALITY);
        EXPECT_EQ(lf.lfPitchAndFamily, DEFAULT_PITCH | FF_DONTCARE);
        EXPECT_STREQ(lf.lfFaceName, r.font_face) << hex_bytes(lf.lfFaceName);
    }
    std::vector<HWND> order;
    for (const created_window& c : creation_log::entries()) {
        // Both the present and the recorded parent must be the screen, which leaves out windows
        // since destroyed and children of the controls themselves.
        if (GetParent(c.hwnd) == screen && c.parent == screen) order.push_back(c.hwnd);
    }
    EXPECT_EQ(order, expected_order) << "children created in another order or extra ones";
}

void expect_transparent_ids(HWND screen, const control_row* rows, int count,
                            const std::vector<int>& transparent_ids) {
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(testing::Message() << "control id " << rows[i].id);
        HWND control = GetDlgItem(screen, rows[i].id);
        ASSERT_NE(control, nullptr);
        bool transparent = std::find(transparent_ids.begin(), transparent_ids.end(), rows[i].id) !=
                           transparent_ids.end();
        HDC dc = GetDC(control);
        // Set to OPAQUE first, so that TRANSPARENT afterwards can only come from the screen's
        // handler and an untouched context is recognisable.
        SetBkMode(dc, OPAQUE);
        LRESULT brush = SendMessageA(screen, WM_CTLCOLORSTATIC, (WPARAM)dc, (LPARAM)control);
        if (transparent) {
            EXPECT_EQ((HGDIOBJ)brush, GetStockObject(LTGRAY_BRUSH));
            EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
        } else {
            EXPECT_EQ(brush, 0);
            EXPECT_EQ(GetBkMode(dc), OPAQUE);
        }
        ReleaseDC(control, dc);
    }
}
