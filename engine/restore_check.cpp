// restore_check.cpp -- the checks of the restored bytes: chunk checksums and chunk
// starts against the check trailer, or the byte counts against the header.
#include "restore_check.h"

#include "system_files.h"

#include <cstring>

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
    check->trailer = trailer;
    check->size = size;
    check->produced = 0;
    check->chunk = 0;
    check->chunk_end = 0;
    int length[SYMBOL_COUNT];
    code_lengths(root, length);
    for (int v = 0; v < SYMBOL_COUNT; ++v) {
        check->code_length[v] = static_cast<std::uint8_t>(length[v]);
    }
    if (trailer != nullptr) {
        check->chunk_end = trailer->chunk_bytes < size ? trailer->chunk_bytes : size;
        check_hash_begin(&check->hasher);
        return;
    }
    for (int v = 0; v < SYMBOL_COUNT; ++v) check->expected[v] = 0;
    for (int i = 0; i < SYMBOL_COUNT && freq_list[i].frequency > 0; ++i) {
        check->expected[freq_list[i].symbol] = freq_list[i].frequency;
    }
    std::memset(check->counts, 0, sizeof check->counts);
    check->walk_counted = false;
    std::memset(&check->walked, 0, sizeof check->walked);
}

walk_counts* count_in_walk(restore_check* check) {
    if (check == nullptr || check->trailer != nullptr) return nullptr;
    check->walk_counted = true;
    return &check->walked;
}

int check_restored(restore_check* check, const unsigned char* bytes, std::size_t n,
                   std::int64_t start_bit, std::int64_t end_bit) {
    if (check->trailer == nullptr) {
        if (!check->walk_counted) count_bytes(check->counts, bytes, n);
        check->produced += static_cast<std::int64_t>(n);
        return 0;
    }
    const check_trailer& trailer = *check->trailer;
    while (n > 0) {
        std::int64_t left = check->chunk_end - check->produced;
        std::size_t take = left < static_cast<std::int64_t>(n) ? static_cast<std::size_t>(left) : n;
        check_hash_add(&check->hasher, bytes, take);
        check->produced += static_cast<std::int64_t>(take);
        if (check->produced < check->chunk_end) return 0;  // the batch ends inside the chunk

        if (check_hash_end(&check->hasher) != chunk_checksum(trailer, check->chunk)) {
            return RESULT_DECOMPRESS_CHECK_FAILED;
        }
        ++check->chunk;
        if (check->chunk == trailer.chunk_count) return 0;  // the last byte was checked
        // The next chunk starts after these `take` bytes: counted from the nearer end
        // of the batch, as few code lengths as possible are added up.
        std::int64_t at;
        if (take == n) {
            at = end_bit;
        } else if (take <= n - take) {
            at = start_bit + restored_bits(check, bytes, take);
        } else {
            at = end_bit - restored_bits(check, bytes + take, n - take);
        }
        if (static_cast<std::uint64_t>(at) != chunk_bit_offset(trailer, check->chunk)) {
            return RESULT_DECOMPRESS_CHECK_FAILED;
        }
        check->chunk_end += trailer.chunk_bytes;
        if (check->chunk_end > check->size) check->chunk_end = check->size;
        check_hash_begin(&check->hasher);
        bytes += take;
        n -= take;
        start_bit = at;
    }
    return 0;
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

std::int64_t restored_count(const restore_check* check, int value) {
    // Each true count is below 2^31, so the walk's count modulo 2^32 is the count.
    return count_of(check->counts, value) + check->walked.symbol[value];
}

bool fill_bits_set(std::FILE* input, std::int64_t stream_offset, std::int64_t stream_bits) {
    int used = static_cast<int>(stream_bits % 8);  // bits of the last byte that codes take
    if (used == 0) return false;
    if (seek_stream(input, stream_offset + stream_bits / 8) != 0) return true;
    int last = std::fgetc(input);
    return last == EOF || (last & (0xFF >> used)) != 0;
}
