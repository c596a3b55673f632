// eon_format.h -- the layout of an eon file: magic, terminators and limits.
//
// Format notes:
//   "eon;" <size digits> ";" { "'" <byte> "'" <frequency digits> } "\r\n" <bit stream>
//   Numbers are ASCII decimal. Entries are parsed by position: the byte between the
//   quotes may be any value, quotes, CR, ";" and digits included. The bit stream holds
//   each input byte's code, MSB first, codes concatenated, zero fill bits at the end.
//
// Words that mean one thing across the engine:
//   member   one whole eon file: its header, its bit stream and, when written, its
//            check trailer (check_trailer.h); an eon file is one member or several,
//            one after another (member_bounds.h cuts an input into them)
//   list     the header's frequency list, freq_entry[] (decoder.h); the encoder's
//            code table is code_entry[], one code per byte value (encoder.h)
//   block    a buffer of IO_BLOCK_BYTES that one read or write moves
//   span     the input bytes the bit writer codes between two looks at its output
//            room (ENCODE_SPAN_BYTES, bit_writer.h)
//   chunk    a run of the uncompressed data of the check trailer's chunk size
//            (CHECK_CHUNK_BYTES, the last one shorter): the trailer's unit, with its
//            checksum and the bit where its first code starts; compression on several
//            threads codes the input chunk by chunk
//   piece    what a worker thread is handed at a time (work_threads.h): a chunk, or
//            in a restore without a trailer a stretch
//   stretch  a piece of the bit stream of a restore without a trailer, which
//            synchronises with the next one (restore_stretches.cpp)
//   slot     the buffers a piece keeps until the calling thread has finished it
//   batch    the restored bytes a decoder hands over at once to its check and output
//   window   the stream bytes the bit reader holds (bit_reader.h)
//   region   a part of a window decoded side by side with the others (decode_regions.h)
#ifndef EON_FORMAT_H
#define EON_FORMAT_H

#include <cstdint>

constexpr char EON_MAGIC[] = "eon;";
constexpr char LZ77_MAGIC[] = "0e2;";  // recognised only; the engine has no LZ77 codec
constexpr int MAGIC_BYTES = 4;
constexpr char SIZE_TERMINATOR = ';';
constexpr char ENTRY_QUOTE = '\'';
constexpr char TABLE_END_CR = '\r';
constexpr char TABLE_END_LF = '\n';

constexpr int SYMBOL_COUNT = 256;
constexpr int MIN_ENTRIES = 2;  // one byte value alone has no code of one bit or more
constexpr int MAX_ENTRIES = SYMBOL_COUNT;
constexpr int TREE_NODES = 2 * SYMBOL_COUNT - 1;  // 256 leaves + at most 255 merges
constexpr int FIRST_MERGED_NODE = SYMBOL_COUNT;
constexpr int NO_NODE = -1;
static_assert(TREE_NODES == 511, "tree array size follows from the symbol count");

// Sizes and frequencies are decimal forms of signed 32-bit counts.
constexpr std::int64_t MAX_UNCOMPRESSED_SIZE = 2147483647;  // 2^31 - 1

// Members of larger inputs (member_bounds.h): a file of 2^31 bytes or more is cut into
// members of whole 1 MiB check chunks, as many as a member can hold; a stream into
// members of STREAM_MEMBER_BYTES, two of which are in memory at a time.
constexpr std::int64_t FILE_MEMBER_BYTES = (std::int64_t(1) << 31) - (std::int64_t(1) << 20);
constexpr std::int64_t STREAM_MEMBER_BYTES = std::int64_t(32) << 20;
constexpr int MAX_FIELD_DIGITS = 10;                   // digits of 2^31 - 1
constexpr int ENTRY_MAX_BYTES = 3 + MAX_FIELD_DIGITS;  // quote, byte, quote, digits
constexpr int MAX_HEADER_BYTES = MAGIC_BYTES + MAX_FIELD_DIGITS + 1 +
                                 MAX_ENTRIES * ENTRY_MAX_BYTES + 2;
static_assert(MAX_HEADER_BYTES == 3345, "4 + 10 + 1 + 256 * 13 + 2");

// Reading windows of the decoder: the size field with its ";" fits the first, the
// longest frequency list with its CR LF the second.
constexpr int SIZE_WINDOW = 32;
constexpr int LIST_WINDOW = 10000;
static_assert(MAX_FIELD_DIGITS + 1 <= SIZE_WINDOW, "size window holds the size field");
static_assert(MAX_ENTRIES * ENTRY_MAX_BYTES + 2 <= LIST_WINDOW, "list window holds the list");

// A code of depth d needs a total weight of at least Fibonacci(d + 2); Fibonacci(47)
// exceeds 2^31 - 1, so no code of an input the format can describe is longer than 44.
constexpr int MAX_CODE_BITS = 44;
constexpr int CODE_BYTES = 10;  // room the encoder's tables keep for one code (80 bits)

#endif  // EON_FORMAT_H
