// bit_io.h -- the machine word that the bit writer and the bit reader work in, and
// big-endian loads and stores of it. The word is the register width: 64 bits on
// x86-64, 32 bits on i686.
// Why: on i686 a 64-bit word costs two registers and a carry on every shift.
// Measured: eon_throughput, g++ -m32 build, 64-bit word -> 32-bit word, two runs each:
//   compress text 112..114 -> 227..253 MB/s, binary 114..131 -> 236..247 MB/s;
//   decode text 255..290 -> 415..434 MB/s.
//
// Format notes: stream bits are packed MSB first, so the earliest bit of a loaded
// word is its top bit and a word stored big-endian lands in stream order.
#ifndef EON_BIT_IO_H
#define EON_BIT_IO_H

#include <cstddef>
#include <cstdint>
#include <cstring>

using bit_word = std::uintptr_t;
constexpr int WORD_BITS = static_cast<int>(sizeof(bit_word) * 8);
constexpr int WORD_BYTES = static_cast<int>(sizeof(bit_word));
static_assert(WORD_BITS == 32 || WORD_BITS == 64, "the bit I/O knows 32- and 64-bit words");

// A refill leaves at least this many unread bits in the reader's word: a whole
// word less the up to 7 bits of a partly used byte (56 or 24).
constexpr int REFILL_MIN_BITS = WORD_BITS - 8;

// Reverses the bytes of v on a little-endian machine; leaves v alone on a big-endian one.
inline bit_word to_big_endian(bit_word v) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    return v;
#elif defined(__GNUC__)
    if constexpr (WORD_BITS == 64) {
        return static_cast<bit_word>(__builtin_bswap64(static_cast<std::uint64_t>(v)));
    } else {
        return static_cast<bit_word>(__builtin_bswap32(static_cast<std::uint32_t>(v)));
    }
#else
    bit_word r = 0;
    for (int i = 0; i < WORD_BYTES; ++i, v >>= 8) r = r << 8 | (v & 0xFF);
    return r;
#endif
}

// The WORD_BYTES bytes at p as one word, p[0] in the top byte: one unaligned load
// and, on x86, one byte swap.
inline bit_word load_be_word(const unsigned char* p) {
    bit_word v;
    std::memcpy(&v, p, sizeof v);
    return to_big_endian(v);
}

// Stores v at p, its top byte first.
inline void store_be_word(unsigned char* p, bit_word v) {
    v = to_big_endian(v);
    std::memcpy(p, &v, sizeof v);
}

#endif  // EON_BIT_IO_H
