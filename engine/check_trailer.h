// check_trailer.h -- the check trailer of an eon file: its layout, the XXH3-64
// checksums it holds, the writer's buffer and the reader that finds and verifies it.
//
// Format notes: the trailer sits right after the last byte of the bit stream, where
// the format's readers stop (the header alone says where that is), so a reader that
// knows nothing of it restores the file as before. All integers are little-endian.
//
//   offset    bytes  field
//   0         8      start magic 89 65 6F 6E 63 68 6B 1A ("\x89" "eonchk" "\x1a")
//   8         4      version, 1
//   12        4      chunk size in uncompressed bytes: a power of two, 2^16 to 2^30
//                    (the writer uses 2^20; the last chunk is shorter)
//   16        4      chunk count n = ceil(uncompressed size / chunk size)
//   20        8      XXH3-64 of the header bytes, "eon;" through CR LF
//   28        16 n   per chunk, in order: the bit offset of its first code, counted
//                    from the stream's first bit (8 bytes; chunk 0 at 0), then the
//                    XXH3-64 of its uncompressed bytes (8 bytes)
//   28+16n    8      trailer length in bytes, 52 + 16 n (start magic to end magic)
//   36+16n    8      XXH3-64 of the trailer's bytes from the start magic through the
//                    length field
//   44+16n    8      end magic 89 65 6F 6E 65 6E 64 1A ("\x89" "eonend" "\x1a")
//
// The last 24 bytes are the end record: it measures and seals the trailer.
#ifndef EON_CHECK_TRAILER_H
#define EON_CHECK_TRAILER_H

#include "engine_internal.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

constexpr int CHECK_MAGIC_BYTES = 8;
extern const unsigned char CHECK_START_MAGIC[CHECK_MAGIC_BYTES];
extern const unsigned char CHECK_END_MAGIC[CHECK_MAGIC_BYTES];
constexpr std::uint32_t CHECK_VERSION = 1;
constexpr std::uint32_t CHECK_CHUNK_BYTES = std::uint32_t(1) << 20;  // what the writer uses
constexpr std::uint32_t CHECK_MIN_CHUNK_BYTES = std::uint32_t(1) << 16;
constexpr std::uint32_t CHECK_MAX_CHUNK_BYTES = std::uint32_t(1) << 30;
constexpr int CHECK_START_BYTES = 28;  // magic, version, chunk size, chunk count, header sum
constexpr int CHECK_ENTRY_BYTES = 16;  // bit offset, checksum
constexpr int CHECK_END_BYTES = 24;    // length, trailer checksum, end magic

// Bytes of a trailer with chunk_count chunks.
constexpr std::int64_t check_trailer_bytes(std::int64_t chunk_count) {
    return CHECK_START_BYTES + CHECK_ENTRY_BYTES * chunk_count + CHECK_END_BYTES;
}

// ---- XXH3-64 (xxHash), seed 0 ------------------------------------------------------

// A running XXH3-64 over bytes given part by part; room for xxHash's own state.
struct check_hasher {
    alignas(64) unsigned char state[640];
};

void check_hash_begin(check_hasher* hasher);
void check_hash_add(check_hasher* hasher, const void* bytes, std::size_t length);
std::uint64_t check_hash_end(check_hasher* hasher);  // the XXH3-64 of all bytes added

// XXH3-64 of one buffer.
std::uint64_t check_hash(const void* bytes, std::size_t length);

// ---- The trailer in memory -------------------------------------------------------

// A trailer as its bytes stand in the file (bytes: heap, length of them), with the
// fields that its entries are read by.
struct check_trailer {
    unsigned char* bytes;  // nullptr: no trailer
    std::int64_t length;
    std::uint32_t chunk_bytes;
    std::uint32_t chunk_count;
};

std::uint64_t chunk_bit_offset(const check_trailer& trailer, std::uint32_t chunk);
std::uint64_t chunk_checksum(const check_trailer& trailer, std::uint32_t chunk);

// Writer: a trailer for uncompressed_size bytes in chunks of chunk_bytes, with the
// header's checksum filled in and every entry 0. Answers false when no memory can
// be had (trailer->bytes is then nullptr).
bool begin_check_trailer(check_trailer* trailer, std::int64_t uncompressed_size,
                         std::uint32_t chunk_bytes, const unsigned char* header,
                         std::size_t header_bytes);

// Writer: chunk's entry.
void set_chunk_entry(check_trailer* trailer, std::uint32_t chunk, std::uint64_t bit_offset,
                     std::uint64_t checksum);

// Writer: the end record (length, the trailer's own checksum, end magic), once every
// entry is set. The trailer's bytes are then complete.
void finish_check_trailer(check_trailer* trailer);

// Releases the bytes; a trailer with none is left alone.
void free_check_trailer(check_trailer* trailer);

// ---- The reader ----------------------------------------------------------------
//
// A trailer is claimed where the bytes right after a stream begin with the start
// magic, and nowhere else: a stream that ends in bytes shaped like an end record is
// the plain format as any other. A claimed trailer must verify in every field: its own
// checksum and length, version 1, a chunk size that is a power of two from 2^16 to
// 2^30, the chunk count ceil(uncompressed size / chunk size), chunk 0 at bit 0 and
// offsets ascending and below the stream's bits, and the header's checksum.

// Answers of claim_check_trailer besides result codes.
// clang-format off
constexpr int TRAILER_NONE       = 0;   // no trailer: the member ends with its stream
constexpr int TRAILER_CLAIMED    = -1;  // a trailer whose start record holds
constexpr int TRAILER_WANTS_MORE = -2;  // the bytes so far cannot tell
// clang-format on

// What the n bytes right after a stream claim (ended: no byte follows them; else
// more may): TRAILER_NONE; TRAILER_CLAIMED, *claimed then holding the trailer's
// length, chunk size and count (bytes nullptr); TRAILER_WANTS_MORE;
// RESULT_DECOMPRESS_TRUNCATED where the bytes end inside the start record, even
// inside the start magic; RESULT_DECOMPRESS_DAMAGED where the start record does not
// hold (version, chunk size, chunk count for uncompressed_size).
int claim_check_trailer(const unsigned char* bytes, std::size_t n, bool ended,
                        std::int64_t uncompressed_size, check_trailer* claimed);

// A claimed trailer read whole (trailer.length bytes), after a stream of stream_bits
// bits whose header's XXH3-64 is header_sum: 0, or RESULT_DECOMPRESS_DAMAGED where a
// field does not verify.
int verify_check_trailer(const check_trailer& trailer, std::int64_t stream_bits,
                         std::uint64_t header_sum);

// What the reader found after the bit stream.
struct trailer_found {
    check_trailer trailer;       // bytes nullptr: none claimed
    std::int64_t ignored_bytes;  // bytes after the stream and after the trailer, if any
};

// The trailer after a stream in a regular file: claimed, read and verified by the
// rules above, from the `after` bytes that follow the stream (file_offset: the first
// of them). Answers
//   0                                found->trailer holds a verified trailer, or none
//                                    was claimed (its bytes are nullptr); ignored_bytes
//                                    counts what lies after both
//   RESULT_DECOMPRESS_TRUNCATED      the file ends inside a claimed trailer, or after
//                                    the first 1 to 7 bytes of its start magic
//   RESULT_DECOMPRESS_DAMAGED        a claimed trailer does not verify
//   RESULT_DECOMPRESS_OUT_OF_MEMORY  no memory for the trailer's bytes
int read_check_trailer(positional_input input, std::int64_t file_offset, std::int64_t after,
                       std::int64_t stream_bits, std::uint64_t header_sum,
                       std::int64_t uncompressed_size, trailer_found* found);

#endif  // EON_CHECK_TRAILER_H
