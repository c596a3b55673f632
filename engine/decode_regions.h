// decode_regions.h -- the bit decoder's interleaved regions: a large window of the
// stream cut into regions decoded side by side in one loop, each kept only once it
// is proven to continue the region before it exactly. decode_regions.cpp decodes
// them; the driver (decode_bits.cpp) sizes the buffers and writes the slices.
#ifndef EON_DECODE_REGIONS_H
#define EON_DECODE_REGIONS_H

#include "decode_cursor.h"

#include <cstddef>
#include <cstdint>

// Regions. Region 0 starts at the exact position; every other region starts at a
// byte of its own choosing and records where its first SYNC_CODES codes start. The
// region before it then decodes on, one code at a time, until one of its code starts
// is one of those: from that bit on both decode the same codes, because a code start
// fixes all that follows. Where no recorded start is met the later regions are
// dropped (their bytes are decoded again from where the last kept region ended), so
// the output never differs from one stream.
//
// Regions at all.
// Why: one stream is one chain of dependent lookups; several regions of it, decoded
//   in one loop, keep several chains in flight.
// Measured: BM_Decode, one stream -> four regions: uniform input (one 8-bit code per
//   lookup, where the chain is the limit) 300 -> 590 MB/s, text 620 -> 830 MB/s.
//
// REGIONS: three on x86-64, two on i686.
// Why: with four, x86-64 keeps a region's bit count and output pointer on the stack;
//   the registers of i686 hold no more than two regions.
// Measured: eon_throughput's decode column on bench/compare's corpora, four -> three
//   regions, six runs in turn: text 640..700 -> 760..810, binary 550..770 -> 680..740,
//   long codes 1180..1350 -> 1420..1830 MB/s.
constexpr int REGIONS = WORD_BITS == 64 ? 3 : 2;
static_assert(REGIONS == 2 || REGIONS == 3, "decode_interleaved has a body for 2 and for 3");

// MAX_FAILED_WINDOWS: after this many windows in a row whose later regions were
// dropped, the file goes on as one stream.
// Why: synchronisation fails now and then (a long run of one 2-bit code keeps a
//   region on the wrong bit parity for thousands of codes, as the zeros of ELF files
//   do) and always for some codes (3-bit codes only, from a byte whose bit position
//   is not a multiple of 3); a failed window decodes its later regions twice.
// Measured: eon_throughput's decode column on bench/compare's binary (ELF) corpus:
//   530..590 MB/s with regions given up at the first failure, 725..735 after 8.
constexpr int MAX_FAILED_WINDOWS = 8;
// The code starts a region records, and so does a stretch of a restore on threads
// (restore_chunks.cpp), which synchronises the same way.
constexpr int SYNC_CODES = 256;
constexpr int BATCH_MIN_BYTES = 64 * 1024;  // smaller windows go as one stream
// A region's longest output: one byte per bit of its share, of the codes it decodes
// on into the next region, and of a last round, plus the four-byte stores.
constexpr std::size_t SYNC_TAIL_BYTES = SYNC_CODES * MAX_CODE_BITS / 8 + 2 * ROUND_IN_BYTES;
constexpr std::size_t REGION_OUT_BYTES =
    (IO_BLOCK_BYTES / REGIONS + REGIONS + SYNC_TAIL_BYTES) * 8 + 2 * ROUND_OUT_BYTES;

// Where the regions of a window write: out[k], REGION_OUT_BYTES each. Region 0 starts
// at the exact position, so that its bytes may go straight where they belong in the
// caller's output instead, where they need no copy: out[0] is then that place
// (decode_window chooses, window by window), first_buffer region 0's own buffer.
struct region_buffers {
    unsigned char* out[REGIONS];
    std::uint32_t starts[REGIONS][SYNC_CODES];  // recorded code starts, bits from the block
    unsigned char* first_buffer;
};

// Takes each region's buffer; false, holding nothing, when memory is short.
bool take_region_buffers(region_buffers* buffers);
void give_back_region_buffers(region_buffers* buffers);

// A decoded slice of one region: out[from, to) is exact output, whose codes lie at
// bits [from_bit, to_bit) counted from the block's first bit (negative where the
// first codes came from bits the cursor still held of bytes before the block).
struct region_slice {
    std::size_t from, to;
    std::int64_t from_bit, to_bit;
};

// Each region's share holds the codes whose starts it records, so that they start
// within the share: the window is at least BATCH_MIN_BYTES - ROUND_IN_BYTES bytes.
static_assert((BATCH_MIN_BYTES - ROUND_IN_BYTES) / REGIONS >=
                  SYNC_CODES * MAX_CODE_BITS / 8 + ROUND_IN_BYTES,
              "a region's share holds its recorded codes");

// Decodes the block's bytes from c onwards as REGIONS regions. Fills slices (a
// region dropped after a failed synchronisation gets an empty slice), moves c to the
// exact end of what the slices hold, and answers false when a region was dropped.
// counts (nullptr: none) then counts what the slices hold, by entry and by byte
// (walk_counts: to be folded). Needs in_end - c.in_next >= BATCH_MIN_BYTES -
// ROUND_IN_BYTES, and ROUND_IN_BYTES readable bytes after in_end: a region's last
// codes may run past its share.
bool decode_regions(cursor& c, const unsigned char* block, const unsigned char* in_end,
                    const decode_table& table, region_buffers& buffers,
                    region_slice slices[REGIONS], walk_counts* counts);

#endif  // EON_DECODE_REGIONS_H
