// write_huffman_file.cpp -- writes a complete eon file: the text header from the
// code table's frequencies, then the input's codes as one MSB-first bit stream.
#include "allocation.h"
#include "bit_io.h"
#include "bit_writer.h"
#include "byte_count.h"
#include "check_trailer.h"
#include "encoder.h"
#include "fs_helper.h"

#include <cassert>
#include <cstring>

namespace {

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
//   always fits and the room test in encode_chunk nearly always goes one way.
// Measured: BM_Encode, uniform input, groups of up to seven codes sized by the longest
//   code -> fixed groups: 550 -> 670 MB/s.
constexpr int GROUP = WORD_BITS == 64 ? 4 : 2;
static_assert(GROUP == 4 || GROUP == 2, "encode_chunk joins the codes of a group in pairs");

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
// only from very large skewed inputs) goes in pieces of at most FLUSH_ROOM bits.
inline void put_alone(bit_word& pending, unsigned& pending_bits, unsigned char*& out_next,
                      const wide_code& code) {
    int left = code.length;
    while (left > 0) {
        int piece = left < static_cast<int>(FLUSH_ROOM) ? left : static_cast<int>(FLUSH_ROOM);
        left -= piece;
        std::uint64_t bits = (code.value >> left) & ((std::uint64_t(1) << piece) - 1);
        pending = (pending << piece) | static_cast<bit_word>(bits);
        pending_bits += static_cast<unsigned>(piece);
        flush(pending, pending_bits, out_next);
    }
}

}  // namespace

// Codes bytes[0..length) and counts them into seen: GROUP codes and one flush at a
// time while they fit, each code alone otherwise. The state lives in locals: the
// output stores go through unsigned char*, which may alias anything in memory.
// The count is made here, not in a pass of its own.
// Why: each byte is then read once.
// Measured: bench/compare's text corpus (100 MB), whole compression, a pass of its
//   own -> counted here: 300..425 -> 460..505 MB/s.
void encode_chunk(bit_word& pending_io, unsigned& bits_io, unsigned char*& out_io,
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

namespace {

// Appends the decimal digits of value (no sign, no leading zeros) at text.
int put_decimal(char* text, std::int64_t value) {
    char digits[24];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (int i = 0; i < count; ++i) text[i] = digits[count - 1 - i];
    return count;
}

}  // namespace

int format_header(const code_entry code_table[SYMBOL_COUNT], std::int64_t size, char* header) {
    int length = 0;
    std::memcpy(header, EON_MAGIC, MAGIC_BYTES);
    length += MAGIC_BYTES;
    length += put_decimal(header + length, size);
    header[length++] = SIZE_TERMINATOR;
    for (int value = 0; value < SYMBOL_COUNT; ++value) {
        if (code_table[value].frequency == 0) continue;
        header[length++] = ENTRY_QUOTE;
        header[length++] = static_cast<char>(code_table[value].symbol);
        header[length++] = ENTRY_QUOTE;
        length += put_decimal(header + length, code_table[value].frequency);
    }
    header[length++] = TABLE_END_CR;
    header[length++] = TABLE_END_LF;
    return length;
}

void pack_codes(const code_entry code_table[SYMBOL_COUNT], code_tables* tables) {
    tables->bytewise = true;
    for (int value = 0; value < SYMBOL_COUNT; ++value) {
        std::uint64_t bits = 0;
        int length = code_table[value].code_length;
        if (length > MAX_CODE_BITS) length = 0;  // cannot occur below 2^31 input bytes
        for (int n = 0; n < length; ++n) {
            bits = (bits << 1) | ((code_table[value].code[n / 8] >> (7 - n % 8)) & 1);
        }
        tables->wide[value] = {bits, length};
        // A value without a code (one that the count never saw: the input changed)
        // goes alone too, so that every group adds at least one bit before its flush.
        tables->packed[value] = length > 0 && length <= PACKED_MAX_BITS
                                    ? static_cast<bit_word>(bits) << LENGTH_BITS |
                                          static_cast<bit_word>(length)
                                    : TOO_LONG;
        tables->byte_code[value] = static_cast<unsigned char>(bits);
        if (length != 8) tables->bytewise = false;
    }
}

namespace {

// The check trailer as the coding goes: chunk by chunk, the stream bit where its
// first code starts and the XXH3-64 of its input bytes.
struct trailer_writer {
    check_trailer trailer;
    check_hasher hasher;
    std::uint32_t chunk;        // the chunk being coded
    std::int64_t chunk_end;     // input bytes at which it ends
    std::int64_t size;          // input bytes in all
    std::uint64_t chunk_start;  // stream bit of its first code
};

// Bytes of `length` from `at` that belong to the chunk being coded.
std::size_t within_chunk(const trailer_writer* w, std::int64_t at, std::size_t length) {
    std::int64_t left = w->chunk_end - at;
    return left < static_cast<std::int64_t>(length) ? static_cast<std::size_t>(left) : length;
}

// Hashes bytes[0..length), which end at input byte `end`; when that ends the chunk,
// stores its entry and begins the next one at stream bit next_bit.
void hash_coded(trailer_writer* w, const unsigned char* bytes, std::size_t length, std::int64_t end,
                std::uint64_t next_bit) {
    check_hash_add(&w->hasher, bytes, length);
    if (end < w->chunk_end) return;
    set_chunk_entry(&w->trailer, w->chunk, w->chunk_start, check_hash_end(&w->hasher));
    ++w->chunk;
    w->chunk_start = next_bit;
    w->chunk_end += w->trailer.chunk_bytes;
    if (w->chunk_end > w->size) w->chunk_end = w->size;
    check_hash_begin(&w->hasher);
}

}  // namespace

int write_huffman_file(const code_entry code_table[SYMBOL_COUNT], std::FILE* input,
                       std::FILE* output, operation_context* context) {
    std::int64_t counted = 0;
    for (int value = 0; value < SYMBOL_COUNT; ++value) counted += code_table[value].frequency;
    std::int64_t seeksize = stream_file_size(input);
    if (seeksize != counted || seek_stream(input, 0) != 0) return RESULT_COMPRESS_READ_FAILED;

    char header[MAX_HEADER_BYTES];
    int header_length = format_header(code_table, seeksize, header);
    if (seek_stream(output, 0) != 0 ||
        std::fwrite(header, 1, header_length, output) != static_cast<std::size_t>(header_length)) {
        return RESULT_COMPRESS_WRITE_FAILED;
    }

    code_tables tables;
    pack_codes(code_table, &tables);
    byte_counts seen;
    std::memset(seen, 0, sizeof seen);

    int status = 0;
    std::int64_t bytes_read = 0;
    std::int64_t bytes_flushed = 0;  // stream bytes written out of out_block so far
    std::size_t got = 0;
    bit_word pending = 0;
    unsigned pending_bits = 0;
    unsigned char* out_next = nullptr;
    unsigned char* in_block = static_cast<unsigned char*>(engine_alloc(IO_BLOCK_BYTES));
    unsigned char* out_block = static_cast<unsigned char*>(engine_alloc(OUT_BLOCK_BYTES));
    trailer_writer* checking = nullptr;
    if (in_block == nullptr || out_block == nullptr) {
        status = RESULT_COMPRESS_OUT_OF_MEMORY;
        goto release;
    }
    out_next = out_block;
    if (context != nullptr && context->write_check) {
        checking = static_cast<trailer_writer*>(engine_alloc(sizeof(trailer_writer)));
        if (checking == nullptr ||
            !begin_check_trailer(&checking->trailer, seeksize, context->check_chunk_bytes,
                                 reinterpret_cast<const unsigned char*>(header),
                                 static_cast<std::size_t>(header_length))) {
            status = RESULT_COMPRESS_OUT_OF_MEMORY;
            goto release;
        }
        checking->chunk = 0;
        checking->size = seeksize;
        checking->chunk_end = context->check_chunk_bytes < seeksize ? context->check_chunk_bytes
                                                                    : seeksize;
        checking->chunk_start = 0;
        check_hash_begin(&checking->hasher);
    }

    // Read exactly seeksize bytes; one more read then must find the end of the file.
    while (bytes_read < seeksize) {
        std::int64_t want = seeksize - bytes_read;
        if (want > IO_BLOCK_BYTES) want = IO_BLOCK_BYTES;
        got = std::fread(in_block, 1, static_cast<std::size_t>(want), input);
        if (got == 0) break;
        for (std::size_t done = 0; done < got;) {
            std::size_t chunk = got - done < ENCODE_CHUNK ? got - done : ENCODE_CHUNK;
            std::int64_t at = bytes_read + static_cast<std::int64_t>(done);
            if (checking != nullptr) chunk = within_chunk(checking, at, chunk);
            if (out_next - out_block > OUT_BLOCK_BYTES - OUT_CHUNK_ROOM) {
                std::size_t full = static_cast<std::size_t>(out_next - out_block);
                if (std::fwrite(out_block, 1, full, output) != full) {
                    status = RESULT_COMPRESS_WRITE_FAILED;
                    goto release;
                }
                bytes_flushed += static_cast<std::int64_t>(full);
                out_next = out_block;
            }
#ifndef NDEBUG
            const unsigned char* chunk_out = out_next;
#endif
            encode_chunk(pending, pending_bits, out_next, tables, in_block + done, chunk, seen);
            // The chunk, its last word store included, kept to the room it was given.
            assert(out_next - chunk_out + WORD_BYTES <= OUT_CHUNK_ROOM);
            if (checking != nullptr) {
                std::int64_t stream_bytes = bytes_flushed + (out_next - out_block);
                hash_coded(checking, in_block + done, chunk, at + static_cast<std::int64_t>(chunk),
                           static_cast<std::uint64_t>(stream_bytes) * 8 + pending_bits);
            }
            done += chunk;
        }
        bytes_read += static_cast<std::int64_t>(got);
        report_progress(context, static_cast<std::int64_t>(got));
    }
    if (bytes_read != seeksize || std::fgetc(input) != EOF || std::ferror(input)) {
        status = RESULT_COMPRESS_READ_FAILED;
        goto release;
    }
    for (int value = 0; value < SYMBOL_COUNT; ++value) {
        std::int64_t times = count_of(seen, value);
        if (times != code_table[value].frequency) {
            status = RESULT_COMPRESS_READ_FAILED;
            goto release;
        }
    }

    // The last 1..7 bits of the stream stand at the top of the final byte, zero below.
    assert(pending_bits <= 7);
    if (pending_bits > 0) {
        *out_next++ = static_cast<unsigned char>(pending << (8 - pending_bits));
    }
    {
        std::size_t rest = static_cast<std::size_t>(out_next - out_block);
        if (std::fwrite(out_block, 1, rest, output) != rest) status = RESULT_COMPRESS_WRITE_FAILED;
    }
    // The check trailer follows the stream's last byte, where the format's readers stop.
    if (status == 0 && checking != nullptr) {
        finish_check_trailer(&checking->trailer);
        std::size_t length = static_cast<std::size_t>(checking->trailer.length);
        if (std::fwrite(checking->trailer.bytes, 1, length, output) != length) {
            status = RESULT_COMPRESS_WRITE_FAILED;
        }
    }
    if (status == 0 && std::fflush(output) != 0) status = RESULT_COMPRESS_WRITE_FAILED;
release:
    if (checking != nullptr) free_check_trailer(&checking->trailer);
    engine_free(checking);
    engine_free(out_block);
    engine_free(in_block);
    return status;
}
