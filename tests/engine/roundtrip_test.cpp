// roundtrip_test.cpp -- compress then restore gives back the input, and the fast
// decoder agrees with the plain tree walk on every kind of input.
#include "decoder.h"
#include "engine_test_support.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

// Compresses inputs of many shapes and checks that they come back byte for byte, whether restored
// into a file, into an open stream, from a pipe or by the decoder with and without its fast part.
// A table of named inputs drives the main round trip; separate tests take very long codes, the
// progress callback, discarded output and stored archives. The tests work in scratch folders, and
// a compressed file has to be on disk before a restore can read it.
struct roundtrip_case {
    const char* name;
    bytes input;
};

// Builds the inputs for the round trip. Each must hold at least two different values, because
// compression refuses an input with fewer.
std::vector<roundtrip_case> roundtrip_cases() {
    bytes all_values;
    for (int repeat = 0; repeat < 3; ++repeat) {
        // XOR with 0, 1 or 2 only reorders the 256 values, so each occurs exactly three times in
        // 768 bytes and no frequency stands out.
        for (int v = 0; v < 256; ++v) all_values.push_back(static_cast<unsigned char>(v ^ repeat));
    }
    bytes delimiters;
    for (int i = 0; i < 500; ++i) {
        // The literal has 14 characters before its terminating zero, so the remainder keeps the
        // index off that zero.
        delimiters.push_back(static_cast<unsigned char>("'\r\n;0123456789"[i % 14]));
    }
    bytes two_values = random_bytes(100000, 7, 2);
    // Random data does not promise that both values occur; setting the first two bytes does.
    two_values[0] = 0;
    two_values[1] = 1;
    return {
        {"two bytes", to_bytes("ab")},
        {"small text", to_bytes("hello, eon; 'quoted' and \r\n numbers 0123")},
        {"delimiters as symbols", delimiters},
        {"all 256 values", all_values},
        {"two values over many blocks", two_values},
        {"text over read blocks", text_like_bytes(700000, 3)},
        {"uniform random", random_bytes(300000, 11)},
        {"skewed", skewed_bytes(600000, 5)},
        {"one rare value in a run",
         [] {
             // With 99,999 bytes of one value and a single other, both codes are one bit long,
             // however far apart the frequencies are.
             bytes b(100000, 'z');
             b[54321] = 'y';
             return b;
         }()},
        {"codes of 20 bits", fibonacci_bytes(21, 9)},
    };
}

// Compresses each case once and restores that one file several ways. The file's contents are
// compared with the input first, so the later comparisons rest on a known result.
TEST(RoundTrip, RestoresEveryInputExactly) {
    for (const roundtrip_case& c : roundtrip_cases()) {
        SCOPED_TRACE(c.name);
        scratch_folder dir;
        std::string eon = compress_into(dir, c.input);
        std::string restored = dir.path("restored");
        operation_options quiet = quiet_options();
        ASSERT_EQ(run_operation_ex(eon.c_str(), restored.c_str(), OP_HUFFMAN_DECOMPRESS, &quiet),
                  RESULT_OK);
        EXPECT_TRUE(same_bytes(read_file(restored), c.input));

        // Into the caller's stream, which is left open with the bytes after what it held.
        std::FILE* stream = std::tmpfile();
        ASSERT_NE(stream, nullptr);
        // Leaves the stream's position at 4, so output that rewound or truncated the stream would
        // lose these bytes and fail the comparison below.
        std::fputs("held", stream);
        // A copy, so that the stream is not set in the options used for plain files.
        operation_options streaming = quiet;
        streaming.output_stream = stream;
        EXPECT_EQ(run_operation_ex(eon.c_str(), "", OP_HUFFMAN_DECOMPRESS, &streaming), RESULT_OK);
        bytes streamed = stream_contents(stream);
        std::fclose(stream);
        bytes expected = to_bytes("held");
        expected.insert(expected.end(), c.input.begin(), c.input.end());
        EXPECT_TRUE(streamed == expected);

        // The two decodings are compared only with each other: a fault in the fast path shows as a
        // difference from the tree walk.
        decoded fast = decode_file(eon, /* plain_only */ false);
        decoded plain = decode_file(eon, /* plain_only */ true);
        ASSERT_EQ(fast.status, 0);
        ASSERT_EQ(plain.status, 0);
        EXPECT_TRUE(same_bytes(fast.output, plain.output));
    }
}

// 34 values with Fibonacci frequencies give the deepest tree, one level per merge, so the longest
// code is 33 bits and no longer fits a 32-bit word. The output is held to the input directly,
// without the plain walk.
TEST(RoundTrip, CodesLongerThan32Bits) {
    // Frequencies 1, 1, 2, 3, ... Fibonacci(34): about 15 MB, codes of 33 bits.
    bytes input = fibonacci_bytes(34, 2);
    scratch_folder dir;
    std::string eon = compress_into(dir, input);
    decoded fast = decode_file(eon, /* plain_only */ false);
    ASSERT_EQ(fast.status, 0);
    EXPECT_TRUE(same_bytes(fast.output, input));
}

TEST(RoundTrip, ProgressReachesTheTotal) {
    struct seen {
        // Starting at -1 lets a first report of 0 pass the order check.
        std::int64_t last_done = -1, total = 0;
        int calls = 0;
        bool monotonic = true;
    };
    // Captures nothing, so that it converts to a plain function pointer; its state arrives through
    // the context argument.
    auto record = [](void* context, std::int64_t done, std::int64_t total) {
        seen* s = static_cast<seen*>(context);
        // Must come before last_done is overwritten. Equal reports in a row are accepted; only a
        // step back fails.
        if (done < s->last_done) s->monotonic = false;
        s->last_done = done;
        s->total = total;
        ++s->calls;
    };
    scratch_folder dir;
    bytes input = text_like_bytes(1000000, 4);
    std::string in = dir.path("in");
    write_file(in, input);
    // The order matters: compression writes the in.eon that the restore then reads.
    for (int type : {OP_HUFFMAN_COMPRESS, OP_HUFFMAN_DECOMPRESS}) {
        SCOPED_TRACE(type);
        seen s;
        operation_options options = default_operation_options();
        options.diagnostics = nullptr;
        options.progress = record;
        options.progress_context = &s;
        std::string from = type == OP_HUFFMAN_COMPRESS ? in : dir.path("in.eon");
        std::string to = type == OP_HUFFMAN_COMPRESS ? dir.path("in.eon") : dir.path("back");
        ASSERT_EQ(run_operation_ex(from.c_str(), to.c_str(), type, &options), RESULT_OK);
        // Compression counts its input twice, 2,000,000 for these 1,000,000 bytes; the restore
        // counts the restored bytes once.
        std::int64_t expected_total = type == OP_HUFFMAN_COMPRESS ? 2 * 1000000 : 1000000;
        EXPECT_EQ(s.total, expected_total);
        EXPECT_EQ(s.last_done, expected_total);
        EXPECT_GT(s.calls, 2);
        EXPECT_TRUE(s.monotonic);
    }
}

TEST(RoundTrip, DiscardOutputChecksWithoutWriting) {
    scratch_folder dir;
    bytes input = text_like_bytes(50000, 8);
    std::string eon = compress_into(dir, input);
    operation_options check = default_operation_options();
    check.diagnostics = nullptr;
    check.discard_output = true;
    std::string out = dir.path("never");
    EXPECT_EQ(run_operation_ex(eon.c_str(), out.c_str(), OP_HUFFMAN_DECOMPRESS, &check), RESULT_OK);
    EXPECT_FALSE(file_exists(out));

    eon_header_info info;
    ASSERT_EQ(read_eon_header_info(eon.c_str(), &info), RESULT_OK);
    EXPECT_EQ(info.uncompressed_size, 50000);
    // Holds only when nothing follows the stream; a check trailer or a second member would make
    // the file longer than this sum.
    EXPECT_EQ(info.file_bytes, info.header_bytes + info.stream_bytes);
    bool present[256] = {};
    for (unsigned char b : input) present[b] = true;
    // Counts the values marked present, an independent figure for the number the header gives.
    EXPECT_EQ(info.distinct_values, std::count(present, present + 256, true));
}

// The eon files kept from eon 0.1.0 (tests/data/kept, README there) restore to the
// digests published beside them, as the wizard restores them (its diagnostics aside)
// and from a pipe on several threads; joined end to end they restore to their
// contents in turn.
TEST(RoundTrip, KeptFilesOfEarlierVersionsRestore) {
    const std::string kept = std::string(EON_TEST_DATA) + "/kept/";
    const std::string one_mib = "d044ccaaf8de9765ff14ffba933a4be5514c21f7b61d04dc31037b6aaf94577a";
    const std::string three_mib =
        "c545ee3f4792c7a2c86868e8b3d7c6bdc544e7ad25abd4c409bb1afe5da81b96";
    struct kept_case {
        const char* file;
        std::size_t size;
        // Refers to the digest strings above, which must outlive the table.
        const std::string& digest;
    };
    const kept_case cases[] = {
        {"one-mib.checked.eon", 1048576, one_mib},
        {"one-mib.plain.eon", 1048576, one_mib},
        {"three-mib.checked.eon", 3145728, three_mib},
        {"three-mib.plain.eon", 3145728, three_mib},
    };
    scratch_folder dir;
    operation_options quiet = quiet_options();
    bytes joined, joined_plain;
    for (const kept_case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string restored = dir.path(c.file) + ".out";
        ASSERT_EQ(run_operation_ex((kept + c.file).c_str(), restored.c_str(), OP_HUFFMAN_DECOMPRESS,
                                   &quiet),
                  RESULT_OK);
        bytes plain = read_file(restored);
        EXPECT_EQ(plain.size(), c.size);
        EXPECT_EQ(sha256_hex(plain), c.digest);
        bytes file = read_file(kept + c.file);
        piped_restore piped = restore_from_pipe(file, 3);
        EXPECT_EQ(piped.status, RESULT_OK);
        EXPECT_TRUE(same_bytes(piped.output, plain));
        // Archives and restored contents are appended in the same order, so the joined restore
        // must give 8,388,608 bytes in that order, across members with and without a trailer.
        joined.insert(joined.end(), file.begin(), file.end());
        joined_plain.insert(joined_plain.end(), plain.begin(), plain.end());
    }
    write_file(dir.path("joined.eon"), joined);
    ASSERT_EQ(run_operation_ex(dir.path("joined.eon").c_str(), dir.path("joined").c_str(),
                               OP_HUFFMAN_DECOMPRESS, &quiet),
              RESULT_OK);
    EXPECT_TRUE(same_bytes(read_file(dir.path("joined")), joined_plain));
}

}  // namespace
