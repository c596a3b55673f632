// screen_file_select_test.cpp -- screen 1 as a user works it: its controls, typing
// into the boxes and 次へ with every detection answer, the empty-box and over-long
// refusals, the file title (double-byte folders included), drops of one and two
// items, the real open-file and folder dialogs, the desktop button, キャンセル,
// and ignored notifications.
//
// Expected texts are written out here, not taken from texts.h, so that a wrong
// literal there shows up.
#include <algorithm>
#include <cstring>

#include "engine.h"
#include "path_cp932.h"
#include "screen_test_support.h"

namespace {

const control_row SCREEN1[] = {
    // clang-format off
//   id  class     text            style                                            ex     x    y    w    h  font
    {1, "Static", "指定ファイル",  WS_CHILD | WS_VISIBLE,                            0,     20,  33,  73, 14, 12, "ＭＳ 明朝"},
    {2, "Button", "参照",          WS_CHILD | WS_VISIBLE,                            0x300, 100, 30,  40, 20, 12, "ＭＳ 明朝"},
    {3, "Edit",   "",              WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL,           0x300, 140, 30, 200, 20, 12, "century"},
    {4, "Button", "参照",          WS_CHILD | WS_VISIBLE,                            0x300, 100, 100, 40, 20, 12, "ＭＳ 明朝"},
    {5, "Edit",   "",              WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL,           0x300, 140, 100, 200, 20, 12, "century"},
    {6, "Button", "デスクトップ",  WS_CHILD | WS_VISIBLE,                            0x300, 100, 130, 120, 30, 12, "ＭＳ 明朝"},
    {7, "Button", "保存先",        WS_CHILD | WS_VISIBLE | BS_GROUPBOX | WS_GROUP,   0,     35,  75, 320, 100, 12, "ＭＳ 明朝"},
    {8, "Button", "次へ",          WS_CHILD | WS_VISIBLE,                            0x300, 80, 200, 100, 50, 12, "ＭＳ 明朝"},
    {9, "Button", "キャンセル",    WS_CHILD | WS_VISIBLE,                            0x300, 210, 200, 100, 50, 12, "ＭＳ 明朝"},
    // clang-format on
};
constexpr int SCREEN1_COUNT = sizeof(SCREEN1) / sizeof(SCREEN1[0]);

const char* const EMPTY_TEXT = "ファイルまたはフォルダを指定してください";
const char* const EMPTY_CAPTION = "入力エラー";
const char* const TOO_LONG_TEXT = "ファイルまたはフォルダのパスが長すぎます";

class file_select : public walked_shell {
protected:
    HWND box(int id) { return GetDlgItem(screen1, id); }
    void type(int id, const std::string& text) { SetWindowTextA(box(id), text.c_str()); }
    std::string text_of(int id) { return window_text(box(id)); }
    // Types both boxes and presses 次へ.
    void next_with(const std::string& input, const std::string& folder) {
        type(3, input);
        type(5, folder);
        click(screen1, 8);
    }
    void expect_one_box(const char* text, const char* caption) {
        ASSERT_EQ(boxes.shown().size(), 1u);
        const recorded_box& b = boxes.shown()[0];
        EXPECT_EQ(b.text, text) << hex_bytes(b.text);
        EXPECT_EQ(b.caption, caption) << hex_bytes(b.caption);
        EXPECT_EQ(b.owner, screen1);
        EXPECT_EQ(b.type, (UINT)MB_OK);
    }
};

TEST_F(file_select, ShowsItsNineControlsWithFontsAndTakesDrops) {
    // Screen 1 is made at start, so the log is taken over a fresh start.
    shell_reset();
    creation_log made;
    ASSERT_EQ(shell_start(GetModuleHandleA(nullptr)), 1);
    pump();
    screen1 = screen_window[1];
    expect_controls(screen1, SCREEN1, SCREEN1_COUNT);
    expect_transparent_ids(screen1, SCREEN1, SCREEN1_COUNT, {1, 7});
    EXPECT_TRUE(GetWindowLongA(screen1, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
    // Label and edit fonts are two fonts, shared by the controls that use them.
    EXPECT_EQ(SendMessageA(box(1), WM_GETFONT, 0, 0), SendMessageA(box(9), WM_GETFONT, 0, 0));
    EXPECT_EQ(SendMessageA(box(3), WM_GETFONT, 0, 0), SendMessageA(box(5), WM_GETFONT, 0, 0));
    EXPECT_EQ(input_path[0], '\0');
    EXPECT_EQ(output_folder[0], '\0');
}

TEST_F(file_select, NextRoutesByWhatDetectionAnswers) {
    write_bytes(dir.path("plain.txt"), sample_text());
    write_bytes(dir.path("packed.eon"), "eon;5;a=2;b=3;\r\n\x01");
    write_bytes(dir.path("lz.0e2"), "0e2;12;whatever");
    write_bytes(dir.path("empty.bin"), "");
    std::string out = make_dir(dir.path("out"));
    struct row {
        const char* name;
        int screen;  // 1: stays, no message
        const char* caption;
    };
    const row rows[] = {
        {"plain.txt", 2, "圧縮方式指定"}, {"packed.eon", 6, "解凍"},
        {"lz.0e2", 9, "解凍実行"},        {"missing.txt", 12, "入力ファイルエラー"},
        {"empty.bin", 1, "ファイル指定"},  // 501: no reaction at all
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_NO_FATAL_FAILURE(restart());
        boxes.shown().clear();
        std::string input = dir.path(r.name);
        next_with(input, out);
        EXPECT_EQ(visible_screens(), std::vector<int>{r.screen});
        HWND shown = FindWindowA(SCREEN_REGISTRY[r.screen].class_name, nullptr);
        EXPECT_EQ(window_text(shown), r.caption);
        EXPECT_TRUE(boxes.shown().empty());
        EXPECT_STREQ(input_path, input.c_str());
        EXPECT_STREQ(output_folder, out.c_str());
        EXPECT_STREQ(file_title, r.name);
        if (r.screen != 1) {
            EXPECT_EQ(screen_created[r.screen], 1);
            EXPECT_EQ(screen_window[r.screen], shown);
        }
    }
}

TEST_F(file_select, BackFromEachScreenKeepsTheBoxesAndNextShowsTheSameWindowAgain) {
    write_bytes(dir.path("plain.txt"), sample_text());
    write_bytes(dir.path("packed.eon"), "eon;5;a=2;b=3;\r\n\x01");
    write_bytes(dir.path("lz.0e2"), "0e2;12;whatever");
    struct row {
        const char* name;
        int screen;
        int back_id;
    };
    // 戻る on 2 (id 5), 6 and 9 (id 3), ＯＫ on 12 (id 2).
    const row rows[] = {
        {"plain.txt", 2, 5}, {"packed.eon", 6, 3}, {"lz.0e2", 9, 3}, {"missing.txt", 12, 2}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        std::string input = dir.path(r.name);
        next_with(input, dir.path());
        HWND first = screen_window[r.screen];
        ASSERT_NE(first, nullptr);
        ASSERT_EQ(visible_screens(), std::vector<int>{r.screen});
        click(first, r.back_id);
        EXPECT_EQ(visible_screens(), std::vector<int>{1});
        EXPECT_EQ(text_of(3), input);
        EXPECT_EQ(text_of(5), dir.path());
        click(screen1, 8);
        EXPECT_EQ(visible_screens(), std::vector<int>{r.screen});
        EXPECT_EQ(screen_window[r.screen], first);
        EXPECT_EQ(FindWindowA(SCREEN_REGISTRY[r.screen].class_name, nullptr), first);
        click(first, r.back_id);
    }
}

TEST_F(file_select, NextWithAnEmptyBoxAsksForBothAndCallsNothing) {
    // A missing input would open screen 12 if detection ran.
    std::string missing = dir.path("missing.txt");
    struct row {
        const char* input;
        const char* folder;
    };
    const row rows[] = {{"", "C:\\"}, {missing.c_str(), ""}, {"", ""}};
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << "input '" << r.input << "' folder '" << r.folder << "'");
        boxes.shown().clear();
        next_with(r.input, r.folder);
        expect_one_box(EMPTY_TEXT, EMPTY_CAPTION);
        EXPECT_EQ(visible_screens(), std::vector<int>{1});
        EXPECT_EQ(screen_window[12], nullptr);
    }
}

TEST_F(file_select, TheTitleIsTheNamePartOfTheTypedPath) {
    // 表 (95 5C) and ソ (83 5C) end in the backslash byte; a backwards search for
    // the separator would cut them.
    std::string omote = make_dir(dir.path("\x95\x5C"));
    write_bytes(omote + "\\report.txt", "abcabc");
    write_bytes(omote + "\\\x83\x5C\x83\x5C.txt", "abcabc");
    write_bytes(dir.path("here.txt"), "abcabc");
    SetCurrentDirectoryA(dir.path().c_str());
    struct row {
        std::string input;
        const char* title;
    };
    const row rows[] = {
        {omote + "\\report.txt", "report.txt"},
        {omote + "\\\x83\x5C\x83\x5C.txt", "\x83\x5C\x83\x5C.txt"},
        {"here.txt", "here.txt"},  // no backslash: the path is its own title
    };
    for (const row& r : rows) {
        SCOPED_TRACE(hex_bytes(r.input));
        next_with(r.input, dir.path());
        EXPECT_EQ(std::string(file_title), r.title) << hex_bytes(file_title);
        ASSERT_EQ(visible_screens(), std::vector<int>{2}) << "detection found the file";
        click(screen_window[2], 5);  // 戻る
    }
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(file_select, APathLongerThan255BytesIsRefusedNotCut) {
    // 255 bytes are taken (no such file: detection answers 500, screen 12); 256
    // bytes in either box are refused and nothing is taken from the boxes.
    std::string fits = "C:\\" + std::string(252, 'a');
    std::string too_long = fits + "b";
    ASSERT_EQ(fits.size(), 255u);
    strcpy(input_path, "C:\\before.txt");
    strcpy(output_folder, "C:\\before");
    struct row {
        std::string input, folder;
    };
    const row rows[] = {
        {too_long, "C:\\"}, {"C:\\x.txt", too_long}, {too_long + std::string(2000, 'c'), "C:\\"}};
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.input.size() << " / " << r.folder.size());
        boxes.shown().clear();
        next_with(r.input, r.folder);
        expect_one_box(TOO_LONG_TEXT, EMPTY_CAPTION);
        EXPECT_STREQ(input_path, "C:\\before.txt");
        EXPECT_STREQ(output_folder, "C:\\before");
        EXPECT_EQ(visible_screens(), std::vector<int>{1});
    }
    boxes.shown().clear();
    next_with(fits, "C:\\");
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(std::string(input_path), fits);
    EXPECT_EQ(visible_screens(), std::vector<int>{12});
}

TEST_F(file_select, ADropOfOneItemFillsTheInputBoxAndOfTwoIsRefused) {
    std::string one = dir.path("\x95\x5C.txt");  // 表.txt
    std::string two = dir.path("two.txt");
    write_bytes(one, "abcabc");
    write_bytes(two, "abcabc");
    type(5, "C:\\folder typed");

    SendMessageA(screen1, WM_DROPFILES, (WPARAM)make_drop({one}), 0);
    pump();
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(text_of(3), one);
    EXPECT_EQ(std::string(input_path), one);
    EXPECT_EQ(text_of(5), "C:\\folder typed");

    // A folder alone is taken like a file; 次へ then goes where detection's
    // answer for a folder leads (under Wine it cannot be read: 500, screen 12).
    SendMessageA(screen1, WM_DROPFILES, (WPARAM)make_drop({dir.path()}), 0);
    pump();
    EXPECT_EQ(text_of(3), dir.path());
    EXPECT_EQ(std::string(input_path), dir.path());
    ASSERT_EQ(run_operation(dir.path().c_str(), "", OP_DETECT), RESULT_DETECT_OPEN_FAILED);
    click(screen1, 8);
    EXPECT_EQ(visible_screens(), std::vector<int>{12});
    click(screen_window[12], 2);
    EXPECT_EQ(visible_screens(), std::vector<int>{1});
    EXPECT_EQ(text_of(5), "C:\\folder typed");

    type(3, one);
    SendMessageA(screen1, WM_DROPFILES, (WPARAM)make_drop({one, two}), 0);
    pump();
    expect_one_box("ファイルの個数が不正です", "ドラッグアンドドロップエラー");
    EXPECT_EQ(text_of(3), one);
    EXPECT_EQ(std::string(input_path), dir.path());

    // Longer than a path buffer: refused, never cut.
    boxes.shown().clear();
    std::string long_path = "C:\\" + std::string(300, 'x');
    SendMessageA(screen1, WM_DROPFILES, (WPARAM)make_drop({long_path}), 0);
    pump();
    expect_one_box("ファイルのパスが長すぎます", "ドラッグアンドドロップエラー");
    EXPECT_EQ(text_of(3), one);
    EXPECT_EQ(std::string(input_path), dir.path());

    // What 次へ reads is the box: the dropped file, then detection.
    SendMessageA(screen1, WM_DROPFILES, (WPARAM)make_drop({two}), 0);
    pump();
    type(5, dir.path());
    click(screen1, 8);
    EXPECT_EQ(std::string(file_title), "two.txt");
    EXPECT_EQ(visible_screens(), std::vector<int>{2});
}

// The real open-file dialog of the platform, answered from a timer.
TEST_F(file_select, TheOpenFileDialogFillsTheBoxAndTitleAndACancelRestoresTheBox) {
    std::string chosen = dir.path("chosen.txt");
    write_bytes(chosen, sample_text());
    std::vector<std::string> filter_items;
    answer_next_dialog([&](HWND dialog) {
        HWND types = GetDlgItem(dialog, 0x470);  // the file-type combo box
        int n = (int)SendMessageA(types, CB_GETCOUNT, 0, 0);
        for (int i = 0; i < n; ++i) {
            char item[128] = {};
            SendMessageA(types, CB_GETLBTEXT, i, (LPARAM)item);
            filter_items.push_back(item);
        }
        SetDlgItemTextA(dialog, 0x47C, chosen.c_str());
        SendMessageA(dialog, WM_COMMAND, IDOK, 0);
        return true;
    });
    click(screen1, 2);
    ASSERT_TRUE(dialog_seen());
    EXPECT_EQ(dialog_caption(), "開く");
    EXPECT_EQ(filter_items,
              (std::vector<std::string>{" All files(*.*)", " eon(*.eon)", " 0e2(*.0e2)"}));
    EXPECT_EQ(std::string(input_path), chosen);
    EXPECT_EQ(std::string(file_title), "chosen.txt");
    EXPECT_EQ(text_of(3), chosen);

    // Typed since, then cancelled: the box shows input_path again.
    type(3, "C:\\typed.txt");
    answer_next_dialog([](HWND dialog) {
        SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        return true;
    });
    click(screen1, 2);
    ASSERT_TRUE(dialog_seen());
    EXPECT_EQ(std::string(input_path), chosen);
    EXPECT_EQ(std::string(file_title), "chosen.txt");
    EXPECT_EQ(text_of(3), chosen);
    EXPECT_TRUE(boxes.shown().empty());

    // Edited after the dialog: 次へ takes the edited path and its title.
    std::string edited = dir.path("edited.bin");
    write_bytes(edited, sample_binary());
    type(3, edited);
    type(5, dir.path());
    click(screen1, 8);
    EXPECT_EQ(std::string(file_title), "edited.bin");
    EXPECT_EQ(visible_screens(), std::vector<int>{2});
}

// What the open-file dialog is given: checked by standing in for it.
OPENFILENAMEA seen_ofn;
char seen_initial_name[PATH_BUFFER];
std::string seen_filter;
BOOL WINAPI record_open_file(LPOPENFILENAMEA ofn) {
    seen_ofn = *ofn;
    std::memcpy(seen_initial_name, ofn->lpstrFile, PATH_BUFFER);
    const char* f = ofn->lpstrFilter;
    while (*f != '\0') {  // pairs up to the double zero
        seen_filter.append(f, std::strlen(f) + 1);
        f += std::strlen(f) + 1;
    }
    return FALSE;  // as a cancel
}

TEST_F(file_select, TheOpenFileDialogGetsTheRecordAsDescribed) {
    strcpy(input_path, "C:\\start.txt");
    shell_blocking.get_open_file_name = record_open_file;
    click(screen1, 2);
    EXPECT_EQ(seen_ofn.lStructSize, 76u);
    EXPECT_EQ(seen_ofn.hwndOwner, screen1);
    EXPECT_EQ(seen_filter,
              std::string(" All files(*.*)\0*.*\0 eon(*.eon)\0*.eon\0 0e2(*.0e2)\0*.0e2\0", 56));
    EXPECT_EQ(seen_ofn.nFilterIndex, 0u);
    EXPECT_EQ(seen_ofn.lpstrCustomFilter, nullptr);
    EXPECT_EQ(seen_ofn.nMaxCustFilter, 256u);
    EXPECT_STREQ(seen_initial_name, "C:\\start.txt");
    EXPECT_EQ(seen_ofn.nMaxFile, 256u);
    EXPECT_NE(seen_ofn.lpstrFileTitle, nullptr);
    EXPECT_EQ(seen_ofn.nMaxFileTitle, 256u);
    EXPECT_EQ(seen_ofn.Flags, (DWORD)OFN_FILEMUSTEXIST);
    EXPECT_EQ(seen_ofn.lpstrInitialDir, nullptr);
    EXPECT_EQ(seen_ofn.lpstrTitle, nullptr);
    EXPECT_EQ(text_of(3), "C:\\start.txt");
}

// Selects `folder` in the folder dialog and confirms it once its tree shows the
// selection (named `leaf` there); until then answers "not ready": the dialog may
// still be setting up its own first selection.
bool choose_folder(HWND dialog, const std::string& folder, const std::string& leaf) {
    SendMessageA(dialog, BFFM_SETSELECTIONA, TRUE, (LPARAM)folder.c_str());
    if (folder_dialog_selection(dialog) != leaf) return false;
    SendMessageA(dialog, WM_COMMAND, IDOK, 0);
    return true;
}

TEST_F(file_select, TheFolderDialogFillsTheFolderBoxAndACancelChangesNothing) {
    std::string target = make_dir(dir.path("\x95\x5C out"));  // 表 out
    answer_next_dialog([&](HWND dialog) { return choose_folder(dialog, target, "\x95\x5C out"); });
    click(screen1, 4);
    ASSERT_TRUE(dialog_seen());
    EXPECT_EQ(dialog_caption(), "フォルダーの参照");
    EXPECT_EQ(std::string(output_folder), target);
    EXPECT_EQ(text_of(5), target);

    type(5, "C:\\typed folder");
    answer_next_dialog([](HWND dialog) {
        SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        return true;
    });
    click(screen1, 4);
    ASSERT_TRUE(dialog_seen());
    EXPECT_EQ(std::string(output_folder), target);
    EXPECT_EQ(text_of(5), "C:\\typed folder");
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(file_select, AFolderLongerThanTheBufferFromTheDialogIsRefused) {
    // Nested folders to 257 bytes: more than output_folder holds, still within the
    // platform's MAX_PATH that the dialog answers in. The ANSI call stops short of
    // that depth, so the folders are made through the long-path form.
    std::string deep = dir.path();
    while (deep.size() < 257) {
        size_t part = std::min<size_t>(40, 257 - deep.size() - 1);
        deep += "\\" + std::string(part, 'd');
        std::string longform = "\\\\?\\" + deep;
        wchar_t wide[512];
        MultiByteToWideChar(CP_ACP, 0, longform.c_str(), -1, wide, 512);
        CreateDirectoryW(wide, nullptr);
    }
    ASSERT_EQ(deep.size(), 257u);
    ASSERT_TRUE(exists(deep)) << deep;
    strcpy(output_folder, "C:\\before");
    type(5, "C:\\before");
    answer_next_dialog(
        [&](HWND dialog) { return choose_folder(dialog, deep, cp932_file_title(deep.c_str())); });
    click(screen1, 4);
    ASSERT_TRUE(dialog_seen());
    expect_one_box("フォルダのパスが長すぎます", "フォルダ指定エラー");
    EXPECT_STREQ(output_folder, "C:\\before");
    EXPECT_EQ(text_of(5), "C:\\before");
}

BROWSEINFOA seen_bio;
std::string seen_title;
HRESULT seen_com = E_FAIL;
PIDLIST_ABSOLUTE WINAPI record_browse(LPBROWSEINFOA bio) {
    seen_bio = *bio;
    seen_title = bio->lpszTitle ? bio->lpszTitle : "";
    // S_FALSE: the thread already has a single-threaded apartment.
    seen_com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (SUCCEEDED(seen_com)) CoUninitialize();
    return nullptr;  // as a cancel
}

TEST_F(file_select, TheFolderDialogGetsTheRecordAsDescribedWithComReady) {
    shell_blocking.browse_for_folder = record_browse;
    click(screen1, 4);
    EXPECT_EQ(seen_bio.hwndOwner, screen1);
    EXPECT_EQ(seen_bio.pidlRoot, nullptr);
    EXPECT_EQ(seen_title, "フォルダ指定");
    EXPECT_EQ(seen_bio.ulFlags, 0x15u);
    EXPECT_EQ(seen_bio.lpfn, nullptr);
    EXPECT_NE(seen_bio.pszDisplayName, nullptr);
    EXPECT_EQ(seen_com, S_FALSE);
}

// Sees every CoTaskMemFree of the process while registered.
struct free_spy : IMallocSpy {
    std::vector<void*> freed;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IMallocSpy)) {
            *out = this;
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    SIZE_T STDMETHODCALLTYPE PreAlloc(SIZE_T cb) override { return cb; }
    void* STDMETHODCALLTYPE PostAlloc(void* p) override { return p; }
    void* STDMETHODCALLTYPE PreFree(void* p, BOOL) override {
        freed.push_back(p);
        return p;
    }
    void STDMETHODCALLTYPE PostFree(BOOL) override {}
    SIZE_T STDMETHODCALLTYPE PreRealloc(void* p, SIZE_T cb, void** out, BOOL) override {
        *out = p;
        return cb;
    }
    void* STDMETHODCALLTYPE PostRealloc(void* p, BOOL) override { return p; }
    void* STDMETHODCALLTYPE PreGetSize(void* p, BOOL) override { return p; }
    SIZE_T STDMETHODCALLTYPE PostGetSize(SIZE_T cb, BOOL) override { return cb; }
    void* STDMETHODCALLTYPE PreDidAlloc(void* p, BOOL) override { return p; }
    int STDMETHODCALLTYPE PostDidAlloc(void*, BOOL, int actual) override { return actual; }
    void STDMETHODCALLTYPE PreHeapMinimize() override {}
    void STDMETHODCALLTYPE PostHeapMinimize() override {}
};

PIDLIST_ABSOLUTE handed_item = nullptr;
PIDLIST_ABSOLUTE WINAPI answer_with_item(LPBROWSEINFOA) {
    return handed_item;
}

TEST_F(file_select, TheFolderDialogsItemIsTakenAndFreed) {
    std::string target = make_dir(dir.path("chosen"));
    handed_item = ILCreateFromPathA(target.c_str());
    ASSERT_NE(handed_item, nullptr);
    free_spy spy;
    ASSERT_EQ(CoRegisterMallocSpy(&spy), S_OK);
    shell_blocking.browse_for_folder = answer_with_item;
    click(screen1, 4);
    CoRevokeMallocSpy();
    EXPECT_EQ(std::string(output_folder), target);
    EXPECT_EQ(text_of(5), target);
    EXPECT_NE(std::find(spy.freed.begin(), spy.freed.end(), (void*)handed_item), spy.freed.end())
        << "the item the dialog returned was not freed";
}

TEST_F(file_select, TheDesktopButtonPutsTheDesktopFolderInTheBox) {
    char desktop[MAX_PATH] = {};
    ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_DESKTOP, nullptr, SHGFP_TYPE_CURRENT, desktop), S_OK);
    type(5, "C:\\typed");
    click(screen1, 6);
    EXPECT_STREQ(output_folder, desktop);
    EXPECT_EQ(text_of(5), desktop);
    EXPECT_NE(std::string(desktop).find("Desktop"), std::string::npos) << desktop;
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(file_select, CancelEndsTheRunWithoutDestroyingTheWindow) {
    WPARAM code = 99;
    EXPECT_TRUE(press(screen1, 9, &code));
    EXPECT_EQ(code, 0u);
    EXPECT_TRUE(IsWindow(screen1));
}

TEST_F(file_select, NotificationsAndEnterDoNothing) {
    write_bytes(dir.path("plain.txt"), sample_text());
    type(3, dir.path("plain.txt"));
    type(5, dir.path());
    // Edit notifications and a non-click code on a button id.
    const WPARAM commands[] = {MAKEWPARAM(3, EN_CHANGE),
                               MAKEWPARAM(5, EN_UPDATE),
                               MAKEWPARAM(8, BN_DOUBLECLICKED),
                               MAKEWPARAM(9, 1),
                               10,
                               0};
    for (WPARAM c : commands) {
        SCOPED_TRACE(testing::Message() << std::hex << c);
        WPARAM code = 0;
        SendMessageA(screen1, WM_COMMAND, c, 0);
        EXPECT_FALSE(pump(&code));
        EXPECT_EQ(visible_screens(), std::vector<int>{1});
    }
    // Enter in an edit box is a key for that box only.
    SendMessageA(box(3), WM_KEYDOWN, VK_RETURN, 0);
    SendMessageA(box(3), WM_CHAR, '\r', 0);
    SendMessageA(box(3), WM_KEYUP, VK_RETURN, 0);
    EXPECT_FALSE(pump());
    EXPECT_EQ(visible_screens(), std::vector<int>{1});
    EXPECT_TRUE(boxes.shown().empty());
    // The real 次へ button then works.
    press(screen1, 8);
    EXPECT_EQ(visible_screens(), std::vector<int>{2});
}

}  // namespace
