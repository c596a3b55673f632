// decode_regions.h -- the bit decoder's interleaved regions: a large window of the
// stream cut into regions decoded side by side in one loop, each kept only once it
// is proven to continue the region before it exactly. decode_regions.cpp decodes
// them; the driver (decode_bits.cpp) sizes the buffers and writes the slices.
#ifndef EON_DECODE_REGIONS_H
#define EON_DECODE_REGIONS_H

#include "decode_cursor.h"

#include <cstddef>
#include <cstdint>

// Regions. One stream has one chain of dependent lookups; several regions of it,
// decoded in one loop, keep several chains in flight. Region 0 starts at the exact
// position; every other region starts at a byte of its own choosing and records
// where its first SYNC_CODES codes start. The region before it then decodes on,
// one code at a time, until one of its code starts is one of those: from that bit
// on both decode the same codes, because a code start fixes all that follows.
// Where no recorded start is met the later regions are dropped (their bytes are
// decoded again from where the last kept region ended), so the output never differs
// from one stream. That happens now and then (a long run of one 2-bit code keeps a
// region on the wrong bit parity for thousands of codes, as the zeros of ELF files
// do), and always for some codes (3-bit codes only, from a byte whose bit position
// is not a multiple of 3): after MAX_FAILED_WINDOWS failures in a row the file goes
// on as one stream (ELF corpus, decode only: 530..590 MB/s with regions given up at
// the first failure, 725..735 so).
constexpr int MAX_FAILED_WINDOWS = 8;
// BM_Decode: uniform input (one 8-bit code per lookup, the chain is the limit) 300 ->
// 590 MB/s, text 620 -> 830 MB/s, four regions against one stream. Three regions on
// x86-64: four keep a region's bit count and output pointer on the stack (corpora,
// decode only, six runs in turn: text 640..700 -> 760..810, binary 550..770 ->
// 680..740, long codes 1180..1350 -> 1420..1830 MB/s); two on i686, whose registers
// hold no more.
constexpr int REGIONS = WORD_BITS == 64 ? 3 : 2;
static_assert(REGIONS >= 2 && REGIONS <= 4, "decode_interleaved names each region");
constexpr int SYNC_CODES = 256;
constexpr int BATCH_MIN_BYTES = 64 * 1024;  // smaller windows go as one stream
// A region's longest output: one byte per bit of its share, of the codes it decodes
// on into the next region, and of a last round, plus the four-byte stores.
constexpr std::size_t SYNC_TAIL_BYTES = SYNC_CODES * MAX_CODE_BITS / 8 + 2 * ROUND_IN_BYTES;
constexpr std::size_t REGION_OUT_BYTES =
    (IO_BLOCK_BYTES / REGIONS + REGIONS + SYNC_TAIL_BYTES) * 8 + 2 * ROUND_OUT_BYTES;

struct region_buffers {
    unsigned char* out[REGIONS];                // REGION_OUT_BYTES each
    std::uint32_t starts[REGIONS][SYNC_CODES];  // recorded code starts, bits from the block
};

// A decoded slice of one region: out[from, to) is exact output, whose codes lie at
// bits [from_bit, to_bit) counted from the block's first bit (negative where the
// first codes came from bits the cursor still held of bytes before the block).
struct region_slice {
    std::size_t from, to;
    std::int64_t from_bit, to_bit;
};

// Decodes the block's bytes from c onwards as REGIONS regions. Fills slices (a
// region dropped after a failed synchronisation gets an empty slice), moves c to the
// exact end of what the slices hold, and answers false when a region was dropped.
bool decode_regions(cursor& c, const unsigned char* block, const unsigned char* in_end,
                    const decode_table& table, region_buffers& buffers,
                    region_slice slices[REGIONS]);

#endif  // EON_DECODE_REGIONS_H
