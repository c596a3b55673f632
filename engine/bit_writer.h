// bit_writer.h -- the encoder's bit writer as its two drivers share it: the code
// tables packed for the grouped writer, the coding of one span of input, the header
// text, and the coding of a member's bytes on one thread into a sink. write_huffman_file.cpp holds
// them and the one-thread driver; write_chunks.cpp codes chunks of the input on several threads
// with them.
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

// Code tables: packed[v] is the code's value << 8 | its length, or a length that
// fails every room test (the code then goes alone, from wide[v]).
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

// Fills tables from code_table's codes.
void pack_codes(const code_entry code_table[SYMBOL_COUNT], code_tables* tables);

// The grouped writer, inline here so that both drivers inline it into their loops.

// Writer state, kept in locals of the encoding loop: `pending` holds `pending_bits`
// (0..7 between groups) stream bits not yet stored, right-aligned, the earliest
// highest; bits above them are stale. A group puts several codes, then one flush
// stores the whole word big-endian at out_next and steps over the complete bytes,
// so the partial byte is stored again, completed, by the next flush. A group may
// add at most FLUSH_ROOM bits.
constexpr int LENGTH_BITS = 8;
constexpr unsigned FLUSH_ROOM = WORD_BITS - 7;            // 57 or 25
constexpr int PACKED_MAX_BITS = WORD_BITS - LENGTH_BITS;  // longest packed code: 56 or 24
// The packed length of a code that goes alone: it fails every room test.
constexpr bit_word TOO_LONG = 0xFF;
// GROUP: four codes per flush on 64-bit words, two on 32-bit.
// Why: text, binary and uniform input average 4 to 8 bits a code, so a group nearly
//   always fits and the room test in encode_span nearly always goes one way.
// Measured: BM_Encode, uniform input, groups of up to seven codes sized by the longest
//   code -> fixed groups: 550 -> 670 MB/s.
constexpr int GROUP = WORD_BITS == 64 ? 4 : 2;
static_assert(GROUP == 4 || GROUP == 2, "encode_span joins the codes of a group in pairs");

inline unsigned packed_length(bit_word code) {
    return static_cast<unsigned>(code & 0xFF);
}

// Two codes joined before they enter the accumulator. Needs la + lb <= WORD_BITS.
// Why: two shifts in a row depend on each other instead of four.
// Measured: BM_Encode, no difference beyond this machine's noise (about 20% between
//   runs); kept for the shorter chain.
inline void put_pair(bit_word& pending, bit_word a, bit_word b) {
    unsigned length_b = packed_length(b);
    bit_word pair = ((a >> LENGTH_BITS) << length_b) | (b >> LENGTH_BITS);
    pending = (pending << (packed_length(a) + length_b)) | pair;
}

// Stores the word and keeps the partial byte; needs 1 <= pending_bits <= WORD_BITS.
inline void flush(bit_word pending, unsigned& pending_bits, unsigned char*& out_next) {
    assert(pending_bits >= 1 && pending_bits <= static_cast<unsigned>(WORD_BITS));
    store_be_word(out_next, pending << (WORD_BITS - pending_bits));
    out_next += pending_bits >> 3;
    pending_bits &= 7;
}

// One code, flushed at once; a code longer than FLUSH_ROOM (only with 32-bit words,
// only from very large skewed inputs) goes in parts of at most FLUSH_ROOM bits.
inline void put_alone(bit_word& pending, unsigned& pending_bits, unsigned char*& out_next,
                      const wide_code& code) {
    int left = code.length;
    while (left > 0) {
        int part = left < static_cast<int>(FLUSH_ROOM) ? left : static_cast<int>(FLUSH_ROOM);
        left -= part;
        std::uint64_t bits = (code.value >> left) & ((std::uint64_t(1) << part) - 1);
        pending = (pending << part) | static_cast<bit_word>(bits);
        pending_bits += static_cast<unsigned>(part);
        flush(pending, pending_bits, out_next);
    }
}

// Codes bytes[0..length) and counts them into seen: GROUP codes and one flush at a
// time while they fit, each code alone otherwise. The state lives in locals: the
// output stores go through unsigned char*, which may alias anything in memory.
// The count is made here, not in a pass of its own.
// Why: each byte is then read once.
// Measured: bench/compare's text corpus (100 MB), whole compression, a pass of its
//   own -> counted here: 300..425 -> 460..505 MB/s.
inline void encode_span(bit_word& pending_io, unsigned& bits_io, unsigned char*& out_io,
                        const code_tables& tables, const unsigned char* bytes, std::size_t length,
                        byte_counts seen) {
    if (tables.bytewise) {  // pending_bits stays 0: every code is one whole byte
        count_bytes(seen, bytes, length);
        for (std::size_t i = 0; i < length; ++i) out_io[i] = tables.byte_code[bytes[i]];
        out_io += length;
        return;
    }
    bit_word pending = pending_io;
    unsigned pending_bits = bits_io;
    unsigned char* out_next = out_io;
    const bit_word* packed = tables.packed;
    std::size_t i = 0;
    for (; i + GROUP <= length; i += GROUP) {
        ++seen[0][bytes[i]];
        ++seen[1][bytes[i + 1]];
        if constexpr (GROUP == 4) {
            ++seen[2][bytes[i + 2]];
            ++seen[3][bytes[i + 3]];
        }
        bit_word a = packed[bytes[i]];
        bit_word b = packed[bytes[i + 1]];
        bit_word c = 0;
        bit_word d = 0;
        unsigned group_bits = packed_length(a) + packed_length(b);
        if constexpr (GROUP == 4) {
            c = packed[bytes[i + 2]];
            d = packed[bytes[i + 3]];
            group_bits += packed_length(c) + packed_length(d);
        }
        if (group_bits <= FLUSH_ROOM) {
            assert(pending_bits <= 7);  // so the group and the partial byte fit one word
            put_pair(pending, a, b);
            if constexpr (GROUP == 4) put_pair(pending, c, d);
            pending_bits += group_bits;
            flush(pending, pending_bits, out_next);
            continue;
        }
        for (int j = 0; j < GROUP; ++j) {
            put_alone(pending, pending_bits, out_next, tables.wide[bytes[i + j]]);
        }
    }
    for (; i < length; ++i) {
        ++seen[0][bytes[i]];
        put_alone(pending, pending_bits, out_next, tables.wide[bytes[i]]);
    }
    pending_io = pending;
    bits_io = pending_bits;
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
