// screen_results_test.cpp -- the nine result and error screens (3, 4, 5, 7, 8, 10,
// 11, 12, 13): fonts, controls, ids, styles, rectangles, texts, the result code on
// the error screens, the label's background, and what ＯＫ does.
#include <climits>
#include <cstring>

#include "ui_harness.h"

namespace {

enum ok_kind { ENDS_RUN, GOES_BACK, DESTROYS };

struct member_row {
    int screen;
    const char* class_name;
    const char* caption;
    const char* label;  // error screens: the text before the code
    int x, y, width, height;
    bool shows_code;
    ok_kind ok;
    int opener;  // the screen that opens it in a run; GOES_BACK returns there
};

const member_row MEMBERS[] = {
    // clang-format off
//   screen class     caption               label                                        x    y    w    h   code   ok         opener
    {3,  "画面3",  "圧縮完了",           "圧縮完了しました",                         120, 100, 160,  20, false, ENDS_RUN,  2},
    {4,  "画面4",  "選択エラー",         "圧縮方式を選択してください",                80, 100, 260,  20, false, GOES_BACK, 2},
    {5,  "画面5",  "圧縮エラー",         "正常に圧縮できませんでした\nエラーコード：", 70, 100, 260,  40, true,  ENDS_RUN,  2},
    {7,  "画面７", "解凍完了",           "解凍を完了しました",                       110, 100, 180,  20, false, ENDS_RUN,  6},
    {8,  "画面８", "解凍エラー",         "正常に解凍できませんでした\nエラーコード：", 70, 100, 260,  40, true,  ENDS_RUN,  6},
    {10, "画面10", "解凍完了",           "解凍を完了しました",                       110, 100, 180,  20, false, ENDS_RUN,  9},
    {11, "画面11", "解凍エラー",         "正常に解凍できませんでした\nエラーコード：", 70, 100, 260,  40, true,  ENDS_RUN,  9},
    {12, "画面12", "入力ファイルエラー", "入力ファイル値が不正です",                  80, 100, 240,  20, false, GOES_BACK, 1},
    {13, "画面13", "出力フォルダエラー", "出力フォルダの値が不正です",                80, 100, 240, 210, false, DESTROYS,  2},
    // clang-format on
};

// The code each error screen reads: compress_result for 5, decompress_result else.
void store_result(int screen, int code) {
    if (screen == 5) {
        compress_result = code;
    } else {
        decompress_result = code;
    }
}

class result_screens : public started_shell {
protected:
    // Starts afresh, stores the result an error screen shows, opens the opener from
    // screen 1 and the member from the opener, as a run does. Returns the member's
    // window, found by its class name.
    HWND open_member(const member_row& m, int code = 101) {
        shell_reset();
        EXPECT_EQ(shell_start(GetModuleHandleA(nullptr)), 1);
        store_result(m.screen, code);
        screen1 = screen_window[1];
        if (m.opener != 1) {
            EXPECT_EQ(open_screen(screen1, m.opener), 1);
        }
        opener = screen_window[m.opener];
        EXPECT_EQ(open_screen(opener, m.screen), 1);
        pump();
        return FindWindowA(m.class_name, nullptr);
    }
    HWND opener = nullptr;
};

void expect_font(HWND control, int height) {
    HFONT font = (HFONT)SendMessageA(control, WM_GETFONT, 0, 0);
    ASSERT_NE(font, nullptr);
    LOGFONTA lf = {};
    ASSERT_EQ(GetObjectA(font, sizeof(lf), &lf), (int)sizeof(lf));
    EXPECT_EQ(lf.lfHeight, height);
    EXPECT_EQ(lf.lfWidth, 0);
    EXPECT_EQ(lf.lfEscapement, 0);
    EXPECT_EQ(lf.lfOrientation, 0);
    EXPECT_EQ(lf.lfWeight, FW_DONTCARE);
    EXPECT_EQ(lf.lfItalic, 0);
    EXPECT_EQ(lf.lfUnderline, 0);
    EXPECT_EQ(lf.lfStrikeOut, 0);
    EXPECT_EQ(lf.lfCharSet, SHIFTJIS_CHARSET);
    EXPECT_EQ(lf.lfOutPrecision, OUT_DEFAULT_PRECIS);
    EXPECT_EQ(lf.lfClipPrecision, CLIP_DEFAULT_PRECIS);
    EXPECT_EQ(lf.lfQuality, DEFAULT_QUALITY);
    EXPECT_EQ(lf.lfPitchAndFamily, DEFAULT_PITCH | FF_DONTCARE);
    EXPECT_STREQ(lf.lfFaceName, "ＭＳ 明朝") << hex_bytes(lf.lfFaceName);
}

// A control as created (the CBT record of its CreateWindowExA) and as the window
// system then reports it.
void expect_control(HWND screen, HWND control, int id, const char* cls, DWORD style, DWORD exstyle,
                    int x, int y, int width, int height) {
    ASSERT_NE(control, nullptr);
    const created_window* made = creation_log::find(control);
    ASSERT_NE(made, nullptr);
    // The window system drops WS_EX_WINDOWEDGE from a child without a frame style
    // before any hook sees it, so of 0x300 only WS_EX_CLIENTEDGE can be checked.
    EXPECT_EQ(made->exstyle, exstyle & ~WS_EX_WINDOWEDGE) << std::hex << made->exstyle;
    EXPECT_EQ(made->style, style) << std::hex << made->style;
    EXPECT_EQ(made->parent, screen);
    EXPECT_EQ(made->menu, (HMENU)(INT_PTR)id);
    EXPECT_EQ(made->instance, GetModuleHandleA(nullptr));

    EXPECT_EQ(GetParent(control), screen);
    EXPECT_EQ(GetWindowLongA(control, GWL_ID), id);
    EXPECT_EQ(class_name_of(control), cls);
    EXPECT_EQ((DWORD)GetWindowLongA(control, GWL_STYLE), style)
        << std::hex << GetWindowLongA(control, GWL_STYLE);
    EXPECT_EQ((DWORD)GetWindowLongA(control, GWL_EXSTYLE), exstyle & ~WS_EX_WINDOWEDGE)
        << std::hex << GetWindowLongA(control, GWL_EXSTYLE);
    RECT r = child_rect(screen, control);
    EXPECT_EQ(r.left, x);
    EXPECT_EQ(r.top, y);
    EXPECT_EQ(r.right, width);  // child_rect gives width and height here
    EXPECT_EQ(r.bottom, height);
}

TEST_F(result_screens, ShowTheirLabelAndOkButtonWithFontsStylesAndRectangles) {
    for (const member_row& m : MEMBERS) {
        SCOPED_TRACE(m.class_name);
        creation_log made;
        HWND w = open_member(m, 101);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(window_text(w), m.caption);
        EXPECT_EQ(visible_screens(), std::vector<int>{m.screen});

        HWND label = GetDlgItem(w, 1);
        HWND ok = GetDlgItem(w, 2);
        // Exactly these two children, label first.
        EXPECT_EQ(GetWindow(w, GW_CHILD), label);
        EXPECT_EQ(GetWindow(label, GW_HWNDNEXT), ok);
        EXPECT_EQ(GetWindow(ok, GW_HWNDNEXT), nullptr);

        // A plain left-aligned static; a plain push button with the 0x300 edge.
        expect_control(w, label, 1, "Static", WS_CHILD | WS_VISIBLE, 0, m.x, m.y, m.width,
                       m.height);
        expect_control(w, ok, 2, "Button", WS_CHILD | WS_VISIBLE, 0x300, 145, 200, 100, 50);
        // The screen, then its label, then its button.
        std::vector<HWND> order;
        for (const created_window& c : creation_log::entries()) {
            if (c.hwnd == w || GetParent(c.hwnd) == w) order.push_back(c.hwnd);
        }
        EXPECT_EQ(order, (std::vector<HWND>{w, label, ok}));
        std::string expected_label = m.label;
        if (m.shows_code) expected_label += "101";
        EXPECT_EQ(window_text(label), expected_label) << hex_bytes(window_text(label));
        EXPECT_EQ(window_text(ok), "ＯＫ");
        expect_font(label, 20);
        expect_font(ok, 12);
        EXPECT_NE(SendMessageA(label, WM_GETFONT, 0, 0), SendMessageA(ok, WM_GETFONT, 0, 0));
    }
}

TEST_F(result_screens, DrawTheLabelOnTheStockGreyAndLeaveOtherControlsAlone) {
    for (const member_row& m : MEMBERS) {
        SCOPED_TRACE(m.class_name);
        HWND w = open_member(m);
        ASSERT_NE(w, nullptr);
        HWND label = GetDlgItem(w, 1);
        HWND ok = GetDlgItem(w, 2);
        HDC dc = GetDC(label);
        SetBkMode(dc, OPAQUE);
        LRESULT brush = SendMessageA(w, WM_CTLCOLORSTATIC, (WPARAM)dc, (LPARAM)label);
        EXPECT_EQ((HGDIOBJ)brush, GetStockObject(LTGRAY_BRUSH));
        EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
        // Any other control: 0, and the device context is not touched.
        SetBkMode(dc, OPAQUE);
        EXPECT_EQ(SendMessageA(w, WM_CTLCOLORSTATIC, (WPARAM)dc, (LPARAM)ok), 0);
        EXPECT_EQ(GetBkMode(dc), OPAQUE);
        ReleaseDC(label, dc);
    }
}

TEST_F(result_screens, EachScreenKeepsFontsOfItsOwn) {
    // 画面4 goes back to 画面2, which then opens 画面5: two members alive at once.
    HWND four = open_member(MEMBERS[1]);
    ASSERT_NE(four, nullptr);
    click(four, 2);
    ASSERT_EQ(open_screen(opener, 5), 1);
    HWND five = FindWindowA("画面5", nullptr);
    ASSERT_NE(five, nullptr);
    HGDIOBJ fonts[] = {
        (HGDIOBJ)SendMessageA(GetDlgItem(four, 1), WM_GETFONT, 0, 0),
        (HGDIOBJ)SendMessageA(GetDlgItem(four, 2), WM_GETFONT, 0, 0),
        (HGDIOBJ)SendMessageA(GetDlgItem(five, 1), WM_GETFONT, 0, 0),
        (HGDIOBJ)SendMessageA(GetDlgItem(five, 2), WM_GETFONT, 0, 0),
    };
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(GetObjectType(fonts[i]), (DWORD)OBJ_FONT) << i;
        for (int j = i + 1; j < 4; ++j) {
            EXPECT_NE(fonts[i], fonts[j]) << i << " " << j;
        }
    }
}

TEST_F(result_screens, ErrorScreensShowTheResultCodeInAtMostFourCharacters) {
    struct code_row {
        int code;
        const char* shown;
    };
    const code_row codes[] = {
        {101, "101"},
        {108, "108"},
        {200, "200"},
        {202, "202"},
        {209, "209"},
        {599, "599"},
        {600, "600"},
        {0, "0"},
        {-1, "-1"},
        {9999, "9999"},
        {-999, "-999"},
        // Five characters and more do not fit: a mark, never a cut-off number.
        {10000, "****"},
        {-1000, "****"},
        {INT_MAX, "****"},
        {INT_MIN, "****"},
    };
    for (const member_row& m : MEMBERS) {
        if (!m.shows_code) continue;
        for (const code_row& c : codes) {
            SCOPED_TRACE(std::string(m.class_name) + " code " + std::to_string(c.code));
            HWND w = open_member(m, c.code);
            ASSERT_NE(w, nullptr);
            std::string text = window_text(GetDlgItem(w, 1));
            EXPECT_EQ(text, std::string(m.label) + c.shown) << hex_bytes(text);
            EXPECT_LE(text.size(), 45u);
        }
    }
}

TEST_F(result_screens, AnErrorScreenKeepsTheCodeItWasMadeWith) {
    HWND w = open_member(MEMBERS[2], 102);
    ASSERT_NE(w, nullptr);
    compress_result = 103;
    InvalidateRect(w, nullptr, TRUE);
    UpdateWindow(w);
    pump();
    EXPECT_EQ(window_text(GetDlgItem(w, 1)), "正常に圧縮できませんでした\nエラーコード：102");
}

TEST_F(result_screens, OkEndsTheRunGoesBackOrDestroysAsEachScreenSays) {
    for (const member_row& m : MEMBERS) {
        SCOPED_TRACE(m.class_name);
        HWND w = open_member(m);
        ASSERT_NE(w, nullptr);
        WPARAM code = 99;
        ASSERT_FALSE(pump(&code));
        bool quit = click(w, 2, &code);
        switch (m.ok) {
        case ENDS_RUN:
            EXPECT_TRUE(quit);
            EXPECT_EQ(code, 0u);
            EXPECT_TRUE(IsWindow(w));  // not destroyed before the loop ends
            break;
        case GOES_BACK:
            EXPECT_FALSE(quit);
            EXPECT_TRUE(IsWindow(w));
            EXPECT_EQ(visible_screens(), std::vector<int>{m.opener});
            EXPECT_EQ(FindWindowA(SCREEN_REGISTRY[m.opener].class_name, nullptr), opener);
            break;
        case DESTROYS:
            EXPECT_TRUE(quit);
            EXPECT_EQ(code, 0u);
            EXPECT_FALSE(IsWindow(w));
            break;
        }
    }
}

TEST_F(result_screens, ABackScreenReappearsAsTheSameWindowWithTheSameText) {
    for (const member_row& m : MEMBERS) {
        if (m.ok != GOES_BACK) continue;
        SCOPED_TRACE(m.class_name);
        HWND w = open_member(m);
        ASSERT_NE(w, nullptr);
        HWND label = GetDlgItem(w, 1);
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            click(w, 2);
            ASSERT_EQ(visible_screens(), std::vector<int>{m.opener});
            EXPECT_EQ(open_screen(opener, m.screen), 1);
            EXPECT_EQ(visible_screens(), std::vector<int>{m.screen});
            EXPECT_EQ(FindWindowA(m.class_name, nullptr), w);
            EXPECT_EQ(GetDlgItem(w, 1), label);
            EXPECT_EQ(window_text(label), m.label);
        }
    }
}

TEST_F(result_screens, OnlyAClickOfOkCounts) {
    // The whole wParam is compared: another notification from the button, the
    // label's id, or an unknown id do nothing.
    const WPARAM others[] = {MAKEWPARAM(2, BN_SETFOCUS), MAKEWPARAM(2, BN_DBLCLK), 1, 3, 0};
    for (const member_row& m : MEMBERS) {
        SCOPED_TRACE(m.class_name);
        HWND w = open_member(m);
        ASSERT_NE(w, nullptr);
        for (WPARAM wParam : others) {
            SCOPED_TRACE(wParam);
            EXPECT_EQ(SendMessageA(w, WM_COMMAND, wParam, (LPARAM)GetDlgItem(w, 2)), 0);
            WPARAM code = 0;
            EXPECT_FALSE(pump(&code));
            EXPECT_EQ(visible_screens(), std::vector<int>{m.screen});
        }
    }
}

TEST_F(result_screens, TheOkButtonTakesTheMouseAlsoUnderTheTallLabel) {
    for (const member_row& m : MEMBERS) {
        SCOPED_TRACE(m.class_name);
        HWND w = open_member(m);
        ASSERT_NE(w, nullptr);
        HWND ok = GetDlgItem(w, 2);
        POINT centre = {145 + 50, 200 + 25};
        ClientToScreen(w, &centre);
        // Hit testing as for a real mouse: the label (over the button on 画面13)
        // answers transparent, so the point belongs to the button.
        EXPECT_EQ(WindowFromPoint(centre), ok);
    }
}

}  // namespace
