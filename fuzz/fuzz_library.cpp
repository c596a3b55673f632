// fuzz_library.cpp -- the library's restores of arbitrary bytes: eon_decompress into
// a buffer of exactly the size the headers claim, and the streaming decompressor fed
// in pieces and taking output in amounts that the input's first two bytes choose
// (one byte up to 4 KiB). Both read their input in order and must give the same
// answer and, when they restore, the same bytes, of the size eon_decompressed_size
// claims; under the sanitizers no byte is written outside the caller's buffers.
#include "eon.h"
#include "fuzz_support.h"

#include <cstring>
#include <vector>

namespace {

// Restores data through the streaming decompressor; answers its code, *out the bytes.
int restore_in_pieces(const std::uint8_t* data, std::size_t size, std::size_t piece,
                      std::size_t room, std::vector<std::uint8_t>* out) {
    eon_decompressor* d = nullptr;
    FUZZ_CHECK(eon_decompressor_create(&d, nullptr) == EON_OK);
    std::vector<std::uint8_t> buffer(room);
    int status = EON_OK;
    for (std::size_t at = 0; status == EON_OK && at < size;) {
        std::size_t n = size - at < piece ? size - at : piece;
        std::size_t used = 0;
        std::size_t made = 0;
        status = eon_decompressor_update(d, data + at, n, &used, buffer.data(), room, &made);
        FUZZ_CHECK(used <= n && made <= room);
        out->insert(out->end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(made));
        at += used;
    }
    for (int done = 0; status == EON_OK && !done;) {
        std::size_t made = 0;
        status = eon_decompressor_finish(d, buffer.data(), room, &made, &done);
        FUZZ_CHECK(made <= room);
        out->insert(out->end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(made));
        if (status == EON_IGNORED_BYTES) FUZZ_CHECK(done == 1);
    }
    eon_decompressor_free(d);
    return status;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t length) {
    if (length < 2) return 0;
    std::size_t piece = 1 + (static_cast<std::size_t>(input[0]) * input[0]) % 4096;
    std::size_t room = 1 + (static_cast<std::size_t>(input[1]) * 17) % 4096;
    const std::uint8_t* data = input + 2;
    std::size_t size = length - 2;

    unsigned long long claimed = 0;
    bool sized = eon_decompressed_size(data, size, &claimed) == EON_OK;
    // Where the headers cannot be read, room for 8 bytes a byte: more than any stream
    // decodes to. A claim beyond what so few bytes can hold is left to the stream.
    if (!sized || claimed > 8 * size + 8) claimed = 8 * size + 8;
    std::vector<std::uint8_t> whole(claimed);
    std::size_t restored = 0;
    int one_shot = eon_decompress(whole.data(), whole.size(), data, size, &restored, nullptr);
    std::vector<std::uint8_t> streamed;
    int stream = restore_in_pieces(data, size, piece, room, &streamed);

    bool done = one_shot == EON_OK || one_shot == EON_IGNORED_BYTES;
    FUZZ_CHECK(one_shot == stream || (!sized && one_shot == EON_DECOMPRESS_OUTPUT_FULL));
    if (done) {
        FUZZ_CHECK(sized && restored == claimed);
        FUZZ_CHECK(streamed.size() == restored);
        FUZZ_CHECK(std::memcmp(streamed.data(), whole.data(), restored) == 0);
    }
    return 0;
}
