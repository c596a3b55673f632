// check_trailer.cpp -- the check trailer's one reader and writer, and the one file of
// the engine that hashes: XXH3-64 from xxHash, built header-only. The layout is in
// check_trailer.h.
#include "check_trailer.h"

#include "allocation.h"
#include "engine.h"
#include "system_files.h"

#include <cstdlib>
#include <cstring>
#include <new>

// On x86-64 the streaming hash also gets xxHash's AVX2 loop, chosen at run time
// where the processor has it (BM_RestoreCheck, text: 14.4 -> 29 GB/s): the build
// itself assumes no more than SSE2. xxHash's own dispatch file is not installed, so
// this names the two AVX2 steps of its 0.8 header the way that file does.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__AVX2__)
#define EON_XXH3_AVX2 1
#include <immintrin.h>
// Both macros must stand before the include: they make xxhash.h compile its AVX2 steps and mark
// them for AVX2 code in a build that otherwise assumes SSE2.
#define XXH_DISPATCH_AVX2 1
#define XXH_TARGET_AVX2   __attribute__((__target__("avx2")))
#else
#define EON_XXH3_AVX2 0
#endif
#define XXH_INLINE_ALL
#include <xxhash.h>
#if EON_XXH3_AVX2 && (XXH_VERSION_MAJOR != 0 || XXH_VERSION_MINOR != 8)
#error "the AVX2 steps are named as in xxHash 0.8"
#endif

const unsigned char CHECK_START_MAGIC[CHECK_MAGIC_BYTES] = {0x89, 'e', 'o', 'n',
                                                            'c',  'h', 'k', 0x1A};
const unsigned char CHECK_END_MAGIC[CHECK_MAGIC_BYTES] = {0x89, 'e', 'o', 'n', 'e', 'n', 'd', 0x1A};

static_assert(sizeof(XXH3_state_t) <= sizeof(check_hasher::state), "room for xxHash's state");
static_assert(alignof(XXH3_state_t) <= alignof(check_hasher), "xxHash's state is aligned");

namespace {

// check_hash_begin must have run on the hasher: it puts the state object into these raw bytes, and
// launder yields a pointer to that object, not to the array.
XXH3_state_t* state_of(check_hasher* hasher) {
    return std::launder(reinterpret_cast<XXH3_state_t*>(hasher->state));
}

#if EON_XXH3_AVX2
// The function carries the AVX2 target itself so that the steps can be inlined into it. Without
// AVX2 the processor would stop on an illegal instruction, so have_avx2 is asked first.
__attribute__((__target__("avx2"))) void update_avx2(XXH3_state_t* state, const void* bytes,
                                                     std::size_t length) {
    XXH3_update(state, static_cast<const xxh_u8*>(bytes), length, XXH3_accumulate_512_avx2,
                XXH3_scrambleAcc_avx2);
}

bool have_avx2() {
    // A static local, so the processor is asked once and later calls read the stored answer.
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
}
#endif

// Put together byte by byte, so neither the host's byte order nor p's alignment matters: 00 00 01
// 00 gives 65536. The casts come before the shifts because a byte promoted to int could shift into
// the sign bit.
std::uint32_t get_le32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint64_t get_le64(const unsigned char* p) {
    std::uint64_t low = get_le32(p);
    std::uint64_t high = get_le32(p + 4);
    return low | high << 32;
}

void put_le32(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

void put_le64(unsigned char* p, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// Field offsets of the start record from the trailer's start, and of the end
// record's fields counted back from the trailer's end.
constexpr int AT_VERSION = 8;
constexpr int AT_CHUNK_BYTES = 12;
constexpr int AT_CHUNK_COUNT = 16;
// Eight bytes, 20 to 27, so not on an 8-byte boundary; get_le64 and put_le64 do not need one.
constexpr int AT_HEADER_SUM = 20;
constexpr int END_AT_LENGTH = 24;
constexpr int END_AT_SUM = 16;
constexpr int END_AT_MAGIC = 8;
static_assert(END_AT_LENGTH == CHECK_END_BYTES, "the length opens the end record");

bool is_chunk_size(std::uint32_t bytes) {
    // The last test leaves only powers of two: 16 & 15 is 0, but 12 & 11 is 8.
    return bytes >= CHECK_MIN_CHUNK_BYTES && bytes <= CHECK_MAX_CHUNK_BYTES &&
           (bytes & (bytes - 1)) == 0;
}

std::int64_t chunks_for(std::int64_t size, std::uint32_t chunk_bytes) {
    // Rounds up, so a partial last chunk counts: 10 bytes in chunks of 4 make 3, while 8 bytes
    // make 2.
    return (size + chunk_bytes - 1) / chunk_bytes;
}

// Every field of a trailer read whole from the stream's end, but the start magic (already
// matched) and the length (which chose how much was read).
bool verifies(const check_trailer& t, std::int64_t stream_bits, std::uint64_t header_sum) {
    const unsigned char* end = t.bytes + t.length;
    if (get_le64(end - END_AT_LENGTH) != static_cast<std::uint64_t>(t.length)) return false;
    // The sum covers all that lies before it: start record, entries and the length field. The end
    // magic lies behind it and is compared on its own.
    if (get_le64(end - END_AT_SUM) !=
        check_hash(t.bytes, static_cast<std::size_t>(t.length - END_AT_SUM))) {
        return false;
    }
    if (std::memcmp(end - END_AT_MAGIC, CHECK_END_MAGIC, CHECK_MAGIC_BYTES) != 0) return false;
    // Ties the trailer to this stream's header; an intact trailer from a stream with another
    // header fails here.
    if (get_le64(t.bytes + AT_HEADER_SUM) != header_sum) return false;
    if (chunk_bit_offset(t, 0) != 0) return false;
    // Offsets must rise strictly and stay inside the stream. With stream_bits 1000, offsets 0,
    // 400, 900 pass; 0, 400, 400 and 0, 400, 1000 do not.
    for (std::uint32_t k = 1; k < t.chunk_count; ++k) {
        std::uint64_t offset = chunk_bit_offset(t, k);
        if (offset <= chunk_bit_offset(t, k - 1) ||
            offset >= static_cast<std::uint64_t>(stream_bits)) {
            return false;
        }
    }
    return true;
}

}  // namespace

void check_hash_begin(check_hasher* hasher) {
    // Built in place, so nothing is allocated and nothing needs releasing. The same hasher may
    // begin again, as hash_coded does after each chunk.
    XXH3_state_t* state = new (hasher->state) XXH3_state_t;
    XXH3_64bits_reset(state);
}

// How the bytes are split over calls does not change the hash, only their order does. Both paths
// below leave the same state.
void check_hash_add(check_hasher* hasher, const void* bytes, std::size_t length) {
#if EON_XXH3_AVX2
    if (have_avx2()) {
        update_avx2(state_of(hasher), bytes, length);
        return;
    }
#endif
    XXH3_64bits_update(state_of(hasher), bytes, length);
}

// The digest leaves the state as it is, so the next chunk needs check_hash_begin, or its hash
// would also take in the bytes before.
std::uint64_t check_hash_end(check_hasher* hasher) {
    return XXH3_64bits_digest(state_of(hasher));
}

// Gives the same value as begin, add and end over the same bytes, but without the run-time choice
// of AVX2.
std::uint64_t check_hash(const void* bytes, std::size_t length) {
    return XXH3_64bits(bytes, length);
}

// An entry is the bit offset, then the checksum 8 bytes in. The chunk number is not tested here:
// the caller keeps it below chunk_count.
std::uint64_t chunk_bit_offset(const check_trailer& trailer, std::uint32_t chunk) {
    return get_le64(trailer.bytes + CHECK_START_BYTES + CHECK_ENTRY_BYTES * chunk);
}

std::uint64_t chunk_checksum(const check_trailer& trailer, std::uint32_t chunk) {
    return get_le64(trailer.bytes + CHECK_START_BYTES + CHECK_ENTRY_BYTES * chunk + 8);
}

// Writes the start record and leaves entries and end record zero. set_chunk_entry must then fill
// each entry before finish_check_trailer seals them. On false, bytes is null though the other
// fields are set.
bool begin_check_trailer(check_trailer* trailer, std::int64_t uncompressed_size,
                         std::uint32_t chunk_bytes, const unsigned char* header,
                         std::size_t header_bytes) {
    std::int64_t count = chunks_for(uncompressed_size, chunk_bytes);
    trailer->length = check_trailer_bytes(count);
    trailer->chunk_bytes = chunk_bytes;
    trailer->chunk_count = static_cast<std::uint32_t>(count);
    trailer->bytes = static_cast<unsigned char*>(engine_alloc(trailer->length));
    if (trailer->bytes == nullptr) return false;
    std::memset(trailer->bytes, 0, trailer->length);
    std::memcpy(trailer->bytes, CHECK_START_MAGIC, CHECK_MAGIC_BYTES);
    put_le32(trailer->bytes + AT_VERSION, CHECK_VERSION);
    put_le32(trailer->bytes + AT_CHUNK_BYTES, chunk_bytes);
    put_le32(trailer->bytes + AT_CHUNK_COUNT, trailer->chunk_count);
    put_le64(trailer->bytes + AT_HEADER_SUM, check_hash(header, header_bytes));
    return true;
}

void set_chunk_entry(check_trailer* trailer, std::uint32_t chunk, std::uint64_t bit_offset,
                     std::uint64_t checksum) {
    unsigned char* entry = trailer->bytes + CHECK_START_BYTES + CHECK_ENTRY_BYTES * chunk;
    put_le64(entry, bit_offset);
    put_le64(entry + 8, checksum);
}

void finish_check_trailer(check_trailer* trailer) {
    unsigned char* end = trailer->bytes + trailer->length;
    // The length goes in first because the sum covers it. In a trailer of 100 bytes the length is
    // at 76, the sum over bytes 0 to 83 at 84, and the magic at 92.
    put_le64(end - END_AT_LENGTH, static_cast<std::uint64_t>(trailer->length));
    put_le64(end - END_AT_SUM,
             check_hash(trailer->bytes, static_cast<std::size_t>(trailer->length - END_AT_SUM)));
    std::memcpy(end - END_AT_MAGIC, CHECK_END_MAGIC, CHECK_MAGIC_BYTES);
}

void free_check_trailer(check_trailer* trailer) {
    engine_free(trailer->bytes);
    trailer->bytes = nullptr;
}

int claim_check_trailer(const unsigned char* bytes, std::size_t n, bool ended,
                        std::int64_t uncompressed_size, check_trailer* claimed) {
    // Compares as many magic bytes as there are, so a mismatch is settled from the first bytes,
    // while a matching prefix goes on to the length test below.
    std::size_t magic = n < CHECK_MAGIC_BYTES ? n : CHECK_MAGIC_BYTES;
    if (std::memcmp(bytes, CHECK_START_MAGIC, magic) != 0) return TRAILER_NONE;
    if (n < CHECK_START_BYTES) {
        if (!ended) return TRAILER_WANTS_MORE;
        // The start magic, or its first bytes and then the end: a trailer cut short.
        return n == 0 ? TRAILER_NONE : RESULT_DECOMPRESS_TRUNCATED;
    }
    std::uint32_t chunk_bytes = get_le32(bytes + AT_CHUNK_BYTES);
    std::uint32_t chunk_count = get_le32(bytes + AT_CHUNK_COUNT);
    // The chunk size is tested before chunks_for divides by it. The count must agree with the size
    // already known, so a damaged count cannot set the trailer's length.
    if (get_le32(bytes + AT_VERSION) != CHECK_VERSION || !is_chunk_size(chunk_bytes) ||
        chunk_count != chunks_for(uncompressed_size, chunk_bytes)) {
        return RESULT_DECOMPRESS_DAMAGED;
    }
    *claimed = {nullptr, check_trailer_bytes(chunk_count), chunk_bytes, chunk_count};
    // The claim holds sizes but no bytes: the caller allocates claimed->length, reads the trailer
    // whole and then verifies it.
    return TRAILER_CLAIMED;
}

int verify_check_trailer(const check_trailer& trailer, std::int64_t stream_bits,
                         std::uint64_t header_sum) {
    return verifies(trailer, stream_bits, header_sum) ? 0 : RESULT_DECOMPRESS_DAMAGED;
}

int read_check_trailer(positional_input input, std::int64_t file_offset, std::int64_t after,
                       std::int64_t stream_bits, std::uint64_t header_sum,
                       std::int64_t uncompressed_size, trailer_found* found) {
    // Set first, so that "no trailer" can return 0 at once: bytes null and everything after the
    // stream ignored.
    found->trailer = {nullptr, 0, 0, 0};
    found->ignored_bytes = after;
    unsigned char start[CHECK_START_BYTES];
    std::size_t start_read = after < CHECK_START_BYTES
                                 ? static_cast<std::size_t>(after)
                                 : static_cast<std::size_t>(CHECK_START_BYTES);
    if (read_input_at(input, file_offset, start, start_read) !=
        static_cast<std::int64_t>(start_read)) {
        return RESULT_DECOMPRESS_TRUNCATED;
    }
    check_trailer t;
    // A start record cut short by the end of input counts as ended, so TRAILER_WANTS_MORE cannot
    // come back and any other answer below is an error to pass on.
    bool ended = static_cast<std::int64_t>(start_read) == after;
    int claim = claim_check_trailer(start, start_read, ended, uncompressed_size, &t);
    if (claim == TRAILER_NONE) return 0;
    if (claim != TRAILER_CLAIMED) return claim;
    // Tested before the allocation, so no more memory is asked for than the input has bytes left.
    if (after < t.length) return RESULT_DECOMPRESS_TRUNCATED;
    t.bytes = static_cast<unsigned char*>(engine_alloc(static_cast<std::size_t>(t.length)));
    if (t.bytes == nullptr) return RESULT_DECOMPRESS_OUT_OF_MEMORY;
    // Reads the start record again with the rest, since the sum needs the trailer in one piece.
    // Verifying runs only after a full read.
    if (read_input_at(input, file_offset, t.bytes, static_cast<std::size_t>(t.length)) !=
            t.length ||
        verify_check_trailer(t, stream_bits, header_sum) != 0) {
        free_check_trailer(&t);
        return RESULT_DECOMPRESS_DAMAGED;
    }
    // The buffer now belongs to found, and its holder releases it with free_check_trailer. With
    // 500 bytes after the stream and a trailer of 100, 400 are reported as ignored.
    found->trailer = t;
    found->ignored_bytes = after - t.length;
    return 0;
}
