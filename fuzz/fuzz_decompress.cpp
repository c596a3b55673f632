// fuzz_decompress.cpp -- decompression of arbitrary bytes as an eon file.
//
// In memory: the header parser, the tree rebuild and the bit decoder on an fmemopen
// stream, the table-driven decoder checked against the plain tree walk, and the
// check trailer's reader (fuzz_trailer holds it to its rules), member after member.
// From what they give, the checks are made here a second way: chunk by chunk the
// XXH3-64 of the decoded bytes and, by code lengths, where each chunk's codes start;
// without a trailer the byte counts. Then the real driver on the same bytes in a file
// and from a stream read in order, with the result and report this predicts, and its
// output (or the untouched older file) checked on disk.
#include "check_trailer.h"
#include "decoder.h"
#include "engine.h"
#include "fuzz_support.h"

#include <cstring>

namespace {

// The byte counts against the header's frequencies.
int judge_counts(const std::vector<std::uint8_t>& bytes,
                 const freq_entry code_table[SYMBOL_COUNT]) {
    std::int64_t seen[SYMBOL_COUNT] = {0};
    for (std::uint8_t b : bytes) ++seen[b];
    std::int64_t expected[SYMBOL_COUNT] = {0};
    for (int i = 0; i < SYMBOL_COUNT && code_table[i].frequency > 0; ++i) {
        expected[code_table[i].symbol] = code_table[i].frequency;
    }
    return std::memcmp(seen, expected, sizeof seen) == 0 ? 0 : RESULT_DECOMPRESS_CHECK_FAILED;
}

// The answer of the checks for a member's decoded bytes (decode_status: the
// decoder's, 0, or 208 where the codes ran past the stream's end): the first chunk
// that is whole and wrong gives 208, as soon as it is whole.
int judge(const std::vector<std::uint8_t>& bytes, int decode_status, const check_trailer* trailer,
          const int length_of[SYMBOL_COUNT], const freq_entry code_table[SYMBOL_COUNT],
          std::int64_t size) {
    if (trailer != nullptr) {
        std::uint64_t bit = 0;
        for (std::uint32_t k = 0; k < trailer->chunk_count; ++k) {
            std::size_t from = static_cast<std::size_t>(k) * trailer->chunk_bytes;
            std::size_t to = from + trailer->chunk_bytes;
            if (to > static_cast<std::size_t>(size)) to = static_cast<std::size_t>(size);
            // Where a chunk starts is known, and checked, once the chunk before it is whole.
            if (bit != chunk_bit_offset(*trailer, k)) return RESULT_DECOMPRESS_CHECK_FAILED;
            if (bytes.size() < to) break;  // decoding ended inside this chunk
            if (check_hash(bytes.data() + from, to - from) != chunk_checksum(*trailer, k)) {
                return RESULT_DECOMPRESS_CHECK_FAILED;
            }
            for (std::size_t i = from; i < to; ++i) {
                bit += static_cast<std::uint64_t>(length_of[bytes[i]]);
            }
        }
        return decode_status;
    }
    return decode_status != 0 ? decode_status : judge_counts(bytes, code_table);
}

// A stream's trailer, which comes after its data, where its chunk size is not the one
// the reader keeps checksums by: the chunk starts where both sizes have a boundary,
// then the byte counts.
int judge_without_checksums(const std::vector<std::uint8_t>& bytes, int decode_status,
                            const check_trailer& trailer, const int length_of[SYMBOL_COUNT],
                            const freq_entry code_table[SYMBOL_COUNT]) {
    if (decode_status != 0) return decode_status;
    std::uint64_t larger = trailer.chunk_bytes > CHECK_CHUNK_BYTES ? trailer.chunk_bytes
                                                                   : CHECK_CHUNK_BYTES;
    std::uint64_t bit = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i % larger == 0 &&
            bit != chunk_bit_offset(trailer, static_cast<std::uint32_t>(i / trailer.chunk_bytes))) {
            return RESULT_DECOMPRESS_CHECK_FAILED;
        }
        bit += static_cast<std::uint64_t>(length_of[bytes[i]]);
    }
    return judge_counts(bytes, code_table);
}

// What a reader of the format gives for the file, member by member: decoding (from a
// file, or in order from a stream, whose trailers come after their data), or only
// walking the headers and trailers, as the listing does.
struct expected_restore {
    int code = 0;
    std::vector<std::uint8_t> bytes;
    std::int64_t members = 0, checked = 0, ignored = 0, size = 0;
    bool fill_set = false;
};

enum class reading { file, stream, headers };

expected_restore predict(const std::uint8_t* data, std::size_t size, std::FILE* file, reading how) {
    bool decoding = how != reading::headers;
    expected_restore e;
    std::size_t at = 0;
    for (;;) {
        freq_entry code_table[SYMBOL_COUNT];
        eon_header header;
        int parsed = parse_eon_header(data + at, size - at, code_table, &header);
        if (parsed == HEADER_INCOMPLETE) {
            // The first header decides whether this is an eon file at all.
            parsed = e.members == 0 ? RESULT_DECOMPRESS_DAMAGED : RESULT_DECOMPRESS_TRUNCATED;
        }
        if (parsed != 0) {
            FUZZ_CHECK(parsed == RESULT_DECOMPRESS_DAMAGED ||
                       parsed == RESULT_DECOMPRESS_TRUNCATED);
            e.code = parsed;
            return e;
        }
        ++e.members;
        e.size += header.uncompressed_size;
        decode_node huffman_tree[TREE_NODES] = {};
        int root = rebuild_tree(code_table, huffman_tree, nullptr);
        FUZZ_CHECK(root >= FIRST_MERGED_NODE && root < TREE_NODES);
        std::size_t stream_start = at + static_cast<std::size_t>(header.stream_offset);
        FUZZ_CHECK(stream_start <= size);
        std::int64_t bits = stream_bits_for(&huffman_tree[root], code_table);
        std::int64_t needed = (bits + 7) / 8;
        FUZZ_CHECK(needed == stream_bytes_for(&huffman_tree[root], code_table));
        // A file shorter than the frequencies call for is refused before its output;
        // then a claimed trailer that is not whole and valid; then what the checks say.
        if (static_cast<std::int64_t>(size - stream_start) < needed) {
            e.code = RESULT_DECOMPRESS_TRUNCATED;
            return e;
        }
        std::size_t stream_end = stream_start + static_cast<std::size_t>(needed);
        trailer_found found = {{nullptr, 0, 0, 0}, 0};
        e.code = read_check_trailer(
            {file, nullptr}, static_cast<std::int64_t>(stream_end),
            static_cast<std::int64_t>(size - stream_end), bits,
            check_hash(data + at, static_cast<std::size_t>(header.stream_offset)),
            header.uncompressed_size, &found);
        FUZZ_CHECK(e.code == 0 || e.code == RESULT_DECOMPRESS_DAMAGED ||
                   e.code == RESULT_DECOMPRESS_TRUNCATED);
        if (e.code != 0) return e;
        const check_trailer* trailer = found.trailer.bytes != nullptr ? &found.trailer : nullptr;
        if (trailer != nullptr) ++e.checked;
        if (decoding) {
            // The codes never run past the stream: a decoder that needs more than its
            // bytes finds damage (208) where the stream was whole.
            const std::uint8_t* stream = data + stream_start;
            decoded fast = decode_in_memory(stream, static_cast<std::size_t>(needed),
                                            &huffman_tree[root], header.uncompressed_size, false);
            decoded plain = decode_in_memory(stream, static_cast<std::size_t>(needed),
                                             &huffman_tree[root], header.uncompressed_size, true);
            FUZZ_CHECK(fast.status == plain.status);
            FUZZ_CHECK(fast.bytes == plain.bytes);
            FUZZ_CHECK(fast.status == 0 || fast.status == RESULT_DECOMPRESS_TRUNCATED);
            FUZZ_CHECK((fast.status == 0) ==
                       (fast.bytes.size() == static_cast<std::size_t>(header.uncompressed_size)));
            int length_of[SYMBOL_COUNT];
            code_lengths(&huffman_tree[root], length_of);
            int decoded_status = fast.status == 0 ? 0 : RESULT_DECOMPRESS_CHECK_FAILED;
            if (how == reading::stream && trailer != nullptr &&
                trailer->chunk_bytes != CHECK_CHUNK_BYTES) {
                e.code = judge_without_checksums(fast.bytes, decoded_status, *trailer, length_of,
                                                 code_table);
            } else {
                e.code = judge(fast.bytes, decoded_status, trailer, length_of, code_table,
                               header.uncompressed_size);
            }
            int used = static_cast<int>(bits % 8);
            if (used != 0 && (data[stream_end - 1] & (0xFF >> used)) != 0) e.fill_set = true;
            e.bytes.insert(e.bytes.end(), fast.bytes.begin(), fast.bytes.end());
        }
        std::size_t member_end = stream_end + static_cast<std::size_t>(found.trailer.length);
        free_check_trailer(&found.trailer);
        if (e.code != 0) return e;
        int follows = what_follows(data + member_end, size - member_end, /* ended */ true);
        if (follows == FOLLOWS_MEMBER) {
            at = member_end;
            continue;
        }
        e.ignored = static_cast<std::int64_t>(size - member_end);
        return e;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string input = fuzz_path("in.eon");
    std::string output = fuzz_path("out");
    fuzz_write_file(input, data, size);
    std::FILE* file = std::fopen(input.c_str(), "rb");
    FUZZ_CHECK(file != nullptr);
    expected_restore e = predict(data, size, file, reading::file);
    expected_restore in_order = predict(data, size, file, reading::stream);
    expected_restore walked = predict(data, size, file, reading::headers);
    std::fclose(file);

    // The real driver, writing: the result predicted above, and on disk either the
    // restored bytes or the older file untouched, never a temporary left behind.
    static const std::uint8_t older[] = "an older file";
    fuzz_write_file(output, older, sizeof older);
    operation_options options = default_operation_options();
    options.diagnostics = nullptr;
    operation_report report;
    options.report = &report;
    int status = run_operation_ex(input.c_str(), output.c_str(), OP_HUFFMAN_DECOMPRESS, &options);
    FUZZ_CHECK(status == e.code);
    bool exists = false;
    std::vector<std::uint8_t> left = fuzz_read_file(output, &exists);
    FUZZ_CHECK(exists);
    if (status == 0) {
        FUZZ_CHECK(left == e.bytes);
        bool present = e.checked == e.members;
        FUZZ_CHECK(report.check_present == present && report.check_verified == present);
        FUZZ_CHECK(report.ignored_bytes == e.ignored);
        FUZZ_CHECK(report.fill_bits_nonzero == e.fill_set);
    } else {
        FUZZ_CHECK(left == std::vector<std::uint8_t>(older, older + sizeof older));
        FUZZ_CHECK(!report.check_verified);
    }
    FUZZ_CHECK(fuzz_folder_listing() == (std::vector<std::string>{"in.eon", "out"}));

    // Checking without writing answers the same, from the file and from a stream read
    // in order, whose trailers come after their data.
    options.discard_output = true;
    FUZZ_CHECK(run_operation_ex(input.c_str(), nullptr, OP_HUFFMAN_DECOMPRESS, &options) == e.code);
    std::vector<std::uint8_t> copy(data, data + size);
    copy.push_back(0);  // fmemopen refuses a buffer of length 0
    std::FILE* stream = fmemopen(copy.data(), size == 0 ? 1 : size, "rb");
    FUZZ_CHECK(stream != nullptr);
    if (size == 0) FUZZ_CHECK(std::fgetc(stream) == 0);
    options.input_stream = stream;
    FUZZ_CHECK(run_operation_ex("", nullptr, OP_HUFFMAN_DECOMPRESS, &options) == in_order.code);
    std::fclose(stream);

    // The header reader walks what the decoder walks, without decoding.
    eon_header_info info;
    int listed = read_eon_header_info(input.c_str(), &info);
    FUZZ_CHECK(listed == walked.code);
    FUZZ_CHECK(info.file_bytes == static_cast<std::int64_t>(size));
    FUZZ_CHECK(info.members == walked.members);
    FUZZ_CHECK(info.checked_members == walked.checked);
    FUZZ_CHECK(info.uncompressed_size == walked.size);
    if (listed == 0) {
        FUZZ_CHECK(info.has_check == (walked.checked == walked.members));
        FUZZ_CHECK(info.ignored_bytes == walked.ignored);
    }
    return 0;
}
