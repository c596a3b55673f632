// run_operation.cpp -- the engine's single entry: dispatch by operation type.
#include "engine_internal.h"

operation_options default_operation_options() {
    operation_options options;
    options.diagnostics = stdout;
    options.progress = nullptr;
    options.progress_context = nullptr;
    options.discard_output = false;
    options.output_stream = nullptr;
    options.utf8_paths = false;
    return options;
}

int run_operation_ex(const char* input_path, const char* output_path, int type,
                     const operation_options* options) {
    operation_options chosen = options != nullptr ? *options : default_operation_options();
    operation_context context = {chosen.diagnostics,
                                 chosen.progress,
                                 chosen.progress_context,
                                 chosen.discard_output,
                                 chosen.output_stream,
                                 0,
                                 0,
                                 chosen.utf8_paths};
    if (type == OP_DETECT) return detect_file_kind(input_path, chosen.utf8_paths);
    if (type == OP_HUFFMAN_DECOMPRESS) {
        return decompression_huffman(input_path, output_path, &context);
    }
    if (type == OP_HUFFMAN_COMPRESS) {
        return compression_huffman(input_path, output_path, &context);
    }
    return RESULT_NOT_AVAILABLE;
}

int run_operation(const char* input_path, const char* output_path, int type) {
    return run_operation_ex(input_path, output_path, type, nullptr);
}
