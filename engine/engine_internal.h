// engine_internal.h -- what the engine's stages share behind engine.h: the operation
// functions that run_operation dispatches to, and the per-call context that carries
// the caller's options into them.
#ifndef EON_ENGINE_INTERNAL_H
#define EON_ENGINE_INTERNAL_H

#include "engine.h"
#include "system_files.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

// Large reused blocks: one read buffer and one write buffer per operation.
constexpr int IO_BLOCK_BYTES = 256 * 1024;

// One operation: the caller's options and what the operation keeps beside them.
struct operation_context {
    operation_options options;        // the caller's, or default_operation_options()
    std::uint32_t check_chunk_bytes;  // the check trailer's chunk size (CHECK_CHUNK_BYTES
                                      // but in tests)
    std::int64_t largest_member;      // the most bytes a member holds (MAX_UNCOMPRESSED_SIZE
                                      // but in tests)
    bool check_members;               // an input of several members gets the check trailer
                                      // whatever the options say (run_operation)
    std::int64_t work_total;          // units of work announced to progress
    std::int64_t work_done;
};

// A restore's input read at any offset: a regular file, or the same bytes in memory
// (memory not nullptr: compression's output measured without the files,
// restore_memory).
struct positional_input {
    std::FILE* file;
    const unsigned char* memory;
};

// Reads n bytes at offset `at` (n within the input's size for memory); answers the
// bytes read, or -1 (errno set).
inline std::int64_t read_input_at(positional_input input, std::int64_t at, void* into,
                                  std::size_t n) {
    if (input.memory == nullptr) return read_at(input.file, at, into, n);
    std::memcpy(into, input.memory + at, n);
    return static_cast<std::int64_t>(n);
}

// The context of one operation with the caller's options (nullptr: the defaults).
operation_context make_operation_context(const operation_options* options);

// The report to fill, cleared: the caller's, or `own` when the caller wants none.
inline operation_report* begin_report(operation_context* context, operation_report* own) {
    operation_report* report = context->options.report != nullptr ? context->options.report : own;
    *report = {false, false, 0, false, 0, 0, 0, 0, false};
    return report;
}

// Notes error, the system's errno of a call that has just failed, as the caller's
// report's system_error, unless an earlier failure was noted; answers result. The
// system layer leaves errno set by every call that fails (system_files.h).
inline int note_system_error(operation_context* context, int error, int result) {
    operation_report* report = context != nullptr ? context->options.report : nullptr;
    if (report != nullptr && report->system_error == 0) report->system_error = error;
    return result;
}

// The same for errno as it stands.
inline int system_failure(operation_context* context, int result) {
    return note_system_error(context, errno, result);
}

// Adds done units of work and tells the caller, when it asked for reports.
inline void report_progress(operation_context* context, std::int64_t done) {
    if (context == nullptr || context->options.progress == nullptr) return;
    context->work_done += done;
    context->options.progress(context->options.progress_context, context->work_done,
                              context->work_total);
}

// An operation's two paths, spelled once for the system's calls as its options say
// (operation_options.utf8_paths).
struct operation_paths {
    system_path input;
    system_path output;
};

inline void spell_operation_paths(const char* input_path, const char* output_path,
                                  const operation_context* context, operation_paths* paths) {
    spell_path(input_path, context->options.utf8_paths, &paths->input);
    spell_path(output_path, context->options.utf8_paths, &paths->output);
}

// The operation's input opened for reading; nullptr, after the report and the
// diagnostics said why, when it cannot be.
inline std::FILE* open_operation_input(const system_path& input, operation_context* context) {
    std::FILE* opened = open_file(input, "rb");
    if (opened == nullptr) {
        system_failure(context, 0);
        if (context->options.diagnostics != nullptr) {
            std::fputs("ファイルが開けません\n", context->options.diagnostics);
        }
    }
    return opened;
}

// Answers KIND_PLAIN, KIND_EON, KIND_0E2, RESULT_DETECT_OPEN_FAILED (the report
// tells why) or RESULT_DETECT_EMPTY for the file at path.
int detect_file_kind(const system_path& path, operation_context* context);

// The two operations take the context of run_operation_ex (make_operation_context).

// Compresses input_path into the eon file output_path. Answers RESULT_OK or a
// RESULT_COMPRESS_* code; on failure the output is left empty (absent for 105, 107).
int compression_huffman(const char* input_path, const char* output_path,
                        operation_context* context);

// Restores the eon file input_path into output_path. Answers RESULT_OK or a
// RESULT_DECOMPRESS_* code; on failure nothing is left at output_path that was not
// there before.
int decompression_huffman(const char* input_path, const char* output_path,
                          operation_context* context);

// Restores the eon file of `size` bytes at `bytes` with nothing written, on the threads
// the context's options ask for, as decompression_huffman checks such a file with no
// output: the decoding measured without the files (bench/throughput.cpp). Answers
// RESULT_OK or a RESULT_DECOMPRESS_* code.
int restore_memory(const unsigned char* bytes, std::int64_t size, operation_context* context);

#endif  // EON_ENGINE_INTERNAL_H
