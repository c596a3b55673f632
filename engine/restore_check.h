// restore_check.h -- what every restore verifies about the bytes it produces, batch
// by batch as the decoder hands them over: with a check trailer, each chunk's
// checksum and the bit position where the chunk's first code started; without one,
// that each byte value occurs as often as the header's frequencies say.
#ifndef EON_RESTORE_CHECK_H
#define EON_RESTORE_CHECK_H

#include "byte_count.h"
#include "check_trailer.h"
#include "decode_table.h"
#include "decoder.h"

#include <cstdint>
#include <cstdio>

constexpr std::int64_t NO_CHECK_BOUNDARY = INT64_MAX;

struct restore_check {
    const check_trailer* trailer;  // nullptr: the counts are checked instead
    std::int64_t size;             // the size field: bytes to be restored
    std::int64_t produced;         // bytes checked so far
    // Each byte value's code length, which places a chunk start inside a batch.
    std::uint8_t code_length[SYMBOL_COUNT];
    // With a trailer: the chunk being produced, where it ends, its running checksum.
    std::uint32_t chunk;
    std::int64_t chunk_end;
    check_hasher hasher;
    // Without one: the header's frequency of each byte value, and what came: counted
    // here from the bytes handed over, or by the decoder's table walk as it decoded
    // them (walk_counted), or both, in parts (the sum counts).
    std::int64_t expected[SYMBOL_COUNT];
    byte_counts counts;
    bool walk_counted;
    walk_counts walked;
};

// Prepares check for a restore by the tree at root of the header's list freq_list,
// size bytes long, against trailer (nullptr when the file has none). The counts are
// taken only without a trailer: a correct writer's checksums imply them, and
// counting costs 9 to 11% of a restore on one thread (docs/performance.md, "The cost
// of the check").
void begin_restore_check(restore_check* check, const check_trailer* trailer,
                         const freq_entry freq_list[SYMBOL_COUNT], const decode_node* root,
                         std::int64_t size);

// The produced count at which the decoder must next stand still and say where it
// is (a chunk's start), or NO_CHECK_BOUNDARY. A batch may also run past it: the
// check then places the chunk start itself by the code lengths.
inline std::int64_t next_check_boundary(const restore_check* check) {
    return check->trailer != nullptr ? check->chunk_end : NO_CHECK_BOUNDARY;
}

// Without a trailer: the counts that a one-thread decoder's table walk keeps as it
// decodes (bit_reader's counts, the figures at walk_counts), and from now on the
// bytes handed over are taken as counted there. With a trailer (or check nullptr):
// nullptr, nothing to count.
walk_counts* count_in_walk(restore_check* check);

// The next n restored bytes, whose codes start at stream bit start_bit and end
// before end_bit (both counted from the stream's first bit). Answers 0, or
// RESULT_DECOMPRESS_CHECK_FAILED when a chunk completed in them does not match its
// checksum or a chunk start in them is not at its recorded bit offset.
int check_restored(restore_check* check, const unsigned char* bytes, std::size_t n,
                   std::int64_t start_bit, std::int64_t end_bit);

// Stream bits of the codes of bytes[0..n): where a batch ends whose last code the
// decoder could not finish (the input ended inside it).
std::int64_t restored_bits(const restore_check* check, const unsigned char* bytes, std::size_t n);

// Without a trailer: how many bytes of value `value` came so far, however counted.
std::int64_t restored_count(const restore_check* check, int value);

// After the last byte: 0, or RESULT_DECOMPRESS_CHECK_FAILED when (without a
// trailer) some byte value did not occur as often as the header says.
int finish_restore_check(restore_check* check);

// True when the fill bits after the stream's last code (stream_bits long, from
// stream_offset) are not all 0, or when that byte cannot be read.
bool fill_bits_set(std::FILE* input, std::int64_t stream_offset, std::int64_t stream_bits);

#endif  // EON_RESTORE_CHECK_H
