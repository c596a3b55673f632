// fuzz_decompress.cpp -- decompression of arbitrary bytes as an eon file.
//
// In memory: the header parser, the tree rebuild and the bit decoder on an fmemopen
// stream, the table-driven decoder checked against the plain tree walk, and the
// check trailer's reader (fuzz_trailer holds it to its rules). From what they give,
// the checks are made here a second way: chunk by chunk the XXH3-64 of the decoded
// bytes and, by code lengths, where each chunk's codes start; without a trailer the
// byte counts. Then the real driver on the same bytes in a file, with the result and
// report this predicts, and its output (or the untouched older file) checked on disk.
#include "check_trailer.h"
#include "decoder.h"
#include "engine.h"
#include "fuzz_support.h"

#include <cstring>

namespace {

// The answer of the checks for the decoded bytes (decode_status: the decoder's, 0 or
// 205): the first chunk that is whole and wrong gives 208, before a short stream.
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
    if (decode_status != 0) return decode_status;
    std::int64_t seen[SYMBOL_COUNT] = {0};
    for (std::uint8_t b : bytes) ++seen[b];
    std::int64_t expected[SYMBOL_COUNT] = {0};
    for (int i = 0; i < SYMBOL_COUNT && code_table[i].frequency > 0; ++i) {
        expected[code_table[i].symbol] = code_table[i].frequency;
    }
    return std::memcmp(seen, expected, sizeof seen) == 0 ? 0 : RESULT_DECOMPRESS_CHECK_FAILED;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    freq_entry code_table[SYMBOL_COUNT];
    eon_header header;
    int expected = parse_eon_header(data, size, code_table, &header);
    FUZZ_CHECK(expected == 0 || expected == RESULT_DECOMPRESS_DAMAGED);

    decoded fast = {0, {}, {}};
    bool short_file = false;  // shorter than the frequencies call for
    trailer_found found = {{nullptr, 0, 0, 0}, 0};
    bool fill_set = false;
    if (expected == 0) {
        decode_node huffman_tree[TREE_NODES] = {};
        int root = rebuild_tree(code_table, huffman_tree, nullptr);
        FUZZ_CHECK(root >= FIRST_MERGED_NODE && root < TREE_NODES);
        FUZZ_CHECK(header.stream_offset >= 0 &&
                   static_cast<std::size_t>(header.stream_offset) <= size);
        std::size_t stream_bytes = size - static_cast<std::size_t>(header.stream_offset);
        std::int64_t bits = stream_bits_for(&huffman_tree[root], code_table);
        std::int64_t needed = (bits + 7) / 8;
        FUZZ_CHECK(needed == stream_bytes_for(&huffman_tree[root], code_table));
        const std::uint8_t* stream = data + header.stream_offset;

        fast = decode_in_memory(stream, stream_bytes, &huffman_tree[root], header.uncompressed_size,
                                false);
        decoded plain = decode_in_memory(stream, stream_bytes, &huffman_tree[root],
                                         header.uncompressed_size, true);
        FUZZ_CHECK(fast.status == plain.status);
        FUZZ_CHECK(fast.bytes == plain.bytes);
        FUZZ_CHECK(fast.status == 0 || fast.status == RESULT_DECOMPRESS_TRUNCATED);
        if (fast.status == 0) {
            FUZZ_CHECK(fast.bytes.size() == static_cast<std::size_t>(header.uncompressed_size));
        } else {
            FUZZ_CHECK(fast.bytes.size() < static_cast<std::size_t>(header.uncompressed_size));
        }
        // The driver refuses a file shorter than the frequencies call for, before output;
        // then a claimed trailer that is not valid; then what the checks say.
        short_file = static_cast<std::int64_t>(stream_bytes) < needed;
        if (short_file) {
            expected = RESULT_DECOMPRESS_TRUNCATED;
        } else {
            std::vector<std::uint8_t> copy(data, data + size);
            std::FILE* in = fmemopen(copy.data(), copy.size(), "rb");
            FUZZ_CHECK(in != nullptr);
            std::int64_t stream_end = header.stream_offset + needed;
            expected = read_check_trailer(in, static_cast<std::int64_t>(size), stream_end, bits,
                                          data, static_cast<std::size_t>(header.stream_offset),
                                          header.uncompressed_size, &found);
            std::fclose(in);
            FUZZ_CHECK(expected == 0 || expected == RESULT_DECOMPRESS_DAMAGED);
            int used = static_cast<int>(bits % 8);
            fill_set = used != 0 && (data[stream_end - 1] & (0xFF >> used)) != 0;
            if (expected == 0) {
                int length_of[SYMBOL_COUNT];
                code_lengths(&huffman_tree[root], length_of);
                const check_trailer* trailer = found.trailer.bytes != nullptr ? &found.trailer
                                                                              : nullptr;
                expected = judge(fast.bytes, fast.status, trailer, length_of, code_table,
                                 header.uncompressed_size);
            }
        }
    }

    // The real driver, writing: the result predicted above, and on disk either the
    // restored bytes or the older file untouched, never a temporary left behind.
    static const std::uint8_t older[] = "an older file";
    std::string input = fuzz_path("in.eon");
    std::string output = fuzz_path("out");
    fuzz_write_file(input, data, size);
    fuzz_write_file(output, older, sizeof older);
    operation_options options = default_operation_options();
    options.diagnostics = nullptr;
    operation_report report;
    options.report = &report;
    int status = run_operation_ex(input.c_str(), output.c_str(), OP_HUFFMAN_DECOMPRESS, &options);
    FUZZ_CHECK(status == expected);
    bool exists = false;
    std::vector<std::uint8_t> left = fuzz_read_file(output, &exists);
    FUZZ_CHECK(exists);
    if (status == 0) {
        FUZZ_CHECK(left == fast.bytes);
        bool present = found.trailer.bytes != nullptr;
        FUZZ_CHECK(report.check_present == present && report.check_verified == present);
        FUZZ_CHECK(report.ignored_bytes == found.ignored_bytes);
        FUZZ_CHECK(report.fill_bits_nonzero == fill_set);
    } else {
        FUZZ_CHECK(left == std::vector<std::uint8_t>(older, older + sizeof older));
        FUZZ_CHECK(!report.check_verified);
    }
    FUZZ_CHECK(fuzz_folder_listing() == (std::vector<std::string>{"in.eon", "out"}));

    // Checking without writing answers the same.
    options.discard_output = true;
    FUZZ_CHECK(run_operation_ex(input.c_str(), nullptr, OP_HUFFMAN_DECOMPRESS, &options) ==
               expected);
    // The header reader agrees with the decoder on damage and truncation, and with
    // the trailer's reader on the check.
    eon_header_info info;
    int listed = read_eon_header_info(input.c_str(), &info);
    if (expected == RESULT_DECOMPRESS_DAMAGED) {
        FUZZ_CHECK(listed == RESULT_DECOMPRESS_DAMAGED);
    } else {
        FUZZ_CHECK(listed == 0 || listed == RESULT_DECOMPRESS_TRUNCATED);
        FUZZ_CHECK(listed == (short_file ? RESULT_DECOMPRESS_TRUNCATED : 0));
        FUZZ_CHECK(info.file_bytes == static_cast<std::int64_t>(size));
        FUZZ_CHECK(info.uncompressed_size == header.uncompressed_size);
        if (listed == 0) {
            FUZZ_CHECK(info.has_check == (found.trailer.bytes != nullptr));
            FUZZ_CHECK(info.ignored_bytes == found.ignored_bytes);
        }
    }
    free_check_trailer(&found.trailer);
    return 0;
}
