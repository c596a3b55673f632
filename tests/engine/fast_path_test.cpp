// fast_path_test.cpp -- the fast loops give exactly the plain path's bytes: the
// grouped bit writer against a bit-by-bit packing of the code table, and the table
// decoder (with its regions) against the plain tree walk, on inputs chosen to reach
// every branch: long codes, codes across block boundaries at every bit phase, all
// 256 values, two values, regions that cannot synchronise, and streams cut short.
// The same inputs on 2, 3 and 16 threads give one thread's bytes: the eon files with
// and without the check, the restored files, the reports and the diagnostics.
#include "check_trailer.h"
#include "decoder.h"
#include "encoder.h"
#include "engine_internal.h"
#include "engine_test_support.h"
#include "test_support.h"
#include "work_threads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Inputs large enough that the decoder takes its regions (several read blocks of
// stream) unless said otherwise.
constexpr std::size_t LARGE = 3 << 20;

struct fast_case {
    const char* name;
    bytes input;
};

bytes with_prefix(bytes input, int prefix_bytes, unsigned char value) {
    input.insert(input.begin(), static_cast<std::size_t>(prefix_bytes), value);
    return input;
}

// Text whose few common bytes get short codes and rare bytes long ones, so that
// codes of 1 to about 20 bits meet every kind of boundary.
bytes text_with_rare_bytes(std::size_t length, std::uint32_t seed) {
    bytes b = text_like_bytes(length, seed);
    bytes r = random_bytes(length / 997 + 1, seed + 1);
    for (std::size_t i = 0; i < r.size(); ++i) b[i * 997] = r[i];
    return b;
}

std::vector<fast_case> fast_cases() {
    bytes all_values = random_bytes(LARGE, 21);
    for (int v = 0; v < 256; ++v) {
        all_values[static_cast<std::size_t>(v) * 7] = static_cast<unsigned char>(v);
    }
    bytes two_values = random_bytes(LARGE, 22, 2);  // 1-bit codes: eight per byte
    bytes rare_pair = bytes(LARGE, 'a');            // 1-bit codes, nearly all one value
    rare_pair[LARGE / 2] = 'b';
    std::vector<fast_case> cases = {
        {"all 256 values", all_values},
        {"two values", two_values},
        {"two values, one of them rare", rare_pair},
        {"skewed", skewed_bytes(LARGE, 23)},
        // Eight equally frequent values: 3-bit codes, so a region that starts at a
        // byte whose bit position is not a multiple of 3 never meets a code start.
        {"regions that cannot synchronise", random_bytes(LARGE, 24, 8)},
        {"codes up to 20 bits", fibonacci_bytes(21, 25)},
        {"small: one stream only", text_with_rare_bytes(40000, 26)},
    };
    // The same stream shifted by 0..7 bits (one leading byte of a 1-bit code each)
    // puts a different bit of the long codes on every block boundary.
    bytes text = text_with_rare_bytes(LARGE, 27);
    for (int phase = 0; phase < 8; ++phase) {
        static const char* names[] = {"text, phase 0", "text, phase 1", "text, phase 2",
                                      "text, phase 3", "text, phase 4", "text, phase 5",
                                      "text, phase 6", "text, phase 7"};
        cases.push_back({names[phase], with_prefix(text, phase, ' ')});
    }
    return cases;
}

// The bit stream of content packed one bit at a time from the code table of
// tree_of's counts: each code's bits first bit first, MSB first in each byte, zero
// fill bits at the end.
bytes coded_with(const bytes& tree_of, const bytes& content) {
    scratch_folder dir;
    write_file(dir.path("in"), tree_of);
    encode_node tree[TREE_NODES];
    for (encode_node& n : tree) n = {0, 0, NO_NODE, NO_NODE, NO_NODE, 0};
    code_entry table[SYMBOL_COUNT];
    for (code_entry& e : table) e = {0, {0}, 0, 0};
    std::FILE* in = std::fopen(dir.path("in").c_str(), "rb");
    EXPECT_EQ(make_tree(tree, file_member(in, 0, static_cast<std::int64_t>(tree_of.size()))), 0);
    std::fclose(in);
    EXPECT_EQ(make_code_table(table, tree), 0);
    bytes stream;
    int pending = 0, pending_bits = 0;
    for (unsigned char c : content) {
        for (int n = 0; n < table[c].code_length; ++n) {
            pending = pending << 1 | ((table[c].code[n / 8] >> (7 - n % 8)) & 1);
            if (++pending_bits == 8) {
                stream.push_back(static_cast<unsigned char>(pending));
                pending = pending_bits = 0;
            }
        }
    }
    if (pending_bits > 0) {
        stream.push_back(static_cast<unsigned char>(pending << (8 - pending_bits)));
    }
    return stream;
}

bytes plain_stream(const bytes& input) {
    return coded_with(input, input);
}

bytes stream_of(const bytes& eon_file) {
    freq_entry list[SYMBOL_COUNT];
    eon_header header;
    EXPECT_EQ(parse_eon_header(eon_file.data(), eon_file.size(), list, &header), 0);
    return bytes(eon_file.begin() + header.stream_offset, eon_file.end());
}

TEST(FastPath, WriterGivesTheBitByBitStream) {
    std::vector<fast_case> cases = fast_cases();
    // Codes of 33 bits: longer than a 32-bit word, split by the 32-bit build.
    cases.push_back({"codes of 33 bits", fibonacci_bytes(34, 28)});
    for (const fast_case& c : cases) {
        SCOPED_TRACE(c.name);
        scratch_folder dir;
        bytes eon = read_file(compress_into(dir, c.input));
        EXPECT_TRUE(same_bytes(stream_of(eon), plain_stream(c.input)));
    }
}

TEST(FastPath, DecoderGivesThePlainWalksBytes) {
    for (const fast_case& c : fast_cases()) {
        SCOPED_TRACE(c.name);
        scratch_folder dir;
        std::string eon = compress_into(dir, c.input);
        decoded fast = decode_file(eon, false);
        decoded plain = decode_file(eon, true);
        EXPECT_EQ(fast.status, 0);
        EXPECT_EQ(plain.status, 0);
        EXPECT_TRUE(same_bytes(fast.output, plain.output));
        EXPECT_TRUE(same_bytes(fast.output, c.input));
        // The table walk counts by lookup, and takes off what its regions dropped.
        EXPECT_EQ(fast.counted, value_counts(c.input));
        EXPECT_EQ(plain.counted, value_counts(c.input));
    }
}

TEST(FastPath, CodesLongerThan32BitsDecodeAsThePlainWalk) {
    // Frequencies 1, 1, 2, ... Fibonacci(34): about 15 MB, the rarest codes 33 bits,
    // most codes one or two bits: many table entries of four codes, and regions.
    bytes input = fibonacci_bytes(34, 29);
    scratch_folder dir;
    std::string eon = compress_into(dir, input);
    decoded fast = decode_file(eon, false);
    decoded plain = decode_file(eon, true);
    EXPECT_EQ(fast.status, 0);
    EXPECT_TRUE(same_bytes(fast.output, plain.output));
    EXPECT_TRUE(same_bytes(fast.output, input));
    EXPECT_EQ(fast.counted, value_counts(input));
}

TEST(FastPath, StreamsCutShortEndAsThePlainWalk) {
    // Cut inside the region windows, just before the end, and inside the last byte's
    // worth of codes: the fast path must stop on the very code the plain walk stops
    // on. Uniform input has 8-bit codes only, which decode byte for byte.
    const fast_case inputs[] = {{"text", text_with_rare_bytes(LARGE, 30)},
                                {"uniform", random_bytes(LARGE, 31)}};
    for (const fast_case& c : inputs) {
        scratch_folder dir;
        bytes eon = read_file(compress_into(dir, c.input));
        for (std::size_t cut : {eon.size() / 3, eon.size() - 1000, eon.size() - 1}) {
            SCOPED_TRACE(std::string(c.name) + ", cut at " + std::to_string(cut));
            std::string shortened = dir.path("short.eon");
            write_file(shortened, bytes(eon.begin(), eon.begin() + static_cast<long>(cut)));
            decoded fast = decode_file(shortened, false);
            decoded plain = decode_file(shortened, true);
            EXPECT_EQ(fast.status, RESULT_DECOMPRESS_TRUNCATED);
            EXPECT_EQ(plain.status, RESULT_DECOMPRESS_TRUNCATED);
            EXPECT_TRUE(same_bytes(fast.output, plain.output));
            EXPECT_LT(fast.output.size(), c.input.size());
            EXPECT_EQ(fast.counted, value_counts(fast.output));
        }
    }
}

TEST(FastPath, WholeGroupsOfValuesWithoutACodeAreRefused) {
    // Values that the count never saw have no code; where the input changed to runs
    // of them, whole groups of the writer hold nothing to put: the writer must still
    // stay within its rules (no shift by a whole word, which UBSan reports) and refuse
    // the file. Sixteen starting points meet every bit phase of the pending byte.
    bytes original = text_like_bytes(300000, 32);
    struct run_case {
        std::size_t start, length;
    };
    std::vector<run_case> runs;
    for (std::size_t length : {1, 4, 64}) {
        for (std::size_t start = 280000; start < 280016; ++start) runs.push_back({start, length});
    }
    for (const run_case& run : runs) {  // all after the first block of the second pass
        SCOPED_TRACE("a run of " + std::to_string(run.length) + " at " + std::to_string(run.start));
        bytes changed = original;
        for (std::size_t i = 0; i < run.length; ++i) changed[run.start + i] = 0xF7;
        scratch_folder dir;
        change_between_passes change{dir.path("in"), changed};
        write_file(change.path, original);
        operation_options options = default_operation_options();
        options.diagnostics = nullptr;
        options.progress = change_input;
        options.progress_context = &change;
        std::string out = dir.path("in.eon");
        EXPECT_EQ(run_operation_ex(change.path.c_str(), out.c_str(), OP_HUFFMAN_COMPRESS, &options),
                  RESULT_COMPRESS_READ_FAILED);
        EXPECT_TRUE(change.done);
        EXPECT_TRUE(read_file(out).empty());
    }
}

// ---- Thread counts ------------------------------------------------------------

constexpr int THREAD_COUNTS[] = {2, 3, 16};
constexpr std::uint32_t SMALL_CHUNK = 1 << 16;  // many chunks in a few MiB

// The eon file of input compressed on `threads` threads, in chunks of SMALL_CHUNK,
// with or without the check trailer, into a file or into a new file's stream of the
// caller's (which the threads write at their offsets); fails the test unless
// compression succeeds and leaves nothing else behind.
bytes compress_on(const bytes& input, int threads, bool check, bool into_stream = false) {
    scratch_folder dir;
    write_file(dir.path("in"), input);
    operation_options options = quiet_options();
    options.threads = threads;
    std::FILE* stream = into_stream ? std::tmpfile() : nullptr;
    options.output_stream = stream;
    operation_context context = make_operation_context(&options);
    context.options.write_check = check;
    context.check_chunk_bytes = SMALL_CHUNK;
    EXPECT_EQ(compression_huffman(dir.path("in").c_str(), dir.path("in.eon").c_str(), &context),
              RESULT_OK);
    if (stream == nullptr) return read_file(dir.path("in.eon"));
    EXPECT_EQ(folder_listing(dir.path("")).size(), 1u) << "the output path was written";
    bytes written = stream_contents(stream);
    std::fclose(stream);
    return written;
}

struct restored {
    int status;
    bytes output;       // the file, or what reached the stream
    bytes diagnostics;  // what the engine wrote there
    operation_report report;
    bool equal(const restored& other) const {
        return status == other.status && output == other.output &&
               diagnostics == other.diagnostics &&
               report.check_present == other.report.check_present &&
               report.check_verified == other.report.check_verified &&
               report.ignored_bytes == other.report.ignored_bytes &&
               report.fill_bits_nonzero == other.report.fill_bits_nonzero;
    }
};

// Restores eon on `threads` threads into a file, or into a stream as it decodes.
restored restore_on(const bytes& eon, int threads, bool into_stream) {
    scratch_folder dir;
    write_file(dir.path("in.eon"), eon);
    restored r = {0, {}, {}, {}};
    std::FILE* diagnostics = std::tmpfile();
    std::FILE* stream = into_stream ? std::tmpfile() : nullptr;
    operation_options options = quiet_options();
    options.threads = threads;
    options.diagnostics = diagnostics;
    options.output_stream = stream;
    options.report = &r.report;
    r.status = run_operation_ex(dir.path("in.eon").c_str(), dir.path("out").c_str(),
                                OP_HUFFMAN_DECOMPRESS, &options);
    if (stream != nullptr) {
        r.output = stream_contents(stream);
        std::fclose(stream);
    } else if (file_exists(dir.path("out"))) {
        r.output = read_file(dir.path("out"));
    }
    r.diagnostics = stream_contents(diagnostics);
    std::fclose(diagnostics);
    EXPECT_EQ(folder_listing(dir.path("")).size(), r.status == 0 && !into_stream ? 2u : 1u)
        << "a temporary file was left, or the output is missing";
    return r;
}

// The inputs of the thread tests: the fast-path cases, or under the sanitizers (five
// to ten times slower) three kinds of 640 KiB, still ten chunks and five stretches.
std::vector<fast_case> thread_cases() {
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    constexpr std::size_t SIZE = 640 * 1024;
    return {{"text", text_with_rare_bytes(SIZE, 27)},
            {"skewed", skewed_bytes(SIZE, 23)},
            {"all 256 values", random_bytes(SIZE, 21)}};
#else
    std::vector<fast_case> cases = fast_cases();
    cases.push_back({"codes of 33 bits", fibonacci_bytes(34, 28)});
    return cases;
#endif
}

TEST(FastPath, EveryThreadCountGivesOneThreadsBytes) {
    std::vector<fast_case> cases = thread_cases();
    for (const fast_case& c : cases) {
        // Two bit phases of the text stand for all eight here.
        std::string name = c.name;
        if (name.find("phase") != std::string::npos && name != "text, phase 1" &&
            name != "text, phase 6") {
            continue;
        }
        for (bool check : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (check ? ", with the check" : ", without it"));
            bytes one = compress_on(c.input, 1, check);
            EXPECT_TRUE(same_bytes(compress_on(c.input, 1, check, true), one));
            restored one_back = restore_on(one, 1, false);
            ASSERT_EQ(one_back.status, RESULT_OK);
            ASSERT_TRUE(same_bytes(one_back.output, c.input));
            for (int threads : THREAD_COUNTS) {
                SCOPED_TRACE(std::to_string(threads) + " threads");
                EXPECT_TRUE(same_bytes(compress_on(c.input, threads, check), one));
                EXPECT_TRUE(same_bytes(compress_on(c.input, threads, check, true), one));
                EXPECT_TRUE(restore_on(one, threads, false).equal(one_back));
            }
            // From a pipe, on one thread and on several: the same bytes, the trailer
            // verified after the data.
            for (int threads : {1, 3}) {
                SCOPED_TRACE("from a pipe on " + std::to_string(threads) + " threads");
                piped_restore piped = restore_from_pipe(one, threads, SMALL_CHUNK);
                EXPECT_EQ(piped.status, RESULT_OK);
                EXPECT_TRUE(same_bytes(piped.output, c.input));
                EXPECT_EQ(piped.report.check_verified, check);
            }
        }
    }
}

// Members one after another, with the check and without, large enough for threads:
// the same bytes and answers on every thread count, from the file and from a pipe,
// also where the second member's stream is damaged.
TEST(FastPath, MembersRestoreAlikeOnEveryThreadCount) {
    std::vector<fast_case> inputs = thread_cases();
    bytes first = inputs[0].input, second = inputs[1].input, third = to_bytes("aab");
    bytes joined_plain = first;
    joined_plain.insert(joined_plain.end(), second.begin(), second.end());
    joined_plain.insert(joined_plain.end(), third.begin(), third.end());
    bytes eon_first = compress_on(first, 1, true);
    bytes eon_second = compress_on(second, 1, false);
    bytes eon_third = compress_on(third, 1, true);
    bytes joined = eon_first;
    joined.insert(joined.end(), eon_second.begin(), eon_second.end());
    joined.insert(joined.end(), eon_third.begin(), eon_third.end());
    bytes damaged = joined;
    damaged[eon_first.size() + eon_second.size() / 2] ^= 0x21;
    struct joined_case {
        const char* name;
        const bytes& file;
        int expected;
    };
    const joined_case cases[] = {
        {"three members", joined, RESULT_OK},
        {"the second's stream damaged", damaged, RESULT_DECOMPRESS_CHECK_FAILED},
    };
    for (const joined_case& c : cases) {
        SCOPED_TRACE(c.name);
        restored one = restore_on(c.file, 1, true);
        EXPECT_EQ(one.status, c.expected);
        if (c.expected == RESULT_OK) {
            EXPECT_TRUE(same_bytes(one.output, joined_plain));
        }
        for (int threads : THREAD_COUNTS) {
            SCOPED_TRACE(std::to_string(threads) + " threads");
            EXPECT_TRUE(restore_on(c.file, threads, true).equal(one));
            EXPECT_TRUE(restore_on(c.file, threads, false).equal(restore_on(c.file, 1, false)));
        }
        piped_restore piped_one = restore_from_pipe(c.file, 1, SMALL_CHUNK);
        EXPECT_EQ(piped_one.status, c.expected);
        for (int threads : {3, 16}) {
            SCOPED_TRACE("from a pipe on " + std::to_string(threads) + " threads");
            piped_restore piped = restore_from_pipe(c.file, threads, SMALL_CHUNK);
            EXPECT_EQ(piped.status, c.expected);
            EXPECT_TRUE(same_bytes(piped.output, piped_one.output));
        }
        if (c.expected == RESULT_OK) {
            EXPECT_TRUE(same_bytes(piped_one.output, joined_plain));
        }
    }
}

TEST(FastPath, DamageIsToldAsOnOneThread) {
    // A changed stream byte without the check: every thread count restores the same
    // bytes into a stream and answers the same (the counts at the end refuse most
    // such damage), leaving the same file or none. With the check, the same answer,
    // no file, and a stream gets the chunks before the damaged one, whole, on one
    // thread as on several: each chunk is held until it is verified.
    std::vector<fast_case> inputs = thread_cases();
    inputs.resize(2);
    for (const fast_case& c : inputs) {
        for (bool check : {false, true}) {
            bytes eon = compress_on(c.input, 1, check);
            for (double where : {0.1, 0.6}) {
                bytes damaged = eon;
                std::size_t at = static_cast<std::size_t>(static_cast<double>(eon.size()) * where);
                damaged[at] ^= 0x5A;
                SCOPED_TRACE(std::string(c.name) + (check ? ", with the check" : "") + ", byte " +
                             std::to_string(at) + " changed");
                restored one = restore_on(damaged, 1, false);
                restored one_stream = restore_on(damaged, 1, true);
                // From a pipe the trailer comes last: the same answer, and without the
                // check the same bytes before it.
                for (int threads : {1, 3}) {
                    piped_restore piped = restore_from_pipe(damaged, threads, SMALL_CHUNK);
                    EXPECT_EQ(piped.status, one.status) << "from a pipe, " << threads << " threads";
                    if (!check) {
                        EXPECT_TRUE(same_bytes(piped.output, one_stream.output));
                    }
                }
                if (check) {
                    EXPECT_NE(one.status, RESULT_OK);
                    EXPECT_EQ(one_stream.output.size() % SMALL_CHUNK, 0u);
                    EXPECT_TRUE(same_bytes(
                        one_stream.output,
                        bytes(c.input.begin(), c.input.begin() + static_cast<std::ptrdiff_t>(
                                                                     one_stream.output.size()))));
                }
                for (int threads : THREAD_COUNTS) {
                    SCOPED_TRACE(std::to_string(threads) + " threads");
                    EXPECT_TRUE(restore_on(damaged, threads, false).equal(one));
                    restored streamed = restore_on(damaged, threads, true);
                    EXPECT_EQ(streamed.status, one_stream.status);
                    if (!check) {
                        EXPECT_TRUE(same_bytes(streamed.output, one_stream.output));
                        continue;
                    }
                    EXPECT_TRUE(same_bytes(streamed.output, one_stream.output));
                }
            }
        }
    }
}

// The trailer's chunks as the writer cuts them (1 MiB: several windows of regions
// each) restore on threads as on one thread, intact and where 256 KiB of one chunk's
// codes are replaced by its most frequent value's code over and over: that chunk's
// windows then decode more bytes than the chunk holds, which are cut at its length.
TEST(FastPath, FullChunksDecodeInWindowsAsOnOneThread) {
    bytes input = text_with_rare_bytes(3 * CHECK_CHUNK_BYTES + 1000, 29);
    bytes eon = compress_bytes(input, CHECK_CHUNK_BYTES);
    std::vector<std::int64_t> counts = value_counts(input);
    unsigned char most = static_cast<unsigned char>(std::max_element(counts.begin(), counts.end()) -
                                                    counts.begin());
    bytes run = coded_with(input, bytes(4 * 256 * 1024, most));
    bytes flooded = eon;
    // The stream starts within the first 2 KiB; the second chunk's codes are at about
    // its middle.
    std::size_t at = eon.size() / 2 - 128 * 1024;
    ASSERT_GT(run.size(), 256u * 1024);
    std::copy(run.begin(), run.begin() + 256 * 1024,
              flooded.begin() + static_cast<std::ptrdiff_t>(at));
    struct chunk_case {
        const char* name;
        const bytes& file;
        int expected;
    };
    const chunk_case cases[] = {
        {"intact", eon, RESULT_OK},
        {"a chunk flooded with one code", flooded, RESULT_DECOMPRESS_CHECK_FAILED},
    };
    for (const chunk_case& c : cases) {
        SCOPED_TRACE(c.name);
        restored one = restore_on(c.file, 1, false);
        restored one_stream = restore_on(c.file, 1, true);
        EXPECT_EQ(one.status, c.expected);
        if (c.expected == RESULT_OK) {
            EXPECT_TRUE(same_bytes(one.output, input));
        }
        for (int threads : {3, 16}) {
            SCOPED_TRACE(std::to_string(threads) + " threads");
            EXPECT_TRUE(restore_on(c.file, threads, false).equal(one));
            EXPECT_TRUE(restore_on(c.file, threads, true).equal(one_stream));
        }
    }
}

// Threads the system refuses to start (none at all, or only the first two) cost
// speed, not the result: the same bytes, both ways, on four threads asked for.
TEST(FastPath, ThreadsRefusedByTheSystemGiveTheSameBytes) {
    const fast_case c = thread_cases()[0];
    for (bool check : {false, true}) {
        bytes one = compress_on(c.input, 1, check);
        restored one_back = restore_on(one, 1, false);
        ASSERT_EQ(one_back.status, RESULT_OK);
        for (int refused_from : {0, 2}) {
            SCOPED_TRACE(std::string(check ? "with the check" : "without it") +
                         ", thread starts refused from start " + std::to_string(refused_from));
            fail_thread_start_in(refused_from);
            bytes packed = compress_on(c.input, 4, check);
            fail_thread_start_in(refused_from);
            restored back = restore_on(one, 4, false);
            fail_thread_start_in(-1);
            EXPECT_TRUE(same_bytes(packed, one));
            EXPECT_TRUE(back.equal(one_back));
        }
    }
}

}  // namespace
