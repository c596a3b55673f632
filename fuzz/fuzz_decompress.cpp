// fuzz_decompress.cpp -- decompression of arbitrary bytes as an eon file.
//
// In memory: the header parser, the tree rebuild and the bit decoder on an fmemopen
// stream, the table-driven decoder checked against the plain tree walk. Then the
// real driver on the same bytes in a file, with the result the in-memory run
// predicts, and its output (or the untouched older file) checked on disk.
#include "decoder.h"
#include "engine.h"
#include "fuzz_support.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    freq_entry code_table[SYMBOL_COUNT];
    eon_header header;
    int expected = parse_eon_header(data, size, code_table, &header);
    FUZZ_CHECK(expected == 0 || expected == RESULT_DECOMPRESS_DAMAGED);

    decoded fast = {0, {}};
    bool short_file = false;  // shorter than the frequencies call for
    if (expected == 0) {
        decode_node huffman_tree[TREE_NODES] = {};
        int root = rebuild_tree(code_table, huffman_tree, nullptr);
        FUZZ_CHECK(root >= FIRST_MERGED_NODE && root < TREE_NODES);
        FUZZ_CHECK(header.stream_offset >= 0 &&
                   static_cast<std::size_t>(header.stream_offset) <= size);
        std::size_t stream_bytes = size - static_cast<std::size_t>(header.stream_offset);
        std::int64_t needed = stream_bytes_for(&huffman_tree[root], code_table);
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
        // The driver refuses a file shorter than the frequencies call for, before output.
        short_file = static_cast<std::int64_t>(stream_bytes) < needed;
        expected = short_file ? RESULT_DECOMPRESS_TRUNCATED : fast.status;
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
    int status = run_operation_ex(input.c_str(), output.c_str(), OP_HUFFMAN_DECOMPRESS, &options);
    FUZZ_CHECK(status == expected);
    bool exists = false;
    std::vector<std::uint8_t> left = fuzz_read_file(output, &exists);
    FUZZ_CHECK(exists);
    if (status == 0) {
        FUZZ_CHECK(left == fast.bytes);
    } else {
        FUZZ_CHECK(left == std::vector<std::uint8_t>(older, older + sizeof older));
    }
    FUZZ_CHECK(fuzz_folder_listing() == (std::vector<std::string>{"in.eon", "out"}));

    // Checking without writing answers the same.
    options.discard_output = true;
    FUZZ_CHECK(run_operation_ex(input.c_str(), nullptr, OP_HUFFMAN_DECOMPRESS, &options) ==
               expected);
    // The header reader agrees with the decoder on damage and truncation.
    eon_header_info info;
    int listed = read_eon_header_info(input.c_str(), &info);
    if (expected == RESULT_DECOMPRESS_DAMAGED) {
        FUZZ_CHECK(listed == RESULT_DECOMPRESS_DAMAGED);
    } else {
        FUZZ_CHECK(listed == 0 || listed == RESULT_DECOMPRESS_TRUNCATED);
        FUZZ_CHECK(listed == (short_file ? RESULT_DECOMPRESS_TRUNCATED : 0));
        FUZZ_CHECK(info.file_bytes == static_cast<std::int64_t>(size));
        FUZZ_CHECK(info.uncompressed_size == header.uncompressed_size);
    }
    return 0;
}
