// screen_method_test.cpp -- screen 2 as a user works it: its controls and radio
// group, 圧縮スタート with no choice, with LZ77, with a missing folder, with
// Huffman (text and binary inputs, compared byte for byte with what the engine
// writes), a compression error, over-long composed paths, and 戻る.
#include <algorithm>

#include "engine.h"
#include "path_cp932.h"
#include "screen_test_support.h"

namespace {

// Drives screen 2 through its real windows and checks what 圧縮スタート leaves on disk, on screen and in
// compress_result. Tests that need files write them into the fixture's folder, and reach carries
// the paths through screen 1, so the same route is taken as by a user. A start then ends in screen
// 4 without a choice, 13 when the output cannot be opened, 5 on an engine error, 3 on success, or
// stays on 2 for LZ77. compress_result still holding NO_RESULT is the sign that the engine was not
// reached, which is why it is checked along with the visible screen.
const control_row SCREEN2[] = {
    // clang-format off
//   id  class     text                          style                                                   ex     x   y    w    h  font
    {1, "Button", "圧縮方式を選択してください", WS_CHILD | WS_VISIBLE | BS_GROUPBOX | WS_GROUP,         0,     35, 35, 320, 100, 12, "ＭＳ 明朝"},
    {2, "Button", "ハフマン方式",               WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON | WS_GROUP,  0,     60, 60, 150,  30, 12, "ＭＳ 明朝"},
    {3, "Button", "LZ77方式",                   WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON,             0,     60, 90, 150,  30, 12, "ＭＳ 明朝"},
    {4, "Button", "圧縮スタート",               WS_CHILD | WS_VISIBLE,                                  0x300, 80, 200, 100, 50, 12, "ＭＳ 明朝"},
    {5, "Button", "戻る",                       WS_CHILD | WS_VISIBLE,                                  0x300, 210, 200, 100, 50, 12, "ＭＳ 明朝"},
    // clang-format on
};
constexpr int SCREEN2_COUNT = sizeof(SCREEN2) / sizeof(SCREEN2[0]);

// These repeat the id column of SCREEN2 and have to change with it; the group box, id 1, has no
// name here because no test presses it.
enum { ID_HUFFMAN = 2, ID_LZ77 = 3, ID_START = 4, ID_BACK = 5 };

class method_select : public walked_shell {
protected:
    // Asks the button itself for its state, so the answer is what the user sees and not a copy
    // kept by the program.
    int checked(HWND screen2, int id) {
        return (int)SendMessageA(GetDlgItem(screen2, id), BM_GETCHECK, 0, 0);
    }
};

TEST_F(method_select, ShowsItsControlsWithNeitherMethodChosen) {
    write_bytes(dir.path("in.txt"), sample_text());
    // The log has to exist before reach, because screen 2 and its controls are made on the way
    // there.
    creation_log made;
    HWND screen2 = reach(dir.path("in.txt"), dir.path(), 2);
    ASSERT_NE(screen2, nullptr);
    EXPECT_EQ(window_text(screen2), "圧縮方式指定");
    expect_controls(screen2, SCREEN2, SCREEN2_COUNT);
    expect_transparent_ids(screen2, SCREEN2, SCREEN2_COUNT, {1, 2, 3});
    EXPECT_EQ(checked(screen2, ID_HUFFMAN), BST_UNCHECKED);
    EXPECT_EQ(checked(screen2, ID_LZ77), BST_UNCHECKED);
    // One group: clicking one clears the other.
    press(screen2, ID_LZ77);
    // Both buttons are read after each press: the clearing is done by the auto radio style within
    // the group that WS_GROUP opens on id 2, so a lost style would leave two marks or none.
    EXPECT_EQ(checked(screen2, ID_LZ77), BST_CHECKED);
    EXPECT_EQ(checked(screen2, ID_HUFFMAN), BST_UNCHECKED);
    press(screen2, ID_HUFFMAN);
    EXPECT_EQ(checked(screen2, ID_HUFFMAN), BST_CHECKED);
    EXPECT_EQ(checked(screen2, ID_LZ77), BST_UNCHECKED);
    EXPECT_EQ(visible_screens(), std::vector<int>{2});
}

// Compares the file written through the screens with engine_compressed of the same input, so the
// test holds no fixed copy of the packed bytes.
TEST_F(method_select, HuffmanWritesWhatTheEngineWritesAndShowsScreen3) {
    struct row {
        const char* name;
        byte_string content;
    };
    const row rows[] = {{"report.txt", sample_text()}, {"data.bin", sample_binary()}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // Screen 2 keeps its window and its chosen button between visits, so each row starts from
        // a fresh shell. The macro is needed because a fatal failure inside restart would
        // otherwise only leave restart and let the row go on.
        ASSERT_NO_FATAL_FAILURE(restart());
        // Input and output get separate folders so that the listing of the output folder can be
        // compared whole: in-data.bin\data.bin has to give just out-data.bin\data.bin.eon.
        std::string in_dir = make_dir(dir.path(std::string("in-") + r.name));
        std::string out_dir = make_dir(dir.path(std::string("out-") + r.name));
        std::string input = in_dir + "\\" + r.name;
        write_bytes(input, r.content);
        HWND screen2 = reach(input, out_dir, 2);
        press(screen2, ID_HUFFMAN);
        press(screen2, ID_START);
        EXPECT_EQ(compress_result, 0);
        EXPECT_EQ(visible_screens(), std::vector<int>{3});
        // The input keeps its extension; ".eon" is added; the probe was the output.
        std::string output = out_dir + "\\" + r.name + ".eon";
        EXPECT_EQ(std::string(probe_path), output);
        EXPECT_EQ(list_dir(out_dir), std::vector<std::string>{std::string(r.name) + ".eon"});
        byte_string written = read_bytes(output);
        EXPECT_EQ(written, engine_compressed(input));
        // The comparison above would also pass if both sides were wrong in the same way; the first
        // four bytes are therefore checked against a literal.
        EXPECT_EQ(written.compare(0, 4, "eon;"), 0);
        EXPECT_EQ(read_bytes(input), r.content);
    }
}

TEST_F(method_select, StartWithoutAChoiceShowsScreen4AndItsOkComesBack) {
    write_bytes(dir.path("in.txt"), sample_text());
    std::string out = make_dir(dir.path("out"));
    HWND screen2 = reach(dir.path("in.txt"), out, 2);
    press(screen2, ID_START);
    EXPECT_EQ(visible_screens(), std::vector<int>{4});
    EXPECT_EQ(window_text(screen_window[4]), "選択エラー");
    // No choice is noticed before the engine is called, and the empty folder shows that no output
    // file is left behind either.
    EXPECT_EQ(compress_result, NO_RESULT);
    EXPECT_TRUE(list_dir(out).empty());
    HWND four = screen_window[4];
    click(four, 2);  // ＯＫ
    EXPECT_EQ(visible_screens(), std::vector<int>{2});
    EXPECT_EQ(checked(screen2, ID_HUFFMAN), BST_UNCHECKED);
    EXPECT_EQ(checked(screen2, ID_LZ77), BST_UNCHECKED);
    press(screen2, ID_START);
    EXPECT_EQ(screen_window[4], four);  // the same window again
    click(four, 2);
    press(screen2, ID_HUFFMAN);
    press(screen2, ID_START);
    EXPECT_EQ(visible_screens(), std::vector<int>{3});
    EXPECT_EQ(read_bytes(out + "\\in.txt.eon"), engine_compressed(dir.path("in.txt")));
}

TEST_F(method_select, Lz77AnswersNothingVisibleAndLeavesNoFileThenHuffmanWorks) {
    write_bytes(dir.path("in.txt"), sample_text());
    std::string out = make_dir(dir.path("out"));
    HWND screen2 = reach(dir.path("in.txt"), out, 2);
    press(screen2, ID_LZ77);
    press(screen2, ID_START);
    EXPECT_EQ(compress_result, RESULT_NOT_AVAILABLE);
    EXPECT_EQ(visible_screens(), std::vector<int>{2});
    EXPECT_TRUE(boxes.shown().empty());
    // The probe made in.txt.eon only to remove it again; no .0e2 either.
    EXPECT_TRUE(list_dir(out).empty());

    // An existing file of the probe's name is left as it was.
    write_bytes(out + "\\in.txt.eon", "keep me");
    press(screen2, ID_START);
    EXPECT_EQ(compress_result, RESULT_NOT_AVAILABLE);
    // Finding out whether the output can be opened must not empty or delete a file that was there
    // before; only a file the probe itself made may be removed.
    EXPECT_EQ(read_bytes(out + "\\in.txt.eon"), "keep me");
    EXPECT_EQ(list_dir(out), std::vector<std::string>{"in.txt.eon"});

    press(screen2, ID_HUFFMAN);
    press(screen2, ID_START);
    EXPECT_EQ(compress_result, 0);
    EXPECT_EQ(visible_screens(), std::vector<int>{3});
    // Here the old content does go: a successful Huffman run replaces "keep me" completely.
    EXPECT_EQ(read_bytes(out + "\\in.txt.eon"), engine_compressed(dir.path("in.txt")));
}

TEST_F(method_select, AFolderThatCannotTakeTheFileShowsScreen13AndWritesNothing) {
    write_bytes(dir.path("in.txt"), sample_text());
    // A folder that does not exist, and a composed path over 255 bytes in a folder
    // that does (nested to 240 bytes, with a 20-byte title).
    std::string deep = dir.path();
    // Each level is created before the next, since CreateDirectoryA makes only the last part of a
    // path. The min makes the length land on 240: from 200 a full step gives 231, then 8 letters
    // and a backslash give 240. The composed output is 240 + 1 + 20 + 4 = 265 bytes, over the 255
    // that fit.
    while (deep.size() < 240) {
        deep += "\\" + std::string(std::min<size_t>(30, 240 - deep.size() - 1), 'd');
        CreateDirectoryA(deep.c_str(), nullptr);
    }
    ASSERT_TRUE(exists(deep)) << deep.size();
    std::string long_title = std::string(16, 't') + ".txt";
    write_bytes(dir.path(long_title), sample_text());
    // watched is the folder listed before and after. A missing folder cannot be listed itself, so
    // its parent is watched, where a folder created by mistake would show up.
    struct row {
        std::string input, folder;
        int method;
        std::string watched;
    };
    // Each folder is tried with both methods because the output check comes before the method
    // matters: LZ77 would otherwise stay on screen 2 with RESULT_NOT_AVAILABLE.
    const row rows[] = {
        {dir.path("in.txt"), dir.path("missing"), ID_HUFFMAN, dir.path()},
        {dir.path("in.txt"), dir.path("missing"), ID_LZ77, dir.path()},
        {dir.path(long_title), deep, ID_HUFFMAN, deep},
        {dir.path(long_title), deep, ID_LZ77, deep},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.folder.size() << " method " << r.method);
        ASSERT_NO_FATAL_FAILURE(restart());
        std::vector<std::string> before = list_dir(r.watched);
        HWND screen2 = reach(r.input, r.folder, 2);
        press(screen2, r.method);
        press(screen2, ID_START);
        EXPECT_EQ(visible_screens(), std::vector<int>{13});
        EXPECT_EQ(window_text(screen_window[13]), "出力フォルダエラー");
        EXPECT_EQ(compress_result, NO_RESULT) << "the engine was called";
        EXPECT_EQ(list_dir(r.watched), before);
        EXPECT_FALSE(exists(r.folder + "\\" + cp932_file_title(r.input.c_str()) + ".eon"));
    }
}

TEST_F(method_select, ACompressionErrorShowsScreen5WithTheCode) {
    // One distinct byte value: the engine answers 101 and leaves an empty output.
    write_bytes(dir.path("same.txt"), std::string(100, 'a'));
    std::string out = make_dir(dir.path("out"));
    HWND screen2 = reach(dir.path("same.txt"), out, 2);
    press(screen2, ID_HUFFMAN);
    press(screen2, ID_START);
    EXPECT_EQ(compress_result, RESULT_COMPRESS_TOO_FEW_VALUES);
    EXPECT_EQ(visible_screens(), std::vector<int>{5});
    EXPECT_EQ(window_text(GetDlgItem(screen_window[5], 1)),
              "正常に圧縮できませんでした\nエラーコード：101");
    // Unlike the LZ77 case, the failed output stays in the folder, with zero bytes.
    EXPECT_EQ(list_dir(out), std::vector<std::string>{"same.txt.eon"});
    EXPECT_EQ(read_bytes(out + "\\same.txt.eon"), "");
}

TEST_F(method_select, BackKeepsTheChoiceAndANewNextUsesTheNewPaths) {
    write_bytes(dir.path("first.txt"), sample_text());
    write_bytes(dir.path("second.bin"), sample_binary());
    std::string out1 = make_dir(dir.path("out1"));
    std::string out2 = make_dir(dir.path("out2"));
    HWND screen2 = reach(dir.path("first.txt"), out1, 2);
    press(screen2, ID_HUFFMAN);
    click(screen2, ID_BACK);
    EXPECT_EQ(visible_screens(), std::vector<int>{1});
    EXPECT_EQ(compress_result, NO_RESULT);
    // The same handle proves that the window was shown again and not rebuilt, which is how the
    // radio choice survives.
    EXPECT_EQ(reach(dir.path("second.bin"), out2, 2), screen2);
    EXPECT_EQ(checked(screen2, ID_HUFFMAN), BST_CHECKED);
    press(screen2, ID_START);
    EXPECT_EQ(visible_screens(), std::vector<int>{3});
    // The paths in force are those of the latest 次へ, not those from when screen 2 was made; an
    // empty out1 also shows that going back wrote nothing.
    EXPECT_TRUE(list_dir(out1).empty());
    EXPECT_EQ(read_bytes(out2 + "\\second.bin.eon"), engine_compressed(dir.path("second.bin")));
}

TEST_F(method_select, OtherCommandsAndTheRadioClicksStartNothing) {
    write_bytes(dir.path("in.txt"), sample_text());
    std::string out = make_dir(dir.path("out"));
    HWND screen2 = reach(dir.path("in.txt"), out, 2);
    // With a method chosen, a start triggered by mistake would write a file and show screen 3, so
    // the checks below could not miss it.
    press(screen2, ID_HUFFMAN);
    // A bare id has a zero high word, which is BN_CLICKED, so these look like real clicks on the
    // radios, the group box and ids without a control. MAKEWPARAM(ID_START, 1) is 0x10004: the
    // right id with a code that is not a click.
    const WPARAM commands[] = {ID_HUFFMAN, ID_LZ77, 1, MAKEWPARAM(ID_START, 1), 6, 0};
    for (WPARAM c : commands) {
        SCOPED_TRACE(testing::Message() << std::hex << c);
        SendMessageA(screen2, WM_COMMAND, c, 0);
        EXPECT_FALSE(pump());
        EXPECT_EQ(visible_screens(), std::vector<int>{2});
    }
    EXPECT_TRUE(list_dir(out).empty());
    EXPECT_EQ(compress_result, NO_RESULT);
}

}  // namespace
