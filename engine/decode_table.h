// decode_table.h -- the bit decoder's lookup tables: a first level over the next
// TABLE_BITS stream bits that gives every code ending within them (up to four bytes
// at once), a second level for longer codes, and the byte map used when every code
// is 8 bits. Built from the rebuilt tree by decode_table.cpp.
#ifndef EON_DECODE_TABLE_H
#define EON_DECODE_TABLE_H

#include "decoder.h"

#include <cstdint>

// TABLE_BITS: the first level looks up 11 stream bits.
// Why: its entries (16 KiB) stay in the L1 cache beside the other state.
// Measured: BM_Decode, 11 -> 12 bits (32 KiB): text 780 -> 880 MB/s, but binary
//   565 -> 520 MB/s.
constexpr int TABLE_BITS = 11;
constexpr int TABLE_SIZE = 1 << TABLE_BITS;
// SYMBOLS_PER_ENTRY: up to four codes per lookup.
// Why: text averages about two codes per 11 bits, skewed input more.
// Measured: BM_Decode, one stream, one code -> up to four per lookup: text 300 ->
//   620 MB/s.
constexpr int SYMBOLS_PER_ENTRY = 4;

// One table entry: the codes that end within the TABLE_BITS bits of its index.
struct table_entry {
    unsigned char symbols[SYMBOLS_PER_ENTRY];  // stored four at a time, `count` of them kept
    std::uint8_t count;                        // 1..4; 0: the first code is longer
    std::uint8_t bits;                         // stream bits the `count` codes take
    std::uint8_t first_bits;                   // bits of the first code alone
    std::uint8_t unused;
};

// Second level, for codes longer than TABLE_BITS: each node that the first level
// reaches after TABLE_BITS bits gets a table over the next `width` bits (up to
// SUB_BITS, as deep as its deepest leaf). An entry gives the leaf and its bits beyond
// the first level, or, for a code longer still, the node to walk on from bit by bit.
// Why: real binaries give many of their bytes such codes.
// Measured: eon_throughput's decode column on bench/compare's binary (ELF) corpus,
//   bit by bit -> this level: 540 -> 530..590 MB/s, within this machine's noise (both
//   while regions were still given up at their first failure).
constexpr int SUB_BITS = 8;
// At most 255 merged nodes, so no more than 255 second-level tables.
constexpr int SUB_ENTRIES = (SYMBOL_COUNT - 1) << SUB_BITS;

struct sub_entry {
    const decode_node* node;  // bits 0: walk on from here; else the leaf
    std::uint8_t bits;        // stream bits after the first level; 0: walk on
};

struct sub_table {
    std::uint32_t first;  // its entries: sub[first .. first + 2^width)
    std::uint32_t width;
};

struct decode_table {
    table_entry entry[TABLE_SIZE];
    sub_table subtree[TABLE_SIZE];  // where count is 0
    sub_entry sub[SUB_ENTRIES];
    unsigned char byte_map[SYMBOL_COUNT];  // stream byte to byte, where all codes are 8 bits
    int shortest_code;  // bits of the tree's shortest code (1..8): the most bytes a bit gives
};

// What the table walk decoded, counted as it goes (the byte counts that check a
// file without the check trailer): the lookups of each first-level entry, each
// standing for the entry's codes, and the bytes of the codes decoded otherwise (long
// codes, codes one at a time, the plain walk). Counts wrap modulo 2^32: the bytes
// that a region decoded and dropped are taken off again, and each true count is
// below 2^31 (an entry of codes gives a byte or more a lookup; the lookups of a long
// code's entry, which may wrap, stand for nothing).
// Why: one increment a lookup (1.4 to 2.6 bytes) instead of one a byte, beside work
//   that the decoder does anyway.
// Measured: eon -t -T1 on bench/compare's 100 MB corpora without the trailer, the
//   bytes counted as handed over -> by the walk, 16 runs in turn, best: text 979 ->
//   1217 MB/s, binary 901 -> 1095, skewed 1330 -> 1894. The count then costs 9 to
//   11% of that time (text 1468 MB/s without it).
struct walk_counts {
    std::uint32_t entry[TABLE_SIZE];
    std::uint32_t symbol[SYMBOL_COUNT];
};

// Adds each entry's lookups to the counts of its codes' bytes, and clears them.
void fold_walk_counts(walk_counts* counts, const decode_table& table);

// True when every merged node below root has both children and no leaf lies deeper
// than MAX_CODE_BITS: the trees that rebuild_tree makes from a checked header. A
// missing child leaves the plain walk in place, which no table can express.
bool table_can_decode(const decode_node* root);

// Fills table's entry, subtree and sub arrays and shortest_code for the tree at root,
// which table_can_decode accepted. Leaves byte_map alone.
void build_table(decode_table* table, const decode_node* root);

// Fills byte_map, stream byte to byte, when every one of the 256 byte values has an
// 8-bit code in the tree at root; answers false (byte_map partly filled) otherwise.
bool build_byte_map(unsigned char byte_map[SYMBOL_COUNT], const decode_node* root);

#endif  // EON_DECODE_TABLE_H
