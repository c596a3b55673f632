// bad_input_test.cpp -- damaged and hostile eon files through the real entry point:
// each with its result code and what the output path holds afterwards (absent,
// untouched, or exactly the restored bytes), no temporary left in the folder, and
// the same answer from checking without writing and from the header reader.
//
// Truncations and bit flips are judged by a reference reader written here from the
// format alone (plain vectors, a sort per merge, one bit at a time), so that the
// engine's parser, tree and decoder are each checked against something else.
#include "engine.h"
#include "engine_test_support.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// ---- Reference reader ------------------------------------------------------------

struct reference_result {
    int code;
    bytes output;       // the restored bytes when code is RESULT_OK
    bool header_valid;  // the header alone passes every check
};

bool is_digit(unsigned char c) {
    return c >= '0' && c <= '9';
}

// 1 to 10 digits at file[*at..], at most 2^31 - 1.
bool reference_number(const bytes& file, std::size_t* at, std::int64_t* value) {
    std::size_t start = *at;
    std::string digits;
    while (*at < file.size() && is_digit(file[*at])) digits += static_cast<char>(file[(*at)++]);
    if (*at == start || digits.size() > 10) return false;
    *value = std::stoll(digits);
    return *value <= 2147483647;
}

reference_result reference_decompress(const bytes& file) {
    const reference_result damaged = {RESULT_DECOMPRESS_DAMAGED, {}, false};
    if (file.size() < 4 || !std::equal(file.begin(), file.begin() + 4, "eon;")) return damaged;
    std::size_t at = 4;
    std::int64_t size;
    if (!reference_number(file, &at, &size) || at >= file.size() || file[at] != ';') {
        return damaged;
    }
    ++at;
    std::vector<std::pair<int, std::int64_t>> entries;
    std::int64_t sum = 0;
    while (at < file.size() && file[at] != '\r') {
        if (at + 2 >= file.size() || file[at] != '\'' || file[at + 2] != '\'') return damaged;
        int symbol = file[at + 1];
        at += 3;
        std::int64_t frequency;
        if (!reference_number(file, &at, &frequency) || frequency == 0) return damaged;
        if (!entries.empty() && symbol <= entries.back().first) return damaged;
        entries.push_back({symbol, frequency});
        sum += frequency;
    }
    if (at + 1 >= file.size() || file[at + 1] != '\n') return damaged;
    if (entries.size() < 2 || entries.size() > 256 || sum != size) return damaged;
    std::size_t stream = at + 2;

    // Tree: leaves in list order, then merged nodes in creation order; each step
    // merges the two lightest roots by (weight, number), the first one on bit 1.
    struct node {
        std::int64_t weight;
        int child0, child1, symbol;
    };
    std::vector<node> nodes;
    std::vector<int> roots;
    for (const auto& e : entries) {
        roots.push_back(static_cast<int>(nodes.size()));
        nodes.push_back({e.second, -1, -1, e.first});
    }
    while (roots.size() > 1) {
        std::sort(roots.begin(), roots.end(), [&](int a, int b) {
            return nodes[a].weight != nodes[b].weight ? nodes[a].weight < nodes[b].weight : a < b;
        });
        int first = roots[0];
        int second = roots[1];
        roots.erase(roots.begin(), roots.begin() + 2);
        roots.push_back(static_cast<int>(nodes.size()));
        nodes.push_back({nodes[first].weight + nodes[second].weight, second, first, 0});
    }
    // Code lengths give the stream length the frequencies call for.
    std::vector<int> depth(nodes.size(), 0);
    std::int64_t bits_needed = 0;
    for (int n = static_cast<int>(nodes.size()) - 1; n >= 0; --n) {
        if (nodes[n].child0 < 0) {
            bits_needed += nodes[n].weight * depth[n];
            continue;
        }
        depth[nodes[n].child0] = depth[n] + 1;
        depth[nodes[n].child1] = depth[n] + 1;
    }
    std::int64_t stream_bytes = static_cast<std::int64_t>(file.size() - stream);
    if (stream_bytes < (bits_needed + 7) / 8) return {RESULT_DECOMPRESS_TRUNCATED, {}, true};

    bytes output;
    std::size_t bit = 0;
    int root = roots[0];
    while (static_cast<std::int64_t>(output.size()) < size) {
        int n = root;
        while (nodes[n].child0 >= 0) {
            if (stream + bit / 8 >= file.size()) return {RESULT_DECOMPRESS_TRUNCATED, {}, true};
            int b = (file[stream + bit / 8] >> (7 - bit % 8)) & 1;
            ++bit;
            n = b ? nodes[n].child1 : nodes[n].child0;
        }
        output.push_back(static_cast<unsigned char>(nodes[n].symbol));
    }
    return {RESULT_OK, output, true};
}

// ---- Running the engine on one damaged file --------------------------------------

const bytes kOlder = to_bytes("an older file at the output path");

// Restores file twice, into a folder without and with an older file at the output
// path, and checks code and leftovers; then checks without writing and the header
// reader. expected_output matters only when expected is RESULT_OK.
void expect_decompression(const bytes& file, int expected, const bytes& expected_output) {
    for (bool existed : {false, true}) {
        SCOPED_TRACE(existed ? "output existed" : "no output before");
        scratch_folder dir;
        std::string in = dir.path("in.eon");
        std::string out = dir.path("in");
        write_file(in, file);
        if (existed) write_file(out, kOlder);
        operation_options options = quiet_options();
        ASSERT_EQ(run_operation_ex(in.c_str(), out.c_str(), OP_HUFFMAN_DECOMPRESS, &options),
                  expected);
        if (expected == RESULT_OK) {
            ASSERT_TRUE(file_exists(out));
            EXPECT_TRUE(same_bytes(read_file(out), expected_output));
        } else if (existed) {
            EXPECT_TRUE(same_bytes(read_file(out), kOlder));  // untouched
        } else {
            EXPECT_FALSE(file_exists(out));  // absent
        }
        EXPECT_TRUE(same_bytes(read_file(in), file));
        // Nothing else in the folder: no temporary left behind.
        std::vector<std::string> names = {"in", "in.eon"};
        if (!existed && expected != RESULT_OK) names = {"in.eon"};
        EXPECT_EQ(folder_listing(dir.path("")), names);
        if (existed) continue;

        options.discard_output = true;
        EXPECT_EQ(run_operation_ex(in.c_str(), nullptr, OP_HUFFMAN_DECOMPRESS, &options), expected);
        eon_header_info info;
        int listed = read_eon_header_info(in.c_str(), &info);
        if (expected == RESULT_DECOMPRESS_DAMAGED) {
            EXPECT_EQ(listed, RESULT_DECOMPRESS_DAMAGED);
        } else {
            EXPECT_TRUE(listed == RESULT_OK || listed == RESULT_DECOMPRESS_TRUNCATED) << listed;
            EXPECT_EQ(info.file_bytes, static_cast<std::int64_t>(file.size()));
        }
    }
}

bytes compressed(const bytes& plain) {
    scratch_folder dir;
    write_file(dir.path("plain"), plain);
    operation_options options = quiet_options();
    EXPECT_EQ(run_operation_ex(dir.path("plain").c_str(), dir.path("plain.eon").c_str(),
                               OP_HUFFMAN_COMPRESS, &options),
              RESULT_OK);
    return read_file(dir.path("plain.eon"));
}

bytes operator+(bytes a, const bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Small real inputs: the two examples of the format, byte values that look like
// delimiters, and a short text.
std::vector<std::pair<std::string, bytes>> small_inputs() {
    return {
        {"aab", to_bytes("aab")},
        {"aaabbc", to_bytes("aaabbc")},
        {"delimiters", to_bytes("''\r\n;;7'\r\r77a\n")},
        {"text", to_bytes("eon files; 'quoted' text\r\n with 12 digits 345678901\r\n")},
    };
}

// ---- Hostile headers, each class by hand ------------------------------------------

TEST(BadInput, HostileHeadersAreRefusedAndLeaveTheOutputAlone) {
    const bytes stream = {0x20};  // the bits of a, a, b for the list a 2, b 1
    std::string all_values_list;  // every byte value once, ascending
    for (int v = 0; v < 256; ++v) all_values_list += std::string("'") + char(v) + "'1";
    std::string too_many = all_values_list + "'" + char(255) + "'1";  // a 257th entry
    std::string two_fifty_six_padded;  // entries with 10-digit frequencies, over the sum
    for (int v = 0; v < 256; ++v)
        two_fifty_six_padded += std::string("'") + char(v) + "'0000000001";
    bytes all_values_stream(256);
    for (int v = 0; v < 256; ++v) all_values_stream[v] = static_cast<unsigned char>(~v);
    bytes all_values_plain(256);
    for (int v = 0; v < 256; ++v) all_values_plain[v] = static_cast<unsigned char>(v);

    struct hostile_case {
        const char* name;
        bytes file;
        int expected;
        bytes restored;  // when expected is RESULT_OK
    };
    const hostile_case cases[] = {
        // The well-formed file all others are derived from.
        {"intact", to_bytes("eon;3;'a'2'b'1\r\n") + stream, RESULT_OK, to_bytes("aab")},
        // Magic.
        {"magic of another kind",
         to_bytes("0e2;3;'a'2'b'1\r\n") + stream,
         RESULT_DECOMPRESS_DAMAGED,
         {}},
        {"magic in capitals",
         to_bytes("EON;3;'a'2'b'1\r\n") + stream,
         RESULT_DECOMPRESS_DAMAGED,
         {}},
        {"empty file", {}, RESULT_DECOMPRESS_DAMAGED, {}},
        // Size window without its terminator, fields too long or too large.
        {"size never terminated",
         to_bytes("eon;" + std::string(40, '3')),
         RESULT_DECOMPRESS_DAMAGED,
         {}},
        {"size ends at end of file", to_bytes("eon;3"), RESULT_DECOMPRESS_DAMAGED, {}},
        {"size followed by a quote",
         to_bytes("eon;3'a'2'b'1\r\n") + stream,
         RESULT_DECOMPRESS_DAMAGED,
         {}},
        {"empty size", to_bytes("eon;;'a'2'b'1\r\n") + stream, RESULT_DECOMPRESS_DAMAGED, {}},
        {"size with a sign",
         to_bytes("eon;+3;'a'2'b'1\r\n") + stream,
         RESULT_DECOMPRESS_DAMAGED,
         {}},
        {"size with a blank",
         to_bytes("eon;3 ;'a'2'b'1\r\n") + stream,
         RESULT_DECOMPRESS_DAMAGED,
         {}},
        {"size of 11 digits",
         to_bytes("eon;00000000003;'a'2'b'1\r\n") + stream,
         RESULT_DECOMPRESS_DAMAGED,
         {}},
        {"size of 10 digits, leading zeros", to_bytes("eon;0000000003;'a'2'b'1\r\n") + stream,
         RESULT_OK, to_bytes("aab")},
        {"size 2^31",
         to_bytes("eon;2147483648;'a'2147483647'b'1\r\n"),
         RESULT_DECOMPRESS_DAMAGED,
         {}},
        {"size 2^32 + 3",
         to_bytes("eon;4294967299;'a'2'b'1\r\n") + stream,
         RESULT_DECOMPRESS_DAMAGED,
         {}},
        {"size of 10 nines",
         to_bytes("eon;9999999999;'a'2'b'1\r\n") + stream,
         RESULT_DECOMPRESS_DAMAGED,
         {}},
        // The largest header the format allows, with no stream behind it.
        {"size 2^31 - 1, no stream",
         to_bytes("eon;2147483647;'a'2147483646'b'1\r\n"),
         RESULT_DECOMPRESS_TRUNCATED,
         {}},
        // List window without its terminator.
        {"no CR LF", to_bytes("eon;3;'a'2'b'1"), RESULT_DECOMPRESS_DAMAGED, {}},
        {"CR at end of file", to_bytes("eon;3;'a'2'b'1\r"), RESULT_DECOMPRESS_DAMAGED, {}},
        {"CR then CR", to_bytes("eon;3;'a'2'b'1\r\r") + stream, RESULT_DECOMPRESS_DAMAGED, {}},
        {"LF alone", to_bytes("eon;3;'a'2'b'1\n") + stream, RESULT_DECOMPRESS_DAMAGED, {}},
        {"list of 20000 quotes",
         to_bytes("eon;3;" + std::string(20000, '\'')),
         RESULT_DECOMPRESS_DAMAGED,
         {}},
        {"no list at all", to_bytes("eon;3;"), RESULT_DECOMPRESS_DAMAGED, {}},
        // Entries.
        {"entry cut after its byte", to_bytes("eon;3;'a"), RESULT_DECOMPRESS_DAMAGED, {}},
        {"closing quote missing",
         to_bytes("eon;3;'a2'b'1\r\n") + stream,
         RESULT_DECOMPRESS_DAMAGED,
         {}},
        {"entry without quotes",
         to_bytes("eon;3;a2b1\r\n") + stream,
         RESULT_DECOMPRESS_DAMAGED,
         {}},
        {"empty frequency", to_bytes("eon;3;'a''b'3\r\n") + stream, RESULT_DECOMPRESS_DAMAGED, {}},
        {"zero frequency", to_bytes("eon;3;'a'0'b'3\r\n") + stream, RESULT_DECOMPRESS_DAMAGED, {}},
        {"frequency of 11 digits",
         to_bytes("eon;3;'a'00000000002'b'1\r\n") + stream,
         RESULT_DECOMPRESS_DAMAGED,
         {}},
        {"frequency 2^31",
         to_bytes("eon;2147483649;'a'2147483648'b'1\r\n"),
         RESULT_DECOMPRESS_DAMAGED,
         {}},
        {"frequency with a letter",
         to_bytes("eon;3;'a'2x'b'1\r\n") + stream,
         RESULT_DECOMPRESS_DAMAGED,
         {}},
        {"frequency with a sign",
         to_bytes("eon;3;'a'+2'b'1\r\n") + stream,
         RESULT_DECOMPRESS_DAMAGED,
         {}},
        // Entry counts.
        {"no entries, size 0", to_bytes("eon;0;\r\n"), RESULT_DECOMPRESS_DAMAGED, {}},
        {"one entry", to_bytes("eon;3;'a'3\r\n") + stream, RESULT_DECOMPRESS_DAMAGED, {}},
        {"one entry, size 0", to_bytes("eon;0;'a'0\r\n"), RESULT_DECOMPRESS_DAMAGED, {}},
        {"all 256 values", to_bytes("eon;256;" + all_values_list + "\r\n") + all_values_stream,
         RESULT_OK, all_values_plain},
        {"257 entries",
         to_bytes("eon;257;" + too_many + "\r\n") + all_values_stream,
         RESULT_DECOMPRESS_DAMAGED,
         {}},
        {"256 entries of 10 digits",
         to_bytes("eon;256;" + two_fifty_six_padded + "\r\n") + all_values_stream, RESULT_OK,
         all_values_plain},
        // Order of byte values.
        {"descending values",
         to_bytes("eon;3;'b'1'a'2\r\n") + stream,
         RESULT_DECOMPRESS_DAMAGED,
         {}},
        {"duplicate value", to_bytes("eon;3;'a'2'a'1\r\n") + stream, RESULT_DECOMPRESS_DAMAGED, {}},
        // Sums against the size.
        {"sum below the size",
         to_bytes("eon;4;'a'2'b'1\r\n") + stream,
         RESULT_DECOMPRESS_DAMAGED,
         {}},
        {"sum above the size",
         to_bytes("eon;2;'a'2'b'1\r\n") + stream,
         RESULT_DECOMPRESS_DAMAGED,
         {}},
        {"sum wraps 32 bits",
         to_bytes("eon;2;'a'2147483647'b'2147483647'c'4\r\n") + stream,
         RESULT_DECOMPRESS_DAMAGED,
         {}},
        // Stream.
        {"stream missing", to_bytes("eon;3;'a'2'b'1\r\n"), RESULT_DECOMPRESS_TRUNCATED, {}},
        {"bytes after the stream", to_bytes("eon;3;'a'2'b'1\r\n") + stream + bytes(100, 0xFF),
         RESULT_OK, to_bytes("aab")},
        // Right length, but the bits call for longer codes than the stream holds:
        // a 0, b 11, c 10 and the stream 1111 1111 give b b b b only.
        {"stream ends inside the codes",
         to_bytes("eon;5;'a'3'b'1'c'1\r\n") + bytes{0xFF},
         RESULT_DECOMPRESS_TRUNCATED,
         {}},
    };
    for (const hostile_case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_decompression(c.file, c.expected, c.restored);
        // The reference reader agrees with every hand-derived answer.
        reference_result r = reference_decompress(c.file);
        EXPECT_EQ(r.code, c.expected);
        if (c.expected == RESULT_OK) {
            EXPECT_TRUE(same_bytes(r.output, c.restored));
        }
    }
}

// ---- Positions beyond 32 bits ------------------------------------------------------

// Bytes after the stream are never read; a file of more than 4 GiB (sparse) must
// still be measured in 64 bits everywhere, the 32-bit Windows C runtime included.
TEST(BadInput, TrailingBytesBeyondFourGibibytes) {
    scratch_folder dir;
    std::string in = dir.path("big.eon");
    std::string out = dir.path("big");
    bytes packed = compressed(to_bytes("aaabbc"));
    write_file(in, packed);
    const std::uintmax_t length = (std::uintmax_t(1) << 32) + packed.size();
    fs::resize_file(in, length);
    ASSERT_EQ(fs::file_size(in), length);
    operation_options options = quiet_options();
    EXPECT_EQ(run_operation_ex(in.c_str(), nullptr, OP_DETECT, &options), KIND_EON);
    EXPECT_EQ(run_operation_ex(in.c_str(), out.c_str(), OP_HUFFMAN_DECOMPRESS, &options),
              RESULT_OK);
    EXPECT_TRUE(same_bytes(read_file(out), to_bytes("aaabbc")));
    eon_header_info info;
    EXPECT_EQ(read_eon_header_info(in.c_str(), &info), RESULT_OK);
    EXPECT_EQ(info.file_bytes, static_cast<std::int64_t>(length));
    EXPECT_EQ(info.header_bytes + info.stream_bytes, static_cast<std::int64_t>(packed.size()));
}

// ---- Truncation at every position --------------------------------------------------

TEST(BadInput, TruncationAtEveryPosition) {
    for (const auto& input : small_inputs()) {
        bytes whole = compressed(input.second);
        eon_header_info info;
        scratch_folder dir;
        write_file(dir.path("whole.eon"), whole);
        ASSERT_EQ(read_eon_header_info(dir.path("whole.eon").c_str(), &info), RESULT_OK);
        for (std::size_t cut = 0; cut <= whole.size(); ++cut) {
            SCOPED_TRACE(input.first + " cut to " + std::to_string(cut) + " of " +
                         std::to_string(whole.size()) + " bytes");
            // Inside the header nothing is valid; inside the stream it is too short.
            int expected = static_cast<std::int64_t>(cut) < info.header_bytes
                               ? RESULT_DECOMPRESS_DAMAGED
                           : cut < whole.size() ? RESULT_DECOMPRESS_TRUNCATED
                                                : RESULT_OK;
            bytes file(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
            expect_decompression(file, expected, input.second);
            EXPECT_EQ(reference_decompress(file).code, expected);
            if (HasFatalFailure()) return;
        }
    }
}

// ---- Every single-bit flip ---------------------------------------------------------

TEST(BadInput, EverySingleBitFlip) {
    for (const auto& input : small_inputs()) {
        bytes whole = compressed(input.second);
        reference_result intact = reference_decompress(whole);
        ASSERT_EQ(intact.code, RESULT_OK);
        ASSERT_TRUE(same_bytes(intact.output, input.second));
        for (std::size_t bit = 0; bit < whole.size() * 8; ++bit) {
            SCOPED_TRACE(input.first + " with bit " + std::to_string(bit % 8) + " of byte " +
                         std::to_string(bit / 8) + " flipped");
            bytes file = whole;
            file[bit / 8] ^= static_cast<unsigned char>(1u << (bit % 8));
            reference_result r = reference_decompress(file);
            expect_decompression(file, r.code, r.output);
            if (HasFatalFailure()) return;
        }
    }
}

// ---- The fuzz corpus, on every platform --------------------------------------------

std::vector<std::string> corpus_files(const std::string& target) {
    std::vector<std::string> paths;
    for (const auto& entry : fs::directory_iterator(std::string(EON_FUZZ_CORPUS) + "/" + target)) {
        paths.push_back(entry.path().string());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

// The inputs the fuzzers kept are replayed by their own targets in the Linux
// builds; here they also reach the engine as built for each platform (the 32-bit
// Windows one under Wine included), judged by the reference reader.
TEST(BadInput, FuzzCorpusAgreesWithTheReferenceReader) {
    ASSERT_FALSE(corpus_files("decompress").empty());
    ASSERT_FALSE(corpus_files("roundtrip").empty());
    for (const std::string& path : corpus_files("decompress")) {
        SCOPED_TRACE(path);
        bytes file = read_file(path);
        reference_result r = reference_decompress(file);
        expect_decompression(file, r.code, r.output);
        if (HasFatalFailure()) return;
    }
    for (const std::string& path : corpus_files("roundtrip")) {
        SCOPED_TRACE(path);
        bytes plain = read_file(path);
        bool seen[256] = {false};
        int distinct = 0;
        for (unsigned char b : plain) {
            distinct += seen[b] ? 0 : 1;
            seen[b] = true;
        }
        if (distinct < 2) continue;
        bytes packed = compressed(plain);
        reference_result r = reference_decompress(packed);
        EXPECT_EQ(r.code, RESULT_OK);
        EXPECT_TRUE(same_bytes(r.output, plain));
        expect_decompression(packed, RESULT_OK, plain);
        if (HasFatalFailure()) return;
    }
}

}  // namespace
