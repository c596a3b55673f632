// path_cp932_test.cpp -- the code page 932 path helpers: the file-name part with
// double-byte characters whose trail byte is 0x5C, cutting the last extension, and
// joins that refuse to cut a path short.
//
// Expected bytes are written as escapes where a trail byte matters, so that the
// test does not depend on how the compiler converts a literal.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "path_cp932.h"

// The build turns literals into code page 932; these tests rely on it.
static_assert(sizeof("表") == 3, "literals must be code page 932");

namespace {

TEST(path_cp932, lead_bytes_are_the_two_code_page_ranges) {
    struct row {
        unsigned char byte;
        bool lead;
    };
    const row rows[] = {
        {0x00, false}, {0x5C, false}, {0x7F, false}, {0x80, false}, {0x81, true},
        {0x9F, true},  {0xA0, false}, {0xA1, false}, {0xDF, false}, {0xE0, true},
        {0xFC, true},  {0xFD, false}, {0xFF, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << "byte 0x" << std::hex << (int)r.byte);
        EXPECT_EQ(cp932_is_lead_byte(r.byte), r.lead);
    }
}

TEST(path_cp932, file_title_is_the_part_after_the_last_real_backslash) {
    struct row {
        const char* path;
        const char* title;
    };
    const row rows[] = {
        {"C:\\data\\report.txt", "report.txt"},
        {"report.txt", "report.txt"},  // no separator: its own title
        {"C:\\", ""},                  // ends in a separator
        {"", ""},
        {"\\\\server\\share\\a.b", "a.b"},
        {"C:\\\x95\x5C\\x.txt", "x.txt"},  // folder 表: 95 5C, then a real one
        {"C:\\\x95\x5C"
         "a.txt",
         "\x95\x5C"
         "a.txt"},  // 表a.txt: its 5C separates nothing
        {"C:\\d\\\x83\x5C\x83\x5C.txt", "\x83\x5C\x83\x5C.txt"},  // ソソ.txt
        {"\x95\x5C", "\x95\x5C"},                                 // a title that is only 表
        {"C:\\\xB1\\k", "k"},                                     // half-width katakana: one byte
        {"C:\\a\\\x95", "\x95"},                                  // broken lead byte at the end
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.path);
        const char* title = cp932_file_title(r.path);
        EXPECT_EQ(std::string(title), r.title);
        // The title is the tail of the path, not a copy.
        EXPECT_EQ(title + std::strlen(title), r.path + std::strlen(r.path));
    }
}

TEST(path_cp932, cut_extension_removes_only_the_last_one) {
    struct row {
        const char* title;
        const char* cut;
    };
    const row rows[] = {
        {"report.doc.eon", "report.doc"},
        {"data.eon", "data"},
        {".eon", ""},
        {"noextension", "noextension"},  // no "." at all: unchanged
        {"", ""},
        {"a.", "a"},
        {"\x95\x5C.txt.eon", "\x95\x5C.txt"},      // 表.txt.eon
        {"\x82\xA0\x82\xA2", "\x82\xA0\x82\xA2"},  // あい: double-byte only, no dot
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.title);
        char buf[32];
        std::memset(buf, 'X', sizeof(buf));
        std::strcpy(buf, r.title);
        size_t old_length = std::strlen(r.title);
        cp932_cut_extension(buf);
        EXPECT_EQ(std::string(buf), r.cut);
        // Every byte from the dot to the old terminator is zero; nothing after it
        // is touched.
        for (size_t i = std::strlen(r.cut); i <= old_length; ++i) {
            EXPECT_EQ(buf[i], '\0') << "byte " << i;
        }
        EXPECT_EQ(buf[old_length + 1], 'X');
    }
}

TEST(path_cp932, join_writes_folder_backslash_name_extension) {
    char out[256];
    ASSERT_TRUE(cp932_join_path(out, sizeof(out), "D:\\out", "report.txt", ".eon"));
    EXPECT_STREQ(out, "D:\\out\\report.txt.eon");
    ASSERT_TRUE(cp932_join_path(out, sizeof(out), "D:\\out", "report.doc", nullptr));
    EXPECT_STREQ(out, "D:\\out\\report.doc");
    ASSERT_TRUE(cp932_join_path(out, sizeof(out), "D:\\out", "", ""));
    EXPECT_STREQ(out, "D:\\out\\");
}

// Around the edge of a 256-byte buffer: 255 bytes of text fit, 256 do not, and a
// refused join leaves the buffer exactly as it was.
TEST(path_cp932, join_refuses_what_does_not_fit_and_writes_nothing) {
    struct row {
        size_t folder_bytes, name_bytes;
        const char* extension;
        bool fits;
    };
    const row rows[] = {
        {200, 50, ".eon", true},   // 200 + 1 + 50 + 4 = 255
        {200, 51, ".eon", false},  // 256 bytes of text: no room for the terminator
        {255, 0, "", false},       // a full folder leaves no room for the backslash
        {254, 0, "", true},        {255, 255, ".eon", false},  // the largest the boxes allow
        {100, 150, nullptr, true},                             // 251
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.folder_bytes << " + " << r.name_bytes);
        std::string folder(r.folder_bytes, 'f');
        std::string name(r.name_bytes, 'n');
        char guard[300];
        std::memset(guard, '#', sizeof(guard));
        char* out = guard + 20;
        const size_t size = 256;
        bool fits = cp932_join_path(out, size, folder.c_str(), name.c_str(), r.extension);
        EXPECT_EQ(fits, r.fits);
        if (fits) {
            std::string expected = folder + "\\" + name + (r.extension ? r.extension : "");
            EXPECT_EQ(std::string(out), expected);
        } else {
            EXPECT_EQ(out[0], '#') << "a refused join wrote into the buffer";
        }
        for (size_t i = 0; i < 20; ++i) {
            EXPECT_EQ(guard[i], '#');
        }
        for (size_t i = 20 + size; i < sizeof(guard); ++i) {
            EXPECT_EQ(guard[i], '#') << "written past the buffer at " << i - 20;
        }
    }
}

TEST(path_cp932, copy_if_fits_takes_255_bytes_and_refuses_256) {
    char out[256];
    std::memset(out, '#', sizeof(out));
    std::string fits(255, 'a');
    std::string too_long(256, 'b');
    EXPECT_FALSE(cp932_copy_if_fits(out, sizeof(out), too_long.c_str()));
    EXPECT_EQ(out[0], '#');
    ASSERT_TRUE(cp932_copy_if_fits(out, sizeof(out), fits.c_str()));
    EXPECT_EQ(std::string(out), fits);
}

}  // namespace
