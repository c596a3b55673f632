// decompression_huffman.cpp -- the decompression driver: reads and checks the eon
// header, writes the diagnostic table, rebuilds the tree, finds and verifies a check
// trailer after the stream, and decodes the bit stream, checked as it comes, into a
// temporary file beside the output, which takes the output's place only once the
// whole file has been restored and has passed every check.
#include "allocation.h"
#include "check_trailer.h"
#include "decoder.h"
#include "system_files.h"
#include "restore_check.h"
#include "restore_chunks.h"
#include "work_threads.h"

namespace {

// The table of the parsed list: one row per index 0..255; rows past the list show
// byte value 0 (written as a zero byte) and frequency 0.
void write_list_table(std::FILE* diagnostics, const freq_entry freq_list[SYMBOL_COUNT]) {
    for (int r = 0; r < SYMBOL_COUNT; ++r) {
        std::fprintf(diagnostics, "添字：%d  文字：'%c'  頻度：%d\n", r, freq_list[r].symbol,
                     freq_list[r].frequency);
    }
}

// Reads the file's first bytes into head (HEADER_READ_BYTES) and parses its header;
// answers 0 or a result code.
int read_header(std::FILE* input, unsigned char* head, freq_entry freq_list[SYMBOL_COUNT],
                eon_header* header) {
    if (head == nullptr) return RESULT_DECOMPRESS_OUT_OF_MEMORY;
    std::size_t got = std::fread(head, 1, HEADER_READ_BYTES, input);
    return parse_eon_header(head, got, freq_list, header);
}

}  // namespace

int decompression_huffman(const char* input_path, const char* output_path,
                          operation_context* context) {
    operation_report own;
    operation_report* report = begin_report(context, &own);
    bool writing = !context->options.discard_output;
    std::FILE* stream = writing ? context->options.output_stream : nullptr;
    operation_paths paths;
    spell_operation_paths(input_path, output_path, context, &paths);
    // Replacing the output would destroy the input when both are one file.
    if (writing && stream == nullptr && paths_name_same_file(paths.input, paths.output)) {
        return RESULT_DECOMPRESS_SAME_FILE;
    }
    std::FILE* input = open_operation_input(paths.input, context);
    if (input == nullptr) return RESULT_DECOMPRESS_OPEN_FAILED;

    decode_node huffman_tree[TREE_NODES] = {};
    freq_entry freq_list[SYMBOL_COUNT];
    eon_header header;
    system_path temp;
    std::FILE* output = nullptr;
    int root = -1;
    bool in_place = false;
    std::int64_t stream_bits = 0;
    std::int64_t stream_end = 0;
    trailer_found found = {{nullptr, 0, 0, 0}, 0};
    restore_check* check = nullptr;
    work_plan plan = {0, 1};
    unsigned char* head = static_cast<unsigned char*>(engine_alloc(HEADER_READ_BYTES));
    int status = read_header(input, head, freq_list, &header);
    if (status != 0) goto close_input;
    if (context->options.diagnostics != nullptr) {
        write_list_table(context->options.diagnostics, freq_list);
    }

    root = rebuild_tree(freq_list, huffman_tree, context->options.diagnostics);
    if (root < 0) {
        status = RESULT_DECOMPRESS_NO_LIST;
        goto close_input;
    }
    // A file shorter than its frequencies call for is refused before any output.
    stream_bits = stream_bits_for(&huffman_tree[root], freq_list);
    stream_end = header.stream_offset + (stream_bits + 7) / 8;
    if (stream_file_size(input) < stream_end) {
        status = RESULT_DECOMPRESS_TRUNCATED;
        goto close_input;
    }
    // So is a check trailer that the file claims but that is not valid.
    status = read_check_trailer(input, stream_file_size(input), stream_end, stream_bits, head,
                                static_cast<std::size_t>(header.stream_offset),
                                header.uncompressed_size, &found);
    if (status != 0) goto close_input;
    report->check_present = found.trailer.bytes != nullptr;
    report->ignored_bytes = found.ignored_bytes;
    report->fill_bits_nonzero = fill_bits_set(input, header.stream_offset, stream_bits);
    check = static_cast<restore_check*>(engine_alloc(sizeof(restore_check)));
    if (check == nullptr) {
        status = RESULT_DECOMPRESS_OUT_OF_MEMORY;
        goto close_input;
    }
    begin_restore_check(check, found.trailer.bytes != nullptr ? &found.trailer : nullptr, freq_list,
                        &huffman_tree[root], header.uncompressed_size);
    if (seek_stream(input, header.stream_offset) != 0) {
        status = RESULT_DECOMPRESS_TRUNCATED;
        goto close_input;
    }
    // The caller's stream, a device or a pipe is written in place; a file gets a
    // temporary beside it.
    in_place = writing && (stream != nullptr || path_is_special_file(paths.output));
    check->hold_output = in_place;
    if (stream != nullptr) {
        output = stream;
    } else if (in_place) {
        output = open_file(paths.output, "wb");
    } else if (writing) {
        output = create_temp_beside(paths.output, &temp);
    }
    if (writing) {
        if (output == nullptr) {
            status = system_failure(context, RESULT_DECOMPRESS_CREATE_FAILED);
            goto close_input;
        }
    }

    context->work_total = header.uncompressed_size;
    plan = plan_work(context->options.threads,
                     restore_pieces(check, &huffman_tree[root], header.uncompressed_size,
                                    stream_end - header.stream_offset));
    // One thread restores through the stream driver (decode_bits), not the pieces'
    // code with one worker; both decode with the one reader (bit_reader.h).
    // Why: the stream driver reads any stdio stream in order and writes each block as
    //   it is decoded, checking chunks on the way; a piece is decoded into a slot of
    //   its own (a whole chunk), checked, then copied out, and a stretch decodes the
    //   next one's first codes twice.
    // Measured: callgrind, 10 MB of text, -T1, restore_in_pieces on one worker ->
    //   decode_bits: with the check 116.1 M -> 103.2 M instructions, without it
    //   150.3 M -> 138.6 M.
    if (plan.workers > 1) {
        status = restore_in_pieces(input, header.stream_offset, stream_end - header.stream_offset,
                                   &huffman_tree[root], output, header.uncompressed_size, context,
                                   check, plan);
    } else {
        status = decode_bits(input, &huffman_tree[root], output, header.uncompressed_size, context,
                             /* plain_only */ false, check);
    }
    if (status == -1) status = RESULT_DECOMPRESS_NO_ROOT;
    if (status == 0) status = finish_restore_check(check);
    if (output != nullptr) {
        // The caller's stream stays open: only what stdio still holds must reach it.
        int finished = output == stream ? std::fflush(output) : std::fclose(output);
        if (finished != 0 && status == 0) {
            status = system_failure(context, RESULT_DECOMPRESS_WRITE_FAILED);
        }
        if (!in_place && status == 0 && replace_file(temp, paths.output) != 0) {
            status = system_failure(context, RESULT_DECOMPRESS_CREATE_FAILED);
        }
        if (!in_place && status != 0) remove_file(temp);
    }
    report->check_verified = status == 0 && report->check_present;
close_input:
    engine_free(check);
    free_check_trailer(&found.trailer);
    engine_free(head);
    std::fclose(input);
    return status;
}
