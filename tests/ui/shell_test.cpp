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
const screen_row kScreens[] = {
    {1, "画面1", "ファイル指定"},        {2, "画面2", "圧縮方式指定"},
    {3, "画面3", "圧縮完了"},            {4, "画面4", "選択エラー"},
    {5, "画面5", "圧縮エラー"},          {6, "画面6", "解凍"},
    {7, "画面７", "解凍完了"},           {8, "画面８", "解凍エラー"},
    {9, "画面9", "解凍実行"},            {10, "画面10", "解凍完了"},
    {11, "画面11", "解凍エラー"},        {12, "画面12", "入力ファイルエラー"},
    {13, "画面13", "出力フォルダエラー"},
};

// Screen that opens each screen in a real run (screen 1 opens itself at start).
int opener_of(int screen) {
    switch (screen) {
    case 3: case 4: case 5: case 13: return 2;
    case 7: case 8: return 6;
    case 10: case 11: return 9;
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
    return FindWindowA(screen_registry[screen].class_name, nullptr);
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
        EXPECT_EQ(FindWindowA(kScreens[n - 1].class_name, nullptr), nullptr);
    }
}

TEST(screen_registry_table, NamesEveryScreenInCodePage932) {
    for (const screen_row& row : kScreens) {
        SCOPED_TRACE(row.class_name);
        const screen_def& def = screen_registry[row.screen];
        EXPECT_STREQ(def.class_name, row.class_name) << hex_bytes(def.class_name);
        EXPECT_STREQ(def.caption, row.caption) << hex_bytes(def.caption);
        EXPECT_NE(def.proc, nullptr);
        // 7, 8, 10 and 11 are made at each need; the rest once per run.
        bool made_each_time = row.screen == 7 || row.screen == 8 || row.screen == 10 ||
                              row.screen == 11;
        EXPECT_EQ(def.created_once, !made_each_time);
    }
    // The full-width digits, byte by byte: 画 面 ７ / ８.
    EXPECT_EQ(hex_bytes(screen_registry[7].class_name), "89 E6 96 CA 82 56 ");
    EXPECT_EQ(hex_bytes(screen_registry[8].class_name), "89 E6 96 CA 82 57 ");
    EXPECT_EQ(std::strlen(screen_registry[1].class_name), 5u);
    EXPECT_EQ(std::strlen(screen_registry[10].class_name), 6u);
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

}  // namespace
