// paths_test.cpp -- paths on the Windows side, through the real screens and the
// engine under Wine: folder and file names holding 表 (95 5C) and ソ (83 5C), whose
// second byte is the backslash byte; composed output paths of 255, 256 and 257
// bytes; a title that is only ".eon". Each case checks the names written, that
// nothing is written outside the chosen folder (the engine's temporary file
// included), and that no path buffer holds more than 255 bytes.
#include <algorithm>
#include <cstring>

#include "engine.h"
#include "path_cp932.h"
#include "screen_test_support.h"

namespace {

const std::string HYO = "\x95\x5C";  // 表
const std::string SO = "\x83\x5C";   // ソ

enum { ID_HUFFMAN = 2, ID_START = 4, ID_EXECUTE = 2 };

// Nested folders under base whose full path is exactly `length` bytes. Each part
// starts with 表 and ソ, so a backwards search for "\" would cut inside them.
std::string make_folder_of_length(const std::string& base, std::size_t length) {
    std::string path = base;
    while (path.size() < length) {
        std::size_t need = length - path.size();  // bytes still to add, "\" included
        std::size_t part = need <= 61 ? need - 1 : std::min<std::size_t>(60, need - 3);
        std::string name;
        if (part >= 2) name += HYO;
        if (part >= 4) name += SO;
        name += std::string(part - name.size(), 'd');
        path += "\\" + name;
        CreateDirectoryA(path.c_str(), nullptr);
    }
    return path;
}

// Every file below folder, as paths relative to it, sorted.
std::vector<std::string> tree_listing(const std::string& folder, const std::string& prefix = "") {
    std::vector<std::string> all;
    for (const std::string& name : list_dir(folder)) {
        std::string path = folder + "\\" + name;
        DWORD attributes = GetFileAttributesA(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            std::vector<std::string> below = tree_listing(path, prefix + name + "\\");
            all.push_back(prefix + name + "\\");
            all.insert(all.end(), below.begin(), below.end());
        } else {
            all.push_back(prefix + name);
        }
    }
    std::sort(all.begin(), all.end());
    return all;
}

class paths : public walked_shell {
protected:
    void expect_buffers_fit() {
        EXPECT_LE(std::strlen(input_path), 255u);
        EXPECT_LE(std::strlen(output_folder), 255u);
        EXPECT_LE(std::strlen(file_title), 255u);
        EXPECT_LE(std::strlen(probe_path), 255u);
    }
};

TEST_F(paths, ComposedPathsOf255FitAnd256Or257AreRefusedWithNothingWritten) {
    // A 20-byte title: 表ソ, 12 letters, ".txt"; its eon file adds ".eon".
    const std::string title = HYO + SO + std::string(12, 'n') + ".txt";
    ASSERT_EQ(title.size(), 20u);
    std::string source_dir = make_dir(dir.path(HYO + " in"));
    std::string plain = source_dir + "\\" + title;
    std::string packed = source_dir + "\\" + title + ".eon";
    write_bytes(plain, sample_text());
    write_bytes(packed, engine_compressed(plain));
    std::vector<std::string> sources = tree_listing(source_dir);

    struct row {
        bool compress;
        std::size_t length;
    };
    const row rows[] = {{true, 255},  {true, 256},  {true, 257},
                        {false, 255}, {false, 256}, {false, 257}};
    int serial = 0;
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << (r.compress ? "compress" : "restore")
                                        << ", composed path of " << r.length << " bytes");
        restart();
        std::string root = make_dir(dir.path("row" + std::to_string(serial++)));
        // Compression composes folder \ title .eon, restoring folder \ title.
        std::string name = r.compress ? title + ".eon" : title;
        std::string folder = make_folder_of_length(root, r.length - 1 - name.size());
        ASSERT_TRUE(exists(folder)) << folder.size();
        ASSERT_EQ(folder.size() + 1 + name.size(), r.length);
        std::vector<std::string> around = tree_listing(root);
        bool fits = r.length <= 255;

        if (r.compress) {
            HWND two = reach(plain, folder, 2);
            press(two, ID_HUFFMAN);
            press(two, ID_START);
            if (fits) {
                EXPECT_EQ(compress_result, 0);
                EXPECT_EQ(visible_screens(), std::vector<int>{3});
                EXPECT_EQ(read_bytes(folder + "\\" + name), engine_compressed(plain));
            } else {
                EXPECT_EQ(compress_result, NO_RESULT) << "the engine was called";
                EXPECT_EQ(visible_screens(), std::vector<int>{13});
            }
        } else {
            HWND six = reach(packed, folder, 6);
            press(six, ID_EXECUTE);
            if (fits) {
                EXPECT_EQ(decompress_result, 0);
                EXPECT_EQ(visible_screens(), std::vector<int>{7});
                EXPECT_EQ(read_bytes(folder + "\\" + name), sample_text());
            } else {
                EXPECT_EQ(decompress_result, RESULT_DECOMPRESS_CREATE_FAILED);
                EXPECT_EQ(visible_screens(), std::vector<int>{8});
            }
        }
        // The chosen folder holds the output or nothing; no other file appeared.
        EXPECT_EQ(list_dir(folder),
                  fits ? std::vector<std::string>{name} : std::vector<std::string>{});
        std::vector<std::string> expected = around;
        if (fits) {
            expected.push_back(folder.substr(root.size() + 1) + "\\" + name);
            std::sort(expected.begin(), expected.end());
        }
        EXPECT_EQ(tree_listing(root), expected);
        EXPECT_EQ(tree_listing(source_dir), sources);
        expect_buffers_fit();
    }
}

TEST_F(paths, DoubleByteNamesEndingInTheBackslashByteGoBothWays) {
    // Folders and files whose every name ends in 表 or ソ.
    const std::string title = SO + "data" + HYO + ".txt";
    std::string in_dir = make_dir(dir.path("in" + HYO));
    std::string out_dir = make_dir(dir.path(SO));
    out_dir = make_dir(dir.path(SO + "\\out" + HYO));
    std::string back_dir = make_dir(dir.path("back" + SO));
    std::string input = in_dir + "\\" + title;
    write_bytes(input, sample_binary());

    // Compression: screen 2 names the output title + ".eon" in the chosen folder.
    HWND two = reach(input, out_dir, 2);
    EXPECT_EQ(std::string(file_title), title);
    press(two, ID_HUFFMAN);
    press(two, ID_START);
    EXPECT_EQ(compress_result, 0);
    EXPECT_EQ(visible_screens(), std::vector<int>{3});
    std::string packed = out_dir + "\\" + title + ".eon";
    EXPECT_EQ(std::string(probe_path), packed);
    EXPECT_EQ(read_bytes(packed), engine_compressed(input));
    expect_buffers_fit();

    // Restoring: screen 6 cuts ".eon" and writes into the other folder.
    restart();
    HWND six = reach(packed, back_dir, 6);
    press(six, ID_EXECUTE);
    EXPECT_EQ(decompress_result, 0);
    EXPECT_EQ(visible_screens(), std::vector<int>{7});
    EXPECT_EQ(std::string(file_title), title);
    EXPECT_EQ(std::string(output_folder), back_dir + "\\" + title);
    EXPECT_EQ(read_bytes(back_dir + "\\" + title), sample_binary());
    expect_buffers_fit();

    // Nothing anywhere else: the engine's temporary file went beside the output,
    // inside the folder that ends in ソ, and is gone.
    const std::vector<std::string> everything = {
        "back" + SO + "\\",
        "back" + SO + "\\" + title,
        "in" + HYO + "\\",
        "in" + HYO + "\\" + title,
        SO + "\\",
        SO + "\\out" + HYO + "\\",
        SO + "\\out" + HYO + "\\" + title + ".eon",
    };
    std::vector<std::string> sorted = everything;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(tree_listing(dir.path()), sorted);
}

TEST_F(paths, ATitleOfOnlyDotEon) {
    std::string in_dir = make_dir(dir.path("in"));
    std::string out_dir = make_dir(dir.path("out" + HYO));
    std::string input = in_dir + "\\.eon";

    // A plain file named ".eon" compresses to ".eon.eon".
    write_bytes(input, sample_text());
    HWND two = reach(input, out_dir, 2);
    EXPECT_EQ(std::string(file_title), ".eon");
    press(two, ID_HUFFMAN);
    press(two, ID_START);
    EXPECT_EQ(compress_result, 0);
    EXPECT_EQ(list_dir(out_dir), std::vector<std::string>{".eon.eon"});
    EXPECT_EQ(read_bytes(out_dir + "\\.eon.eon"), engine_compressed(input));
    DeleteFileA((out_dir + "\\.eon.eon").c_str());

    // An eon file named ".eon": the cut leaves an empty name, so the output path is
    // the folder and a backslash, which no file can take.
    restart();
    write_bytes(input, engine_compressed(input));
    byte_string packed = read_bytes(input);
    HWND six = reach(input, out_dir, 6);
    press(six, ID_EXECUTE);
    EXPECT_EQ(std::string(file_title), "");
    EXPECT_EQ(std::string(output_folder), out_dir + "\\");
    EXPECT_EQ(decompress_result, RESULT_DECOMPRESS_CREATE_FAILED);
    EXPECT_EQ(visible_screens(), std::vector<int>{8});
    EXPECT_TRUE(list_dir(out_dir).empty());
    EXPECT_EQ(list_dir(in_dir), std::vector<std::string>{".eon"});
    EXPECT_EQ(read_bytes(input), packed);
    EXPECT_EQ(tree_listing(dir.path()),
              (std::vector<std::string>{"in\\", "in\\.eon", "out" + HYO + "\\"}));
    expect_buffers_fit();
}

TEST_F(paths, AnotherSpellingOfTheInputsFolderCannotMakeTheOutputReplaceTheInput) {
    // A title without a "." is restored under its own name: with the input's own
    // folder spelled otherwise (other case, "/" for "\\", a "." part) the output
    // path names the input itself, which must be refused and left as it was.
    std::string folder = make_dir(dir.path("Packed" + HYO));
    std::string input = folder + "\\packed";
    write_bytes(dir.path("plain"), sample_text());
    write_bytes(input, engine_compressed(dir.path("plain")));
    byte_string before = read_bytes(input);
    // Other spellings, made walking forward over double-byte characters, whose
    // second byte may be 0x5C and must stay as it is.
    std::string upper, slashes;
    for (std::size_t i = 0; i < folder.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(folder[i]);
        bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
        if (lead && i + 1 < folder.size()) {
            upper += folder.substr(i, 2);
            slashes += folder.substr(i, 2);
            ++i;
            continue;
        }
        upper += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        slashes += c == '\\' ? '/' : static_cast<char>(c);
    }
    const std::string spellings[] = {folder, upper, slashes, folder + "\\.",
                                     dir.path() + "\\.\\Packed" + HYO};
    for (const std::string& spelling : spellings) {
        SCOPED_TRACE(spelling);
        restart();
        HWND six = reach(input, spelling, 6);
        press(six, ID_EXECUTE);
        EXPECT_EQ(decompress_result, RESULT_DECOMPRESS_SAME_FILE);
        EXPECT_EQ(visible_screens(), std::vector<int>{8});
        EXPECT_EQ(read_bytes(input), before);
        EXPECT_EQ(list_dir(folder), std::vector<std::string>{"packed"});
    }
}

}  // namespace
