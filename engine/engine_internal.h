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
    bool cancelled;  // stop_requested asked to stop
};

// Where the eon bytes of a compression, or the restored bytes of a restore, go: an
// open stream written in order (a pipe, standard output, or a file that one thread
// writes), or a file written at offsets, where several threads may write at once
// (positional); or memory (stream nullptr: the library's caller's
// buffer of `capacity` bytes, written at offsets by several threads where positional,
// or the library's own, grown as it fills where `grows`, by the calling thread only).
struct output_sink {
    std::FILE* stream;
    bool positional;
    std::int64_t offset;  // the bytes before the next ones: what was written so far
    unsigned char* memory;
    std::int64_t capacity;
    bool grows;  // memory from engine_alloc, replaced by a larger block when full
};

// A sink over an open stream, and one over memory.
inline output_sink stream_sink(std::FILE* stream) {
    return {stream, false, 0, nullptr, 0, false};
}
inline output_sink memory_sink(unsigned char* memory, std::int64_t capacity, bool grows) {
    return {nullptr, false, 0, memory, capacity, grows};
}

// Writes n bytes after what the sink has; 0, or -1 with errno set (ENOSPC where memory
// that does not grow is full, ENOMEM where it cannot grow).
int sink_write(output_sink* sink, const void* bytes, std::size_t n);

// Writes n bytes at offset of a positional sink, not moving its offset; 0, or -1 with
// errno set. Several threads may write at once where their bytes do not overlap.
int sink_write_at(const output_sink* sink, std::int64_t offset, const void* bytes, std::size_t n);

// Bytes in memory read once, in order, as a pipe is read (the library's restore of a
// caller's buffer): `at` of `size` bytes read so far.
struct memory_input {
    const unsigned char* bytes;
    std::int64_t size;
    std::int64_t at;
};

// Copies the next bytes, at most n, into `into`; answers their count (0 at the end).
inline std::size_t read_memory(memory_input* in, void* into, std::size_t n) {
    std::int64_t left = in->size - in->at;
    if (static_cast<std::int64_t>(n) > left) n = static_cast<std::size_t>(left);
    if (n > 0) std::memcpy(into, in->bytes + in->at, n);
    in->at += static_cast<std::int64_t>(n);
    return n;
}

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

// Adds done units of work and tells the caller, when it asked for reports. Answers
// false once the caller's stop_requested has asked to stop: the stage then answers
// RESULT_COMPRESS_CANCELLED or RESULT_DECOMPRESS_CANCELLED. Called on the calling
// thread only.
inline bool report_progress(operation_context* context, std::int64_t done) {
    if (context == nullptr) return true;
    const operation_options& o = context->options;
    if (o.progress == nullptr && o.stop_requested == nullptr) return true;
    context->work_done += done;
    if (o.progress != nullptr) {
        o.progress(o.progress_context, context->work_done, context->work_total);
    }
    if (o.stop_requested != nullptr && !context->cancelled &&
        o.stop_requested(o.progress_context, context->work_done, context->work_total)) {
        context->cancelled = true;
    }
    return !context->cancelled;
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

// read_eon_header_info of the size bytes at memory.
int read_memory_header_info(const unsigned char* bytes, std::int64_t size, eon_header_info* info);

// Restores every member of the size bytes at memory into sink (written in order; a
// memory sink that does not grow answers RESULT_DECOMPRESS_WRITE_FAILED, errno ENOSPC,
// where it is full), on the options' threads, filling the context's report. Answers
// RESULT_OK or a RESULT_DECOMPRESS_* code.
int decompress_memory(const unsigned char* bytes, std::int64_t size, output_sink* sink,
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
