// engine_test_support.h -- helpers the engine test files share: quiet options, a
// compression into a scratch folder, a decode through the stages (fast or plain),
// a progress callback that rewrites the input during the second pass, and a byte
// comparison that says where two contents part.
#ifndef EON_ENGINE_TEST_SUPPORT_H
#define EON_ENGINE_TEST_SUPPORT_H

#include "engine.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// Succeeds when got and expected hold the same bytes; otherwise the failure names
// both sizes and the first offset where they differ, with the bytes around it in
// hex, instead of printing megabytes or nothing: EXPECT_TRUE(same_bytes(a, b)).
testing::AssertionResult same_bytes(const bytes& got, const bytes& expected);

// The SHA-256 of data in lower-case hex, to hold restored files to published digests.
std::string sha256_hex(const bytes& data);

// The default options with diagnostics going nowhere.
operation_options quiet_options();

// Compresses input into dir (expecting success); answers the eon file's path.
std::string compress_into(const scratch_folder& dir, const bytes& input);

// The eon file of input as the engine writes it: with a check trailer in chunks of
// check_chunk_bytes (through the context, where tests choose the chunk size: the
// smallest, 2^16, makes files of a few chunks small), or without one when 0.
bytes compress_bytes(const bytes& input, std::uint32_t check_chunk_bytes = 0);

// What the decoder's stages made of an eon file (possibly cut short).
struct decoded {
    int status;  // parse_eon_header's or decode_bits's answer; -100: file not opened
    bytes output;
    // What the byte-count check (no trailer) counted of each byte value as the bytes
    // came: it must be what output holds, whatever the stream.
    std::vector<std::int64_t> counted;
};

// The number of times each byte value occurs in content.
std::vector<std::int64_t> value_counts(const bytes& content);

// Parses, rebuilds and decodes the eon file at path, fast or by the plain walk, its
// bytes checked by their counts as a file without the trailer is.
decoded decode_file(const std::string& eon, bool plain_only);

// Runs use on the reading end of a pipe that a thread of its own fills with data, as
// standard input delivers it: in order, to its end; what use leaves unread is read
// away. Answers false where the system made no pipe (use did not run).
bool with_pipe_input(const bytes& data, const std::function<void(std::FILE*)>& use);

// A restore of an eon file read from a pipe, as standard input is: in order, to its
// end (a thread of its own writes the file into the pipe), into a stream (or nowhere
// with options.discard_output), with `threads` threads. The trailer's chunk size that
// the restore keeps its checksums by is check_chunk_bytes.
struct piped_restore {
    int status;
    bytes output;  // what reached the output stream
    operation_report report;
};
piped_restore restore_from_pipe(const bytes& eon, int threads = 1,
                                std::uint32_t check_chunk_bytes = 1u << 20, bool discard = false);

// Rewrites the input with `replacement` once the second pass of compression has
// reported its first block (pass it as the progress context of change_input).
struct change_between_passes {
    std::string path;
    bytes replacement;
    bool done = false;
};
void change_input(void* context, std::int64_t done, std::int64_t total);

#endif  // EON_ENGINE_TEST_SUPPORT_H
