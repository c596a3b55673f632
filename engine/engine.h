// engine.h -- the one public header of the eon compression engine.
//
// Callers (the wizard, tests, benchmarks, and the library eon.h, on which the
// command-line tool is built) reach the engine only through run_operation, or through
// run_operation_ex when they need to steer where the diagnostic texts go, want
// progress reports, a check trailer written or a report of what a restore found. The
// tool calls run_operation_ex itself only for detection and the 0e2 files. Paths are
// zero-terminated byte strings (code page 932 on Windows, or UTF-8 where operation_options says
// so); every answer is an int result code.
#ifndef EON_ENGINE_H
#define EON_ENGINE_H

#include <cstdint>
#include <cstdio>

// Operation types.
// clang-format off
constexpr int OP_DETECT             = 1;  // detect_file_kind(input); output ignored
constexpr int OP_HUFFMAN_DECOMPRESS = 2;  // eon file -> restored file
constexpr int OP_LZ77_DECOMPRESS    = 3;  // not provided: answers RESULT_NOT_AVAILABLE
constexpr int OP_HUFFMAN_COMPRESS   = 4;  // any file -> eon file
constexpr int OP_LZ77_COMPRESS      = 5;  // not provided: answers RESULT_NOT_AVAILABLE
// clang-format on

// File kinds, answered by OP_DETECT when the file could be read.
// clang-format off
constexpr int KIND_PLAIN = 1;  // not a compressed file
constexpr int KIND_EON   = 2;  // "eon;" <digits> ";" ...
constexpr int KIND_0E2   = 3;  // "0e2;" <digits> ";" ... (the LZ77 method's files)
// clang-format on

// Result codes, grouped by hundreds:
//     0        success
//     1..3     file kinds (OP_DETECT)
//     4        restored, but bytes after the compressed data were ignored (the library's
//              restores answer it where run_operation_ex tells it in its report)
//   100..199   compression failed; the output file is left empty (absent for 105, 107;
//              an output stream keeps what it was given before the failure)
//   200..299   decompression failed; no output is created and an existing file at the
//              output path is left as it was (a device or pipe written in place keeps
//              what it was given before the failure)
//   500..599   detection failed
//   600        operation not available
//   700..799   the library called wrongly (eon.h): nothing done
constexpr int RESULT_OK = 0;
constexpr int RESULT_IGNORED_BYTES = 4;  // the library's restores: done, with bytes after the
                                         // compressed data ignored (ignored_bytes)

// clang-format off
constexpr int RESULT_COMPRESS_OPEN_FAILED    = 100;  // input cannot be opened for reading
constexpr int RESULT_COMPRESS_TOO_FEW_VALUES = 101;  // fewer than two distinct byte values
constexpr int RESULT_COMPRESS_NO_CODE        = 102;  // a byte value that occurs got no code
constexpr int RESULT_COMPRESS_WRITE_FAILED   = 103;  // writing, flushing or closing the output
constexpr int RESULT_COMPRESS_CREATE_FAILED  = 105;  // output file cannot be created
constexpr int RESULT_COMPRESS_READ_FAILED    = 106;  // read error, or the input changed
constexpr int RESULT_COMPRESS_SAME_FILE      = 107;  // output path names the input file
constexpr int RESULT_COMPRESS_OUT_OF_MEMORY  = 108;  // not enough memory for the buffers
constexpr int RESULT_COMPRESS_RUN_TOO_LONG   = 109;  // a run of one byte value that no member
                                                     // can hold beside another value (more
                                                     // than 2^31 - 2 bytes)
constexpr int RESULT_COMPRESS_CANCELLED      = 110;  // stopped by the caller (stop_requested)
constexpr int RESULT_COMPRESS_OUTPUT_FULL    = 111;  // the caller's output buffer is too small

constexpr int RESULT_DECOMPRESS_OPEN_FAILED   = 200;  // input cannot be opened for reading
constexpr int RESULT_DECOMPRESS_NO_LIST       = 201;  // rebuild_tree was given no list
constexpr int RESULT_DECOMPRESS_NO_ROOT       = 202;  // decode_bits was given no root
constexpr int RESULT_DECOMPRESS_CREATE_FAILED = 203;  // output file cannot be created
constexpr int RESULT_DECOMPRESS_DAMAGED       = 204;  // the eon file is damaged: its header or
                                                      // its check trailer is not valid
constexpr int RESULT_DECOMPRESS_TRUNCATED     = 205;  // the bit stream ends too early
constexpr int RESULT_DECOMPRESS_WRITE_FAILED  = 206;  // writing the restored file failed
constexpr int RESULT_DECOMPRESS_SAME_FILE     = 207;  // output path names the input file
constexpr int RESULT_DECOMPRESS_CHECK_FAILED  = 208;  // the restored data does not match the
                                                      // file's check (its trailer's checksums
                                                      // or chunk starts, or without a trailer
                                                      // the header's byte counts)
constexpr int RESULT_DECOMPRESS_OUT_OF_MEMORY = 209;  // not enough memory for the buffers
constexpr int RESULT_DECOMPRESS_CANCELLED     = 210;  // stopped by the caller (stop_requested)
constexpr int RESULT_DECOMPRESS_OUTPUT_FULL   = 211;  // the caller's output buffer is too small

constexpr int RESULT_DETECT_OPEN_FAILED = 500;  // input cannot be opened for reading
constexpr int RESULT_DETECT_EMPTY       = 501;  // the file delivered no bytes
// clang-format on

constexpr int RESULT_NOT_AVAILABLE = 600;  // operation type not provided

// The library's calls (eon.h) used wrongly: nothing was read or written.
// clang-format off
constexpr int RESULT_BAD_ARGUMENT   = 700;  // a null pointer, or a value out of its range
constexpr int RESULT_CONTEXT_MISUSE = 701;  // a context used out of order, or after a failure
// clang-format on

// Runs one operation synchronously and answers its result code.
//   input_path   the file to detect, compress or decompress
//   output_path  the file to create or replace (ignored by OP_DETECT)
//   type         one of the OP_* values; any other value answers RESULT_NOT_AVAILABLE
// Diagnostic texts go to standard output.
int run_operation(const char* input_path, const char* output_path, int type);

// Progress report: bytes_done of bytes_total units of work, called at most once per
// read block and once more at the end (bytes_done == bytes_total). Compression reads
// its input twice, so its total is twice the input size; decompression counts the
// bytes it restores. Compressing a stream, whose size is not known, counts each byte
// once, with a total of 0, and may also report no new work while it waits for input.
typedef void (*progress_fn)(void* context, std::int64_t bytes_done, std::int64_t bytes_total);

// Asked after each progress report, with the same figures: true stops the operation,
// which then answers RESULT_COMPRESS_CANCELLED or RESULT_DECOMPRESS_CANCELLED and
// leaves the output as every failure of its hundred does.
typedef bool (*stop_fn)(void* context, std::int64_t bytes_done, std::int64_t bytes_total);

// What an operation found beyond its result code; filled by compression and
// decompression when operation_options.report is set (detection and
// read_eon_header_info_ex fill system_error alone).
struct operation_report {
    bool check_present;          // every member of the eon file carries a check trailer
                                 // valid in every field (compression: one was written)
    bool check_verified;         // decompression: every chunk of the restored data
                                 // matched its trailer's checksums and chunk starts
    std::int64_t ignored_bytes;  // decompression: bytes after the last member (and after
                                 // its trailer) that were left unread (a stream's: as far
                                 // as it was read, see ignored_unread)
    bool fill_bits_nonzero;      // decompression: the fill bits after the last code are
                                 // not all 0 (a sign of damage; the data was still checked)
    // The members: compression, those written (an input of 2^31 bytes or more, or a
    // stream, is cut into several); decompression, those whose header was read whole and
    // valid (0 with RESULT_DECOMPRESS_DAMAGED: the input does not begin with an eon
    // header at all, so it is no eon file). What was done before a failure counts too.
    std::int64_t members;
    // Compression: the input's bytes in the members (a stream's as read, also where they
    // made none); decompression: the bytes of the input read, or its size.
    std::int64_t input_bytes;
    // The system's error number (an errno value; on Windows the system's code mapped
    // onto one) of the call whose failure the result code reports: opening the input
    // (100, 200, 500), reading an input stream (106 compressing; 204 or 205 restoring,
    // where the failed read ended it), creating the output (105, 203), writing it (103,
    // 206) or putting it in place (203). 0 when no system call failed, or for any other
    // result.
    int system_error;
    std::int64_t output_bytes;  // compression: the eon bytes written
    // Decompression of a stream: after the ignored bytes the input was read no further
    // (more may follow them); a file's ignored bytes are all counted.
    bool ignored_unread;
};

struct operation_options {
    std::FILE* diagnostics;  // where diagnostic texts go; nullptr: nowhere
    // The input is read from this open stream, from where it stands, instead of from
    // input_path (which is then ignored but for the output's name); it is not closed.
    // Compression reads it once, in order, to its end, cut into members (README, "The
    // eon format"), each read into memory and coded while the next one is read.
    // Decompression and read_eon_header_info_ex read a regular file at any offset (its
    // position is left as it was) and any other stream (standard input, a pipe) once,
    // in order, as far as the input goes. nullptr: input_path is opened.
    std::FILE* input_stream;
    progress_fn progress;    // nullptr: no reports
    void* progress_context;  // passed back to progress and stop_requested unchanged
    bool discard_output;     // decompression only: decode and check fully, write nothing
                             // (output_path is then ignored)
    // The output goes to this open stream instead of output_path, which is then
    // ignored; it is flushed, not closed. Decompression writes the restored bytes as
    // they are decoded, after the header has been checked; what a failure cut short
    // stays written (the chunks checked before a failed check are all that reach it).
    // Compression writes the eon file from the stream's start: into a regular file,
    // which must be new and empty, several threads write at their offsets, and after
    // a failure the caller discards it; into a pipe or a device each member goes out
    // in order as its chunks are coded, and what a failure cut short stays written.
    // nullptr: the output is written to output_path.
    std::FILE* output_stream;
    // Compression only: the bytes of each member, for tests that want many members
    // from little data; 0, the default, cuts a file only where it holds 2^31 bytes or
    // more (into members of 2^31 - 2^20) and a stream into members of 32 MiB.
    std::int64_t member_size;
    bool write_check;          // compression only: append the check trailer after the bit
                               // stream (README, "The eon format"); off: the plain bytes
    operation_report* report;  // nullptr: none
    // The paths are UTF-8 rather than the system's ANSI code page. On Windows every
    // file is then opened by its wide name, so that any name the system can hold is
    // reachable, not only those of code page 932; elsewhere paths are bytes either way.
    bool utf8_paths;
    // Threads that compress or restore: 0 every processor the process may run on
    // (its affinity), 1 one thread (the plain path), N at most N. The output is the
    // same bytes whatever the count; a file of one chunk (1 MiB) takes one thread.
    int threads;
    stop_fn stop_requested;  // nullptr: the operation runs to its end
};

// The options run_operation uses: diagnostics to stdout, no progress, input and output
// by their paths, no check trailer written, no report, paths in the ANSI code page,
// every processor, the default member size. Yet run_operation writes an input of 2^31
// bytes or more, which it cuts into members, with the check trailer: there are no
// earlier bytes to keep.
operation_options default_operation_options();

// run_operation with explicit options; options == nullptr means the defaults.
int run_operation_ex(const char* input_path, const char* output_path, int type,
                     const operation_options* options);

// What the headers of an eon file say, for listing without decoding: sums over its
// members (each one whole eon file: README, "The eon format").
struct eon_header_info {
    std::int64_t uncompressed_size;  // the size fields
    std::int64_t header_bytes;       // magic to CR LF inclusive, of each member
    std::int64_t stream_bytes;       // bytes of bit stream the frequencies call for
    std::int64_t file_bytes;         // the whole file as it is on disk (a stream: as read)
    int distinct_values;             // byte values in the frequency lists
    bool has_check;                  // every member carries a check trailer, valid in every
                                     // field (its chunks are verified only by restoring)
    std::int64_t check_bytes;        // those trailers' lengths; 0 without any
    std::int64_t ignored_bytes;      // bytes after the last member
    // Members whose header was read whole and valid: 0 with RESULT_DECOMPRESS_DAMAGED
    // says that the file does not begin with an eon header at all, so that it is no eon
    // file (detection looks only as far as "eon;", digits and ";").
    std::int64_t members;
    // Of them, those with a check trailer valid in every field: as many as members,
    // has_check; fewer, a mix of members with the check and without.
    std::int64_t checked_members;
};

// Reads and checks the header of each member of an eon file (the same checks
// decompression makes), where its stream ends and its check trailer if one is claimed,
// not the bit streams, and fills info. Answers RESULT_OK, RESULT_DECOMPRESS_OPEN_FAILED,
// RESULT_DECOMPRESS_DAMAGED (a header, or a claimed check trailer, is not valid),
// RESULT_DECOMPRESS_OUT_OF_MEMORY, or RESULT_DECOMPRESS_TRUNCATED where the file ends
// inside a member; info then holds the sums over the members read, the failing one
// included where its header was whole.
int read_eon_header_info(const char* input_path, eon_header_info* info);

// read_eon_header_info with the path spelled as options says (utf8_paths), or from
// options->input_stream (read through where it is no regular file), telling in
// options->report (when set) the system_error of a file that cannot be opened; the
// other fields do not matter here. options == nullptr means the defaults.
int read_eon_header_info_ex(const char* input_path, eon_header_info* info,
                            const operation_options* options);

#endif  // EON_ENGINE_H
