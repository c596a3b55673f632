/* eon.h -- libeon, the eon compressor as a C library.
 *
 * eon writes a static Huffman code: a text header with each byte value's count, the
 * bit stream, and (by default) a check trailer of XXH3-64 checksums; a large input is
 * cut into members, each a whole eon file. The library writes and reads exactly the
 * bytes of the command-line tool eon(1), and is built on the same engine.
 *
 * Calls:
 *   - one-shot, memory to memory: eon_compress, eon_decompress, with
 *     eon_compress_bound and eon_decompressed_size to size the output;
 *   - streaming: eon_compressor and eon_decompressor contexts, fed input in pieces of
 *     any size (down to one byte), handing out output into the caller's buffer;
 *   - files: eon_compress_file, eon_decompress_file (paths in UTF-8);
 *   - open streams (stdio FILEs: standard input and output, pipes, files the caller
 *     opened): eon_compress_stream, eon_decompress_stream, with a file named as the
 *     input instead where the caller has one;
 *   - header information without decoding: eon_buffer_info, eon_file_info,
 *     eon_stream_info;
 *   - eon_result_text, eon_version.
 *
 * Every call answers an int result code: EON_OK (0), EON_IGNORED_BYTES (4: done, but
 * bytes after the compressed data were ignored, as the tool warns), or a failure:
 * 100..199 compression, 200..299 restore, 700..799 the library called wrongly. The
 * numbers are those of the tool's RESULT CODES (eon(1)).
 *
 * Threads: the library has no global state. Every call and every context is
 * independent: different threads may make calls and use different contexts at the
 * same time; one context must not be used by two threads at once. A call itself works
 * on eon_options.threads threads (0: every processor the process may use) and joins
 * them before it returns. The library writes nothing to standard output or standard
 * error, nor anywhere but where the caller says (a stream call's diagnostics).
 *
 * Buffers: the caller owns every buffer it passes; the library reads src and writes dst
 * only within the sizes given, keeps no pointer to either after the call, and owns its
 * contexts (freed by their _free call). */
#ifndef EON_H
#define EON_H

#include <stddef.h>
#include <stdio.h>

#define EON_VERSION_MAJOR 0
#define EON_VERSION_MINOR 1
#define EON_VERSION_PATCH 0
/* MAJOR * 10000 + MINOR * 100 + PATCH, to compare in #if. */
#define EON_VERSION_NUMBER (EON_VERSION_MAJOR * 10000 + EON_VERSION_MINOR * 100 + EON_VERSION_PATCH)
#define EON_VERSION_STRING "0.1.0"

#if defined(_WIN32) || !defined(__GNUC__)
#define EON_API
#else
#define EON_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Result codes ------------------------------------------------------------------
 * Compression failures leave a file output empty (absent for 105, 107, 110); restore
 * failures leave nothing at a file output and an older file there as it was. What a
 * failed call wrote into a caller's buffer is not to be used. */
#define EON_OK            0
#define EON_IGNORED_BYTES 4 /* restored, but bytes after the compressed data were ignored */

#define EON_COMPRESS_OPEN_FAILED    100 /* the input file cannot be opened */
#define EON_COMPRESS_TOO_FEW_VALUES 101 /* fewer than two distinct byte values (or empty) */
#define EON_COMPRESS_NO_CODE        102 /* internal check */
#define EON_COMPRESS_WRITE_FAILED   103 /* writing the output file failed */
#define EON_COMPRESS_CREATE_FAILED  105 /* the output file cannot be created */
#define EON_COMPRESS_READ_FAILED    106 /* reading the input failed, or it changed */
#define EON_COMPRESS_SAME_FILE      107 /* the output path names the input */
#define EON_COMPRESS_OUT_OF_MEMORY  108 /* not enough memory */
#define EON_COMPRESS_RUN_TOO_LONG   109 /* a run of one value no member can hold */
#define EON_COMPRESS_CANCELLED      110 /* the progress callback asked to stop */
#define EON_COMPRESS_OUTPUT_FULL    111 /* dst_capacity is too small */

#define EON_DECOMPRESS_OPEN_FAILED   200 /* the input file cannot be opened */
#define EON_DECOMPRESS_NO_LIST       201 /* internal check */
#define EON_DECOMPRESS_NO_ROOT       202 /* internal check */
#define EON_DECOMPRESS_CREATE_FAILED 203 /* the output file cannot be created */
#define EON_DECOMPRESS_DAMAGED       204 /* not eon data, or a header or trailer not valid */
#define EON_DECOMPRESS_TRUNCATED     205 /* the data ends too early */
#define EON_DECOMPRESS_WRITE_FAILED  206 /* writing the output file failed */
#define EON_DECOMPRESS_SAME_FILE     207 /* the output path names the input */
#define EON_DECOMPRESS_CHECK_FAILED  208 /* the restored bytes do not match the check */
#define EON_DECOMPRESS_OUT_OF_MEMORY 209 /* not enough memory */
#define EON_DECOMPRESS_CANCELLED     210 /* the progress callback asked to stop */
#define EON_DECOMPRESS_OUTPUT_FULL   211 /* dst_capacity is too small */

#define EON_BAD_ARGUMENT   700 /* a null pointer where one is needed, or a value out of range */
#define EON_CONTEXT_MISUSE 701 /* a streaming context used after its end */

/* ---- Options -----------------------------------------------------------------------*/

/* Progress: done of total units of work (a compression reads its input twice, so its
 * total is twice the input's size; a restore counts the bytes it restores), called on
 * the calling thread. Answer 0 to go on, anything else to stop: the call then answers
 * EON_COMPRESS_CANCELLED or EON_DECOMPRESS_CANCELLED and leaves no file output. */
typedef int (*eon_progress_fn)(void* user, unsigned long long done, unsigned long long total);

typedef struct eon_options {
    int threads; /* 0: every processor the process may use; 1: one thread; N: at most N */
    int check;   /* compression: 1 writes the check trailer (the tool's default), 0 the
                    plain format */
    /* Reserved room: the fields below, then zeros. Set by eon_options_init. */
    unsigned long long member_size; /* input bytes a member holds; 0: as the tool cuts
                                       (eon_compress: a file, eon_compressor: standard
                                       input, 32 MiB) */
    eon_progress_fn progress;       /* NULL: no reports, no stop */
    void* progress_user;            /* passed back to progress */
    unsigned char reserved[64];     /* zeros */
} eon_options;

/* Fills o with the defaults: threads 0, check 1, member_size 0, no progress. */
EON_API void eon_options_init(eon_options* o);

/* ---- One-shot calls, memory to memory ---------------------------------------------*/

/* The most bytes eon_compress can write for src_size input bytes, with or without the
 * check, on any thread count. */
EON_API size_t eon_compress_bound(size_t src_size);

/* Compresses src_size bytes at src into dst (dst_capacity bytes), writing exactly the
 * bytes of the tool for a file of those bytes: one member up to 2^31 - 1 bytes (the
 * plain format with o->check 0), members of 2^31 - 2^20 bytes beyond (or of
 * o->member_size, cut as the tool cuts a file). On success sets
 * *dst_size to the bytes written. o may be NULL (the defaults). Answers EON_OK,
 * EON_COMPRESS_TOO_FEW_VALUES (fewer than two distinct byte values: an empty input
 * too), EON_COMPRESS_RUN_TOO_LONG, EON_COMPRESS_OUT_OF_MEMORY,
 * EON_COMPRESS_OUTPUT_FULL (dst_capacity below what the data needs; eon_compress_bound
 * is always enough), EON_COMPRESS_CANCELLED, or EON_BAD_ARGUMENT (a NULL buffer with a
 * size above 0, dst_size NULL). */
EON_API int eon_compress(void* dst, size_t dst_capacity, const void* src, size_t src_size,
                         size_t* dst_size, const eon_options* o);

/* Restores the eon data at src (src_size bytes, every member) into dst, verifying each
 * member's check trailer, or its byte counts without one. On success sets *dst_size to
 * the bytes restored. Uses o->threads and o->progress; o may be NULL. Answers EON_OK,
 * EON_IGNORED_BYTES (restored; src holds bytes after the compressed data that are no
 * member), EON_DECOMPRESS_DAMAGED (src is no eon data, or a header or trailer is not
 * valid), EON_DECOMPRESS_TRUNCATED, EON_DECOMPRESS_CHECK_FAILED,
 * EON_DECOMPRESS_OUT_OF_MEMORY, EON_DECOMPRESS_OUTPUT_FULL (eon_decompressed_size says
 * what is needed), EON_DECOMPRESS_CANCELLED or EON_BAD_ARGUMENT. */
EON_API int eon_decompress(void* dst, size_t dst_capacity, const void* src, size_t src_size,
                           size_t* dst_size, const eon_options* o);

/* The restored size of the eon data at src, from its headers alone (no decoding): the
 * sum of every member's size field into *size. Answers EON_OK, EON_DECOMPRESS_DAMAGED,
 * EON_DECOMPRESS_TRUNCATED (src ends inside a member), EON_DECOMPRESS_OUT_OF_MEMORY or
 * EON_BAD_ARGUMENT. */
EON_API int eon_decompressed_size(const void* src, size_t src_size, unsigned long long* size);

/* The English text of any result code (the tool's words); a fixed string, never NULL. */
EON_API const char* eon_result_text(int result);

/* The library's version, "MAJOR.MINOR.PATCH" (EON_VERSION_STRING of the build). */
EON_API const char* eon_version(void);

/* ---- Header information ------------------------------------------------------------*/

/* What the headers of eon data say, summed over its members. */
typedef struct eon_info {
    unsigned long long uncompressed_size; /* the restored size */
    unsigned long long members;           /* members whose header was read whole and valid */
    unsigned long long checked_members;   /* of them, those with a valid check trailer */
    unsigned long long header_bytes;      /* "eon;" to CR LF, of each member */
    unsigned long long stream_bytes;      /* bytes of bit stream */
    unsigned long long check_bytes;       /* check trailers */
    unsigned long long total_bytes;       /* the whole input */
    unsigned long long ignored_bytes;     /* after the last member */
    int distinct_values;                  /* byte values in the frequency lists */
    int has_check;                        /* every member carries a check trailer */
    int system_error; /* the errno value of the system call that failed: opening the file
                         (EON_DECOMPRESS_OPEN_FAILED), reading a stream (204, 205); else 0 */
} eon_info;

/* Reads and checks every member's header (and check trailer where one is claimed) of
 * the eon data at src, not the bit streams, into *info. Answers EON_OK,
 * EON_IGNORED_BYTES (bytes after the last member: info->ignored_bytes),
 * EON_DECOMPRESS_DAMAGED, EON_DECOMPRESS_TRUNCATED, EON_DECOMPRESS_OUT_OF_MEMORY or
 * EON_BAD_ARGUMENT; info holds the sums over the members read. */
EON_API int eon_buffer_info(const void* src, size_t src_size, eon_info* info);

/* The same for the file at path (UTF-8). Answers also EON_DECOMPRESS_OPEN_FAILED. */
EON_API int eon_file_info(const char* path, eon_info* info);

/* The same for the open stream in, from where it stands: a regular file is read at its
 * offsets (its position is left as it was), any other stream (a pipe, standard input)
 * once, in order, as far as the members go. in is not closed. */
EON_API int eon_stream_info(FILE* in, eon_info* info);

/* ---- Files -------------------------------------------------------------------------*/

/* What a file or stream call did, beside its result code; what was done before a
 * failure counts too. */
typedef struct eon_file_report {
    unsigned long long input_bytes;   /* compression: the input's bytes in the members (a
                                         stream's as read); restore: the input's bytes read,
                                         or its size */
    unsigned long long output_bytes;  /* compression: the eon bytes written */
    unsigned long long members;       /* members written, or restored: 0 with
                                         EON_DECOMPRESS_DAMAGED says that the input does not
                                         begin with an eon header at all */
    unsigned long long ignored_bytes; /* restore: bytes after the compressed data */
    int check_present;                /* every member carries a check trailer */
    int check_verified;               /* restore: every chunk matched its trailer */
    int system_error;                 /* the errno value of the system call that failed:
                                         opening, reading, creating, writing or putting the
                                         output in place; 0 when none failed */
    int ignored_unread;               /* restore of a stream: after the ignored bytes the
                                         input was read no further (more may follow) */
    int fill_bits_nonzero;            /* restore: the fill bits after the last code are not
                                         all 0 (a sign of damage; the data passed its check) */
} eon_file_report;

/* Compresses the file input_path into output_path (UTF-8 paths), created or replaced,
 * as the tool compresses a file: the same bytes. report may be NULL. Answers EON_OK or
 * a code of 100..199 (the output is left empty after a failure; absent for 105, 107
 * and 110), or EON_BAD_ARGUMENT. */
EON_API int eon_compress_file(const char* input_path, const char* output_path, const eon_options* o,
                              eon_file_report* report);

/* Restores the eon file input_path into output_path (UTF-8 paths), every member: a
 * temporary file beside output_path takes its place only once everything was restored
 * and verified. report may be NULL. Answers EON_OK, EON_IGNORED_BYTES, a code of
 * 200..299 (nothing is left at output_path, an older file there is kept) or
 * EON_BAD_ARGUMENT. */
EON_API int eon_decompress_file(const char* input_path, const char* output_path,
                                const eon_options* o, eon_file_report* report);

/* ---- Open streams ----------------------------------------------------------------
 * The file calls' work with stdio streams the caller opened: read from where they stand
 * and written on, flushed, never closed. A regular file is read at its offsets by the
 * workers, and a regular file output (new and empty) written at theirs; a pipe, a
 * device or standard input is read once, in order, as its bytes arrive, and an output
 * of that kind gets its bytes in order. On Windows the streams must be binary. */

/* The stream calls' options: eon_options, and what a program with standard streams of
 * its own may want beside them. Set by eon_stream_options_init. */
typedef struct eon_stream_options {
    eon_options options;    /* as for every call */
    const char* input_path; /* the input is this file (UTF-8), opened and read as the file
                               calls read it (a compression cuts its members as
                               eon_compress_file does), and the call's in must be NULL;
                               NULL: the input is in */
    FILE* diagnostics;      /* where the engine writes its texts on what it does (the
                               tool's --diagnostics); NULL: nowhere */
} eon_stream_options;

/* Fills o with the defaults: eon_options_init's, no input path, no diagnostics. */
EON_API void eon_stream_options_init(eon_stream_options* o);

/* Compresses in (or the file at o->input_path) into out, the bytes of the tool for
 * the same input: a file as eon_compress_file writes it; a stream read to its end in
 * members of o->options.member_size (0: 32 MiB), each read while the one before it is
 * coded. o and report may be NULL. Answers EON_OK, a code of 100..199 (a regular file
 * output is then the caller's to discard; a pipe keeps what it was given), or
 * EON_BAD_ARGUMENT (out NULL, in and input_path both or neither given). */
EON_API int eon_compress_stream(FILE* in, FILE* out, const eon_stream_options* o,
                                eon_file_report* report);

/* Restores in (or the file at o->input_path), every member, into out, written as it is
 * decoded once the header has been checked: what a failure cut short stays written,
 * the chunks checked before a failed check being all that reach it. out NULL restores
 * and verifies everything and writes nothing. o and report may be NULL. Answers EON_OK,
 * EON_IGNORED_BYTES, a code of 200..299 or EON_BAD_ARGUMENT (in and input_path both or
 * neither given). */
EON_API int eon_decompress_stream(FILE* in, FILE* out, const eon_stream_options* o,
                                  eon_file_report* report);

/* ---- Streaming ---------------------------------------------------------------------
 * Both contexts take input in pieces of any size and hand out output into the caller's
 * buffer as it has room: a call takes what input it can (*src_used says how much; give
 * the rest again) and writes what output it has (*dst_size). The caller goes on until
 * the input is all given, then calls _finish until *done is 1. After a failure every
 * call answers the same code; _free releases the context in any state. */

typedef struct eon_compressor eon_compressor;

/* Makes a compressor into *c. It gathers input into members of o->member_size bytes
 * (0: 32 MiB, as the tool cuts standard input), codes each on o->threads threads with
 * o->check, and hands the coded bytes out; a stretch of one byte value is counted, not
 * held, and joins the member after it (or before it, at the end). Answers EON_OK,
 * EON_COMPRESS_OUT_OF_MEMORY or EON_BAD_ARGUMENT (c NULL, member_size above
 * 2^31 - 1). */
EON_API int eon_compressor_create(eon_compressor** c, const eon_options* o);

/* Gives input and takes output. Answers EON_OK, or EON_COMPRESS_RUN_TOO_LONG,
 * EON_COMPRESS_OUT_OF_MEMORY, EON_COMPRESS_CANCELLED, EON_BAD_ARGUMENT,
 * EON_CONTEXT_MISUSE (input after _finish began). */
EON_API int eon_compressor_update(eon_compressor* c, const void* src, size_t src_size,
                                  size_t* src_used, void* dst, size_t dst_capacity,
                                  size_t* dst_size);

/* Ends the input: codes what is gathered and hands out the rest; *done is 1 once every
 * byte has been handed out. Answers EON_OK, EON_COMPRESS_TOO_FEW_VALUES (the whole
 * input holds fewer than two byte values: nothing was written), or the codes of
 * _update. */
EON_API int eon_compressor_finish(eon_compressor* c, void* dst, size_t dst_capacity,
                                  size_t* dst_size, int* done);

EON_API void eon_compressor_free(eon_compressor* c);

typedef struct eon_decompressor eon_decompressor;

/* Makes a decompressor into *d: it restores every member on one thread, verifying each
 * member's trailer (or its byte counts) when the member ends. Restored bytes are handed
 * out as they are decoded, so a later failure (208) comes after bytes that are not the
 * data: the answer says so. Answers EON_OK, EON_DECOMPRESS_OUT_OF_MEMORY or
 * EON_BAD_ARGUMENT. */
EON_API int eon_decompressor_create(eon_decompressor** d, const eon_options* o);

/* Gives input and takes output. Answers EON_OK, or EON_DECOMPRESS_DAMAGED,
 * EON_DECOMPRESS_TRUNCATED, EON_DECOMPRESS_CHECK_FAILED, EON_DECOMPRESS_OUT_OF_MEMORY,
 * EON_DECOMPRESS_CANCELLED, EON_BAD_ARGUMENT, EON_CONTEXT_MISUSE (input after _finish
 * began). Bytes after the last member are counted, not restored. */
EON_API int eon_decompressor_update(eon_decompressor* d, const void* src, size_t src_size,
                                    size_t* src_used, void* dst, size_t dst_capacity,
                                    size_t* dst_size);

/* Ends the input and hands out the rest; *done is 1 once every restored byte has been
 * handed out. Answers EON_OK, EON_IGNORED_BYTES (bytes after the last member were
 * ignored: eon_decompressor_ignored_bytes), EON_DECOMPRESS_TRUNCATED (the input ends
 * inside a member), EON_DECOMPRESS_DAMAGED (no eon data at all), or the codes of
 * _update. */
EON_API int eon_decompressor_finish(eon_decompressor* d, void* dst, size_t dst_capacity,
                                    size_t* dst_size, int* done);

/* Bytes after the last member so far; 0 for NULL. */
EON_API unsigned long long eon_decompressor_ignored_bytes(const eon_decompressor* d);

EON_API void eon_decompressor_free(eon_decompressor* d);

#ifdef __cplusplus
}
#endif

#endif /* EON_H */
