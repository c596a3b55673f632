// byte_count.h -- the histogram of a block of bytes, shared by both passes of the
// encoder: the count that builds the tree and the count that checks the input did
// not change before it was coded.
#ifndef EON_BYTE_COUNT_H
#define EON_BYTE_COUNT_H

#include "eon_format.h"

#include <cstddef>
#include <cstdint>

// Eight count tables, one per byte of each eight in a row. Which table counts which
// byte does not matter: only the sum over the tables is used.
// Why: a run of one byte value then updates eight counters in turn instead of
//   waiting on one.
// Measured: BM_CountAndTree, four tables and byte loads -> eight and word loads:
//   uniform input 1.9 -> 2.85 GB/s, text 1.9 GB/s either way.
// Each byte loaded alone, not cut out of a 64-bit load.
// Why: a load is one instruction, a byte cut out of a word two (a shift and a
//   mask), and on i686 a 64-bit word is two registers.
// Measured: eight tables, 10 MB of bench/compare's corpora in memory, best of 15,
//   64-bit loads -> byte loads: x86-64 text 4093 -> 4213 MB/s, skewed 3981 -> 4261,
//   uniform 3783 -> 3847; g++ -m32 text 3560 -> 4105, skewed 3514 -> 4543, uniform
//   3888 -> 3983. Four or sixteen tables, or 32-bit loads, were no faster.
constexpr int COUNT_LANES = 8;

using byte_counts = std::uint32_t[COUNT_LANES][SYMBOL_COUNT];

inline void count_bytes(byte_counts counts, const unsigned char* data, std::size_t length) {
    std::size_t i = 0;
    for (; i + COUNT_LANES <= length; i += COUNT_LANES) {
#pragma GCC unroll 8
        for (int lane = 0; lane < COUNT_LANES; ++lane) ++counts[lane][data[i + lane]];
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
