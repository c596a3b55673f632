// decode_regions.cpp -- the interleaved regions of the bit decoder: each region
// after the first starts at a byte of its own, the regions take turns by lookup in
// one loop, and each region decodes on code by code until it meets a code start that
// the next one recorded (the scheme and its figures: decode_regions.h).
#include "decode_regions.h"

#include "allocation.h"

#include <cassert>

namespace {

// Bit position of a cursor from base.
inline std::size_t bit_position(const cursor& c, const unsigned char* base) {
    return static_cast<std::size_t>(c.in_next - base) * 8 - c.bit_count;
}

// The same, signed: after a refill of the block, the cursor may still hold bits of
// bytes before it.
inline std::int64_t signed_bit_position(const cursor& c, const unsigned char* base) {
    return static_cast<std::int64_t>(c.in_next - base) * 8 - static_cast<std::int64_t>(c.bit_count);
}

// One code, alone.
template <bool counting>
inline void decode_one(cursor& c, const decode_table& table, unsigned char*& out,
                       walk_counts* counts) {
    refill(c);
    const table_entry& e = table.entry[table_index(c)];
    if (e.count == 0) {
        decode_long_code<counting>(c, table, out, counts);
        return;
    }
    if constexpr (counting) ++counts->symbol[e.symbols[0]];
    *out++ = e.symbols[0];
    consume(c, e.first_bits);
}

// Takes the bytes bytes[0..n), which the walk counted, off the counts again.
void drop_counted(walk_counts* counts, const unsigned char* bytes, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) --counts->symbol[bytes[i]];
}

// Rounds of every region in turn while each has ROUND_IN_BYTES before its limit.
// Every region has room for all it can decode (REGION_OUT_BYTES), so only the input
// bounds the loop. There is one body per region count, since the cursors are named.
//
// The cursors as named locals, not array elements.
// Why: only so does gcc keep them in registers.
// Measured: BM_Decode, array elements -> named locals: uniform input 280 -> 590 MB/s,
//   text 580 -> 830 MB/s.
//
// The regions take turns by lookup, not by round.
// Why: the out-of-order core then sees independent lookups side by side.
// Measured: BM_Decode, four regions, turns by round -> by lookup: text 830 ->
//   950..1400 MB/s, binary 565 -> 1030 MB/s.
template <bool counting>
void decode_interleaved(cursor at[REGIONS], unsigned char* out[REGIONS],
                        const unsigned char* const limit[REGIONS], const decode_table& table,
                        walk_counts* counts) {
    if constexpr (REGIONS == 3) {
        cursor c0 = at[0], c1 = at[1], c2 = at[2];
        unsigned char *o0 = out[0], *o1 = out[1], *o2 = out[2];
        while (limit[0] - c0.in_next >= ROUND_IN_BYTES && limit[1] - c1.in_next >= ROUND_IN_BYTES &&
               limit[2] - c2.in_next >= ROUND_IN_BYTES) {
            refill(c0), refill(c1), refill(c2);
            unsigned last0 = 0, last1 = 0, last2 = 0;
#pragma GCC unroll 8
            for (int step = 0; step < STEPS_PER_REFILL; ++step) {
                last0 = step_codes<counting>(c0, table, o0, counts);
                last1 = step_codes<counting>(c1, table, o1, counts);
                last2 = step_codes<counting>(c2, table, o2, counts);
            }
            if (last0 == 0) decode_long_code<counting>(c0, table, o0, counts);
            if (last1 == 0) decode_long_code<counting>(c1, table, o1, counts);
            if (last2 == 0) decode_long_code<counting>(c2, table, o2, counts);
        }
        at[0] = c0, at[1] = c1, at[2] = c2;
        out[0] = o0, out[1] = o1, out[2] = o2;
    } else {
        cursor c0 = at[0], c1 = at[1];
        unsigned char *o0 = out[0], *o1 = out[1];
        while (limit[0] - c0.in_next >= ROUND_IN_BYTES && limit[1] - c1.in_next >= ROUND_IN_BYTES) {
            refill(c0), refill(c1);
            unsigned last0 = 0, last1 = 0;
#pragma GCC unroll 8
            for (int step = 0; step < STEPS_PER_REFILL; ++step) {
                last0 = step_codes<counting>(c0, table, o0, counts);
                last1 = step_codes<counting>(c1, table, o1, counts);
            }
            if (last0 == 0) decode_long_code<counting>(c0, table, o0, counts);
            if (last1 == 0) decode_long_code<counting>(c1, table, o1, counts);
        }
        at[0] = c0, at[1] = c1;
        out[0] = o0, out[1] = o1;
    }
}

template <bool counting>
bool decode_regions_counting(cursor& c, const unsigned char* block, const unsigned char* in_end,
                             const decode_table& table, region_buffers& buffers,
                             region_slice slices[REGIONS], walk_counts* counts) {
    assert(in_end - c.in_next >= BATCH_MIN_BYTES - ROUND_IN_BYTES);
    std::size_t share = static_cast<std::size_t>(in_end - c.in_next) / REGIONS;
    cursor at[REGIONS];
    const unsigned char* limit[REGIONS];
    unsigned char* out[REGIONS];
    at[0] = c;
    for (int k = 1; k < REGIONS; ++k) at[k] = {c.in_next + k * share, 0, 0};
    for (int k = 0; k < REGIONS; ++k) {
        limit[k] = k + 1 < REGIONS ? at[k + 1].in_next : in_end;
        out[k] = buffers.out[k];
    }
    for (int k = 1; k < REGIONS; ++k) {
        for (int i = 0; i < SYNC_CODES; ++i) {
            buffers.starts[k][i] = static_cast<std::uint32_t>(bit_position(at[k], block));
            decode_one<counting>(at[k], table, out[k], counts);
        }
        assert(at[k].in_next <= limit[k]);  // the recorded codes start within the share
    }
    // Every region has room for all it can decode (REGION_OUT_BYTES), so only the
    // input bounds the loop; a round ends at or before its region's limit.
    decode_interleaved<counting>(at, out, limit, table, counts);
    for (int k = 0; k < REGIONS; ++k) {
        out[k] = decode_stream<counting>(at[k], table, out[k], buffers.out[k] + REGION_OUT_BYTES,
                                         limit[k], counts);
        assert(at[k].in_next <= limit[k]);
    }

    // Synchronise: region k decodes code by code until it starts a code where
    // region k + 1 recorded one.
    slices[0].from = 0;
    slices[0].from_bit = signed_bit_position(c, block);
    for (int k = 0; k + 1 < REGIONS; ++k) {
        const std::uint32_t* starts = buffers.starts[k + 1];
        int j = 0;
        for (;;) {
            std::size_t p = bit_position(at[k], block);
            while (j < SYNC_CODES && starts[j] < p) ++j;
            if (j == SYNC_CODES || starts[j] == p) break;
            decode_one<counting>(at[k], table, out[k], counts);
        }
        slices[k].to = static_cast<std::size_t>(out[k] - buffers.out[k]);
        // Decoding on into the next share stopped at its recorded starts, well before
        // in_end, and within the region's buffer.
        assert(at[k].in_next + WORD_BYTES <= in_end + ROUND_IN_BYTES);
        assert(slices[k].to <= REGION_OUT_BYTES);
        slices[k].to_bit = signed_bit_position(at[k], block);
        if (j == SYNC_CODES) {
            for (int rest = k + 1; rest < REGIONS; ++rest) {
                slices[rest] = {0, 0, 0, 0};
                if constexpr (counting) {
                    drop_counted(counts, buffers.out[rest],
                                 static_cast<std::size_t>(out[rest] - buffers.out[rest]));
                }
            }
            c = at[k];
            return false;
        }
        slices[k + 1].from = static_cast<std::size_t>(j);  // one byte per recorded code
        slices[k + 1].from_bit = starts[j];
        if constexpr (counting) drop_counted(counts, buffers.out[k + 1], slices[k + 1].from);
    }
    slices[REGIONS - 1].to = static_cast<std::size_t>(out[REGIONS - 1] - buffers.out[REGIONS - 1]);
    slices[REGIONS - 1].to_bit = signed_bit_position(at[REGIONS - 1], block);
    c = at[REGIONS - 1];
    return true;
}

}  // namespace

bool decode_regions(cursor& c, const unsigned char* block, const unsigned char* in_end,
                    const decode_table& table, region_buffers& buffers,
                    region_slice slices[REGIONS], walk_counts* counts) {
    if (counts != nullptr) {
        return decode_regions_counting<true>(c, block, in_end, table, buffers, slices, counts);
    }
    return decode_regions_counting<false>(c, block, in_end, table, buffers, slices, nullptr);
}

bool take_region_buffers(region_buffers* buffers) {
    bool whole = true;
    for (int k = 0; k < REGIONS; ++k) {
        buffers->out[k] = whole ? static_cast<unsigned char*>(engine_alloc(REGION_OUT_BYTES))
                                : nullptr;
        whole = whole && buffers->out[k] != nullptr;
    }
    buffers->first_buffer = buffers->out[0];
    if (whole) return true;
    give_back_region_buffers(buffers);
    return false;
}

void give_back_region_buffers(region_buffers* buffers) {
    engine_free(buffers->first_buffer);  // out[0] may stand in the caller's output
    for (int k = 1; k < REGIONS; ++k) engine_free(buffers->out[k]);
    for (int k = 0; k < REGIONS; ++k) buffers->out[k] = nullptr;
    buffers->first_buffer = nullptr;
}
