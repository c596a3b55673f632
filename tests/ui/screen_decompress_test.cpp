// screen_decompress_test.cpp -- screens 6 and 9 as a user works them: their
// controls, 実行 on an eon file (restored byte for byte under the title without its
// last extension), on damaged input, on a title without any ".", on paths that do
// not fit, on a 0e2 file (600 on screen 11), and 戻る.
#include <algorithm>

#include "engine.h"
#include "screen_test_support.h"

namespace {

const control_row TWIN[] = {
    // clang-format off
//   id  class     text                style                   ex     x    y    w    h  font
    {1, "Static", "解凍を実行します", WS_CHILD | WS_VISIBLE,  0,     120, 100, 160, 20, 20, "ＭＳ 明朝"},
    {2, "Button", "実行",             WS_CHILD | WS_VISIBLE,  0x300,  80, 200, 100, 50, 12, "ＭＳ 明朝"},
    {3, "Button", "戻る",             WS_CHILD | WS_VISIBLE,  0x300, 210, 200, 100, 50, 12, "ＭＳ 明朝"},
    // clang-format on
};
constexpr int TWIN_COUNT = sizeof(TWIN) / sizeof(TWIN[0]);

enum { ID_EXECUTE = 2, ID_BACK = 3 };

// A 0e2 header: the magic, digits, ";".
const char* const LZ77_FILE = "0e2;12;abcdefghijkl";

class decompress : public walked_shell {
protected:
    // An eon file made by the engine from `content`, at `path`.
    void make_eon(const std::string& path, const byte_string& content) {
        std::string source = dir.path("source.tmp");
        write_bytes(source, content);
        ASSERT_EQ(run_operation(source.c_str(), path.c_str(), OP_HUFFMAN_COMPRESS), 0);
        DeleteFileA(source.c_str());
    }
    std::string failure_label(HWND screen) { return window_text(GetDlgItem(screen, 1)); }
};

TEST_F(decompress, BothTwinsShowTheirLabelAndButtons) {
    make_eon(dir.path("a.txt.eon"), sample_text());
    write_bytes(dir.path("b.0e2"), LZ77_FILE);
    struct row {
        const char* name;
        int screen;
        const char* caption;
    };
    const row rows[] = {{"a.txt.eon", 6, "解凍"}, {"b.0e2", 9, "解凍実行"}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        restart();
        creation_log made;
        HWND twin = reach(dir.path(r.name), dir.path(), r.screen);
        ASSERT_NE(twin, nullptr);
        EXPECT_EQ(window_text(twin), r.caption);
        expect_controls(twin, TWIN, TWIN_COUNT);
        expect_transparent_ids(twin, TWIN, TWIN_COUNT, {1});
        EXPECT_NE(SendMessageA(GetDlgItem(twin, 1), WM_GETFONT, 0, 0),
                  SendMessageA(GetDlgItem(twin, 2), WM_GETFONT, 0, 0));
    }
}

TEST_F(decompress, ExecuteRestoresTheFileUnderTheTitleWithoutItsLastExtension) {
    struct row {
        const char* eon_name;
        const char* restored;
        byte_string content;
    };
    const row rows[] = {
        {"report.doc.eon", "report.doc", sample_text()},
        {"data.eon", "data", sample_binary()},
        {"\x95\x5C.txt.eon", "\x95\x5C.txt", sample_text()},  // 表.txt.eon
    };
    for (const row& r : rows) {
        SCOPED_TRACE(hex_bytes(r.eon_name));
        restart();
        std::string in_dir = make_dir(dir.path(std::string("in") + r.restored));
        std::string out_dir = make_dir(dir.path(std::string("out") + r.restored));
        std::string input = in_dir + "\\" + r.eon_name;
        make_eon(input, r.content);
        HWND six = reach(input, out_dir, 6);
        press(six, ID_EXECUTE);
        EXPECT_EQ(decompress_result, 0);
        EXPECT_EQ(visible_screens(), std::vector<int>{7});
        EXPECT_EQ(window_text(screen_window[7]), "解凍完了");
        EXPECT_EQ(std::string(file_title), r.restored);
        EXPECT_EQ(std::string(output_folder), out_dir + "\\" + r.restored);
        EXPECT_EQ(list_dir(out_dir), std::vector<std::string>{r.restored});
        EXPECT_EQ(read_bytes(out_dir + "\\" + r.restored), r.content);
    }
}

TEST_F(decompress, AFailedDecompressionShowsScreen8WithTheEnginesCode) {
    // A header that is valid but whose bit stream is missing, and one that is not
    // valid at all; the code is what the engine answers for the same file. Then
    // damaged data: codes that give other bytes than the header counts (b, b, b for
    // a 2, b 1), and a file with a check trailer whose stream has one byte changed.
    write_bytes(dir.path("cut.txt.eon"), "eon;5;a=2;b=3;\r\n");
    write_bytes(dir.path("bad.txt.eon"), "eon;5;zzz\r\n");
    write_bytes(dir.path("counts.txt.eon"), "eon;3;'a'2'b'1\r\n\xE0");
    {
        std::string source = dir.path("source.tmp");
        write_bytes(source, sample_text());
        operation_options options = default_operation_options();
        options.diagnostics = nullptr;
        options.write_check = true;
        std::string checked = dir.path("checked.txt.eon");
        ASSERT_EQ(run_operation_ex(source.c_str(), checked.c_str(), OP_HUFFMAN_COMPRESS, &options),
                  0);
        DeleteFileA(source.c_str());
        byte_string packed = read_bytes(checked);
        ASSERT_GT(packed.size(), 500u);
        packed[packed.size() / 2] ^= 0x10;  // inside the stream, well before the trailer
        write_bytes(checked, packed);
    }
    std::string out = make_dir(dir.path("out"));
    struct row {
        const char* name;
        int code;  // 0: whatever the engine answers, from 200 to 299
    };
    const row rows[] = {{"cut.txt.eon", 0},
                        {"bad.txt.eon", 0},
                        {"counts.txt.eon", RESULT_DECOMPRESS_CHECK_FAILED},
                        {"checked.txt.eon", RESULT_DECOMPRESS_CHECK_FAILED}};
    for (const row& r : rows) {
        const char* name = r.name;
        SCOPED_TRACE(name);
        restart();
        std::string input = dir.path(name);
        std::string reference = dir.path("reference.out");
        int expected = run_operation(input.c_str(), reference.c_str(), OP_HUFFMAN_DECOMPRESS);
        ASSERT_GE(expected, 200);
        ASSERT_LE(expected, 299);
        if (r.code != 0) {
            ASSERT_EQ(expected, r.code);
        }
        HWND six = reach(input, out, 6);
        press(six, ID_EXECUTE);
        EXPECT_EQ(decompress_result, expected);
        EXPECT_EQ(visible_screens(), std::vector<int>{8});
        EXPECT_EQ(window_text(screen_window[8]), "解凍エラー");
        EXPECT_EQ(failure_label(screen_window[8]),
                  "正常に解凍できませんでした\nエラーコード：" + std::to_string(expected));
        EXPECT_TRUE(list_dir(out).empty());
    }
}

TEST_F(decompress, ATitleWithoutADotIsUsedAsItIsAndTheEngineRefusesTheInputItself) {
    // Output folder = the input's folder, title "packed": the output is the input.
    std::string input = dir.path("packed");
    make_eon(input, sample_text());
    byte_string before = read_bytes(input);
    HWND six = reach(input, dir.path(), 6);
    press(six, ID_EXECUTE);
    EXPECT_EQ(std::string(file_title), "packed");
    EXPECT_EQ(std::string(output_folder), input);
    EXPECT_EQ(decompress_result, RESULT_DECOMPRESS_SAME_FILE);
    EXPECT_EQ(visible_screens(), std::vector<int>{8});
    EXPECT_EQ(failure_label(screen_window[8]), "正常に解凍できませんでした\nエラーコード：207");
    EXPECT_EQ(read_bytes(input), before);

    // Into another folder, the same title is simply the output name.
    restart();
    std::string out = make_dir(dir.path("out"));
    six = reach(input, out, 6);
    press(six, ID_EXECUTE);
    EXPECT_EQ(decompress_result, 0);
    EXPECT_EQ(read_bytes(out + "\\packed"), sample_text());
}

TEST_F(decompress, AnOutputPathThatDoesNotFitIsReportedAs203AndNothingIsWritten) {
    // A folder of 240 bytes (nested, existing) and a title of 16 after the cut:
    // 257 bytes with the backslash.
    std::string deep = dir.path();
    while (deep.size() < 240) {
        deep += "\\" + std::string(std::min<size_t>(30, 240 - deep.size() - 1), 'd');
        CreateDirectoryA(deep.c_str(), nullptr);
    }
    ASSERT_TRUE(exists(deep));
    std::string input = dir.path("abcdefghijklmnop.eon");
    make_eon(input, sample_text());
    write_bytes(dir.path("abcdefghijklmnop.0e2"), LZ77_FILE);
    struct row {
        const char* name;
        int twin;
        int failure;
    };
    const row rows[] = {{"abcdefghijklmnop.eon", 6, 8}, {"abcdefghijklmnop.0e2", 9, 11}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        restart();
        HWND twin = reach(dir.path(r.name), deep, r.twin);
        press(twin, ID_EXECUTE);
        EXPECT_EQ(decompress_result, RESULT_DECOMPRESS_CREATE_FAILED);
        EXPECT_EQ(visible_screens(), std::vector<int>{r.failure});
        EXPECT_EQ(failure_label(screen_window[r.failure]),
                  "正常に解凍できませんでした\nエラーコード：203");
        EXPECT_EQ(std::string(output_folder), deep);  // not cut, not extended
        EXPECT_TRUE(list_dir(deep).empty());
    }
}

TEST_F(decompress, ExecuteOnA0e2FileEndsOnScreen11With600AndWritesNothing) {
    std::string out = make_dir(dir.path("out"));
    write_bytes(dir.path("archive.txt.0e2"), LZ77_FILE);
    HWND nine = reach(dir.path("archive.txt.0e2"), out, 9);
    EXPECT_EQ(window_text(nine), "解凍実行");
    press(nine, ID_EXECUTE);
    EXPECT_EQ(decompress_result, RESULT_NOT_AVAILABLE);
    EXPECT_EQ(visible_screens(), std::vector<int>{11});
    EXPECT_EQ(window_text(screen_window[11]), "解凍エラー");
    EXPECT_EQ(failure_label(screen_window[11]), "正常に解凍できませんでした\nエラーコード：600");
    EXPECT_EQ(std::string(output_folder), out + "\\archive.txt");
    EXPECT_TRUE(list_dir(out).empty());
    EXPECT_EQ(read_bytes(dir.path("archive.txt.0e2")), LZ77_FILE);
    // ＯＫ there ends the run.
    WPARAM code = 99;
    EXPECT_TRUE(click(screen_window[11], 2, &code));
    EXPECT_EQ(code, 0u);
}

TEST_F(decompress, BackReturnsToScreen1AndOtherCommandsDoNothing) {
    make_eon(dir.path("a.txt.eon"), sample_text());
    write_bytes(dir.path("b.0e2"), LZ77_FILE);
    struct row {
        const char* name;
        int screen;
    };
    const row rows[] = {{"a.txt.eon", 6}, {"b.0e2", 9}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        HWND twin = reach(dir.path(r.name), dir.path(), r.screen);
        const WPARAM commands[] = {1, MAKEWPARAM(ID_EXECUTE, 1), 4, 0};
        for (WPARAM c : commands) {
            SendMessageA(twin, WM_COMMAND, c, 0);
            EXPECT_FALSE(pump());
            EXPECT_EQ(visible_screens(), std::vector<int>{r.screen});
        }
        EXPECT_EQ(decompress_result, NO_RESULT);
        press(twin, ID_BACK);
        EXPECT_EQ(visible_screens(), std::vector<int>{1});
        EXPECT_EQ(window_text(GetDlgItem(screen1, 3)), dir.path(r.name));
        EXPECT_STREQ(file_title, r.name);  // nothing cut by 戻る
        EXPECT_EQ(reach(dir.path(r.name), dir.path(), r.screen), twin);
        press(twin, ID_BACK);
    }
    // Closing a twin with its close box ends the run.
    HWND six = screen_window[6];
    SendMessageA(six, WM_CLOSE, 0, 0);
    WPARAM code = 99;
    EXPECT_TRUE(pump(&code));
    EXPECT_EQ(code, 0u);
}

}  // namespace
