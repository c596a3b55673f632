// read_header_info.cpp -- what an eon file's header says, and whether a check
// trailer follows its stream, for listing and checking without decoding the stream.
#include "allocation.h"
#include "check_trailer.h"
#include "decoder.h"
#include "system_files.h"

int read_eon_header_info(const char* input_path, eon_header_info* info) {
    return read_eon_header_info_ex(input_path, info, nullptr);
}

int read_eon_header_info_ex(const char* input_path, eon_header_info* info,
                            const operation_options* options) {
    // Only the paths' spelling and the report matter here (engine.h).
    operation_context context = {};
    context.options.utf8_paths = options != nullptr && options->utf8_paths;
    context.options.report = options != nullptr ? options->report : nullptr;
    operation_report unused;
    begin_report(&context, &unused);  // the caller's report, if any, starts clear
    system_path path;
    spell_path(input_path, context.options.utf8_paths, &path);
    std::FILE* input = open_file(path, "rb");
    if (input == nullptr) return system_failure(&context, RESULT_DECOMPRESS_OPEN_FAILED);
    unsigned char* head = static_cast<unsigned char*>(engine_alloc(HEADER_READ_BYTES));
    if (head == nullptr) {
        std::fclose(input);
        return RESULT_DECOMPRESS_OUT_OF_MEMORY;
    }
    std::size_t got = std::fread(head, 1, HEADER_READ_BYTES, input);
    std::int64_t file_bytes = stream_file_size(input);

    freq_entry freq_list[SYMBOL_COUNT];
    eon_header header;
    decode_node huffman_tree[TREE_NODES] = {};
    int root = -1;
    std::int64_t stream_bits = 0;
    trailer_found found = {{nullptr, 0, 0, 0}, 0};
    info->members = 0;
    info->checked_members = 0;
    int status = parse_eon_header(head, got, freq_list, &header);
    if (status != 0) goto close_input;
    info->members = 1;
    root = rebuild_tree(freq_list, huffman_tree, nullptr);
    if (root < 0) {
        status = RESULT_DECOMPRESS_DAMAGED;
        goto close_input;
    }
    stream_bits = stream_bits_for(&huffman_tree[root], freq_list);
    info->uncompressed_size = header.uncompressed_size;
    info->header_bytes = header.stream_offset;
    info->stream_bytes = (stream_bits + 7) / 8;
    info->file_bytes = file_bytes;
    info->distinct_values = header.entry_count;
    info->has_check = false;
    info->check_bytes = 0;
    info->ignored_bytes = 0;
    if (file_bytes < info->header_bytes + info->stream_bytes) {
        status = RESULT_DECOMPRESS_TRUNCATED;
        goto close_input;
    }
    status = read_check_trailer(input, file_bytes, info->header_bytes + info->stream_bytes,
                                stream_bits, head, static_cast<std::size_t>(header.stream_offset),
                                header.uncompressed_size, &found);
    if (status != 0) goto close_input;
    info->has_check = found.trailer.bytes != nullptr;
    info->checked_members = info->has_check ? 1 : 0;
    info->check_bytes = found.trailer.length;
    info->ignored_bytes = found.ignored_bytes;
close_input:
    free_check_trailer(&found.trailer);
    engine_free(head);
    std::fclose(input);
    return status;
}
