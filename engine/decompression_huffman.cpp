// decompression_huffman.cpp -- the decompression driver: reads and checks the eon
// header, writes the diagnostic table, rebuilds the tree and decodes the bit stream
// into a temporary file beside the output, which takes the output's place only once
// the whole file has been restored.
#include "allocation.h"
#include "decoder.h"
#include "fs_helper.h"

namespace {

constexpr int TEMP_PATH_BYTES = 4096;

// The table of the parsed list: one row per index 0..255; rows past the list show
// byte value 0 (written as a zero byte) and frequency 0.
void write_list_table(std::FILE* diagnostics, const freq_entry code_table[SYMBOL_COUNT]) {
    for (int r = 0; r < SYMBOL_COUNT; ++r) {
        std::fprintf(diagnostics, "添字：%d  文字：'%c'  頻度：%d\n", r, code_table[r].symbol,
                     code_table[r].frequency);
    }
}

// Reads the file's first bytes and parses its header; answers 0 or a result code.
int read_header(std::FILE* input, freq_entry code_table[SYMBOL_COUNT], eon_header* header) {
    unsigned char* head = static_cast<unsigned char*>(engine_alloc(HEADER_READ_BYTES));
    if (head == nullptr) return RESULT_DECOMPRESS_OUT_OF_MEMORY;
    std::size_t got = std::fread(head, 1, HEADER_READ_BYTES, input);
    int status = parse_eon_header(head, got, code_table, header);
    engine_free(head);
    return status;
}

}  // namespace

int decompression_huffman(const char* input_path, const char* output_path,
                          operation_context* context) {
    operation_context plain = {stdout, nullptr, nullptr, false, nullptr, 0, 0, false};
    if (context == nullptr) context = &plain;
    bool writing = !context->discard_output;
    std::FILE* stream = writing ? context->output_stream : nullptr;
    bool utf8 = context->utf8_paths;
    // Replacing the output would destroy the input when both are one file.
    if (writing && stream == nullptr && paths_name_same_file(input_path, output_path, utf8)) {
        return RESULT_DECOMPRESS_SAME_FILE;
    }
    std::FILE* input = open_file(input_path, "rb", utf8);
    if (input == nullptr) {
        if (context->diagnostics != nullptr) {
            std::fputs("ファイルが開けません\n", context->diagnostics);
        }
        return RESULT_DECOMPRESS_OPEN_FAILED;
    }

    decode_node huffman_tree[TREE_NODES] = {};
    freq_entry code_table[SYMBOL_COUNT];
    eon_header header;
    char temp_path[TEMP_PATH_BYTES];
    std::FILE* output = nullptr;
    int root = -1;
    bool in_place = false;
    int status = read_header(input, code_table, &header);
    if (status != 0) goto close_input;
    if (context->diagnostics != nullptr) write_list_table(context->diagnostics, code_table);

    root = rebuild_tree(code_table, huffman_tree, context->diagnostics);
    if (root < 0) {
        status = RESULT_DECOMPRESS_NO_LIST;
        goto close_input;
    }
    // A file shorter than its frequencies call for is refused before any output.
    if (stream_file_size(input) <
        header.stream_offset + stream_bytes_for(&huffman_tree[root], code_table)) {
        status = RESULT_DECOMPRESS_TRUNCATED;
        goto close_input;
    }
    if (seek_stream(input, header.stream_offset) != 0) {
        status = RESULT_DECOMPRESS_TRUNCATED;
        goto close_input;
    }
    // The caller's stream, a device or a pipe is written in place; a file gets a
    // temporary beside it.
    in_place = writing && (stream != nullptr || path_is_special_file(output_path, utf8));
    if (stream != nullptr) {
        output = stream;
    } else if (in_place) {
        output = open_file(output_path, "wb", utf8);
    } else if (writing) {
        output = create_temp_beside(output_path, temp_path, TEMP_PATH_BYTES, utf8);
    }
    if (writing) {
        if (output == nullptr) {
            status = RESULT_DECOMPRESS_CREATE_FAILED;
            goto close_input;
        }
    }

    context->work_total = header.uncompressed_size;
    status = decode_bits(input, &huffman_tree[root], output, header.uncompressed_size, context);
    if (status == -1) status = RESULT_DECOMPRESS_NO_ROOT;
    if (output != nullptr) {
        // The caller's stream stays open: only what stdio still holds must reach it.
        int finished = output == stream ? std::fflush(output) : std::fclose(output);
        if (finished != 0 && status == 0) status = RESULT_DECOMPRESS_WRITE_FAILED;
        if (!in_place && status == 0 && replace_file(temp_path, output_path, utf8) != 0) {
            status = RESULT_DECOMPRESS_CREATE_FAILED;
        }
        if (!in_place && status != 0) remove_file(temp_path, utf8);
    }
close_input:
    std::fclose(input);
    return status;
}
