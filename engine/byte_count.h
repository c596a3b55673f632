// byte_count.h -- the histogram of a block of bytes, shared by both passes of the
// encoder: the count that builds the tree and the count that checks the input did
// not change before it was coded.
#ifndef EON_BYTE_COUNT_H
#define EON_BYTE_COUNT_H

#include "eon_format.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// Eight count tables, one per byte of an 8-byte load. Which table counts which byte
// does not matter: only the sum over the tables is used.
// Why: a run of one byte value then updates eight counters in turn instead of
//   waiting on one, and one load serves eight counts.
// Measured: BM_CountAndTree, four tables and byte loads -> eight and word loads:
//   uniform input 1.9 -> 2.85 GB/s, text 1.9 GB/s either way.
constexpr int COUNT_LANES = 8;

using byte_counts = std::uint32_t[COUNT_LANES][SYMBOL_COUNT];

inline void count_bytes(byte_counts counts, const unsigned char* data, std::size_t length) {
    std::size_t i = 0;
    for (; i + COUNT_LANES <= length; i += COUNT_LANES) {
        std::uint64_t eight;
        std::memcpy(&eight, data + i, sizeof eight);
        for (int lane = 0; lane < COUNT_LANES; ++lane) ++counts[lane][(eight >> (8 * lane)) & 0xFF];
    }
    for (; i < length; ++i) ++counts[0][data[i]];
}

// The count of byte value `value` over all tables.
inline std::int64_t count_of(const byte_counts counts, int value) {
    std::int64_t sum = 0;
    for (int lane = 0; lane < COUNT_LANES; ++lane) sum += counts[lane][value];
    return sum;
}

#endif  // EON_BYTE_COUNT_H
