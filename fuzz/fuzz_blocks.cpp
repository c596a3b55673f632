// fuzz_blocks.cpp -- round trips of inputs long enough to cross the engine's read
// and write blocks (256 KiB) and its coding chunks, where the fast loops hand over
// to the plain ones. The fuzz input is a pattern: its first two bytes choose a
// length from 256 KiB - 32 KiB to 256 KiB + 32 KiB, the rest is repeated to that
// length, with the repetition number mixed in so that codes fall at every offset.
// Odd lengths are written with the check trailer (one chunk: the writer's 1 MiB),
// whose checksum and the byte counts of the others must then pass. Then the same
// input in chunks of 64 KiB, on one thread and on three: both eon files must be the
// same bytes, and three threads must restore them.
#include "engine.h"
#include "engine_internal.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const std::size_t block = 256 * 1024;
    std::size_t length = block - 32 * 1024 + ((std::size_t(data[0]) << 8 | data[1]) & 0xFFFF);
    const std::uint8_t* pattern = data + 2;
    std::size_t pattern_bytes = size - 2;
    std::vector<std::uint8_t> input(length);
    for (std::size_t i = 0; i < length; ++i) {
        std::size_t round = i / pattern_bytes;
        // Every other repetition is shifted by its number: the same pattern then
        // meets the block boundaries with different codes.
        input[i] = static_cast<std::uint8_t>(pattern[i % pattern_bytes] + (round & 1 ? round : 0));
    }
    bool seen[256] = {false};
    int distinct = 0;
    for (std::uint8_t b : input) {
        if (!seen[b]) ++distinct;
        seen[b] = true;
    }
    std::string plain = fuzz_path("plain");
    std::string eon = fuzz_path("plain.eon");
    std::string back = fuzz_path("back");
    fuzz_write_file(plain, input.data(), input.size());
    operation_options options = default_operation_options();
    options.diagnostics = nullptr;
    options.write_check = length % 2 == 1;
    operation_report report;
    options.report = &report;
    int status = run_operation_ex(plain.c_str(), eon.c_str(), OP_HUFFMAN_COMPRESS, &options);
    if (distinct < 2) {
        FUZZ_CHECK(status == RESULT_COMPRESS_TOO_FEW_VALUES);
        return 0;
    }
    FUZZ_CHECK(status == RESULT_OK);
    FUZZ_CHECK(run_operation_ex(eon.c_str(), back.c_str(), OP_HUFFMAN_DECOMPRESS, &options) ==
               RESULT_OK);
    FUZZ_CHECK(report.check_verified == options.write_check);
    bool exists = false;
    FUZZ_CHECK(fuzz_read_file(back, &exists) == input);

    std::vector<std::uint8_t> packed[2];
    for (int run = 0; run < 2; ++run) {
        options.threads = run == 0 ? 1 : 3;
        operation_context context = make_operation_context(&options);
        context.check_chunk_bytes = 64 * 1024;
        FUZZ_CHECK(compression_huffman(plain.c_str(), eon.c_str(), &context) == RESULT_OK);
        packed[run] = fuzz_read_file(eon, &exists);
    }
    FUZZ_CHECK(packed[0] == packed[1]);
    FUZZ_CHECK(run_operation_ex(eon.c_str(), back.c_str(), OP_HUFFMAN_DECOMPRESS, &options) ==
               RESULT_OK);
    FUZZ_CHECK(report.check_verified == options.write_check);
    FUZZ_CHECK(fuzz_read_file(back, &exists) == input);
    return 0;
}
