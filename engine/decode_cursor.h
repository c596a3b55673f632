// decode_cursor.h -- the bit decoder's cursor over the stream and the inline steps
// that move it: refill, table lookups of one step and one round, long codes, and the
// single-stream loop. Shared by the reader's loops (bit_reader.h) and the interleaved
// regions (decode_regions.cpp); kept inline here so that the hot loops inline them.
#ifndef EON_DECODE_CURSOR_H
#define EON_DECODE_CURSOR_H

#include "bit_io.h"
#include "decode_table.h"

#include <cassert>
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
// branch. Needs bit_count < WORD_BITS (always so between steps); reads the WORD_BYTES
// bytes in_next[0 .. WORD_BYTES - 1].
//
// How the three lines work (bit_count = 8q + r, r = bit_count % 8):
//   - The load is the next WORD_BYTES stream bytes, the earliest in the top byte.
//     Shifted right by bit_count, its first bit lands just below the bit_count valid
//     bits, which is where the stream goes on: the byte at in_next is the first one
//     not yet counted in `bits`.
//   - ORing it in is right although the bits below the valid ones are not cleared:
//     each of them is 0 (consume shifts zeros in from below) or a stale copy of the
//     very stream bit that this load puts there, left by the previous refill, which
//     loaded the same byte at the same place (consume moved word and copy alike).
//     A bit ORed with 0 or with itself stays that bit.
//   - in_next steps over (WORD_BITS - 1 - bit_count) >> 3 bytes: the most whole bytes
//     that fit below the valid bits while the count stays below WORD_BITS (a shift by
//     a full WORD_BITS, in the next refill, would be undefined). With 64-bit words
//     that is 7 - q bytes.
//   - The count then is bit_count + 8 * (7 - q) = 56 + r with 64-bit words (24 + r with
//     32-bit ones): REFILL_MIN_BITS + r. REFILL_MIN_BITS = WORD_BITS - 8 has every bit
//     from bit 3 up set, and bit_count < WORD_BITS has no bit above those, so
//     `bit_count |= REFILL_MIN_BITS` keeps r and sets the rest: the same sum.
//   - What the count does not take of the load, 8 - r bits, stays below the valid
//     bits: the first bits of the byte now at in_next, the stale copy that the next
//     refill ORs in again. Nothing else ever sits there.
//   - The load reads WORD_BYTES bytes at in_next, up to WORD_BYTES - 1 of them past
//     the new in_next. So the fast loops stop ROUND_IN_BYTES before the end of the
//     data (decode_stream, decode_regions), and the read block carries IN_SLACK zero
//     bytes after its data besides (bit_reader.h).
inline void refill(cursor& c) {
    assert(c.bit_count < static_cast<unsigned>(WORD_BITS));
    c.bits |= load_be_word(c.in_next) >> c.bit_count;
    c.in_next += (WORD_BITS - 1 - c.bit_count) >> 3;
    c.bit_count |= REFILL_MIN_BITS;
}

inline unsigned table_index(const cursor& c) {
    return static_cast<unsigned>(c.bits >> (WORD_BITS - TABLE_BITS));
}

inline void consume(cursor& c, unsigned n) {
    assert(n <= c.bit_count);
    c.bits <<= n;
    c.bit_count -= n;
}

// The steps below take `counting` as a template argument: with it they count what
// they decode into counts (walk_counts, decode_table.h), without it counts is unused
// and the steps are those of before.

// A code longer than TABLE_BITS: one second-level lookup, then, for a code longer
// than both levels, one bit per step. Needs TABLE_BITS bits in the word; leaves at
// least REFILL_MIN_BITS.
template <bool counting>
inline void decode_long_code(cursor& c, const decode_table& table, unsigned char*& out,
                             walk_counts* counts) {
    assert(c.bit_count >= static_cast<unsigned>(TABLE_BITS));
    const sub_table& level = table.subtree[table_index(c)];
    consume(c, TABLE_BITS);
    refill(c);  // at least REFILL_MIN_BITS >= SUB_BITS
    const sub_entry& e =
        table.sub[level.first + static_cast<std::uint32_t>(c.bits >> (WORD_BITS - level.width))];
    const decode_node* node = e.node;
    if (e.bits != 0) {
        consume(c, e.bits);
        if constexpr (counting) ++counts->symbol[node->symbol];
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
    if constexpr (counting) ++counts->symbol[node->symbol];
    *out++ = node->symbol;
    refill(c);
}

// One lookup of a round: the codes of a table entry, without a test for a long code.
// An entry of a long code holds no codes and takes no bits: out and the cursor stay
// where they are, so that every later lookup of the round meets the same entry.
// Needs TABLE_BITS bits in the word; answers the entry's code count (0: a long code).
template <bool counting>
inline unsigned step_codes(cursor& c, const decode_table& table, unsigned char*& out,
                           walk_counts* counts) {
    assert(c.bit_count >= static_cast<unsigned>(TABLE_BITS));
    unsigned index = table_index(c);
    const table_entry& e = table.entry[index];
    if constexpr (counting) ++counts->entry[index];
    std::memcpy(out, e.symbols, SYMBOLS_PER_ENTRY);  // one store; count of them kept
    out += e.count;
    consume(c, e.bits);
    return e.count;
}

// One round: a refill, then STEPS_PER_REFILL lookups, and a long code where one
// stopped them. Writes at most ROUND_OUT_BYTES bytes at out and reads at most
// ROUND_IN_BYTES at in_next.
// The long code is looked for once a round, after its lookups.
// Why: a long code stops every lookup after it (step_codes), so the last lookup's
//   count tells whether one came: one test a round instead of one a lookup.
// Measured: eon -t -T1 on bench/compare's 100 MB corpora, a test a lookup -> a round,
//   16 runs in turn, best: with the trailer text 1280 -> 1350 MB/s, binary 1134 ->
//   1242, skewed 1953 -> 2105; without it text 1226 -> 1279.
template <bool counting>
inline void decode_round(cursor& c, const decode_table& table, unsigned char*& out,
                         walk_counts* counts) {
    refill(c);
    unsigned last = 0;
#pragma GCC unroll 8
    for (int step = 0; step < STEPS_PER_REFILL; ++step) {
        last = step_codes<counting>(c, table, out, counts);
    }
    // The lookups before the long code took at most (STEPS_PER_REFILL - 1) x
    // TABLE_BITS bits of REFILL_MIN_BITS: TABLE_BITS are left.
    if (last == 0) decode_long_code<counting>(c, table, out, counts);
}

// Rounds from c while ROUND_IN_BYTES remain before in_end and ROUND_OUT_BYTES before
// out_limit; moves c on and answers the new output position.
// The cursor is copied into a local.
// Why: the output stores go through unsigned char*, which may alias any object in
//   memory, so a cursor left in memory is stored and loaded again around every store.
// Measured: BM_Decode, one stream, cursor in memory -> local: text 580 -> 620 MB/s
//   (the same in the regions, decode_interleaved: text 580 -> 830 MB/s).
template <bool counting>
inline unsigned char* decode_stream(cursor& c, const decode_table& table, unsigned char* out,
                                    unsigned char* out_limit, const unsigned char* in_end,
                                    walk_counts* counts) {
    cursor at = c;
    while (in_end - at.in_next >= ROUND_IN_BYTES && out_limit - out >= ROUND_OUT_BYTES) {
#ifndef NDEBUG
        const unsigned char* round_in = at.in_next;
        const unsigned char* round_out = out;
#endif
        decode_round<counting>(at, table, out, counts);
        // The round read and wrote no more than the loop's condition made sure of.
        assert(at.in_next - round_in + WORD_BYTES <= ROUND_IN_BYTES);
        assert(out - round_out <= ROUND_OUT_BYTES);
    }
    c = at;
    return out;
}

#endif  // EON_DECODE_CURSOR_H
