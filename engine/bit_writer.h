// bit_writer.h -- the encoder's bit writer as its two drivers share it: the code
// tables packed for the grouped writer, the coding of one piece of input, and the
// header text. write_huffman_file.cpp holds them and the one-thread driver;
// write_chunks.cpp codes chunks of the input on several threads with them.
#ifndef EON_BIT_WRITER_H
#define EON_BIT_WRITER_H

#include "bit_io.h"
#include "byte_count.h"
#include "encoder.h"

#include <cstddef>
#include <cstdint>

constexpr int ENCODE_CHUNK = 16 * 1024;  // input bytes coded between output-room checks
// The output block has room for a whole chunk of the longest codes beyond its fill mark.
constexpr int OUT_BLOCK_BYTES = IO_BLOCK_BYTES;
constexpr int OUT_CHUNK_ROOM = ENCODE_CHUNK * MAX_CODE_BITS / 8 + 2 * WORD_BYTES;
static_assert(OUT_CHUNK_ROOM < OUT_BLOCK_BYTES, "a chunk always fits an emptied block");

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

// Codes bytes[0..length) at out_io and counts them into seen. Writer state: pending_io
// holds bits_io (0..7) stream bits not yet stored, right-aligned; out_io is where the
// byte they begin goes. Writes at most OUT_CHUNK_ROOM bytes for ENCODE_CHUNK bytes
// of input, its last word store included.
void encode_chunk(bit_word& pending_io, unsigned& bits_io, unsigned char*& out_io,
                  const code_tables& tables, const unsigned char* bytes, std::size_t length,
                  byte_counts seen);

// Builds the header "eon;" size ";" entries "\r\n" into header (room for
// MAX_HEADER_BYTES); answers its length.
int format_header(const code_entry code_table[SYMBOL_COUNT], std::int64_t size, char* header);

#endif  // EON_BIT_WRITER_H
