// compression_huffman.cpp -- the compression driver: opens both files, runs
// make_tree, make_code_table and write_huffman_file in order, stops at the first
// stage that fails and passes its code on.
#include "encoder.h"
#include "system_files.h"
#include "work_threads.h"

namespace {

// Leaves the output file empty after a failure, so that no partial eon file remains.
void empty_output(const system_path& output) {
    std::FILE* again = open_file(output, "wb");
    if (again != nullptr) std::fclose(again);
}

}  // namespace

int compression_huffman(const char* input_path, const char* output_path,
                        operation_context* context) {
    operation_report own;
    operation_report* report = begin_report(context, &own);
    operation_paths paths;
    spell_operation_paths(input_path, output_path, context, &paths);
    // Opening the output for writing would destroy the input when both are one file.
    std::FILE* stream = context->options.output_stream;
    if (stream == nullptr && paths_name_same_file(paths.input, paths.output)) {
        return RESULT_COMPRESS_SAME_FILE;
    }

    std::FILE* output = stream != nullptr ? stream : open_file(paths.output, "wb");
    if (output == nullptr) return system_failure(context, RESULT_COMPRESS_CREATE_FAILED);
    std::FILE* input = open_operation_input(paths.input, context);
    if (input == nullptr) {
        if (output != stream) std::fclose(output);
        return RESULT_COMPRESS_OPEN_FAILED;
    }

    encode_node huffman_tree[TREE_NODES];
    code_entry code_table[SYMBOL_COUNT];
    for (encode_node& node : huffman_tree) {
        node.symbol = 0;
        node.weight = 0;
        node.parent = NO_NODE;
        node.child1 = NO_NODE;
        node.child0 = NO_NODE;
    }
    for (code_entry& entry : code_table) {
        entry.symbol = 0;
        entry.frequency = 0;
        entry.code_length = 0;
    }

    int status = 0;
    std::int64_t size = stream_file_size(input);
    if (size < 0) {
        status = RESULT_COMPRESS_READ_FAILED;
    } else if (size > MAX_UNCOMPRESSED_SIZE) {
        status = RESULT_COMPRESS_TOO_LARGE;
    }
    context->work_total = 2 * size;  // both passes read the whole input
    // Several threads where the input has several chunks and both files take
    // positional reads and writes; one otherwise.
    std::int64_t chunks = size > 0
                              ? (size + context->check_chunk_bytes - 1) / context->check_chunk_bytes
                              : 0;
    work_plan plan = plan_work(context->options.threads, chunks);
    if (status == 0 && plan.workers > 1 && stream_is_regular_file(input) &&
        stream_is_regular_file(output)) {
        status = compress_chunks(input, output, size, huffman_tree, code_table, context, plan);
    } else {
        if (status == 0) status = make_tree(huffman_tree, input, context);
        if (status == 0) status = make_code_table(code_table, huffman_tree);
        if (status == 0) status = write_huffman_file(code_table, input, output, context);
    }

    std::fclose(input);
    // The caller's stream stays open: only what stdio still holds must reach it.
    int closed = output == stream ? std::fflush(output) : std::fclose(output);
    if (status == 0 && closed != 0) status = system_failure(context, RESULT_COMPRESS_WRITE_FAILED);
    if (status != 0 && output != stream) empty_output(paths.output);
    report->check_present = status == 0 && context->options.write_check;
    return status;
}
