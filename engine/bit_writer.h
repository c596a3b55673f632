// bit_writer.h -- the encoder's bit writer as its two drivers share it: the code
// tables packed for the grouped writer (bit_writer.cpp), the coding of one span of
// input, the header text, and the coding of a member's bytes on one thread into a
// sink. write_huffman_file.cpp holds the header's writer and the one-thread driver;
// write_chunks.cpp codes chunks of the input on several threads with them.
#ifndef EON_BIT_WRITER_H
#define EON_BIT_WRITER_H

#include "bit_io.h"
#include "byte_count.h"
#include "check_trailer.h"
#include "encoder.h"

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>

constexpr int ENCODE_SPAN_BYTES = 16 * 1024;  // input bytes coded between output-room checks
// The output block has room for a whole span of the longest codes beyond its fill mark.
constexpr int OUT_BLOCK_BYTES = IO_BLOCK_BYTES;
constexpr int OUT_SPAN_ROOM = ENCODE_SPAN_BYTES * MAX_CODE_BITS / 8 + 2 * WORD_BYTES;
static_assert(OUT_SPAN_ROOM < OUT_BLOCK_BYTES, "a span always fits an emptied block");

struct wide_code {
    std::uint64_t value;  // right-aligned code bits
    int length;           // 0 where the value does not occur
};

// Code tables: packed[v] is the code left-aligned in the word, its length in the low
// LENGTH_BITS bits below it, or a length that fails every room test (the code then
// goes alone, from wide[v]).
// bytewise: all 256 byte values have 8-bit codes (input spread evenly over every
// value), so each code is one whole stream byte, byte_code[v].
// Why: coding is then a translation, byte for byte.
// Measured: BM_Encode, uniform input, groups -> translation: 670 -> 830 MB/s.
struct code_tables {
    bit_word packed[SYMBOL_COUNT];
    wide_code wide[SYMBOL_COUNT];
    bool bytewise;
    unsigned char byte_code[SYMBOL_COUNT];
};

// Fills tables from code_table's codes (bit_writer.cpp).
void pack_codes(const code_entry code_table[SYMBOL_COUNT], code_tables* tables);

// The grouped writer, inline here so that both drivers inline it into their loops.
//
// Between spans the writer's state is (pending, pending_bits): pending_bits (0..7)
// stream bits not yet stored, right-aligned in pending, the earliest highest, bits
// above them stale. The partial byte they make is stored again, completed, by the
// next flush.
//
// Inside a span the same bits stand at the top of the accumulator `acc`, the earliest
// highest, `fill` of them, zeros below. A group shifts each packed code right by the
// bits before it, joins them, clears the length bytes (which then lie in the low
// LENGTH_BITS bits, or are cleared code by code: CLEAR_EACH), ORs them in, and one
// flush stores the word big-endian at out_next and steps over the complete bytes. A
// group may end with at most GROUP_ROOM bits in the word.
constexpr int LENGTH_BITS = 8;
constexpr int PACKED_MAX_BITS = WORD_BITS - LENGTH_BITS;  // longest packed code: 56 or 24
// CLEAR_EACH: with 32-bit words each code's length is cleared before its shift, so
// that a group may fill the word but for one bit (a shift by the whole word would be
// undefined); with 64-bit words the group's lengths are cleared at once.
// Why: a group of two codes in 24 bits failed the room test often on binary input,
//   which 31 bits seldom do; a group of four fits 56 bits nearly always.
// Measured: eon -T1 -c, g++ -m32 build, bench/compare's binary corpus (100 MB),
//   against the right-aligned writer of before in turn: 24 bits 0.93x, 31 bits 1.02x
//   its speed (text 1.03x, 1.04x).
constexpr bool CLEAR_EACH = WORD_BITS == 32;
constexpr unsigned GROUP_ROOM = CLEAR_EACH ? WORD_BITS - 1 : WORD_BITS - LENGTH_BITS;  // 56, 31
// The packed length of a code that goes alone: it fails every room test.
constexpr bit_word TOO_LONG = 0xFF;
constexpr bit_word LENGTH_MASK = (bit_word(1) << LENGTH_BITS) - 1;
// GROUP: four codes per flush on 64-bit words, two on 32-bit.
// Why: text, binary and uniform input average 4 to 8 bits a code, so a group nearly
//   always fits and the room test in encode_span nearly always goes one way.
// Measured: BM_Encode, uniform input, groups of up to seven codes sized by the longest
//   code -> fixed groups: 550 -> 670 MB/s.
constexpr int GROUP = WORD_BITS == 64 ? 4 : 2;
static_assert(GROUP == 4 || GROUP == 2, "encode_span has a group body for 2 and for 4");

inline unsigned packed_length(bit_word code) {
    return static_cast<unsigned>(code & LENGTH_MASK);
}

// Stores the word and keeps the partial byte; needs fill <= GROUP_ROOM.
inline void flush(bit_word& acc, unsigned& fill, unsigned char*& out_next) {
    assert(fill <= GROUP_ROOM);
    store_be_word(out_next, acc);
    out_next += fill >> 3;
    acc <<= fill & ~7u;
    fill &= 7;
}

// One code, flushed at once; a code longer than GROUP_ROOM less the partial byte
// (only with 32-bit words, only from large skewed inputs) goes in parts.
// Needs fill <= 7.
inline void put_alone(bit_word& acc, unsigned& fill, unsigned char*& out_next,
                      const wide_code& code) {
    constexpr int MOST = static_cast<int>(GROUP_ROOM) - 7;
    int left = code.length;
    while (left > 0) {
        int part = left < MOST ? left : MOST;
        left -= part;
        std::uint64_t bits = (code.value >> left) & ((std::uint64_t(1) << part) - 1);
        acc |= (static_cast<bit_word>(bits) << (WORD_BITS - part)) >> fill;
        fill += static_cast<unsigned>(part);
        flush(acc, fill, out_next);
    }
}

// Codes bytes[0..length) and counts them into seen: GROUP codes and one flush at a
// time while they fit, each code alone otherwise. The state lives in locals: the
// output stores go through unsigned char*, which may alias anything in memory.
// The count is made here, not in a pass of its own.
// Why: each byte is then read once.
// Measured: bench/compare's text corpus (100 MB), whole compression, a pass of its
//   own -> counted here: 300..425 -> 460..505 MB/s.
// The codes go into a left-aligned accumulator, each shifted right by the bits
//   before it, their lengths left below them until the flush.
// Why: a right-aligned group took a shift to strip each length and another to make
//   room for the code after it; so a code costs one shift.
// Measured: BM_Encode, right-aligned pairs -> left-aligned, 11 runs in turn, best:
//   text 1479 -> 1652 MB/s, binary 1494 -> 1628, skewed 1520 -> 1620, long codes
//   1539 -> 1659; whole compression (eon -T1 -c, 100 MB text) 1.03 to 1.08x.
inline void encode_span(bit_word& pending_io, unsigned& bits_io, unsigned char*& out_io,
                        const code_tables& tables, const unsigned char* bytes, std::size_t length,
                        byte_counts seen) {
    if (tables.bytewise) {  // pending_bits stays 0: every code is one whole byte
        count_bytes(seen, bytes, length);
        for (std::size_t i = 0; i < length; ++i) out_io[i] = tables.byte_code[bytes[i]];
        out_io += length;
        return;
    }
    assert(bits_io <= 7);
    unsigned fill = bits_io;
    bit_word acc = fill == 0 ? 0 : pending_io << (WORD_BITS - fill);
    unsigned char* out_next = out_io;
    const bit_word* packed = tables.packed;
    const unsigned char* at = bytes;
    const unsigned char* end = bytes + length;
    for (; end - at >= GROUP; at += GROUP) {
        ++seen[0][at[0]];
        ++seen[1][at[1]];
        bit_word a = packed[at[0]];
        bit_word b = packed[at[1]];
        unsigned after_a = fill + packed_length(a);
        unsigned after_b = after_a + packed_length(b);
        if constexpr (CLEAR_EACH) {
            a &= ~LENGTH_MASK;
            b &= ~LENGTH_MASK;
        }
        unsigned group_end = after_b;
        bit_word c = 0, d = 0;
        unsigned after_c = 0;
        if constexpr (GROUP == 4) {
            ++seen[2][at[2]];
            ++seen[3][at[3]];
            c = packed[at[2]];
            d = packed[at[3]];
            after_c = after_b + packed_length(c);
            group_end = after_c + packed_length(d);
            if constexpr (CLEAR_EACH) {
                c &= ~LENGTH_MASK;
                d &= ~LENGTH_MASK;
            }
        }
        if (group_end <= GROUP_ROOM) {
            assert(fill <= 7);  // so the group and the partial byte fit one word
            // Joined before they meet the accumulator, their lengths cleared once.
            bit_word codes = (a >> fill) | (b >> after_a);
            if constexpr (GROUP == 4) codes |= (c >> after_b) | (d >> after_c);
            acc |= CLEAR_EACH ? codes : codes & ~LENGTH_MASK;
            fill = group_end;
            flush(acc, fill, out_next);
            continue;
        }
        for (int j = 0; j < GROUP; ++j) put_alone(acc, fill, out_next, tables.wide[at[j]]);
    }
    for (; at < end; ++at) {
        ++seen[0][*at];
        put_alone(acc, fill, out_next, tables.wide[*at]);
    }
    pending_io = fill == 0 ? 0 : acc >> (WORD_BITS - fill);
    bits_io = fill;
    out_io = out_next;
}

// Builds the header "eon;" size ";" entries "\r\n" into header (room for
// MAX_HEADER_BYTES); answers its length.
int format_header(const code_entry code_table[SYMBOL_COUNT], std::int64_t size, char* header);

// ---- Coding on the calling thread ------------------------------------------------

// The check trailer as the coding goes: chunk by chunk, the stream bit where its
// first code starts and the XXH3-64 of its input bytes.
struct trailer_writer {
    check_trailer* trailer;
    check_hasher hasher;
    std::uint32_t chunk;        // the chunk being coded
    std::int64_t chunk_end;     // member bytes at which it ends
    std::int64_t size;          // the member's bytes in all
    std::uint64_t chunk_start;  // stream bit of its first code
};

// Begins trailer entries at `chunk`, whose first code is at stream bit start_bit.
void begin_trailer_writer(trailer_writer* w, check_trailer* trailer, std::int64_t size,
                          std::uint32_t chunk, std::uint64_t start_bit);

// A stream written on one thread: `pending` and `pending_bits` as in encode_span, the
// complete bytes in out_block up to out_next (room for OUT_BLOCK_BYTES), `flushed`
// stream bytes already given to the sink before them.
struct stream_writer {
    bit_word pending;
    unsigned pending_bits;
    unsigned char* out_block;
    unsigned char* out_next;
    output_sink* sink;
    std::int64_t flushed;
};

// Bytes of `length` from `at` that belong to the chunk being coded.
inline std::size_t within_chunk(const trailer_writer* w, std::int64_t at, std::size_t length) {
    std::int64_t left = w->chunk_end - at;
    return left < static_cast<std::int64_t>(length) ? static_cast<std::size_t>(left) : length;
}

// Hashes bytes[0..length), which end at member byte `end`; when that ends the chunk,
// stores its entry and begins the next one at stream bit next_bit.
inline void hash_coded(trailer_writer* w, const unsigned char* bytes, std::size_t length,
                       std::int64_t end, std::uint64_t next_bit) {
    check_hash_add(&w->hasher, bytes, length);
    if (end < w->chunk_end) return;
    set_chunk_entry(w->trailer, w->chunk, w->chunk_start, check_hash_end(&w->hasher));
    ++w->chunk;
    w->chunk_start = next_bit;
    w->chunk_end += w->trailer->chunk_bytes;
    if (w->chunk_end > w->size) w->chunk_end = w->size;
    check_hash_begin(&w->hasher);
}

// Codes the member's bytes [from, to) onto the writer, counting them into seen and,
// with checking, hashing them into the trailer's chunks (from must be where the
// writer's chunk is). Full blocks go to the sink as the out block fills; the partial
// byte and what follows it stay in the writer. in_block is room for a read block.
// Reports each block to progress when it is given. Inline, so that the one-thread
// writer's tables and counts, its own locals, stay addressed off the stack.
// Why: passed by reference they each take a register, and the loop then keeps its
//   bit count on the stack.
// Measured: callgrind, eon -T1 --no-check on 10 MB of the text corpus, a function of
//   its own -> inline: 195.0M -> 185.0M instructions (as before members came).
// Answers 0,
// RESULT_COMPRESS_READ_FAILED (the file gave fewer bytes),
// RESULT_COMPRESS_WRITE_FAILED (the system's reason noted in context) or
// RESULT_COMPRESS_CANCELLED (progress asked to stop).
inline int code_member_bytes(const code_tables& tables, const member_source& source,
                             std::int64_t from, std::int64_t to, stream_writer* w,
                             unsigned char* in_block, byte_counts seen, trailer_writer* checking,
                             operation_context* context, operation_context* progress) {
    bit_word pending = w->pending;
    unsigned pending_bits = w->pending_bits;
    unsigned char* out_next = w->out_next;
    std::int64_t at = from;
    while (at < to) {
        std::int64_t want = to - at < IO_BLOCK_BYTES ? to - at : IO_BLOCK_BYTES;
        const unsigned char* bytes = nullptr;
        std::int64_t got = member_bytes(source, at, want, in_block, &bytes);
        if (got <= 0) return RESULT_COMPRESS_READ_FAILED;
        for (std::int64_t done = 0; done < got;) {
            std::size_t span = got - done < ENCODE_SPAN_BYTES ? static_cast<std::size_t>(got - done)
                                                              : ENCODE_SPAN_BYTES;
            if (checking != nullptr) span = within_chunk(checking, at + done, span);
            if (out_next - w->out_block > OUT_BLOCK_BYTES - OUT_SPAN_ROOM) {
                std::size_t full = static_cast<std::size_t>(out_next - w->out_block);
                if (sink_write(w->sink, w->out_block, full) != 0) {
                    return system_failure(context, RESULT_COMPRESS_WRITE_FAILED);
                }
                // The partial byte stays in pending: the next flush stores it again.
                w->flushed += static_cast<std::int64_t>(full);
                out_next = w->out_block;
            }
#ifndef NDEBUG
            const unsigned char* span_out = out_next;
#endif
            encode_span(pending, pending_bits, out_next, tables, bytes + done, span, seen);
            // The span, its last word store included, kept to the room it was given.
            assert(out_next - span_out + WORD_BYTES <= OUT_SPAN_ROOM);
            if (checking != nullptr) {
                std::int64_t stream_bytes = w->flushed + (out_next - w->out_block);
                hash_coded(checking, bytes + done, span,
                           at + done + static_cast<std::int64_t>(span),
                           static_cast<std::uint64_t>(stream_bytes) * 8 + pending_bits);
            }
            done += static_cast<std::int64_t>(span);
        }
        at += got;
        if (!report_progress(progress, got)) return RESULT_COMPRESS_CANCELLED;
    }
    w->pending = pending;
    w->pending_bits = pending_bits;
    w->out_next = out_next;
    return 0;
}

#endif  // EON_BIT_WRITER_H
