// shell_test.cpp -- the shell as the window system sees it: start, the registry's
// class names and captions, the common window rule and class settings, switching,
// the quit message, and what happens when a later screen cannot be made.
//
// Expected texts are written out here rather than taken from texts.h, so that a
// wrong literal there shows up as a difference.
#include <cstring>

#include "ui_harness.h"

namespace {

struct screen_row {
    int screen;
    const char* class_name;
    const char* caption;
};

// The thirteen screens. ７ and ８ are full-width.
const screen_row SCREENS[] = {
    // clang-format off
    {1, "画面1", "ファイル指定"},        {2, "画面2", "圧縮方式指定"},
    {3, "画面3", "圧縮完了"},            {4, "画面4", "選択エラー"},
    {5, "画面5", "圧縮エラー"},          {6, "画面6", "解凍"},
    {7, "画面７", "解凍完了"},           {8, "画面８", "解凍エラー"},
    {9, "画面9", "解凍実行"},            {10, "画面10", "解凍完了"},
    {11, "画面11", "解凍エラー"},        {12, "画面12", "入力ファイルエラー"},
    {13, "画面13", "出力フォルダエラー"},
    // clang-format on
};

// Screen that opens each screen in a real run (screen 1 opens itself at start).
int opener_of(int screen) {
    switch (screen) {
    case 3:
    case 4:
    case 5:
    case 13: return 2;
    case 7:
    case 8: return 6;
    case 10:
    case 11: return 9;
    default: return 1;
    }
}

// Opens `screen` the way a run reaches it, through the shell's own function.
HWND open_through_opener(int screen) {
    int opener = opener_of(screen);
    if (opener != 1) {
        EXPECT_EQ(open_screen(screen_window[1], opener), 1);
    }
    EXPECT_EQ(open_screen(screen_window[opener], screen), 1);
    pump();
    return FindWindowA(SCREEN_REGISTRY[screen].class_name, nullptr);
}

// Outer rectangle, styles and class settings shared by every screen.
void expect_common_screen(HWND w) {
    RECT r;
    ASSERT_TRUE(GetWindowRect(w, &r));
    EXPECT_EQ(r.left, 250);
    EXPECT_EQ(r.top, 200);
    EXPECT_EQ(r.right - r.left, 400);
    EXPECT_EQ(r.bottom - r.top, 300);
    // The system adds WS_VISIBLE and WS_CLIPSIBLINGS; screen 1 accepts drops.
    LONG style = GetWindowLongA(w, GWL_STYLE);
    EXPECT_EQ(style & ~(WS_VISIBLE | WS_CLIPSIBLINGS), 0x00CA0000) << std::hex << style;
    EXPECT_TRUE(style & WS_VISIBLE);
    LONG exstyle = GetWindowLongA(w, GWL_EXSTYLE);
    EXPECT_EQ(exstyle & ~WS_EX_ACCEPTFILES, 0x300) << std::hex << exstyle;
    EXPECT_EQ(GetParent(w), nullptr);
    EXPECT_EQ(GetMenu(w), nullptr);

    EXPECT_EQ(GetClassLongA(w, GCL_STYLE), (DWORD)(CS_HREDRAW | CS_VREDRAW));
    EXPECT_EQ((HGDIOBJ)GetClassLongPtrA(w, GCLP_HBRBACKGROUND), GetStockObject(LTGRAY_BRUSH));
    EXPECT_EQ((HCURSOR)GetClassLongPtrA(w, GCLP_HCURSOR), LoadCursorA(nullptr, IDC_ARROW));
    HICON app_icon = LoadIconA(nullptr, IDI_APPLICATION);
    EXPECT_EQ((HICON)GetClassLongPtrA(w, GCLP_HICON), app_icon);
    EXPECT_NE(GetClassLongPtrA(w, GCLP_HICONSM), 0);
    EXPECT_EQ((HINSTANCE)GetClassLongPtrA(w, GCLP_HMODULE), GetModuleHandleA(nullptr));
}

// The CreateWindowExA arguments of the common rule, before the system adds bits:
// not visible when created, no maximise box, no sizing border.
void expect_created_by_common_rule(HWND w, const char* caption) {
    const created_window* made = creation_log::find(w);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->exstyle, 0x300u) << std::hex << made->exstyle;
    EXPECT_EQ(made->style, 0x00CA0000u) << std::hex << made->style;
    EXPECT_EQ(made->text, caption);
    EXPECT_EQ(made->x, 250);
    EXPECT_EQ(made->y, 200);
    EXPECT_EQ(made->width, 400);
    EXPECT_EQ(made->height, 300);
    EXPECT_EQ(made->parent, nullptr);
    EXPECT_EQ(made->menu, nullptr);
    EXPECT_EQ(made->instance, GetModuleHandleA(nullptr));
}

class shell_state_at_start : public ::testing::Test {};

TEST_F(shell_state_at_start, HoldsNoResultsEmptyTextsAndNoWindows) {
    // A fresh process (ctest runs each case in one), before WinMain's work.
    EXPECT_EQ(compress_result, -1);
    EXPECT_EQ(decompress_result, -1);
    const char* names[] = {"input_path", "output_folder", "file_title", "probe_path"};
    const char* texts[] = {input_path, output_folder, file_title, probe_path};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(names[i]);
        for (int b = 0; b < PATH_BUFFER; ++b) {
            ASSERT_EQ(texts[i][b], 0) << "byte " << b;
        }
    }
    for (int n = 1; n <= SCREEN_COUNT; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(screen_window[n], nullptr);
        EXPECT_EQ(screen_created[n], 0);
        EXPECT_EQ(FindWindowA(SCREENS[n - 1].class_name, nullptr), nullptr);
    }
}

TEST(screen_registry_table, NamesEveryScreenInCodePage932) {
    for (const screen_row& row : SCREENS) {
        SCOPED_TRACE(row.class_name);
        const screen_def& def = SCREEN_REGISTRY[row.screen];
        EXPECT_STREQ(def.class_name, row.class_name) << hex_bytes(def.class_name);
        EXPECT_STREQ(def.caption, row.caption) << hex_bytes(def.caption);
        EXPECT_NE(def.proc, nullptr);
        // 7, 8, 10 and 11 are made at each need; the rest once per run.
        bool made_each_time = row.screen == 7 || row.screen == 8 || row.screen == 10 ||
                              row.screen == 11;
        EXPECT_EQ(def.created_once, !made_each_time);
    }
    // The full-width digits, byte by byte: 画 面 ７ / ８.
    EXPECT_EQ(hex_bytes(SCREEN_REGISTRY[7].class_name), "89 E6 96 CA 82 56 ");
    EXPECT_EQ(hex_bytes(SCREEN_REGISTRY[8].class_name), "89 E6 96 CA 82 57 ");
    EXPECT_EQ(std::strlen(SCREEN_REGISTRY[1].class_name), 5u);
    EXPECT_EQ(std::strlen(SCREEN_REGISTRY[10].class_name), 6u);
}

using shell_start_test = started_shell;

TEST_F(shell_start_test, ShowsOnlyScreen1AtTheCommonRectangle) {
    EXPECT_EQ(screen_window[1], screen1);
    EXPECT_EQ(window_text(screen1), "ファイル指定");
    EXPECT_EQ(visible_screens(), std::vector<int>{1});
    expect_common_screen(screen1);
    EXPECT_EQ((HINSTANCE)GetWindowLongPtrA(screen1, GWLP_HINSTANCE), GetModuleHandleA(nullptr));
    EXPECT_EQ(app_instance, GetModuleHandleA(nullptr));
    for (int n = 2; n <= SCREEN_COUNT; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(screen_window[n], nullptr);
    }
}

using screen_opening = started_shell;

TEST_F(screen_opening, EveryScreenAppearsAloneAtTheCommonRectangleWithItsCaption) {
    for (const screen_row& row : SCREENS) {
        if (row.screen == 1) continue;
        SCOPED_TRACE(row.class_name);
        shell_reset();
        ASSERT_EQ(shell_start(GetModuleHandleA(nullptr)), 1);
        creation_log made;
        HWND w = open_through_opener(row.screen);
        ASSERT_NE(w, nullptr);
        expect_created_by_common_rule(w, row.caption);
        EXPECT_EQ(w, screen_window[row.screen]);
        EXPECT_EQ(screen_created[row.screen], SCREEN_REGISTRY[row.screen].created_once ? 1 : 0);
        EXPECT_EQ(window_text(w), row.caption);
        EXPECT_EQ(visible_screens(), std::vector<int>{row.screen});
        expect_common_screen(w);
    }
}

TEST_F(screen_opening, FullWidthDigitClassesAreNotTheAsciiOnes) {
    HWND seven = open_through_opener(7);
    ASSERT_NE(seven, nullptr);
    EXPECT_EQ(FindWindowA("画面7", nullptr), nullptr);
    shell_reset();
    ASSERT_EQ(shell_start(GetModuleHandleA(nullptr)), 1);
    HWND eight = open_through_opener(8);
    ASSERT_NE(eight, nullptr);
    EXPECT_EQ(FindWindowA("画面8", nullptr), nullptr);
    EXPECT_EQ(FindWindowA("画面８", nullptr), eight);
}

TEST_F(screen_opening, ACreatedOnceScreenIsShownAgainAsTheSameWindow) {
    ASSERT_EQ(open_screen(screen1, 2), 1);
    HWND two = FindWindowA("画面2", nullptr);
    ASSERT_NE(two, nullptr);
    // Back to screen 1 (created at start) and on again.
    ASSERT_EQ(open_screen(two, 1), 1);
    EXPECT_EQ(visible_screens(), std::vector<int>{1});
    EXPECT_EQ(FindWindowA("画面1", nullptr), screen1);
    ASSERT_EQ(open_screen(screen1, 2), 1);
    EXPECT_EQ(visible_screens(), std::vector<int>{2});
    EXPECT_EQ(FindWindowA("画面2", nullptr), two);
    EXPECT_EQ(screen_window[2], two);
    EXPECT_TRUE(IsWindow(screen1));
    EXPECT_FALSE(IsWindowVisible(screen1));
}

TEST_F(screen_opening, AScreenWithoutFlagIsNotMadeTwice) {
    ASSERT_EQ(open_screen(screen1, 6), 1);
    ASSERT_EQ(open_screen(screen_window[6], 7), 1);
    HWND seven = screen_window[7];
    ASSERT_NE(seven, nullptr);
    EXPECT_EQ(screen_created[7], 0);
    // Its class exists now, so a second registration fails and nothing changes.
    EXPECT_EQ(open_screen(seven, 7), 0);
    EXPECT_EQ(screen_window[7], seven);
    EXPECT_EQ(visible_screens(), std::vector<int>{7});
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(screen_opening, AClassThatCannotBeRegisteredChangesNothingAndSaysNothing) {
    // Taken by someone else: RegisterClassExA fails for the shell.
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "画面2";
    ASSERT_NE(RegisterClassExA(&wc), 0);
    EXPECT_EQ(open_screen(screen1, 2), 0);
    EXPECT_EQ(screen_window[2], nullptr);
    EXPECT_EQ(screen_created[2], 0);
    EXPECT_EQ(visible_screens(), std::vector<int>{1});
    EXPECT_TRUE(boxes.shown().empty());
}

// Refuses to create top-level windows of one class, as a failing CreateWindowExA
// would: a CBT hook that answers HCBT_CREATEWND with nonzero.
struct refuse_window_class {
    static const char* refused;
    HHOOK hook;
    explicit refuse_window_class(const char* class_name) {
        refused = class_name;
        hook = SetWindowsHookExA(WH_CBT, on_cbt, nullptr, GetCurrentThreadId());
    }
    ~refuse_window_class() {
        if (hook != nullptr) UnhookWindowsHookEx(hook);
    }
    static LRESULT CALLBACK on_cbt(int code, WPARAM wParam, LPARAM lParam) {
        if (code == HCBT_CREATEWND) {
            const CBT_CREATEWNDA* create = (const CBT_CREATEWNDA*)lParam;
            const char* cls = create->lpcs->lpszClass;
            if (!IS_INTRESOURCE(cls) && std::strcmp(cls, refused) == 0) return 1;
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
};
const char* refuse_window_class::refused = "";

TEST_F(screen_opening, AWindowThatCannotBeMadeLeavesTheCurrentScreenAndSaysSo) {
    struct case_row {
        int from, screen;
    };
    // A created-once screen and one made at each need.
    const case_row cases[] = {{1, 12}, {6, 8}};
    for (const case_row& c : cases) {
        SCOPED_TRACE(SCREEN_REGISTRY[c.screen].class_name);
        shell_reset();
        ASSERT_EQ(shell_start(GetModuleHandleA(nullptr)), 1);
        if (c.from != 1) {
            ASSERT_EQ(open_screen(screen_window[1], c.from), 1);
        }
        HWND from = screen_window[c.from];
        test_message_boxes::shown().clear();
        {
            refuse_window_class refuse(SCREEN_REGISTRY[c.screen].class_name);
            ASSERT_NE(refuse.hook, nullptr);
            EXPECT_EQ(open_screen(from, c.screen), 0);
        }
        pump();
        EXPECT_EQ(visible_screens(), std::vector<int>{c.from});
        EXPECT_EQ(screen_window[c.screen], nullptr);
        EXPECT_EQ(screen_created[c.screen], 0);
        ASSERT_EQ(test_message_boxes::shown().size(), 1u);
        const recorded_box& box = test_message_boxes::shown()[0];
        EXPECT_EQ(box.owner, from);
        EXPECT_EQ(box.text, "次の画面を表示できませんでした");
        EXPECT_EQ(box.caption, "画面エラー");
        EXPECT_EQ(box.type, (UINT)MB_OK);
        // The press can be repeated and then works.
        EXPECT_EQ(open_screen(from, c.screen), 1);
        EXPECT_EQ(visible_screens(), std::vector<int>{c.screen});
        EXPECT_EQ(test_message_boxes::shown().size(), 1u);
    }
}

using shell_ending = started_shell;

TEST_F(shell_ending, TheCloseBoxOfAnyScreenEndsTheRunAlsoWithHiddenScreens) {
    for (const screen_row& row : SCREENS) {
        SCOPED_TRACE(row.class_name);
        shell_reset();
        ASSERT_EQ(shell_start(GetModuleHandleA(nullptr)), 1);
        HWND w = row.screen == 1 ? screen_window[1] : open_through_opener(row.screen);
        ASSERT_NE(w, nullptr);
        WPARAM code = 99;
        ASSERT_FALSE(pump(&code));
        // What the close box sends; default processing destroys the window.
        SendMessageA(w, WM_SYSCOMMAND, SC_CLOSE, 0);
        EXPECT_TRUE(pump(&code));
        EXPECT_EQ(code, 0u);
        EXPECT_FALSE(IsWindow(w));
        if (row.screen != 1) {
            EXPECT_TRUE(IsWindow(screen_window[1]));  // hidden, ending with the process
        }
    }
}

// WinMain itself, with its real message loop. A thread timer fires inside the loop
// and does what the user would; the loop has to end with WinMain returning 0.
struct winmain_run {
    static bool screen1_was_shown;
    static HWND done_screen;
    static void CALLBACK on_timer(HWND, UINT, UINT_PTR id, DWORD) {
        KillTimer(nullptr, id);
        HWND one = FindWindowA("画面1", nullptr);
        screen1_was_shown = one != nullptr && IsWindowVisible(one) &&
                            window_text(one) == "ファイル指定";
        open_screen(one, 2);
        open_screen(screen_window[2], 3);
        done_screen = FindWindowA("画面3", nullptr);
        // ＯＫ on 画面3 ends the run.
        SendMessageA(done_screen, WM_COMMAND, 2, (LPARAM)GetDlgItem(done_screen, 2));
    }
};
bool winmain_run::screen1_was_shown = false;
HWND winmain_run::done_screen = nullptr;

int call_winmain(int show_command) {
    char command_line[] = "ignored arguments";
    return WinMain(GetModuleHandleA(nullptr), nullptr, command_line, show_command);
}

TEST(winmain, ShowsScreen1WhateverTheShowCommandAndReturnsTheQuitCode) {
    shell_reset();
    ASSERT_NE(SetTimer(nullptr, 0, 10, winmain_run::on_timer), 0u);
    creation_log made;
    EXPECT_EQ(call_winmain(SW_HIDE), 0);
    ASSERT_FALSE(made.entries().empty());
    expect_created_by_common_rule(made.entries()[0].hwnd, "ファイル指定");
    EXPECT_TRUE(winmain_run::screen1_was_shown);
    ASSERT_NE(winmain_run::done_screen, nullptr);
    // The loop ended without the window being destroyed first.
    EXPECT_TRUE(IsWindow(winmain_run::done_screen));
    shell_reset();
}

TEST(winmain, ReturnsAtOnceWhenScreen1CannotBeRegistered) {
    shell_reset();
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "画面1";
    ASSERT_NE(RegisterClassExA(&wc), 0);
    test_message_boxes boxes;
    // Would block in GetMessageA if it went on to the loop.
    EXPECT_EQ(call_winmain(SW_SHOW), 0);
    EXPECT_EQ(screen_window[1], nullptr);
    EXPECT_EQ(FindWindowA("画面1", nullptr), nullptr);
    EXPECT_TRUE(boxes.shown().empty());
    shell_reset();
}

TEST(winmain, ReturnsAtOnceWhenScreen1CannotBeCreated) {
    shell_reset();
    test_message_boxes boxes;
    {
        refuse_window_class refuse("画面1");
        ASSERT_NE(refuse.hook, nullptr);
        EXPECT_EQ(call_winmain(SW_SHOW), 0);
    }
    EXPECT_EQ(screen_window[1], nullptr);
    EXPECT_TRUE(visible_screens().empty());
    EXPECT_TRUE(boxes.shown().empty());
    shell_reset();
}

}  // namespace
