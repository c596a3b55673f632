// restore_check.h -- what every restore verifies about the bytes it produces, batch
// by batch as the decoder hands them over: with a check trailer read first, each
// chunk's checksum and the bit position where the chunk's first code started;
// without one, that each byte value occurs as often as the header's frequencies say.
// A stream's trailer comes after its data: then the counts are taken and each
// chunk's checksum and start are recorded, to be compared once the trailer is there.
#ifndef EON_RESTORE_CHECK_H
#define EON_RESTORE_CHECK_H

#include "byte_count.h"
#include "check_trailer.h"
#include "decode_table.h"
#include "decoder.h"

#include <cstdint>
#include <cstdio>

constexpr std::int64_t NO_CHECK_BOUNDARY = INT64_MAX;

// Chunks of up to this size are held until they are verified where the output is seen
// as it is written (a stream, a device), so that only verified bytes reach it (eon
// writes chunks of CHECK_CHUNK_BYTES). A larger chunk, which only another writer
// makes (up to 2^30), goes out as it is decoded.
constexpr std::int64_t MAX_HELD_CHUNK_BYTES = 4 * 1024 * 1024;

// A chunk as a restore found it, for a trailer that comes after the data.
struct chunk_record {
    std::uint64_t start_bit;  // where its first code starts, from the stream's first bit
    std::uint64_t checksum;   // XXH3-64 of its bytes
};

// The records of the chunks of one member of up to MAX_UNCOMPRESSED_SIZE bytes.
constexpr std::int64_t records_for(std::uint32_t chunk_bytes) {
    return (MAX_UNCOMPRESSED_SIZE + chunk_bytes - 1) / chunk_bytes;
}

struct restore_check {
    const check_trailer* trailer;  // read first: its chunks are compared as they complete
    chunk_record* records;         // not nullptr: the chunks are recorded (a trailer may come)
    std::uint32_t chunk_bytes;     // the trailer's chunk size, or the one recorded by
    std::int64_t size;             // the size field: bytes to be restored
    std::int64_t produced;         // bytes checked so far
    std::int64_t verified;         // with a trailer: the bytes of the chunks that matched
    bool hold_output;              // the output is seen as it is written: hold chunks
    // Each byte value's code length, which places a chunk start inside a batch.
    std::uint8_t code_length[SYMBOL_COUNT];
    // By chunks: the chunk being produced, where it ends, its running checksum.
    std::uint32_t chunk;
    std::int64_t chunk_end;
    check_hasher hasher;
    // By counts (no trailer read first): the header's frequency of each byte value,
    // and what came: counted here from the bytes handed over, or by the decoder's
    // table walk as it decoded them (walk_counted), or both, in parts (the sum counts).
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

// The same for a stream, whose trailer, if any, comes after its data: the counts are
// taken, and each chunk of chunk_bytes is recorded into records (records_for of
// them), to be compared with the trailer by judge_recorded.
void begin_recording_check(restore_check* check, chunk_record* records, std::uint32_t chunk_bytes,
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
// checksum or a chunk start in them is not at its recorded bit offset. A chunk is
// verified (check->verified moves past it) once its checksum matched and the next
// chunk starts where the trailer says, also in bytes whose later chunk failed.
// Recording, it counts the bytes and records their chunks.
int check_restored(restore_check* check, const unsigned char* bytes, std::size_t n,
                   std::int64_t start_bit, std::int64_t end_bit);

// Recording: the chunks of bytes that were counted elsewhere (a worker counts its
// piece's bytes); produced is left to the caller. Does nothing otherwise.
void record_chunks(restore_check* check, const unsigned char* bytes, std::size_t n,
                   std::int64_t start_bit, std::int64_t end_bit);

// Stream bits of the codes of bytes[0..n): where a batch ends whose last code the
// decoder could not finish (the input ended inside it).
std::int64_t restored_bits(const restore_check* check, const unsigned char* bytes, std::size_t n);

// Without a trailer: how many bytes of value `value` came so far, however counted.
std::int64_t restored_count(const restore_check* check, int value);

// After the last byte: 0, or RESULT_DECOMPRESS_CHECK_FAILED when (without a
// trailer) some byte value did not occur as often as the header says.
int finish_restore_check(restore_check* check);

// Recording, after the last byte: the records against trailer, the one that came
// after the data and was verified (nullptr: none came, and the counts decide).
// Where its chunk size is the one recorded by, every chunk's checksum and start
// are compared (*verified set); otherwise the starts that both have in common and
// the counts. Answers 0 or RESULT_DECOMPRESS_CHECK_FAILED.
int judge_recorded(restore_check* check, const check_trailer* trailer, bool* verified);

// True when the trailer's chunks are small enough to be held whole.
inline bool chunks_can_be_held(const restore_check* check) {
    return check != nullptr && check->trailer != nullptr &&
           check->trailer->chunk_bytes <= MAX_HELD_CHUNK_BYTES;
}

// True when the decoder holds each chunk until it is verified: it can, and the output
// is seen as it is written. (A file output is a temporary, which a failure removes.)
inline bool holds_chunks(const restore_check* check) {
    return chunks_can_be_held(check) && check->hold_output;
}

// True when the fill bits after the stream's last code (the last stream byte, whose
// codes take `used` = stream bits % 8 of its bits) are not all 0.
inline bool fill_bits_of(unsigned char last, int used) {
    return used != 0 && (last & (0xFF >> used)) != 0;
}

#endif  // EON_RESTORE_CHECK_H
