// bad_input_test.cpp -- damaged and hostile eon files through the real entry point:
// each with its result code and what the output path holds afterwards (absent,
// untouched, or exactly the restored bytes), no temporary left in the folder, and
// the same answer from checking without writing and from the header reader.
//
// Truncations and bit flips are judged by a reference reader written here from the
// format alone (plain vectors, a sort per merge, one bit at a time), so that the
// engine's parser, tree and decoder are each checked against something else; it
// reads the check trailer by its layout too, taking only XXH3-64 from the engine.
#include "check_trailer.h"
#include "engine.h"
#include "eon.h"
#include "engine_test_support.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// ---- Reference reader ------------------------------------------------------------

struct reference_result {
    int code;
    bytes output;          // the restored bytes when code is RESULT_OK
    bool header_valid;     // the header alone passes every check
    bool has_check;        // a check trailer valid in every field follows the stream
    std::int64_t ignored;  // bytes after the stream and its trailer
    bool fill_nonzero;     // the last stream byte's fill bits are not all 0
};

bool is_digit(unsigned char c) {
    return c >= '0' && c <= '9';
}

// 1 to 10 digits at file[*at..], at most 2^31 - 1: 1; not so: 0; the file ends in
// the digits, which another byte could still make a number: -1.
int reference_number(const bytes& file, std::size_t* at, std::int64_t* value) {
    std::size_t start = *at;
    std::string digits;
    while (*at < file.size() && is_digit(file[*at])) digits += static_cast<char>(file[(*at)++]);
    if (digits.size() > 10) return 0;
    *value = digits.empty() ? 0 : std::stoll(digits);
    if (*value > 2147483647) return 0;
    if (*at == file.size()) return -1;
    return *at > start ? 1 : 0;
}

std::uint64_t little_endian(const bytes& file, std::size_t at, int length) {
    std::uint64_t value = 0;
    for (int i = length - 1; i >= 0; --i) value = value << 8 | file[at + i];
    return value;
}

bool magic_at(const bytes& file, std::size_t at, const char* magic) {
    return at + 8 <= file.size() && std::memcmp(file.data() + at, magic, 8) == 0;
}

const char START_MAGIC[] =
    "\x89"
    "eonchk"
    "\x1a";
const char END_MAGIC[] =
    "\x89"
    "eonend"
    "\x1a";

// The trailer after a stream that ends at stream_end: claimed by its start magic
// there, and then valid only in every field. Bytes after the stream that are the
// start magic's first 1 to 7, and then the end, are a trailer cut short, as is a
// claimed trailer that the file ends inside.
struct reference_trailer {
    bool claimed = false;
    bool cut = false;
    bool valid = false;
    std::uint64_t chunk_bytes = 0;
    std::vector<std::uint64_t> offsets, sums;
    std::size_t length = 0;
};

reference_trailer reference_read_trailer(const bytes& file, std::size_t start, std::size_t stream,
                                         std::size_t stream_end, std::int64_t stream_bits,
                                         std::int64_t size) {
    reference_trailer t;
    std::size_t after = file.size() - stream_end;
    if (after > 0 && after < 8 && std::memcmp(file.data() + stream_end, START_MAGIC, after) == 0) {
        t.claimed = t.cut = true;
        return t;
    }
    t.claimed = magic_at(file, stream_end, START_MAGIC);
    if (!t.claimed) return t;
    if (after < 28) {
        t.cut = true;
        return t;
    }
    std::uint64_t version = little_endian(file, stream_end + 8, 4);
    t.chunk_bytes = little_endian(file, stream_end + 12, 4);
    std::uint64_t count = little_endian(file, stream_end + 16, 4);
    bool power_of_two = (t.chunk_bytes & (t.chunk_bytes - 1)) == 0;
    if (version != 1 || !power_of_two || t.chunk_bytes < 65536 || t.chunk_bytes > (1u << 30) ||
        count != (static_cast<std::uint64_t>(size) + t.chunk_bytes - 1) / t.chunk_bytes) {
        return t;
    }
    t.length = 52 + 16 * count;
    if (after < t.length) {
        t.cut = true;
        return t;
    }
    std::size_t end = stream_end + t.length;
    if (little_endian(file, end - 24, 8) != t.length || !magic_at(file, end - 8, END_MAGIC) ||
        little_endian(file, end - 16, 8) != check_hash(file.data() + stream_end, t.length - 16) ||
        little_endian(file, stream_end + 20, 8) !=
            check_hash(file.data() + start, stream - start)) {
        return t;
    }
    for (std::uint64_t k = 0; k < count; ++k) {
        t.offsets.push_back(little_endian(file, stream_end + 28 + 16 * k, 8));
        t.sums.push_back(little_endian(file, stream_end + 36 + 16 * k, 8));
        if (k == 0 ? t.offsets[0] != 0
                   : t.offsets[k] <= t.offsets[k - 1] ||
                         t.offsets[k] >= static_cast<std::uint64_t>(stream_bits)) {
            return t;
        }
    }
    t.valid = true;
    return t;
}

// One member, from file[start..]: what it restores to, or why not; where it ends.
struct reference_member {
    int code;
    bytes output;
    bool has_check;
    bool fill_nonzero;
    std::size_t end;    // after its stream and its trailer
    bool header_valid;  // the header alone passes every check
};

// first: the file's first member, whose header decides whether this is an eon file
// (a header cut short is then damaged, not truncated). format_only: read as a reader
// that knows nothing of checks (the format's own rules: every byte after the stream
// uninterpreted, no counts compared).
reference_member reference_read_member(const bytes& file, std::size_t start, bool first,
                                       bool format_only) {
    const reference_member damaged = {RESULT_DECOMPRESS_DAMAGED, {}, false, false, 0, false};
    const reference_member cut = {first ? RESULT_DECOMPRESS_DAMAGED : RESULT_DECOMPRESS_TRUNCATED,
                                  {},
                                  false,
                                  false,
                                  0,
                                  false};
    std::size_t left = file.size() - start;
    if (!std::equal(file.begin() + static_cast<std::ptrdiff_t>(start),
                    file.begin() + static_cast<std::ptrdiff_t>(start + (left < 4 ? left : 4)),
                    "eon;")) {
        return damaged;
    }
    if (left < 4) return cut;
    std::size_t at = start + 4;
    std::int64_t size;
    int number = reference_number(file, &at, &size);
    if (number < 0) return cut;
    if (number == 0 || file[at] != ';') return damaged;
    ++at;
    std::vector<std::pair<int, std::int64_t>> entries;
    std::int64_t sum = 0;
    while (at < file.size() && file[at] != '\r') {
        if (file[at] != '\'') return damaged;
        if (at + 2 >= file.size()) return cut;
        if (file[at + 2] != '\'') return damaged;
        int symbol = file[at + 1];
        at += 3;
        std::int64_t frequency;
        number = reference_number(file, &at, &frequency);
        if (number < 0) return cut;
        if (number == 0 || frequency == 0) return damaged;
        if (!entries.empty() && symbol <= entries.back().first) return damaged;
        entries.push_back({symbol, frequency});
        sum += frequency;
    }
    if (at + 1 >= file.size()) return cut;
    if (file[at + 1] != '\n') return damaged;
    if (entries.size() < 2 || entries.size() > 256 || sum != size) return damaged;
    std::size_t stream = at + 2;
    const reference_member truncated = {RESULT_DECOMPRESS_TRUNCATED, {}, false, false, 0, true};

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
        int lighter = roots[0];
        int heavier = roots[1];
        roots.erase(roots.begin(), roots.begin() + 2);
        roots.push_back(static_cast<int>(nodes.size()));
        nodes.push_back({nodes[lighter].weight + nodes[heavier].weight, heavier, lighter, 0});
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
    if (stream_bytes < (bits_needed + 7) / 8) return truncated;
    std::size_t stream_end = stream + static_cast<std::size_t>((bits_needed + 7) / 8);

    reference_trailer trailer;
    if (!format_only) {
        trailer = reference_read_trailer(file, start, stream, stream_end, bits_needed, size);
        if (trailer.cut) return truncated;
        if (trailer.claimed && !trailer.valid) {
            return {RESULT_DECOMPRESS_DAMAGED, {}, false, false, 0, true};
        }
    }
    const reference_member check_failed = {
        RESULT_DECOMPRESS_CHECK_FAILED, {}, false, false, 0, true};

    // Symbol by symbol, within the stream: codes that need more bits than it holds
    // were not what was written. A chunk is judged as soon as its last byte is out,
    // so that of damage and a stream cut short, whichever comes first in the data
    // decides.
    bytes output;
    std::size_t bit = 0;
    int root = roots[0];
    while (static_cast<std::int64_t>(output.size()) < size) {
        int n = root;
        while (nodes[n].child0 >= 0) {
            if (stream + bit / 8 >= stream_end) return format_only ? truncated : check_failed;
            int b = (file[stream + bit / 8] >> (7 - bit % 8)) & 1;
            ++bit;
            n = b ? nodes[n].child1 : nodes[n].child0;
        }
        output.push_back(static_cast<unsigned char>(nodes[n].symbol));
        std::uint64_t produced = output.size();
        if (trailer.valid &&
            (produced % trailer.chunk_bytes == 0 || produced == static_cast<std::uint64_t>(size))) {
            std::size_t chunk = static_cast<std::size_t>((produced - 1) / trailer.chunk_bytes);
            std::size_t from = chunk * trailer.chunk_bytes;
            if (check_hash(output.data() + from, output.size() - from) != trailer.sums[chunk]) {
                return check_failed;
            }
            if (chunk + 1 < trailer.offsets.size() && trailer.offsets[chunk + 1] != bit) {
                return check_failed;
            }
        }
    }
    if (!format_only && !trailer.valid) {
        for (const auto& e : entries) {
            if (std::count(output.begin(), output.end(), e.first) != e.second) return check_failed;
        }
    }
    int used = static_cast<int>(bits_needed % 8);
    bool fill_nonzero = used != 0 && (file[stream_end - 1] & (0xFF >> used)) != 0;
    return {RESULT_OK, output, trailer.valid, fill_nonzero, stream_end + trailer.length, true};
}

// True where file[at..] begins as a member begins: "eon;", one or more digits, ";".
bool member_begins(const bytes& file, std::size_t at) {
    if (file.size() - at < 4 ||
        !std::equal(file.begin() + static_cast<std::ptrdiff_t>(at),
                    file.begin() + static_cast<std::ptrdiff_t>(at + 4), "eon;")) {
        return false;
    }
    std::size_t digits = at + 4;
    while (digits < file.size() && is_digit(file[digits])) ++digits;
    return digits > at + 4 && digits < file.size() && file[digits] == ';';
}

// The whole file, member after member; format_only: as a reader that knows only the
// plain format (and one member) reads it.
reference_result reference_decompress(const bytes& file, bool format_only = false) {
    reference_result r = {RESULT_OK, {}, true, true, 0, false};
    std::size_t at = 0;
    for (bool first = true;; first = false) {
        reference_member m = reference_read_member(file, at, first, format_only);
        if (m.code != RESULT_OK) return {m.code, {}, !first || m.header_valid, false, 0, false};
        r.output.insert(r.output.end(), m.output.begin(), m.output.end());
        r.has_check = r.has_check && m.has_check;
        r.fill_nonzero = r.fill_nonzero || m.fill_nonzero;
        if (format_only || !member_begins(file, m.end)) {
            r.ignored = static_cast<std::int64_t>(file.size() - m.end);
            return r;
        }
        at = m.end;
    }
}

// ---- Running the engine on one damaged file --------------------------------------

const bytes OLDER = to_bytes("an older file at the output path");

// The library's restores of file held to what the engine answered (expected; with
// bytes after the data, done with EON_IGNORED_BYTES): eon_decompress into a buffer of
// exactly the size the headers claim (under the sanitizers a write past it fails; where
// they cannot be read, room for 8 bytes a byte, more than any stream decodes to),
// and the streaming decompressor fed in pieces of 7 bytes, handing out 5 at a time.
// The library reads its input in order, as a pipe is read, keeping checksums by the
// writer's chunks: a trailer of other chunks is held to what a pipe makes of it then.
void expect_library_restore(const bytes& file, int expected, const bytes& expected_output,
                            std::int64_t ignored, std::uint32_t chunk_bytes) {
    if (chunk_bytes != CHECK_CHUNK_BYTES) expected = restore_from_pipe(file, 1).status;
    int told = expected == RESULT_OK && ignored > 0 ? EON_IGNORED_BYTES : expected;
    unsigned long long claimed = 0;
    if (eon_decompressed_size(file.data(), file.size(), &claimed) != EON_OK) {
        claimed = 8 * file.size();
    }
    if (expected == RESULT_OK) {
        EXPECT_EQ(claimed, expected_output.size());
    }
    std::vector<unsigned char> room(claimed < (1u << 24) ? claimed : 1u << 24);
    std::size_t size = 0;
    EXPECT_EQ(eon_decompress(room.data(), room.size(), file.data(), file.size(), &size, nullptr),
              told)
        << "eon_decompress";
    if (expected == RESULT_OK) {
        EXPECT_TRUE(same_bytes(bytes(room.begin(), room.begin() + size), expected_output));
    }
    eon_decompressor* d = nullptr;
    ASSERT_EQ(eon_decompressor_create(&d, nullptr), EON_OK);
    bytes restored;
    int status = EON_OK;
    unsigned char out[5];
    for (std::size_t at = 0; status == EON_OK && at < file.size();) {
        std::size_t used = 0;
        std::size_t made = 0;
        std::size_t piece = file.size() - at < 7 ? file.size() - at : 7;
        status = eon_decompressor_update(d, file.data() + at, piece, &used, out, sizeof out, &made);
        restored.insert(restored.end(), out, out + made);
        at += used;
    }
    for (int done = 0; status == EON_OK && !done;) {
        std::size_t made = 0;
        status = eon_decompressor_finish(d, out, sizeof out, &made, &done);
        restored.insert(restored.end(), out, out + made);
        if (status == EON_IGNORED_BYTES) break;
    }
    eon_decompressor_free(d);
    EXPECT_EQ(status, told) << "the streaming decompressor";
    if (expected == RESULT_OK) {
        EXPECT_TRUE(same_bytes(restored, expected_output));
    }
}

// Restores file twice, into a folder without and with an older file at the output
// path, and checks code, report and leftovers; then checks without writing, the
// header reader, and a restore from a pipe (its trailers read after their data,
// checksums kept by chunks of chunk_bytes). expected_output matters only when
// expected is RESULT_OK; the report (check, ignored bytes, fill bits) is then held to
// the reference reader's.
void expect_decompression(const bytes& file, int expected, const bytes& expected_output,
                          std::uint32_t chunk_bytes = CHECK_CHUNK_BYTES) {
    for (bool existed : {false, true}) {
        SCOPED_TRACE(existed ? "output existed" : "no output before");
        scratch_folder dir;
        std::string in = dir.path("in.eon");
        std::string out = dir.path("in");
        write_file(in, file);
        if (existed) write_file(out, OLDER);
        operation_options options = quiet_options();
        operation_report report;
        options.report = &report;
        ASSERT_EQ(run_operation_ex(in.c_str(), out.c_str(), OP_HUFFMAN_DECOMPRESS, &options),
                  expected);
        reference_result r = reference_decompress(file);
        if (expected == RESULT_OK) {
            ASSERT_TRUE(file_exists(out));
            EXPECT_TRUE(same_bytes(read_file(out), expected_output));
            EXPECT_EQ(report.check_present, r.has_check);
            EXPECT_EQ(report.check_verified, r.has_check);
            EXPECT_EQ(report.ignored_bytes, r.ignored);
            EXPECT_EQ(report.fill_bits_nonzero, r.fill_nonzero);
        } else if (existed) {
            EXPECT_TRUE(same_bytes(read_file(out), OLDER));  // untouched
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
        // The header reader finds the same header and trailer faults; damage in the
        // data it cannot see, and it walks on past it.
        eon_header_info info;
        int listed = read_eon_header_info(in.c_str(), &info);
        EXPECT_EQ(info.file_bytes, static_cast<std::int64_t>(file.size()));
        if (expected != RESULT_DECOMPRESS_CHECK_FAILED) {
            EXPECT_EQ(listed, expected);
        }
        if (expected == RESULT_OK) {
            EXPECT_EQ(info.has_check, r.has_check);
            EXPECT_EQ(info.ignored_bytes, r.ignored);
        }

        expect_library_restore(file, expected, expected_output, r.ignored, chunk_bytes);
        piped_restore piped = restore_from_pipe(file, 1, chunk_bytes);
        EXPECT_EQ(piped.status, expected) << "from a pipe";
        if (expected == RESULT_OK) {
            EXPECT_TRUE(same_bytes(piped.output, expected_output));
            EXPECT_EQ(piped.report.check_verified, r.has_check);
            EXPECT_EQ(piped.report.ignored_bytes, r.ignored);
            EXPECT_EQ(piped.report.fill_bits_nonzero, r.fill_nonzero);
        }
    }
}

// The eon file of plain, through the real entry point, with or without the check
// trailer (the chunk size the writer chooses).
bytes compressed(const bytes& plain, bool with_check = false) {
    scratch_folder dir;
    write_file(dir.path("plain"), plain);
    operation_options options = quiet_options();
    options.write_check = with_check;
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
    for (int v = 0; v < 256; ++v) {
        two_fifty_six_padded += std::string("'") + char(v) + "'0000000001";
    }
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
        // The codes are read, but the bytes they give are not the ones counted:
        // 1110 0000 is b, b, b for the list a 2, b 1.
        {"counts broken", to_bytes("eon;3;'a'2'b'1\r\n\xE0"), RESULT_DECOMPRESS_CHECK_FAILED, {}},
        // Fill bits that are not 0 leave the data as it is: told, not refused.
        {"fill bits set", to_bytes("eon;3;'a'2'b'1\r\n\x21"), RESULT_OK, to_bytes("aab")},
        {"fill bits set, bytes after", to_bytes("eon;3;'a'2'b'1\r\n\x3F") + bytes(7, 0), RESULT_OK,
         to_bytes("aab")},
        // Right length, but the bits call for longer codes than the stream holds (a 0,
        // b 11, c 10 and the stream 1111 1111 give b b b b only): the codes are not
        // what was written, and never run on into the bytes after the stream.
        {"stream ends inside the codes",
         to_bytes("eon;5;'a'3'b'1'c'1\r\n") + bytes{0xFF},
         RESULT_DECOMPRESS_CHECK_FAILED,
         {}},
        {"stream ends inside the codes, bytes after it",
         to_bytes("eon;5;'a'3'b'1'c'1\r\n") + bytes{0xFF, 0x00, 0x00},
         RESULT_DECOMPRESS_CHECK_FAILED,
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

// Small inputs written without and with the check trailer.
struct small_file {
    std::string name;
    bytes plain;
    bytes eon;
    bool with_check;
};

std::vector<small_file> small_files() {
    std::vector<small_file> files;
    for (bool with_check : {false, true}) {
        for (const auto& input : small_inputs()) {
            files.push_back({input.first + (with_check ? ", checked" : ""), input.second,
                             compressed(input.second, with_check), with_check});
        }
    }
    return files;
}

TEST(BadInput, TruncationAtEveryPosition) {
    for (const small_file& f : small_files()) {
        const bytes& whole = f.eon;
        eon_header_info info;
        scratch_folder dir;
        write_file(dir.path("whole.eon"), whole);
        ASSERT_EQ(read_eon_header_info(dir.path("whole.eon").c_str(), &info), RESULT_OK);
        ASSERT_EQ(info.has_check, f.with_check);
        std::int64_t stream_end = info.header_bytes + info.stream_bytes;
        for (std::size_t cut = 0; cut <= whole.size(); ++cut) {
            SCOPED_TRACE(f.name + " cut to " + std::to_string(cut) + " of " +
                         std::to_string(whole.size()) + " bytes");
            // Inside the header nothing is valid; inside the stream it is too short, and
            // so is a trailer cut anywhere, even within its start magic. Cut at the
            // stream's end, a file with a check is one without.
            std::int64_t at = static_cast<std::int64_t>(cut);
            int expected = at < info.header_bytes                    ? RESULT_DECOMPRESS_DAMAGED
                           : at < stream_end                         ? RESULT_DECOMPRESS_TRUNCATED
                           : cut == whole.size() || at == stream_end ? RESULT_OK
                                                                     : RESULT_DECOMPRESS_TRUNCATED;
            bytes file(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
            expect_decompression(file, expected, f.plain);
            EXPECT_EQ(reference_decompress(file).code, expected);
            if (HasFatalFailure()) return;
        }
    }
}

// ---- Every single-bit flip ---------------------------------------------------------

// A file with a check gives back wrong bytes with result 0 after no flip at all;
// one without gives what the format's own readers give, unless the byte counts tell.
// In a trailer (68 bytes here, hashes mostly) one bit per byte is flipped, bit
// i % 8 of byte i; every byte of larger trailers is changed by the test after this.
TEST(BadInput, EverySingleBitFlip) {
    for (const small_file& f : small_files()) {
        if (f.with_check && f.name != "aab, checked" && f.name != "aaabbc, checked") continue;
        const bytes& whole = f.eon;
        reference_result intact = reference_decompress(whole);
        ASSERT_EQ(intact.code, RESULT_OK);
        ASSERT_TRUE(same_bytes(intact.output, f.plain));
        ASSERT_EQ(intact.has_check, f.with_check);
        std::size_t trailer_start = whole.size() - static_cast<std::size_t>(
                                                       f.with_check ? check_trailer_bytes(1) : 0);
        for (std::size_t bit = 0; bit < whole.size() * 8; ++bit) {
            if (bit / 8 >= trailer_start && bit % 8 != bit / 8 % 8) continue;
            SCOPED_TRACE(f.name + " with bit " + std::to_string(bit % 8) + " of byte " +
                         std::to_string(bit / 8) + " flipped");
            bytes file = whole;
            file[bit / 8] ^= static_cast<unsigned char>(1u << (bit % 8));
            reference_result r = reference_decompress(file);
            expect_decompression(file, r.code, r.output);
            if (f.with_check && r.code == RESULT_OK) {
                EXPECT_TRUE(same_bytes(r.output, f.plain));
                // The two places a flip changes no data: the fill bits, and the start
                // magic, without which the file is read as one without the check.
                EXPECT_TRUE(r.fill_nonzero || (!r.has_check && bit / 8 < trailer_start + 8));
            }
            reference_result as_format = reference_decompress(file, /* format_only */ true);
            if (!f.with_check && r.code != RESULT_DECOMPRESS_CHECK_FAILED) {
                EXPECT_EQ(r.code, as_format.code);
                EXPECT_TRUE(same_bytes(r.output, as_format.output));
            }
            if (HasFatalFailure()) return;
        }
    }
}

// ---- Files with a check, across chunk boundaries -----------------------------------

// Every byte changed (and every 29th byte's bit i % 8 alone) in files of a few
// sizes around the smallest chunk, 2^16 bytes: one chunk, one and a byte, three.
// Each change must be told by its place: in the header 204
// (or 205 where the stream it calls for got longer than the file), in the stream
// 208 (or 205 where the codes now run past the file's end), in the trailer 204; a
// restore with result 0 gives back the input, its fill bits only having changed, or
// its trailer's start magic, so that the trailer is bytes after a file without one.
// Decoding without writing, each file changed in place, keeps the 37 000 runs quick.
// (The threaded restore's answers to damage are held by the thread tests too.)
TEST(BadInput, EveryChangedByteOfACheckedFileIsToldByItsPlace) {
    const std::uint32_t chunk = CHECK_MIN_CHUNK_BYTES;
    const std::size_t sizes[] = {chunk, chunk + 1, 2 * chunk + 3};
    for (std::size_t size : sizes) {
        // Mostly one byte value (a 1-bit code) and two rare ones (2-bit codes): the
        // shortest stream, yet chunk starts fall inside its bytes.
        bytes plain(size, 'a');
        bytes rare = random_bytes(size, static_cast<std::uint32_t>(size), 40);
        for (std::size_t i = 0; i < size; ++i) {
            if (rare[i] < 2) plain[i] = static_cast<unsigned char>('b' + rare[i]);
        }
        bytes whole = compress_bytes(plain, chunk);
        scratch_folder dir;
        std::string in = dir.path("in.eon");
        write_file(in, whole);
        eon_header_info info;
        ASSERT_EQ(read_eon_header_info(in.c_str(), &info), RESULT_OK);
        ASSERT_TRUE(info.has_check);
        ASSERT_EQ(info.ignored_bytes, 0);
        std::int64_t stream_end = info.header_bytes + info.stream_bytes;
        ASSERT_EQ(stream_end + info.check_bytes, static_cast<std::int64_t>(whole.size()));
        operation_options options = quiet_options();
        options.discard_output = true;
        operation_report report;
        options.report = &report;
        ASSERT_EQ(run_operation_ex(in.c_str(), nullptr, OP_HUFFMAN_DECOMPRESS, &options), 0);
        ASSERT_TRUE(report.check_verified);

        std::FILE* patch = std::fopen(in.c_str(), "r+b");
        ASSERT_NE(patch, nullptr);
        auto put = [&](std::size_t at, unsigned char value) {
            std::fseek(patch, static_cast<long>(at), SEEK_SET);
            std::fputc(value, patch);
            std::fflush(patch);
        };
        int told[3] = {0, 0, 0};  // changes in header, stream, trailer
        for (std::size_t at = 0; at < whole.size(); ++at) {
            for (int way = 0; way < (at % 29 == 0 ? 2 : 1); ++way) {
                unsigned char changed = way == 0 ? static_cast<unsigned char>(~whole[at])
                                                 : static_cast<unsigned char>(whole[at] ^
                                                                              (1u << (at % 8)));
                put(at, changed);
                // One change in 16 is restored on three threads, the others on one:
                // starting threads for each of the 37 000 runs would take most of the
                // test's time (and minutes under Wine) without telling more.
                options.threads = at % 16 == 0 ? 3 : 1;
                int result = run_operation_ex(in.c_str(), nullptr, OP_HUFFMAN_DECOMPRESS, &options);
                put(at, whole[at]);
                std::int64_t place = static_cast<std::int64_t>(at);
                int where = place < info.header_bytes ? 0 : place < stream_end ? 1 : 2;
                bool as_expected = where == 0 ? result == RESULT_DECOMPRESS_DAMAGED ||
                                                    result == RESULT_DECOMPRESS_TRUNCATED
                                   : where == 1
                                       ? result == RESULT_DECOMPRESS_CHECK_FAILED ||
                                             result == RESULT_DECOMPRESS_TRUNCATED ||
                                             (result == RESULT_OK && report.fill_bits_nonzero &&
                                              place == stream_end - 1)
                                       : result == RESULT_DECOMPRESS_DAMAGED ||
                                             (result == RESULT_OK && !report.check_present &&
                                              report.ignored_bytes == info.check_bytes &&
                                              place < stream_end + CHECK_MAGIC_BYTES);
                if (!as_expected) {
                    ADD_FAILURE() << "size " << size << ", byte " << at << " of " << whole.size()
                                  << " (header " << info.header_bytes << ", stream to "
                                  << stream_end << ") set to " << int(changed) << ": result "
                                  << result;
                    std::fclose(patch);
                    return;
                }
                ++told[where];
            }
        }
        std::fclose(patch);
        EXPECT_GT(told[0], 0);
        EXPECT_GT(told[1], 0);
        EXPECT_GT(told[2], 0);
    }
}

// A header changed with its sum kept. Where the stream still ends where it did, the
// trailer is found there and its checksum of the header tells (204); where the change
// moves the stream's end, no trailer stands there and the file is read as one
// without the check, whose byte counts tell (208).
TEST(BadInput, AChangedHeaderIsToldWhereverTheStreamNowEnds) {
    bytes whole = compressed(to_bytes("aaaaaaaaaaaaaaaaaaaaaabbbbbbbbbbbbbbbbbcccccccccdddd"),
                             true);
    reference_result intact = reference_decompress(whole);
    ASSERT_TRUE(intact.has_check);
    scratch_folder dir;
    write_file(dir.path("intact.eon"), whole);
    eon_header_info before;
    ASSERT_EQ(read_eon_header_info(dir.path("intact.eon").c_str(), &before), RESULT_OK);
    // a 22, b 17, c 9, d 4: codes of 1, 2, 3 and 3 bits, 95 bits in all.
    struct changed_case {
        const char* name;
        const char* from;
        const char* to;
        bool moves;
        int expected;
    };
    const changed_case cases[] = {
        {"a and b swap their frequencies", "'a'22'b'17", "'a'17'b'22", false,
         RESULT_DECOMPRESS_DAMAGED},
        {"c and d swap theirs", "'c'9'd'4", "'c'4'd'9", false, RESULT_DECOMPRESS_DAMAGED},
        {"a takes from b: 87 bits", "'a'22'b'17", "'a'30'b'9", true,
         RESULT_DECOMPRESS_CHECK_FAILED},
    };
    for (const changed_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text(whole.begin(), whole.end());
        std::size_t at = text.find(c.from);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, std::strlen(c.from), c.to);
        bytes file = to_bytes(text);
        reference_result r = reference_decompress(file);
        ASSERT_TRUE(r.header_valid);  // only the checks can tell
        EXPECT_EQ(r.code, c.expected);
        write_file(dir.path("changed.eon"), file);
        eon_header_info after;
        read_eon_header_info(dir.path("changed.eon").c_str(), &after);
        EXPECT_EQ(after.stream_bytes != before.stream_bytes, c.moves);
        expect_decompression(file, c.expected, {});
        if (HasFatalFailure()) return;
    }
}

// ---- Trailers changed field by field ---------------------------------------------

void put_le(bytes& file, std::size_t at, std::uint64_t value, int length) {
    for (int i = 0; i < length; ++i) file[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

// A file with a check and where its trailer lies in it.
struct checked_file {
    bytes file;
    std::size_t trailer;  // offset of the start magic
    std::uint32_t chunks;
};

checked_file checked(const bytes& plain, std::uint32_t chunk_bytes) {
    checked_file c;
    c.file = compress_bytes(plain, chunk_bytes);
    scratch_folder dir;
    write_file(dir.path("f.eon"), c.file);
    eon_header_info info;
    EXPECT_EQ(read_eon_header_info(dir.path("f.eon").c_str(), &info), RESULT_OK);
    c.trailer = static_cast<std::size_t>(info.header_bytes + info.stream_bytes);
    c.chunks = static_cast<std::uint32_t>((plain.size() + chunk_bytes - 1) / chunk_bytes);
    return c;
}

// The trailer's own checksum, made right again after a field was changed.
void reseal(checked_file& c) {
    std::size_t length = static_cast<std::size_t>(little_endian(c.file, c.file.size() - 24, 8));
    put_le(c.file, c.file.size() - 16, check_hash(c.file.data() + c.trailer, length - 16), 8);
}

std::size_t entry_at(const checked_file& c, std::uint32_t chunk) {
    return c.trailer + 28 + 16 * chunk;
}

// Each field wrong alone, the trailer's checksum made right again where it says so:
// a trailer that does not hold together is 204; one that holds together but does not
// match the data is 208 (its chunk's checksum, or where its chunk's codes start).
TEST(BadInput, TrailersChangedFieldByFieldAreTold) {
    const std::uint32_t chunk = CHECK_MIN_CHUNK_BYTES;
    bytes plain = skewed_bytes(3 * chunk + 100, 12);  // four chunks
    const checked_file base = checked(plain, chunk);
    ASSERT_EQ(base.chunks, 4u);
    const std::uint64_t offset1 = little_endian(base.file, entry_at(base, 1), 8);
    const std::uint64_t offset2 = little_endian(base.file, entry_at(base, 2), 8);
    const std::uint64_t offset3 = little_endian(base.file, entry_at(base, 3), 8);
    scratch_folder dir;
    write_file(dir.path("f.eon"), base.file);
    eon_header_info info;
    ASSERT_EQ(read_eon_header_info(dir.path("f.eon").c_str(), &info), RESULT_OK);
    const std::int64_t stream_bits = 8 * info.stream_bytes;  // an upper bound: bytes of bits

    struct field_case {
        const char* name;
        void (*change)(checked_file&, std::uint64_t, std::uint64_t, std::uint64_t, std::int64_t);
        bool resealed;
        int expected;
    };
    // clang-format off
    const field_case cases[] = {
        {"version 2",                [](checked_file& c, auto, auto, auto, auto) { put_le(c.file, c.trailer + 8, 2, 4); }, true, RESULT_DECOMPRESS_DAMAGED},
        {"chunk size 2^16 + 1",      [](checked_file& c, auto, auto, auto, auto) { put_le(c.file, c.trailer + 12, 65537, 4); }, true, RESULT_DECOMPRESS_DAMAGED},
        {"chunk size 2^15",          [](checked_file& c, auto, auto, auto, auto) { put_le(c.file, c.trailer + 12, 32768, 4); }, true, RESULT_DECOMPRESS_DAMAGED},
        {"chunk size 2^31",          [](checked_file& c, auto, auto, auto, auto) { put_le(c.file, c.trailer + 12, 1u << 31, 4); }, true, RESULT_DECOMPRESS_DAMAGED},
        {"chunk size 2^17",          [](checked_file& c, auto, auto, auto, auto) { put_le(c.file, c.trailer + 12, 131072, 4); }, true, RESULT_DECOMPRESS_DAMAGED},
        {"chunk count 3",            [](checked_file& c, auto, auto, auto, auto) { put_le(c.file, c.trailer + 16, 3, 4); }, true, RESULT_DECOMPRESS_DAMAGED},
        {"header checksum",          [](checked_file& c, auto, auto, auto, auto) { c.file[c.trailer + 20] ^= 1; }, true, RESULT_DECOMPRESS_DAMAGED},
        {"chunk 0 at bit 1",         [](checked_file& c, auto, auto, auto, auto) { put_le(c.file, entry_at(c, 0), 1, 8); }, true, RESULT_DECOMPRESS_DAMAGED},
        {"offsets not ascending",    [](checked_file& c, std::uint64_t o1, auto, auto, auto) { put_le(c.file, entry_at(c, 2), o1, 8); }, true, RESULT_DECOMPRESS_DAMAGED},
        {"offset past the stream",   [](checked_file& c, auto, auto, auto, std::int64_t bits) { put_le(c.file, entry_at(c, 3), static_cast<std::uint64_t>(bits), 8); }, true, RESULT_DECOMPRESS_DAMAGED},
        {"length one entry more",    [](checked_file& c, auto, auto, auto, auto) { put_le(c.file, c.file.size() - 24, 52 + 16 * 5, 8); }, true, RESULT_DECOMPRESS_DAMAGED},
        {"trailer checksum",         [](checked_file& c, auto, auto, auto, auto) { c.file[c.file.size() - 16] ^= 0x80; }, false, RESULT_DECOMPRESS_DAMAGED},
        {"end magic",                [](checked_file& c, auto, auto, auto, auto) { c.file.back() ^= 1; }, false, RESULT_DECOMPRESS_DAMAGED},
        // Without its start magic right after the stream, a trailer is bytes after the
        // data: the file is read as one without the check, the byte counts checked.
        {"start magic",              [](checked_file& c, auto, auto, auto, auto) { c.file[c.trailer] ^= 1; }, false, RESULT_OK},
        {"a byte before the trailer", [](checked_file& c, auto, auto, auto, auto) { c.file.insert(c.file.begin() + static_cast<std::ptrdiff_t>(c.trailer), 0); }, false, RESULT_OK},
        {"chunk 2's checksum",       [](checked_file& c, auto, auto, auto, auto) { c.file[entry_at(c, 2) + 8] ^= 4; }, true, RESULT_DECOMPRESS_CHECK_FAILED},
        {"chunk 3's checksum",       [](checked_file& c, auto, auto, auto, auto) { c.file[entry_at(c, 3) + 15] ^= 4; }, true, RESULT_DECOMPRESS_CHECK_FAILED},
        {"chunk 1 a bit later",      [](checked_file& c, std::uint64_t o1, auto, auto, auto) { put_le(c.file, entry_at(c, 1), o1 + 1, 8); }, true, RESULT_DECOMPRESS_CHECK_FAILED},
        {"chunk 2 a bit earlier",    [](checked_file& c, auto, std::uint64_t o2, auto, auto) { put_le(c.file, entry_at(c, 2), o2 - 1, 8); }, true, RESULT_DECOMPRESS_CHECK_FAILED},
        {"chunk 3 a byte later",     [](checked_file& c, auto, auto, std::uint64_t o3, auto) { put_le(c.file, entry_at(c, 3), o3 + 8, 8); }, true, RESULT_DECOMPRESS_CHECK_FAILED},
        // Bytes after a whole trailer are only ignored.
        {"bytes after the trailer",  [](checked_file& c, auto, auto, auto, auto) { c.file.insert(c.file.end(), 300, 0x55); }, false, RESULT_OK},
    };
    // clang-format on
    for (const field_case& fc : cases) {
        SCOPED_TRACE(fc.name);
        checked_file c = base;
        fc.change(c, offset1, offset2, offset3, stream_bits);
        if (fc.resealed) reseal(c);
        EXPECT_EQ(reference_decompress(c.file).code, fc.expected);
        expect_decompression(c.file, fc.expected, plain, chunk);
        if (HasFatalFailure()) return;
    }
}

// ---- Streams that end like a trailer ----------------------------------------------

// An input with every byte value equally often has 8-bit codes that invert each byte
// (EonFile.EveryByteValueOnceGivesInvertedEightBitCodes): its stream is its bytes
// inverted, so it can be made to end in any bytes. Here the input ends in the
// inverse of `tail`, each value occurring `each` times in all.
bytes input_whose_stream_ends_in(const bytes& tail, int each) {
    int left[256];
    for (int& n : left) n = each;
    for (unsigned char b : tail) --left[b ^ 0xFF];
    bytes input;
    for (int v = 0; v < 256; ++v) {
        EXPECT_GE(left[v], 0);
        input.insert(input.end(), static_cast<std::size_t>(left[v] > 0 ? left[v] : 0),
                     static_cast<unsigned char>(v));
    }
    for (unsigned char b : tail) input.push_back(b ^ 0xFF);
    return input;
}

// What eon writes is what eon restores, with the check and without, also where the
// stream ends in bytes shaped like a trailer: an end record whose length fits the
// file, a whole trailer of the right size that holds together, the start magic. None
// stands where a trailer does, right after the stream, so the file without the check
// is read as the plain format (byte counts checked), as any reader of the format reads
// it, and --rm never removes an input whose eon file cannot come back.
TEST(BadInput, StreamsThatEndLikeATrailerRestoreAsWritten) {
    const int each = 64;
    const std::int64_t size = 256 * each;
    bytes end_record(24, 0x33);  // length, the trailer's checksum (any), end magic
    put_le(end_record, 0, 52 + 16, 8);
    std::memcpy(end_record.data() + 16, END_MAGIC, 8);
    bytes trailer(52 + 16, 0);  // one chunk, offset 0, every checksum of its own right
    std::memcpy(trailer.data(), START_MAGIC, 8);
    put_le(trailer, 8, 1, 4);
    put_le(trailer, 12, 1u << 16, 4);
    put_le(trailer, 16, (size + 65535) / 65536, 4);
    put_le(trailer, 28 + 8, 0x0123456789ABCDEFu, 8);
    put_le(trailer, 28 + 16, trailer.size(), 8);
    put_le(trailer, 28 + 24, check_hash(trailer.data(), 28 + 24), 8);
    std::memcpy(trailer.data() + 28 + 32, END_MAGIC, 8);
    struct shaped_case {
        const char* name;
        bytes tail;
    };
    const shaped_case cases[] = {
        {"an end record", end_record},
        {"a whole trailer", trailer},
        {"the start magic", bytes(START_MAGIC, START_MAGIC + 8)},
    };
    for (const shaped_case& c : cases) {
        bytes input = input_whose_stream_ends_in(c.tail, each);
        ASSERT_EQ(static_cast<std::int64_t>(input.size()), size);
        for (bool with_check : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (with_check ? ", with the check" : ""));
            bytes file = compressed(input, with_check);
            if (!with_check) {  // the case is what it says: the stream ends so
                ASSERT_TRUE(std::equal(c.tail.begin(), c.tail.end(), file.end() - c.tail.size()));
            }
            EXPECT_EQ(reference_decompress(file).code, RESULT_OK);
            expect_decompression(file, RESULT_OK, input);
            if (HasFatalFailure()) return;
        }
    }
}

// ---- Members -------------------------------------------------------------------

// Eon files joined end to end are one eon file of several members: it restores to
// them all, one after another, whatever the mix of members with the check and
// without. A damaged or cut member gives its code; bytes after the last member that
// do not begin one are ignored, as after a single member.
TEST(BadInput, MembersRestoreOneAfterAnother) {
    bytes a = to_bytes("the first member's text, ");
    bytes b = text_like_bytes(3000, 9);
    bytes c = to_bytes("aab");
    bytes a_checked = compressed(a, true), a_plain = compressed(a, false);
    bytes b_checked = compressed(b, true), b_plain = compressed(b, false);
    bytes c_checked = compressed(c, true), c_plain = compressed(c, false);
    auto cut = [](bytes file, std::size_t n) {
        file.resize(file.size() - n);
        return file;
    };
    auto changed = [](bytes file, std::size_t at) {
        file[at] ^= 0x40;
        return file;
    };
    std::size_t b_stream_middle = (b_plain.size() + 1000) / 2;  // the header is under 600 bytes
    std::size_t first_quote = std::string("eon;3000;").size();
    struct member_case {
        const char* name;
        bytes file;
        int expected;
        bytes restored;
    };
    const member_case cases[] = {
        {"checked, then checked", a_checked + b_checked, RESULT_OK, a + b},
        {"checked, then plain", a_checked + b_plain, RESULT_OK, a + b},
        {"plain, then checked", a_plain + b_checked, RESULT_OK, a + b},
        {"plain, then plain", a_plain + b_plain, RESULT_OK, a + b},
        {"three, checked in the middle", a_plain + b_checked + c_plain, RESULT_OK, a + b + c},
        {"one member twice", c_checked + c_checked, RESULT_OK, c + c},
        {"bytes after the last member", a_checked + b_plain + to_bytes("garbage"), RESULT_OK,
         a + b},
        {"bytes after it that begin like a magic", a_plain + to_bytes("eon"), RESULT_OK, a},
        // Cut between members: a magic alone does not begin one, a size field does.
        {"cut after the next member's magic",
         a_checked + bytes(b_plain.begin(), b_plain.begin() + 4), RESULT_OK, a},
        {"cut after the next member's size",
         a_checked + bytes(b_plain.begin(), b_plain.begin() + 9),
         RESULT_DECOMPRESS_TRUNCATED,
         {}},
        // "eon;", digits and ";" begin a member, whose header must then hold.
        {"a text that begins like a member",
         a_plain + to_bytes("eon;2024;total\n"),
         RESULT_DECOMPRESS_DAMAGED,
         {}},
        {"the second's header changed",
         a_checked + changed(b_plain, first_quote),
         RESULT_DECOMPRESS_DAMAGED,
         {}},
        {"the second cut in its header",
         a_checked + bytes(b_plain.begin(), b_plain.begin() + 20),
         RESULT_DECOMPRESS_TRUNCATED,
         {}},
        {"the second cut in its stream",
         a_checked + cut(b_plain, 10),
         RESULT_DECOMPRESS_TRUNCATED,
         {}},
        {"the second cut in its trailer",
         a_plain + cut(b_checked, 10),
         RESULT_DECOMPRESS_TRUNCATED,
         {}},
        {"the second cut in its start magic",
         a_plain + cut(b_checked, check_trailer_bytes(1) - 3),
         RESULT_DECOMPRESS_TRUNCATED,
         {}},
        {"the second's stream changed, plain",
         a_checked + changed(b_plain, b_stream_middle),
         RESULT_DECOMPRESS_CHECK_FAILED,
         {}},
        {"the second's stream changed, checked",
         a_plain + changed(b_checked, b_stream_middle),
         RESULT_DECOMPRESS_CHECK_FAILED,
         {}},
        {"the third's trailer changed",
         a_plain + b_plain + changed(c_checked, c_checked.size() - 20),
         RESULT_DECOMPRESS_DAMAGED,
         {}},
    };
    for (const member_case& m : cases) {
        SCOPED_TRACE(m.name);
        reference_result r = reference_decompress(m.file);
        EXPECT_EQ(r.code, m.expected);
        if (m.expected == RESULT_OK) {
            EXPECT_TRUE(same_bytes(r.output, m.restored));
        }
        expect_decompression(m.file, m.expected, m.restored);
        if (HasFatalFailure()) return;
        // A reader that knows one member restores the first and ignores the rest.
        reference_result one = reference_decompress(m.file, /* format_only */ true);
        if (m.expected == RESULT_OK) {
            EXPECT_EQ(one.code, RESULT_OK);
        }
    }
}

// The listing counts the members and sums their sizes; it tells a mix of members
// with the check and without.
TEST(BadInput, TheListingCountsTheMembers) {
    bytes a = to_bytes("aaabbc"), b = text_like_bytes(5000, 3);
    scratch_folder dir;
    struct listing_case {
        const char* name;
        bytes file;
        std::int64_t members, checked;
        bool has_check;
    };
    const listing_case cases[] = {
        {"one plain", compressed(a), 1, 0, false},
        {"two checked", compressed(a, true) + compressed(b, true), 2, 2, true},
        {"checked and plain", compressed(a, true) + compressed(b), 2, 1, false},
    };
    for (const listing_case& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(dir.path("f.eon"), c.file);
        eon_header_info info;
        ASSERT_EQ(read_eon_header_info(dir.path("f.eon").c_str(), &info), RESULT_OK);
        EXPECT_EQ(info.members, c.members);
        EXPECT_EQ(info.checked_members, c.checked);
        EXPECT_EQ(info.has_check, c.has_check);
        EXPECT_EQ(info.file_bytes, static_cast<std::int64_t>(c.file.size()));
        EXPECT_EQ(info.header_bytes + info.stream_bytes + info.check_bytes, info.file_bytes);
        std::int64_t sizes = static_cast<std::int64_t>(a.size()) +
                             (c.members == 2 ? static_cast<std::int64_t>(b.size()) : 0);
        EXPECT_EQ(info.uncompressed_size, sizes);
    }
}

// Where the decoder places chunk starts differs by path: the byte translation (all
// codes 8 bits), one stream decoded in blocks that stop at each chunk start, and
// interleaved regions, inside which a chunk start is placed by adding code lengths.
// A chunk start recorded one bit off, or a chunk checksum changed, is 208 on each.
TEST(BadInput, ChunkStartsAreCheckedOnEveryDecodePath) {
    const std::uint32_t chunk = CHECK_MIN_CHUNK_BYTES;
    struct path_case {
        const char* name;
        bytes plain;
    };
    const path_case paths[] = {
        {"byte translation", random_bytes(5 * chunk, 21)},
        {"one stream", skewed_bytes(5 * chunk, 22)},
        {"regions", text_like_bytes(40 * chunk + 77, 23)},
    };
    for (const path_case& p : paths) {
        SCOPED_TRACE(p.name);
        const checked_file base = checked(p.plain, chunk);
        scratch_folder dir;
        for (std::uint32_t k = 1; k < base.chunks; k += 3) {
            SCOPED_TRACE("chunk " + std::to_string(k));
            for (int change = 0; change < 3; ++change) {
                checked_file c = base;
                std::uint64_t offset = little_endian(c.file, entry_at(c, k), 8);
                if (change == 0) put_le(c.file, entry_at(c, k), offset + 1, 8);
                if (change == 1) put_le(c.file, entry_at(c, k), offset - 1, 8);
                if (change == 2) c.file[entry_at(c, k) + 8] ^= 1;
                reseal(c);
                write_file(dir.path("f.eon"), c.file);
                operation_options options = quiet_options();
                options.discard_output = true;
                EXPECT_EQ(run_operation_ex(dir.path("f.eon").c_str(), nullptr,
                                           OP_HUFFMAN_DECOMPRESS, &options),
                          RESULT_DECOMPRESS_CHECK_FAILED)
                    << "change " << change;
            }
        }
        // Unchanged, every path restores the input and verifies every chunk.
        write_file(dir.path("f.eon"), base.file);
        operation_options options = quiet_options();
        operation_report report;
        options.report = &report;
        ASSERT_EQ(run_operation_ex(dir.path("f.eon").c_str(), dir.path("f").c_str(),
                                   OP_HUFFMAN_DECOMPRESS, &options),
                  RESULT_OK);
        EXPECT_TRUE(report.check_verified);
        EXPECT_TRUE(read_file(dir.path("f")) == p.plain);
    }
}

// Any reader that follows the format restores a file with a check to the same bytes:
// the plain tree walk and the reference reader that knows nothing of the trailer.
TEST(BadInput, ReadersThatKnowNothingOfTheCheckRestoreTheSameBytes) {
    const bytes inputs[] = {to_bytes("aab"), text_like_bytes(300000, 5),
                            random_bytes(2 * CHECK_MIN_CHUNK_BYTES + 9, 3, 5),
                            random_bytes(2 * CHECK_MIN_CHUNK_BYTES, 4, 7)};  // chunks all full
    for (const bytes& plain : inputs) {
        SCOPED_TRACE(plain.size());
        for (std::uint32_t chunk : {CHECK_MIN_CHUNK_BYTES, CHECK_CHUNK_BYTES}) {
            bytes file = compress_bytes(plain, chunk);
            reference_result as_format = reference_decompress(file, /* format_only */ true);
            EXPECT_EQ(as_format.code, RESULT_OK);
            EXPECT_TRUE(as_format.output == plain);
            scratch_folder dir;
            write_file(dir.path("f.eon"), file);
            decoded walked = decode_file(dir.path("f.eon"), /* plain_only */ true);
            EXPECT_EQ(walked.status, 0);
            EXPECT_TRUE(walked.output == plain);
            reference_result checked = reference_decompress(file);
            EXPECT_EQ(checked.code, RESULT_OK);
            EXPECT_TRUE(checked.has_check);
            EXPECT_EQ(checked.ignored, 0);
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
