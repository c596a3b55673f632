// read_header_info.cpp -- what an eon file's header says, for listing and checking
// without decoding the bit stream.
#include "allocation.h"
#include "decoder.h"
#include "fs_helper.h"

int read_eon_header_info(const char* input_path, eon_header_info* info) {
    return read_eon_header_info_ex(input_path, info, nullptr);
}

int read_eon_header_info_ex(const char* input_path, eon_header_info* info,
                            const operation_options* options) {
    bool utf8 = options != nullptr && options->utf8_paths;
    std::FILE* input = open_file(input_path, "rb", utf8);
    if (input == nullptr) return RESULT_DECOMPRESS_OPEN_FAILED;
    unsigned char* head = static_cast<unsigned char*>(engine_alloc(HEADER_READ_BYTES));
    if (head == nullptr) {
        std::fclose(input);
        return RESULT_DECOMPRESS_OUT_OF_MEMORY;
    }
    std::size_t got = std::fread(head, 1, HEADER_READ_BYTES, input);
    std::int64_t file_bytes = stream_file_size(input);
    std::fclose(input);

    freq_entry code_table[SYMBOL_COUNT];
    eon_header header;
    int status = parse_eon_header(head, got, code_table, &header);
    engine_free(head);
    if (status != 0) return status;

    decode_node huffman_tree[TREE_NODES] = {};
    int root = rebuild_tree(code_table, huffman_tree, nullptr);
    if (root < 0) return RESULT_DECOMPRESS_DAMAGED;
    info->uncompressed_size = header.uncompressed_size;
    info->header_bytes = header.stream_offset;
    info->stream_bytes = stream_bytes_for(&huffman_tree[root], code_table);
    info->file_bytes = file_bytes;
    info->distinct_values = header.entry_count;
    return file_bytes < info->header_bytes + info->stream_bytes ? RESULT_DECOMPRESS_TRUNCATED : 0;
}
