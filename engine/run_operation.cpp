// run_operation.cpp -- the engine's single entry: dispatch by operation type.
#include "check_trailer.h"
#include "engine_internal.h"
#include "eon_format.h"

// Turns a call with two paths and a type into one run of the matching operation. Both public
// entries build a fresh operation_context on their own stack and pass it by reference to
// run_in_context, whose result they return unchanged. Progress counts and the cancelled flag
// therefore start at zero and false for each call.
operation_options default_operation_options() {
    operation_options options;
    options.diagnostics = stdout;
    options.input_stream = nullptr;
    options.progress = nullptr;
    options.progress_context = nullptr;
    options.discard_output = false;
    options.write_check = false;
    options.report = nullptr;
    options.output_stream = nullptr;
    options.member_size = 0;
    options.utf8_paths = false;
    options.threads = 0;
    options.stop_requested = nullptr;
    return options;
}

operation_context make_operation_context(const operation_options* options) {
    operation_context context;
    // The options are copied by value, so later changes to the context leave the caller's struct
    // as it was; nullptr selects the defaults.
    context.options = options != nullptr ? *options : default_operation_options();
    context.check_chunk_bytes = CHECK_CHUNK_BYTES;
    context.largest_member = MAX_UNCOMPRESSED_SIZE;
    context.check_members = false;
    context.work_total = 0;
    context.work_done = 0;
    context.cancelled = false;
    return context;
}

namespace {

int run_in_context(const char* input_path, const char* output_path, int type,
                   operation_context& context) {
    operation_report unused;
    begin_report(&context, &unused);  // whatever the type, the caller's report starts clear
    if (type == OP_DETECT) {
        // Only detection takes a system_path, so it is spelled here; the other two operations
        // receive the caller's strings as they came.
        system_path input;
        spell_path(input_path, context.options.utf8_paths, &input);
        return detect_file_kind(input, &context);
    }
    if (type == OP_HUFFMAN_DECOMPRESS) {
        return decompression_huffman(input_path, output_path, &context);
    }
    if (type == OP_HUFFMAN_COMPRESS) return compression_huffman(input_path, output_path, &context);
    // A type that matches none of the three ends here, with the report already begun.
    return RESULT_NOT_AVAILABLE;
}

}  // namespace

int run_operation_ex(const char* input_path, const char* output_path, int type,
                     const operation_options* options) {
    operation_context context = make_operation_context(options);
    return run_in_context(input_path, output_path, type, context);
}

int run_operation(const char* input_path, const char* output_path, int type) {
    operation_context context = make_operation_context(nullptr);
    // Set after the context is made, which leaves it false; run_operation_ex keeps that false.
    context.check_members = true;
    return run_in_context(input_path, output_path, type, context);
}
