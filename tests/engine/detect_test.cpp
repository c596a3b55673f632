// detect_test.cpp -- file-kind detection and the dispatcher's answers.
#include "engine.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

struct detect_case {
    const char* content;  // the file's bytes (no embedded zero bytes needed here)
    int expected;
};

TEST(Detect, KindFollowsMagicDigitsAndTerminator) {
    const detect_case cases[] = {
        {"eon;123;rest", KIND_EON},
        {"0e2;7;", KIND_0E2},
        {"eon;0;", KIND_EON},
        {"eon;;", KIND_PLAIN},   // no digit before the second ";"
        {"eon;12", KIND_PLAIN},  // ends inside the digits
        {"eon;1a;", KIND_PLAIN},
        {"EON;1;", KIND_PLAIN},  // the magic is case-sensitive
        {"eon:1;", KIND_PLAIN},
        {"abc;12;", KIND_PLAIN},  // digits and ";" but no magic
        {"eon", KIND_PLAIN},      // shorter than the magic
        {"eon;5", KIND_PLAIN},
        {"x", KIND_PLAIN},
        {"eon;1;'damaged list", KIND_EON},  // nothing after the size field is examined
    };
    scratch_folder dir;
    for (const detect_case& c : cases) {
        SCOPED_TRACE(c.content);
        std::string path = dir.path("in");
        write_file(path, to_bytes(c.content));
        EXPECT_EQ(run_operation(path.c_str(), "ignored", OP_DETECT), c.expected);
        // The file is not left open: it can be removed at once.
        EXPECT_TRUE(std::filesystem::remove(path));
    }
}

TEST(Detect, DigitsRunningAcrossReadBlocks) {
    scratch_folder dir;
    std::string path = dir.path("long");
    std::string digits(5000, '7');
    write_file(path, to_bytes("eon;" + digits + ";"));
    EXPECT_EQ(run_operation(path.c_str(), "", OP_DETECT), KIND_EON);
    write_file(path, to_bytes("0e2;" + digits));  // digits up to the end, no ";"
    EXPECT_EQ(run_operation(path.c_str(), "", OP_DETECT), KIND_PLAIN);
}

TEST(Detect, EmptyMissingAndHugeFiles) {
    scratch_folder dir;
    std::string empty = dir.path("empty");
    write_file(empty, {});
    EXPECT_EQ(run_operation(empty.c_str(), "", OP_DETECT), RESULT_DETECT_EMPTY);
    EXPECT_EQ(run_operation(dir.path("missing").c_str(), "", OP_DETECT), RESULT_DETECT_OPEN_FAILED);

    // A sparse 4 GiB file: only its first bytes are read.
    std::string huge = dir.path("huge");
    write_file(huge, to_bytes("eon;42;"));
    std::filesystem::resize_file(huge, std::uintmax_t(4) << 30);
    EXPECT_EQ(run_operation(huge.c_str(), "", OP_DETECT), KIND_EON);
}

TEST(Dispatch, UnprovidedOperationsAnswer600AndTouchNoFile) {
    scratch_folder dir;
    std::string in = dir.path("in");
    std::string out = dir.path("out");
    write_file(in, to_bytes("aab"));
    for (int type : {OP_LZ77_DECOMPRESS, OP_LZ77_COMPRESS, 0, 6, -1}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(run_operation(in.c_str(), out.c_str(), type), RESULT_NOT_AVAILABLE);
        EXPECT_FALSE(file_exists(out));
    }
    EXPECT_EQ(read_file(in), to_bytes("aab"));
}

}  // namespace
