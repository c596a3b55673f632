// engine_internal.h -- what the engine's stages share behind engine.h: the operation
// functions that run_operation dispatches to, and the per-call context that carries
// the caller's options into them.
#ifndef EON_ENGINE_INTERNAL_H
#define EON_ENGINE_INTERNAL_H

#include "engine.h"

#include <cstdint>
#include <cstdio>

// Large reused blocks: one read buffer and one write buffer per operation.
constexpr int IO_BLOCK_BYTES = 256 * 1024;

// One operation's view of the caller's options.
struct operation_context {
    std::FILE* diagnostics;  // nullptr: diagnostics go nowhere
    progress_fn progress;
    void* progress_context;
    bool discard_output;
    std::FILE* output_stream;  // nullptr: the output path is written
    std::int64_t work_total;   // units of work announced to progress
    std::int64_t work_done;
    bool write_check;                 // compression: append the check trailer
    std::uint32_t check_chunk_bytes;  // its chunk size (CHECK_CHUNK_BYTES but in tests)
    operation_report* report;         // nullptr: none
    bool utf8_paths;                  // the paths are UTF-8 (fs_helper.h), not the ANSI code page
    int threads;                      // 0: every usable processor; 1: the plain path
};

// The context of one operation with the caller's options (nullptr: the defaults).
operation_context make_operation_context(const operation_options* options);

// The report to fill, cleared; a record of the context's own when the caller wants none.
operation_report* begin_report(operation_context* context, operation_report* own);

// Adds done units of work and tells the caller, when it asked for reports.
inline void report_progress(operation_context* context, std::int64_t done) {
    if (context == nullptr || context->progress == nullptr) return;
    context->work_done += done;
    context->progress(context->progress_context, context->work_done, context->work_total);
}

// Answers KIND_PLAIN, KIND_EON, KIND_0E2, RESULT_DETECT_OPEN_FAILED or
// RESULT_DETECT_EMPTY for the file at path (UTF-8 when utf8_path is set).
int detect_file_kind(const char* path, bool utf8_path);

// Compresses input_path into the eon file output_path. Answers RESULT_OK or a
// RESULT_COMPRESS_* code; on failure the output is left empty (absent for 105, 107).
int compression_huffman(const char* input_path, const char* output_path,
                        operation_context* context);

// Restores the eon file input_path into output_path. Answers RESULT_OK or a
// RESULT_DECOMPRESS_* code; on failure nothing is left at output_path that was not
// there before.
int decompression_huffman(const char* input_path, const char* output_path,
                          operation_context* context);

#endif  // EON_ENGINE_INTERNAL_H
