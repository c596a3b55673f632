// fuzz_trailer.cpp -- the check trailer's reader on arbitrary bytes after a bit
// stream, against the claim and verification rules read a second way here.
//
// The first byte chooses the file the bytes follow (a header and stream of 3, 2^16,
// 2^16 + 1 or 200 000 one-bit codes: one to four chunks of 2^16) and how the rest is
// taken: as the bytes after the stream, as they are; or as the fields of a trailer
// that this target lays out itself, checksums right, with the flags of the second
// byte making one field or another wrong, one byte then changed and more bytes
// after it. So the claim by the start magic, the trailers cut short, and every check
// past the trailer's own checksum are reached, which random bytes alone would not do.
#include "check_trailer.h"
#include "engine.h"
#include "fuzz_support.h"

#include <cstring>
#include <string>

namespace {

const std::int64_t SIZES[] = {3, 65536, 65537, 200000};

std::uint64_t le(const std::vector<std::uint8_t>& f, std::size_t at, int length) {
    std::uint64_t value = 0;
    for (int i = length - 1; i >= 0; --i) value = value << 8 | f[at + i];
    return value;
}

void put(std::vector<std::uint8_t>& f, std::size_t at, std::uint64_t value, int length) {
    for (int i = 0; i < length; ++i) f[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

bool magic_at(const std::vector<std::uint8_t>& f, std::size_t at, const char* magic) {
    return at + 8 <= f.size() && std::memcmp(f.data() + at, magic, 8) == 0;
}

const char START[] =
    "\x89"
    "eonchk"
    "\x1a";
const char END[] =
    "\x89"
    "eonend"
    "\x1a";

// What the reader must answer, read from the file's bytes alone.
struct expectation {
    int code = 0;
    bool present = false;
    std::int64_t ignored = 0;
    std::uint64_t chunk_bytes = 0, count = 0;
};

expectation expect(const std::vector<std::uint8_t>& f, std::size_t header_bytes,
                   std::size_t stream_end, std::int64_t stream_bits, std::int64_t size) {
    expectation e;
    e.ignored = static_cast<std::int64_t>(f.size() - stream_end);
    std::size_t after = f.size() - stream_end;
    // The start magic's first 1 to 7 bytes, then the end of the file: a trailer cut.
    if (after > 0 && after < 8 && std::memcmp(f.data() + stream_end, START, after) == 0) {
        e.code = RESULT_DECOMPRESS_TRUNCATED;
        return e;
    }
    if (!magic_at(f, stream_end, START)) return e;  // only the start magic claims one
    e.code = after < 28 ? RESULT_DECOMPRESS_TRUNCATED : RESULT_DECOMPRESS_DAMAGED;
    if (after < 28) return e;
    std::uint64_t chunk = le(f, stream_end + 12, 4);
    std::uint64_t count = le(f, stream_end + 16, 4);
    if (le(f, stream_end + 8, 4) != 1 || chunk < 65536 || chunk > (1u << 30) ||
        (chunk & (chunk - 1)) != 0 ||
        count != (static_cast<std::uint64_t>(size) + chunk - 1) / chunk) {
        return e;
    }
    std::size_t length = 52 + 16 * count;
    if (after < length) {
        e.code = RESULT_DECOMPRESS_TRUNCATED;
        return e;
    }
    std::size_t end = stream_end + length;
    if (le(f, end - 24, 8) != length || !magic_at(f, end - 8, END) ||
        le(f, end - 16, 8) != check_hash(f.data() + stream_end, length - 16) ||
        le(f, stream_end + 20, 8) != check_hash(f.data(), header_bytes)) {
        return e;
    }
    for (std::uint64_t k = 0; k < count; ++k) {
        std::uint64_t offset = le(f, stream_end + 28 + 16 * k, 8);
        std::uint64_t before = k == 0 ? 0 : le(f, stream_end + 28 + 16 * (k - 1), 8);
        if (k == 0 ? offset != 0
                   : offset <= before || offset >= static_cast<std::uint64_t>(stream_bits)) {
            return e;
        }
    }
    e.code = 0;
    e.present = true;
    e.ignored = static_cast<std::int64_t>(after - length);
    e.chunk_bytes = chunk;
    e.count = count;
    return e;
}

// A trailer laid out from the fields in data (flags, chunk size), chunk starts where
// one-bit codes put them, checksums taken from data: the reader checks no chunk.
void lay_out(std::vector<std::uint8_t>& f, std::size_t header_bytes, std::int64_t size,
             const std::uint8_t* data, std::size_t length) {
    std::uint8_t flags = length > 0 ? data[0] : 0;
    std::uint8_t exponent = length > 1 ? data[1] : 0;
    std::uint64_t chunk = exponent >= 240 ? exponent : std::uint64_t(1) << (16 + exponent % 15);
    std::uint64_t count = chunk > 0 ? (static_cast<std::uint64_t>(size) + chunk - 1) / chunk : 1;
    if (count > 64) count = 64;
    if (flags & 0x02) count += 1;
    std::size_t at = f.size();
    f.resize(at + 52 + 16 * count);
    std::memcpy(f.data() + at, START, 8);
    put(f, at + 8, flags & 0x01 ? 2 : 1, 4);
    put(f, at + 12, chunk, 4);
    put(f, at + 16, count, 4);
    put(f, at + 20, check_hash(f.data(), header_bytes) ^ (flags & 0x04 ? 1 : 0), 8);
    for (std::uint64_t k = 0; k < count; ++k) {
        std::uint64_t offset = k * chunk;  // one bit per byte
        if (flags & 0x08 && k == 0) offset = 1;
        if (flags & 0x10 && k == count - 1) offset = static_cast<std::uint64_t>(size) + k;
        put(f, at + 28 + 16 * k, offset, 8);
        std::uint64_t sum = 0;
        for (std::size_t i = 0; i < 8 && 2 + 8 * k + i < length; ++i) {
            sum |= std::uint64_t(data[2 + 8 * k + i]) << (8 * i);
        }
        put(f, at + 36 + 16 * k, sum, 8);
    }
    std::size_t end = f.size();
    put(f, end - 24, (end - at) + (flags & 0x20 ? 16 : 0), 8);
    put(f, end - 16, check_hash(f.data() + at, end - at - 16) ^ (flags & 0x40 ? 1 : 0), 8);
    std::memcpy(f.data() + end - 8, END, 8);
    if (flags & 0x80) f[end - 1] ^= 0x20;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::int64_t plain = SIZES[data[0] & 3];
    bool build = (data[0] & 4) != 0;
    // Header and stream: two values, one-bit codes, so plain bits in all.
    std::string text = "eon;" + std::to_string(plain) + ";'a'" + std::to_string(plain - plain / 2) +
                       "'b'" + std::to_string(plain / 2) + "\r\n";
    std::vector<std::uint8_t> f(text.begin(), text.end());
    std::size_t header_bytes = f.size();
    f.resize(header_bytes + static_cast<std::size_t>((plain + 7) / 8), 0);
    std::size_t stream_end = f.size();
    const std::uint8_t* rest = data + 1;
    std::size_t rest_bytes = size - 1;
    if (build) {
        lay_out(f, header_bytes, plain, rest, rest_bytes);
        // Then one byte changed (a position in the file counted from the stream's end,
        // and the change), and whatever is left appended.
        std::size_t used = rest_bytes < 34 ? rest_bytes : 34;
        if (rest_bytes >= used + 3) {
            std::size_t at = stream_end +
                             (rest[used] | rest[used + 1] << 8) % (f.size() - stream_end);
            f[at] ^= rest[used + 2];
            used += 3;
        }
        f.insert(f.end(), rest + used, rest + rest_bytes);
    } else {
        f.insert(f.end(), rest, rest + rest_bytes);
    }

    std::string path = fuzz_path("trailer.eon");
    fuzz_write_file(path, f.data(), f.size());
    std::FILE* input = std::fopen(path.c_str(), "rb");
    FUZZ_CHECK(input != nullptr);
    trailer_found found;
    int status = read_check_trailer({input, nullptr}, static_cast<std::int64_t>(stream_end),
                                    static_cast<std::int64_t>(f.size() - stream_end), plain,
                                    check_hash(f.data(), header_bytes), plain, &found);
    std::fclose(input);
    expectation e = expect(f, header_bytes, stream_end, plain, plain);
    FUZZ_CHECK(status == e.code);
    if (status == 0) {
        FUZZ_CHECK((found.trailer.bytes != nullptr) == e.present);
        FUZZ_CHECK(found.ignored_bytes == e.ignored);
        if (e.present) {
            FUZZ_CHECK(found.trailer.chunk_bytes == e.chunk_bytes);
            FUZZ_CHECK(found.trailer.chunk_count == e.count);
            FUZZ_CHECK(found.trailer.length == static_cast<std::int64_t>(52 + 16 * e.count));
            for (std::uint32_t k = 0; k < found.trailer.chunk_count; ++k) {
                FUZZ_CHECK(chunk_bit_offset(found.trailer, k) ==
                           le(f, stream_end + 28 + 16 * k, 8));
                FUZZ_CHECK(chunk_checksum(found.trailer, k) == le(f, stream_end + 36 + 16 * k, 8));
            }
        }
    } else {
        FUZZ_CHECK(found.trailer.bytes == nullptr);
    }
    free_check_trailer(&found.trailer);
    return 0;
}
