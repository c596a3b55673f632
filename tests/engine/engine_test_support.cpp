// engine_test_support.cpp -- the shared helpers of the engine test files.
#include "engine_test_support.h"

#include "decoder.h"
#include "restore_check.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <thread>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

// Up to AROUND bytes on each side of offset, in hex, the byte at offset in [ ].
std::string bytes_around(const bytes& data, std::size_t offset) {
    constexpr std::size_t AROUND = 8;
    // The offset is unsigned, so subtracting near the start would wrap to a huge index. Offset 3
    // therefore gives from 0, and offset 20 gives 12, with to at most 29.
    std::size_t from = offset > AROUND ? offset - AROUND : 0;
    std::size_t to = std::min(data.size(), offset + AROUND + 1);
    std::string text = "@" + std::to_string(from) + ":";
    for (std::size_t i = from; i < to; ++i) {
        char hex[8];
        std::snprintf(hex, sizeof hex, i == offset ? " [%02x]" : " %02x", data[i]);
        text += hex;
    }
    // The offset equals the size when this content is a prefix of the other: the loop then showed
    // its last bytes with none in brackets, and this marks where it stopped.
    if (offset >= data.size()) text += " [end]";
    return text;
}

// n must lie in 1 to 31, since a shift by 32 (n of 0) is undefined for a 32-bit value.
std::uint32_t rotate_right(std::uint32_t x, int n) {
    return x >> n | x << (32 - n);
}

// One 64-byte block into the SHA-256 state (FIPS 180-4, 6.2.2).
void sha256_block(std::uint32_t h[8], const unsigned char* block) {
    static const std::uint32_t K[64] = {
        0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4,
        0xab1c5ed5, 0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe,
        0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f,
        0x4a7484aa, 0x5cb0a9dc, 0x76f988da, 0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7,
        0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967, 0x27b70a85, 0x2e1b2138, 0x4d2c6dfc,
        0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85, 0xa2bfe8a1, 0xa81a664b,
        0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070, 0x19a4c116,
        0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
        0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7,
        0xc67178f2};
    std::uint32_t w[64];
    for (int i = 0; i < 16; ++i) {
        // Words are read big-endian whatever the machine's byte order. The casts come before the
        // shifts because a byte would otherwise promote to signed int, where 0x80 << 24 does not
        // fit.
        w[i] = std::uint32_t(block[4 * i]) << 24 | std::uint32_t(block[4 * i + 1]) << 16 |
               std::uint32_t(block[4 * i + 2]) << 8 | block[4 * i + 3];
    }
    for (int i = 16; i < 64; ++i) {
        std::uint32_t s0 = rotate_right(w[i - 15], 7) ^ rotate_right(w[i - 15], 18) ^
                           (w[i - 15] >> 3);
        std::uint32_t s1 = rotate_right(w[i - 2], 17) ^ rotate_right(w[i - 2], 19) ^
                           (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    // The rounds work on a copy, because the old state is still needed for the addition at the
    // end.
    std::uint32_t v[8];
    for (int i = 0; i < 8; ++i) v[i] = h[i];
    for (int i = 0; i < 64; ++i) {
        std::uint32_t s1 = rotate_right(v[4], 6) ^ rotate_right(v[4], 11) ^ rotate_right(v[4], 25);
        std::uint32_t choose = (v[4] & v[5]) ^ (~v[4] & v[6]);
        std::uint32_t t1 = v[7] + s1 + choose + K[i] + w[i];
        std::uint32_t s0 = rotate_right(v[0], 2) ^ rotate_right(v[0], 13) ^ rotate_right(v[0], 22);
        std::uint32_t majority = (v[0] & v[1]) ^ (v[0] & v[2]) ^ (v[1] & v[2]);
        // Both sums above must be formed before this shift overwrites their inputs. After it v[4]
        // holds the former v[3], to which t1 is added, and v[0] is replaced outright.
        for (int k = 7; k > 0; --k) v[k] = v[k - 1];
        v[4] += t1;
        v[0] = t1 + s0 + majority;
    }
    for (int i = 0; i < 8; ++i) h[i] += v[i];
}

}  // namespace

std::string sha256_hex(const bytes& data) {
    std::uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                          0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    bytes padded = data;
    // Padding is one 0x80 byte, zeros up to 56 modulo 64, then the length in 8 bytes. Three bytes
    // of data become 4, 56 and then 64: one block. With 56 bytes the length no longer fits, so
    // zeros run on to 120 and two blocks result.
    padded.push_back(0x80);
    while (padded.size() % 64 != 56) padded.push_back(0);
    // The length counts the data alone, not its padding, and is widened before the multiplication
    // so that a 32-bit size cannot overflow.
    std::uint64_t bits = static_cast<std::uint64_t>(data.size()) * 8;
    for (int i = 7; i >= 0; --i) padded.push_back(static_cast<unsigned char>(bits >> (8 * i)));
    for (std::size_t at = 0; at < padded.size(); at += 64) sha256_block(h, padded.data() + at);
    std::string hex;
    for (std::uint32_t word : h) {
        char eight[9];
        // The zero-padded width keeps leading zeros, so the eight words always give 64 digits.
        std::snprintf(eight, sizeof eight, "%08x", static_cast<unsigned>(word));
        hex += eight;
    }
    return hex;
}

testing::AssertionResult same_bytes(const bytes& got, const bytes& expected) {
    if (got == expected) return testing::AssertionSuccess();
    std::size_t shorter = std::min(got.size(), expected.size());
    // This form of std::mismatch reads as many bytes of expected as of got, so the range is cut to
    // the shorter size. If 5 bytes match the start of 7, at is 5 and got is shown with [end].
    std::size_t at = static_cast<std::size_t>(
        std::mismatch(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(shorter),
                      expected.begin())
            .first -
        got.begin());
    return testing::AssertionFailure()
           << got.size() << " bytes, expected " << expected.size() << "; first difference at "
           << "offset " << at << "\n  got:      " << bytes_around(got, at)
           << "\n  expected: " << bytes_around(expected, at);
}

operation_options quiet_options() {
    operation_options options = default_operation_options();
    options.diagnostics = nullptr;
    return options;
}

std::string compress_into(const scratch_folder& dir, const bytes& input) {
    std::string in = dir.path("input");
    std::string eon = dir.path("input.eon");
    write_file(in, input);
    operation_options quiet = quiet_options();
    // The ASSERT macros need a function returning void, so a failure here is recorded and the path
    // is returned all the same.
    EXPECT_EQ(run_operation_ex(in.c_str(), eon.c_str(), OP_HUFFMAN_COMPRESS, &quiet), RESULT_OK);
    return eon;
}

bytes compress_bytes(const bytes& input, std::uint32_t check_chunk_bytes) {
    scratch_folder dir;
    std::string in = dir.path("input");
    std::string eon = dir.path("input.eon");
    write_file(in, input);
    operation_options quiet = quiet_options();
    operation_context context = make_operation_context(&quiet);
    // The chunk size is a field of the context, not of the options, hence the direct call below
    // instead of run_operation_ex. With 0 the context keeps the chunk size it was made with.
    context.options.write_check = check_chunk_bytes != 0;
    if (check_chunk_bytes != 0) context.check_chunk_bytes = check_chunk_bytes;
    EXPECT_EQ(compression_huffman(in.c_str(), eon.c_str(), &context), RESULT_OK);
    return read_file(eon);
}

std::vector<std::int64_t> value_counts(const bytes& content) {
    std::vector<std::int64_t> counts(SYMBOL_COUNT, 0);
    for (unsigned char b : content) ++counts[b];
    return counts;
}

decoded decode_file(const std::string& eon, bool plain_only) {
    // Where the header is refused, status holds the parser's answer while output and counted stay
    // empty.
    decoded result = {-100, {}, {}};
    std::FILE* in = std::fopen(eon.c_str(), "rb");
    if (in == nullptr) return result;
    bytes head(HEADER_READ_BYTES);
    std::size_t got = std::fread(head.data(), 1, head.size(), in);
    freq_entry list[SYMBOL_COUNT];
    eon_header header;
    result.status = parse_eon_header(head.data(), got, list, &header);
    if (result.status == 0) {
        static decode_node tree[TREE_NODES];
        // The static tree outlives the call, so nodes of an earlier file must be cleared before
        // rebuilding. Sharing it also means that only one decode_file may run at a time.
        for (decode_node& node : tree) node = {};
        int root = rebuild_tree(list, tree, nullptr);
        // The read above usually ran past the header into the codes, so the position goes back to
        // the stream's first byte.
        std::fseek(in, static_cast<long>(header.stream_offset), SEEK_SET);
        std::FILE* out = std::tmpfile();
        static restore_check check;
        begin_restore_check(&check, nullptr, list, &tree[root], header.uncompressed_size);
        result.status = decode_bits(in, &tree[root], out, header.uncompressed_size, nullptr,
                                    plain_only, &check);
        // Taken whatever the status, so a stream cut short still shows what was decoded, and
        // before fclose, which deletes a temporary file.
        result.output = stream_contents(out);
        std::fclose(out);
        for (int v = 0; v < SYMBOL_COUNT; ++v) result.counted.push_back(restored_count(&check, v));
    }
    std::fclose(in);
    return result;
}

void change_input(void* context, std::int64_t done, std::int64_t total) {
    auto* change = static_cast<change_between_passes*>(context);
    // The comparison is strict: if total covers both passes, 300000 bytes give 600000, the first
    // pass ends at exactly half and does nothing, and the next report triggers the rewrite. The
    // flag keeps it to one.
    if (!change->done && done * 2 > total) {
        write_file(change->path, change->replacement);
        change->done = true;
    }
}

bool with_pipe_input(const bytes& data, const std::function<void(std::FILE*)>& use) {
    int ends[2];
#ifdef _WIN32
    // Binary mode keeps Windows from translating line ends or stopping at a Ctrl-Z byte in the
    // data.
    if (_pipe(ends, 1 << 16, _O_BINARY) != 0) return false;
#else
    if (pipe(ends) != 0) return false;
#endif
    // A pipe holds a limited amount, so writing everything before reading would block for good on
    // larger data. The references stay valid because the thread is joined before this function
    // returns.
    std::thread writer([&data, &ends] {
        std::size_t sent = 0;
        while (sent < data.size()) {
#ifdef _WIN32
            int put = _write(ends[1], data.data() + sent,
                             static_cast<unsigned>(data.size() - sent));
#else
            ssize_t put = write(ends[1], data.data() + sent, data.size() - sent);
#endif
            // A write may take only part of what is offered, so the loop goes on from sent; an
            // error ends it, and the reader sees an early end.
            if (put <= 0) break;
            sent += static_cast<std::size_t>(put);
        }
#ifdef _WIN32
        _close(ends[1]);
#else
        // Closing the writing end is what gives the reader its end of file; otherwise the
        // reading-away loop below would wait forever.
        close(ends[1]);
#endif
    });
#ifdef _WIN32
    std::FILE* in = _fdopen(ends[0], "rb");
#else
    std::FILE* in = fdopen(ends[0], "rb");
#endif
    use(in);
    // What use left unread is read away, so that the writer ends.
    char rest[4096];
    while (std::fread(rest, 1, sizeof rest, in) > 0) {}
    // Joined before the reading end closes: on POSIX, writing to a pipe without a reader raises
    // SIGPIPE, which by default ends the process.
    writer.join();
    std::fclose(in);
    return true;
}

piped_restore restore_from_pipe(const bytes& eon, int threads, std::uint32_t check_chunk_bytes,
                                bool discard) {
    // The status stays -100 if no pipe could be made, since the lambda then never runs.
    piped_restore r = {-100, {}, {}};
    with_pipe_input(eon, [&](std::FILE* in) {
        std::FILE* out = discard ? nullptr : std::tmpfile();
        operation_options options = quiet_options();
        options.threads = threads;
        options.input_stream = in;
        options.output_stream = out;
        options.discard_output = discard;
        options.report = &r.report;
        operation_context context = make_operation_context(&options);
        context.check_chunk_bytes = check_chunk_bytes;
        operation_report unused;
        begin_report(&context, &unused);
        // The paths are empty because the input comes from the pipe and the output goes to a
        // stream or is discarded.
        r.status = decompression_huffman("", "", &context);
        if (out != nullptr) {
            r.output = stream_contents(out);
            std::fclose(out);
        }
    });
    return r;
}
