// decode_cursor.h -- the bit decoder's cursor over the stream and the inline steps
// that move it: refill, table lookups of one step and one round, long codes, and the
// single-stream loop. Shared by the driver (decode_bits.cpp) and the interleaved
// regions (decode_regions.cpp); kept inline here so that the hot loops inline them.
#ifndef EON_DECODE_CURSOR_H
#define EON_DECODE_CURSOR_H

#include "bit_io.h"
#include "decode_table.h"

#include <cstring>

// Table steps after one refill, each taking at most TABLE_BITS bits: 5 with 64-bit
// words, 2 with 32-bit words.
constexpr int STEPS_PER_REFILL = REFILL_MIN_BITS / TABLE_BITS;
constexpr int ROUND_OUT_BYTES = STEPS_PER_REFILL * SYMBOLS_PER_ENTRY;
// Input one round may use beyond in_next: STEPS_PER_REFILL codes of any length and
// the word of the last refill.
constexpr int ROUND_IN_BYTES = 64;
static_assert(STEPS_PER_REFILL >= 1, "a refill covers one table step");
static_assert(STEPS_PER_REFILL * MAX_CODE_BITS / 8 + 2 * WORD_BYTES + 1 <= ROUND_IN_BYTES,
              "a round stays within the bytes its loop condition promises");

// Cursor state: `bits` holds `bit_count` unread stream bits at its top, earliest
// highest; below them it may hold copies of the bits that follow, which a refill
// ORs in again at the same places. in_next is the first byte not yet in `bits`.
struct cursor {
    const unsigned char* in_next;
    bit_word bits;
    unsigned bit_count;  // 0..WORD_BITS-1
};

// Tops the word up to at least REFILL_MIN_BITS bits with whole bytes, without a
// branch; reads WORD_BYTES bytes at in_next.
inline void refill(cursor& c) {
    c.bits |= load_be_word(c.in_next) >> c.bit_count;
    c.in_next += (WORD_BITS - 1 - c.bit_count) >> 3;
    c.bit_count |= REFILL_MIN_BITS;
}

inline unsigned table_index(const cursor& c) {
    return static_cast<unsigned>(c.bits >> (WORD_BITS - TABLE_BITS));
}

inline void consume(cursor& c, unsigned n) {
    c.bits <<= n;
    c.bit_count -= n;
}

// A code longer than TABLE_BITS: one second-level lookup, then, for a code longer
// than both levels, one bit per step. Needs TABLE_BITS bits in the word; leaves at
// least REFILL_MIN_BITS.
inline void decode_long_code(cursor& c, const decode_table& table, unsigned char*& out) {
    const sub_table& level = table.subtree[table_index(c)];
    consume(c, TABLE_BITS);
    refill(c);  // at least REFILL_MIN_BITS >= SUB_BITS
    const sub_entry& e =
        table.sub[level.first + static_cast<std::uint32_t>(c.bits >> (WORD_BITS - level.width))];
    const decode_node* node = e.node;
    if (e.bits != 0) {
        consume(c, e.bits);
        *out++ = node->symbol;
        refill(c);
        return;
    }
    consume(c, level.width);
    while (!is_leaf(node)) {
        if (c.bit_count == 0) refill(c);  // only 32-bit words run dry inside a code
        node = (c.bits >> (WORD_BITS - 1)) ? node->child1 : node->child0;
        consume(c, 1);
    }
    *out++ = node->symbol;
    refill(c);
}

// One lookup: the codes of a table entry, or one long code. Needs TABLE_BITS bits in
// the word; writes at most SYMBOLS_PER_ENTRY bytes (and may store four) at out.
inline void decode_step(cursor& c, const decode_table& table, unsigned char*& out) {
    const table_entry& e = table.entry[table_index(c)];
    if (e.count == 0) {
        decode_long_code(c, table, out);  // leaves REFILL_MIN_BITS for the steps after it
        return;
    }
    std::memcpy(out, e.symbols, SYMBOLS_PER_ENTRY);  // one store; count of them kept
    out += e.count;
    consume(c, e.bits);
}

// One round: a refill, then STEPS_PER_REFILL lookups. Writes at most
// ROUND_OUT_BYTES bytes at out and reads at most ROUND_IN_BYTES at in_next.
inline void decode_round(cursor& c, const decode_table& table, unsigned char*& out) {
    refill(c);
#pragma GCC unroll 8
    for (int step = 0; step < STEPS_PER_REFILL; ++step) decode_step(c, table, out);
}

// Rounds from c while ROUND_IN_BYTES remain before in_end and ROUND_OUT_BYTES before
// out_limit; moves c on and answers the new output position.
// The cursor is copied into a local: the output stores go through unsigned char*,
// which may alias any object in memory, so a cursor left there is stored and loaded
// again around every store (see decode_interleaved, decode_regions.cpp, for the figure).
inline unsigned char* decode_stream(cursor& c, const decode_table& table, unsigned char* out,
                                    unsigned char* out_limit, const unsigned char* in_end) {
    cursor at = c;
    while (in_end - at.in_next >= ROUND_IN_BYTES && out_limit - out >= ROUND_OUT_BYTES) {
        decode_round(at, table, out);
    }
    c = at;
    return out;
}

#endif  // EON_DECODE_CURSOR_H
