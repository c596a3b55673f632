// restore_check.cpp -- the checks of the restored bytes: chunk checksums and chunk
// starts against the check trailer, or the byte counts against the header, and the
// records of a stream's chunks for a trailer that comes after its data.
#include "restore_check.h"

#include <cstring>

namespace {

void begin_common(restore_check* check, const freq_entry freq_list[SYMBOL_COUNT],
                  const decode_node* root, std::int64_t size) {
    check->trailer = nullptr;
    check->records = nullptr;
    check->chunk_bytes = 0;
    check->size = size;
    check->produced = 0;
    check->verified = 0;
    check->hold_output = false;
    check->chunk = 0;
    check->chunk_end = 0;
    int length[SYMBOL_COUNT];
    code_lengths(root, length);
    for (int v = 0; v < SYMBOL_COUNT; ++v) {
        check->code_length[v] = static_cast<std::uint8_t>(length[v]);
    }
    for (int v = 0; v < SYMBOL_COUNT; ++v) check->expected[v] = 0;
    for (int i = 0; i < SYMBOL_COUNT && freq_list[i].frequency > 0; ++i) {
        check->expected[freq_list[i].symbol] = freq_list[i].frequency;
    }
    std::memset(check->counts, 0, sizeof check->counts);
    check->walk_counted = false;
    std::memset(&check->walked, 0, sizeof check->walked);
}

void begin_chunks(restore_check* check, std::uint32_t chunk_bytes) {
    check->chunk_bytes = chunk_bytes;
    check->chunk_end = chunk_bytes < check->size ? chunk_bytes : check->size;
    check_hash_begin(&check->hasher);
}

// A chunk is complete with the given checksum, and the next one (if any) starts at
// bit next_start: compared with the trailer, or recorded. Answers 0 or 208.
int chunk_done(restore_check* check, std::uint64_t checksum, std::int64_t next_start) {
    std::uint32_t k = check->chunk;
    if (check->records != nullptr) {
        check->records[k].checksum = checksum;
        if (k + 1 < records_for(check->chunk_bytes)) {
            check->records[k + 1].start_bit = static_cast<std::uint64_t>(next_start);
        }
        return 0;
    }
    const check_trailer& trailer = *check->trailer;
    if (checksum != chunk_checksum(trailer, k)) return RESULT_DECOMPRESS_CHECK_FAILED;
    if (k + 1 < trailer.chunk_count &&
        static_cast<std::uint64_t>(next_start) != chunk_bit_offset(trailer, k + 1)) {
        return RESULT_DECOMPRESS_CHECK_FAILED;
    }
    check->verified = check->chunk_end;
    return 0;
}

// The chunk checksums and starts of n bytes whose codes lie at [start_bit, end_bit).
int check_chunks(restore_check* check, const unsigned char* bytes, std::size_t n,
                 std::int64_t start_bit, std::int64_t end_bit) {
    std::int64_t at_chunks = check->produced;  // the chunks' own count of the bytes
    while (n > 0) {
        std::int64_t left = check->chunk_end - at_chunks;
        std::size_t take = left < static_cast<std::int64_t>(n) ? static_cast<std::size_t>(left) : n;
        check_hash_add(&check->hasher, bytes, take);
        at_chunks += static_cast<std::int64_t>(take);
        if (at_chunks < check->chunk_end) return 0;  // the bytes end inside the chunk

        // The next chunk starts after these `take` bytes: counted from the nearer end
        // of the bytes, as few code lengths as possible are added up.
        std::int64_t at;
        if (take == n) {
            at = end_bit;
        } else if (take <= n - take) {
            at = start_bit + restored_bits(check, bytes, take);
        } else {
            at = end_bit - restored_bits(check, bytes + take, n - take);
        }
        if (chunk_done(check, check_hash_end(&check->hasher), at) != 0) {
            return RESULT_DECOMPRESS_CHECK_FAILED;
        }
        ++check->chunk;
        if (check->chunk_end == check->size) return 0;  // the last byte was checked
        check->chunk_end += check->chunk_bytes;
        if (check->chunk_end > check->size) check->chunk_end = check->size;
        check_hash_begin(&check->hasher);
        bytes += take;
        n -= take;
        start_bit = at;
    }
    return 0;
}

}  // namespace

std::int64_t restored_bits(const restore_check* check, const unsigned char* bytes, std::size_t n) {
    // Eight bytes a load into four sums: 64 KiB of the skewed corpus 1.1 -> 1.9 GB/s,
    // of text 1.1 -> 3.3 GB/s, against a byte a load into four.
    const std::uint8_t* length = check->code_length;
    std::uint64_t sum[4] = {0, 0, 0, 0};
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t eight;
        std::memcpy(&eight, bytes + i, sizeof eight);
        sum[0] += length[eight & 0xFF] + length[(eight >> 32) & 0xFF];
        sum[1] += length[(eight >> 8) & 0xFF] + length[(eight >> 40) & 0xFF];
        sum[2] += length[(eight >> 16) & 0xFF] + length[(eight >> 48) & 0xFF];
        sum[3] += length[(eight >> 24) & 0xFF] + length[eight >> 56];
    }
    for (; i < n; ++i) sum[0] += length[bytes[i]];
    return static_cast<std::int64_t>(sum[0] + sum[1] + sum[2] + sum[3]);
}

void begin_restore_check(restore_check* check, const check_trailer* trailer,
                         const freq_entry freq_list[SYMBOL_COUNT], const decode_node* root,
                         std::int64_t size) {
    begin_common(check, freq_list, root, size);
    check->trailer = trailer;
    if (trailer != nullptr) begin_chunks(check, trailer->chunk_bytes);
}

void begin_recording_check(restore_check* check, chunk_record* records, std::uint32_t chunk_bytes,
                           const freq_entry freq_list[SYMBOL_COUNT], const decode_node* root,
                           std::int64_t size) {
    begin_common(check, freq_list, root, size);
    check->records = records;
    records[0].start_bit = 0;
    begin_chunks(check, chunk_bytes);
}

walk_counts* count_in_walk(restore_check* check) {
    if (check == nullptr || check->trailer != nullptr) return nullptr;
    check->walk_counted = true;
    return &check->walked;
}

int check_restored(restore_check* check, const unsigned char* bytes, std::size_t n,
                   std::int64_t start_bit, std::int64_t end_bit) {
    if (check->trailer == nullptr && !check->walk_counted) count_bytes(check->counts, bytes, n);
    int status = 0;
    if (check->trailer != nullptr || check->records != nullptr) {
        status = check_chunks(check, bytes, n, start_bit, end_bit);
    }
    check->produced += static_cast<std::int64_t>(n);
    return status;
}

void record_chunks(restore_check* check, const unsigned char* bytes, std::size_t n,
                   std::int64_t start_bit, std::int64_t end_bit) {
    if (check->records != nullptr) check_chunks(check, bytes, n, start_bit, end_bit);
}

int finish_restore_check(restore_check* check) {
    if (check->trailer != nullptr) {
        return check->chunk == check->trailer->chunk_count ? 0 : RESULT_DECOMPRESS_CHECK_FAILED;
    }
    for (int v = 0; v < SYMBOL_COUNT; ++v) {
        if (restored_count(check, v) != check->expected[v]) return RESULT_DECOMPRESS_CHECK_FAILED;
    }
    return 0;
}

int judge_recorded(restore_check* check, const check_trailer* trailer, bool* verified) {
    *verified = false;
    std::int64_t recorded = static_cast<std::int64_t>(check->chunk);
    if (check->chunk_end != check->size || recorded * check->chunk_bytes < check->size) {
        return RESULT_DECOMPRESS_CHECK_FAILED;  // not every chunk came
    }
    if (trailer != nullptr && trailer->chunk_bytes == check->chunk_bytes) {
        for (std::uint32_t k = 0; k < trailer->chunk_count; ++k) {
            if (check->records[k].checksum != chunk_checksum(*trailer, k) ||
                check->records[k].start_bit != chunk_bit_offset(*trailer, k)) {
                return RESULT_DECOMPRESS_CHECK_FAILED;
            }
        }
        *verified = true;
        return 0;
    }
    if (trailer != nullptr) {
        // Chunk starts where both sizes have a boundary: a power of two divides the other.
        std::uint32_t larger = trailer->chunk_bytes > check->chunk_bytes ? trailer->chunk_bytes
                                                                         : check->chunk_bytes;
        std::uint32_t every_trailer = larger / trailer->chunk_bytes;
        std::uint32_t every_record = larger / check->chunk_bytes;
        for (std::int64_t k = 0; k * larger < check->size; ++k) {
            if (check->records[k * every_record].start_bit !=
                chunk_bit_offset(*trailer, static_cast<std::uint32_t>(k * every_trailer))) {
                return RESULT_DECOMPRESS_CHECK_FAILED;
            }
        }
    }
    return finish_restore_check(check);
}

std::int64_t restored_count(const restore_check* check, int value) {
    // Each true count is below 2^31, so the walk's count modulo 2^32 is the count.
    return count_of(check->counts, value) + check->walked.symbol[value];
}
