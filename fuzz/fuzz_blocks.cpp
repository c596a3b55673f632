// fuzz_blocks.cpp -- round trips of a pattern stretched to a length the input
// chooses, coded by the one-thread writer and by the chunk writer of several
// threads: both eon files must be the same bytes, and restoring must give the
// input back, every check passing.
//
// Input: [split] [length, 2 bytes] [pattern...]. The first (split >> 4) sixteenths
// of the input are the pattern's first byte, a run of one value; the rest repeats
// the pattern, every other repetition shifted by its number, so that the same
// pattern meets chunk and block boundaries with different codes. The sum of the
// input's bytes (fuzz_selector) chooses the run. Most runs are short and take two
// or three milliseconds, what the engine's buffers cost under the sanitizers; the
// rest are the slow cases, tens of milliseconds, kept as corpus files:
//   255         252 to 260 KiB on one thread, across the engine's 256 KiB read and
//               write blocks, where the fast loops hand over to the plain ones;
//   253, 254    96 to 224 KiB in chunks of 64 KiB (the check trailer's smallest),
//               restored on one thread and in pieces (the trailer's chunks, or
//               stretches of the stream without it);
//   248 to 252  up to 64 KiB in 2 + (split & 15) chunks: chunks of several of the
//               coder's 16 KiB pieces, and after a run, chunks whose codes outgrow
//               the slot that holds them;
//   the others  1 to 4096 bytes in 2 + (split & 15) chunks of any size.
// Odd lengths carry the check trailer. Sums of 253, and the short runs' sums of
// 3 mod 32, run the chunks on three real threads; the others have the thread seam
// refuse every start, so that the calling thread works every chunk in order: the
// same chunk code, without the 1.5 ms that starting threads costs here and without
// timing in what the run covers.
#include "engine.h"
#include "engine_internal.h"
#include "fuzz_support.h"
#include "work_threads.h"

namespace {

constexpr std::size_t KIB = 1024;
constexpr std::uint32_t SMALLEST_CHECKED_CHUNK = 64 * KIB;
constexpr int CHUNKED_THREADS = 3;

// How a run's chunked operations get their threads.
struct threading {
    int threads;
    bool real;  // false: every thread start is refused (work_threads.h)
};

constexpr threading ONE_THREAD = {1, true};

// The eon file of plain compressed through compression_huffman in chunks of
// chunk_bytes (0: the writer's own); fails the run unless the answer is expected.
std::vector<std::uint8_t> compress(const std::string& plain, const std::string& eon, threading how,
                                   std::uint32_t chunk_bytes, bool check, int expected) {
    operation_options options = default_operation_options();
    options.diagnostics = nullptr;
    options.threads = how.threads;
    operation_context context = make_operation_context(&options);
    context.options.write_check = check;
    if (chunk_bytes != 0) context.check_chunk_bytes = chunk_bytes;
    if (!how.real) fail_thread_start_in(0);
    int status = compression_huffman(plain.c_str(), eon.c_str(), &context);
    fail_thread_start_in(-1);
    FUZZ_CHECK(status == expected);
    bool exists = false;
    return fuzz_read_file(eon, &exists);
}

// Restores eon: the input must come back, its check verified when it has one.
void expect_restored(const std::string& eon, const std::string& back, threading how, bool check,
                     const std::vector<std::uint8_t>& input) {
    operation_options options = default_operation_options();
    options.diagnostics = nullptr;
    options.threads = how.threads;
    operation_report report;
    options.report = &report;
    if (!how.real) fail_thread_start_in(0);
    int status = run_operation_ex(eon.c_str(), back.c_str(), OP_HUFFMAN_DECOMPRESS, &options);
    fail_thread_start_in(-1);
    FUZZ_CHECK(status == RESULT_OK);
    FUZZ_CHECK(report.check_verified == check);
    bool exists = false;
    FUZZ_CHECK(fuzz_read_file(back, &exists) == input);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    const unsigned selector = fuzz_selector(data, size);
    const bool across_blocks = selector == 255;
    const bool checked_chunks = selector == 253 || selector == 254;
    const bool wide = selector >= 248 && !checked_chunks && !across_blocks;
    const threading chunked = {CHUNKED_THREADS,
                               selector == 253 || (selector < 248 && selector % 32 == 3)};
    const std::size_t chosen = std::size_t(data[1]) << 8 | data[2];
    std::size_t length;
    if (across_blocks) {
        length = IO_BLOCK_BYTES - 4 * KIB + chosen % (8 * KIB);
    } else if (checked_chunks) {
        length = 96 * KIB + 2 * chosen + (chosen & 1);
    } else if (wide) {
        length = 1 + chosen;
    } else {
        length = 1 + chosen % (4 * KIB);
    }
    const std::uint8_t* pattern = data + 3;
    std::size_t pattern_bytes = size - 3;
    std::vector<std::uint8_t> input(length, pattern[0]);
    for (std::size_t i = length * (data[0] >> 4) / 16, at = 0; i < length; ++i, ++at) {
        std::size_t round = at / pattern_bytes;
        input[i] = static_cast<std::uint8_t>(pattern[at % pattern_bytes] + (round & 1 ? round : 0));
    }
    bool seen[256] = {false};
    int distinct = 0;
    for (std::uint8_t b : input) {
        if (!seen[b]) ++distinct;
        seen[b] = true;
    }
    const bool check = length % 2 == 1;
    std::string plain = fuzz_path("plain");
    std::string eon = fuzz_path("plain.eon");
    std::string back = fuzz_path("back");
    fuzz_write_file(plain, input.data(), input.size());
    if (distinct < 2) {
        compress(plain, eon, ONE_THREAD, 0, check, RESULT_COMPRESS_TOO_FEW_VALUES);
        return 0;
    }
    if (across_blocks) {
        compress(plain, eon, ONE_THREAD, 0, check, RESULT_OK);
        expect_restored(eon, back, ONE_THREAD, check, input);
        return 0;
    }

    // The chunk writer must give the one-thread writer's bytes, trailer and all. A
    // trailer of chunks under 64 KiB is refused by every reader: short runs compare
    // the files without it, and then the one with the writer's own chunk size.
    std::uint32_t chunk_bytes = SMALLEST_CHECKED_CHUNK;
    if (!checked_chunks) {
        std::size_t chunks = 2 + (data[0] & 15);
        chunk_bytes = static_cast<std::uint32_t>((length + chunks - 1) / chunks);
    }
    bool chunked_check = check && checked_chunks;
    std::vector<std::uint8_t> one = compress(plain, eon, ONE_THREAD, chunk_bytes, chunked_check,
                                             RESULT_OK);
    FUZZ_CHECK(compress(plain, eon, chunked, chunk_bytes, chunked_check, RESULT_OK) == one);
    if (checked_chunks) {
        expect_restored(eon, back, ONE_THREAD, check, input);
        expect_restored(eon, back, chunked, check, input);
        return 0;
    }
    if (check) {
        // One chunk: the same file up to the stream's end, then the trailer.
        std::vector<std::uint8_t> with_check = compress(plain, eon, ONE_THREAD, 0, true, RESULT_OK);
        FUZZ_CHECK(with_check.size() > one.size());
        FUZZ_CHECK(std::vector<std::uint8_t>(with_check.begin(), with_check.begin() + one.size()) ==
                   one);
    }
    expect_restored(eon, back, ONE_THREAD, check, input);
    return 0;
}
