// decode_bits.cpp -- the bit decoder: turns the bit stream back into bytes by the
// rebuilt tree, with lookup tables for speed and the plain tree walk beside them.
//
// Fast paths, each giving exactly the plain walk's bytes:
//   - every byte value with an 8-bit code: a byte-for-byte translation;
//   - otherwise a table over the next TABLE_BITS stream bits gives every code that
//     ends within them (up to four bytes at once); a longer code goes on through a
//     second-level table, and one longer than both levels bit by bit;
//   - large streams are cut into regions decoded side by side in one loop, each kept
//     only once it is proven to continue the region before it exactly (decode_regions.h).
// Near the end of the input and of each output block, and throughout when plain_only
// is set, every bit takes one step down the tree from the root: that walk is the
// reference the tests hold the fast paths to.
//
// This file holds the driver, the byte translation and the plain walk; the tables
// are built in decode_table.cpp, the inline cursor steps are in decode_cursor.h and
// the regions in decode_regions.cpp.
#include "allocation.h"
#include "bit_reader.h"
#include "decoder.h"
#include "restore_check.h"

#include <cassert>
#include <cstring>

namespace {

// Where decoding pauses next: at count, or earlier at the chunk start where the
// check wants to see the decoder's bit position.
std::int64_t stop_for(std::int64_t count, const restore_check* check) {
    if (check == nullptr) return count;
    std::int64_t boundary = next_check_boundary(check);
    return boundary < count ? boundary : count;
}

// The translation of the input, block by block, up to count bytes.
int translate_bytes(stream_source from, std::FILE* output, std::int64_t count,
                    const unsigned char byte_map[SYMBOL_COUNT], unsigned char* in_block,
                    unsigned char* out_block, operation_context* context, restore_check* check) {
    std::int64_t produced = 0;
    while (produced < count) {
        std::int64_t wanted = stop_for(count, check) - produced;
        if (wanted > IO_BLOCK_BYTES) wanted = IO_BLOCK_BYTES;
        std::size_t got = read_more(from, produced, in_block, static_cast<std::size_t>(wanted));
        if (got == 0) return RESULT_DECOMPRESS_TRUNCATED;
        for (std::size_t i = 0; i < got; ++i) out_block[i] = byte_map[in_block[i]];
        // Every code is one byte: the bit position is 8 per byte.
        if (check != nullptr &&
            check_restored(check, out_block, got, 8 * produced,
                           8 * (produced + static_cast<std::int64_t>(got))) != 0) {
            return RESULT_DECOMPRESS_CHECK_FAILED;
        }
        if (output != nullptr && std::fwrite(out_block, 1, got, output) != got) {
            return system_failure(context, RESULT_DECOMPRESS_WRITE_FAILED);
        }
        produced += static_cast<std::int64_t>(got);
        report_progress(context, static_cast<std::int64_t>(got));
    }
    return 0;
}

}  // namespace

int decode_bits(std::FILE* input, const decode_node* root, std::FILE* output, std::int32_t count,
                operation_context* context, bool plain_only, restore_check* check) {
    if (root == nullptr) return -1;

    int status = 0;
    decode_table* table = static_cast<decode_table*>(engine_alloc(sizeof(decode_table)));
    unsigned char* in_block = static_cast<unsigned char*>(engine_alloc(READ_BLOCK_BYTES));
    unsigned char* out_block = static_cast<unsigned char*>(engine_alloc(IO_BLOCK_BYTES));
    bit_reader<stream_source> r = reader_at_start(stream_source{input}, in_block);
    region_buffers* buffers = nullptr;
    const decode_table* fast = nullptr;  // the table, where it stands in for the walk
    bool regions = false;
    int failed_windows = 0;  // windows in a row whose later regions were dropped
    std::int64_t produced = 0;
    if (table == nullptr || in_block == nullptr || out_block == nullptr) {
        status = RESULT_DECOMPRESS_OUT_OF_MEMORY;
        goto release;
    }
    if (!plain_only && table_can_decode(root)) fast = table;
    if (fast != nullptr && build_byte_map(table->byte_map, root)) {
        status = translate_bytes(r.from, output, count, table->byte_map, in_block, out_block,
                                 context, check);
        goto release;
    }
    if (fast != nullptr) build_table(table, root);
    r.counts = count_in_walk(check);  // the bytes the check counts, counted as they are decoded
    // Regions pay for their buffers only where a window can be decoded that way.
    // Without that memory the stream is decoded as one, to the same bytes.
    if (fast != nullptr && count > 8 * static_cast<std::int64_t>(BATCH_MIN_BYTES)) {
        buffers = static_cast<region_buffers*>(engine_alloc(sizeof(region_buffers)));
        regions = buffers != nullptr;
        for (int k = 0; buffers != nullptr && k < REGIONS; ++k) {
            buffers->out[k] = static_cast<unsigned char*>(engine_alloc(REGION_OUT_BYTES));
            if (buffers->out[k] == nullptr) regions = false;
        }
    }

    while (produced < count) {
        region_slice slices[REGIONS];
        // A window may not decode past the count: decode_window cuts it to what
        // surely fits.
        if (regions && decode_window(&r, *table, *buffers, NO_STOP, count - produced,
                                     &failed_windows, slices)) {
            regions = failed_windows < MAX_FAILED_WINDOWS;
            std::int64_t done = 0;
            std::int64_t base_bit = r.block_base * 8;
            for (int k = 0; k < REGIONS && status == 0; ++k) {
                std::size_t length = slices[k].to - slices[k].from;
                const unsigned char* slice = buffers->out[k] + slices[k].from;
                if (check != nullptr && length > 0 &&
                    check_restored(check, slice, length, base_bit + slices[k].from_bit,
                                   base_bit + slices[k].to_bit) != 0) {
                    status = RESULT_DECOMPRESS_CHECK_FAILED;
                    break;
                }
                if (output != nullptr && length > 0 &&
                    std::fwrite(slice, 1, length, output) != length) {
                    status = system_failure(context, RESULT_DECOMPRESS_WRITE_FAILED);
                }
                done += static_cast<std::int64_t>(length);
            }
            produced += done;
            assert(produced <= count);  // 8 bytes per byte at most: never past the count
            report_progress(context, done);
            if (status != 0) break;
            continue;
        }
        // Here a block ends where the check wants to see the bit position.
        std::int64_t wanted = stop_for(count, check) - produced;
        std::int64_t start_bit = stream_bit(r);
        unsigned char* out_limit = out_block + (wanted < IO_BLOCK_BYTES ? wanted : IO_BLOCK_BYTES);
        bool truncated = false;
        unsigned char* out_next = decode_codes(&r, fast, root, out_block, out_limit, NO_STOP,
                                               &truncated);
        if (truncated) status = RESULT_DECOMPRESS_TRUNCATED;
        std::size_t done = static_cast<std::size_t>(out_next - out_block);
        // Where the input ended inside a code, the batch ends after its last whole code;
        // its whole chunks are still checked, so that damage is told from a short file
        // by what comes first in the data.
        if (check != nullptr) {
            std::int64_t end_bit = status == 0 ? stream_bit(r)
                                               : start_bit + restored_bits(check, out_block, done);
            if (check_restored(check, out_block, done, start_bit, end_bit) != 0) {
                status = RESULT_DECOMPRESS_CHECK_FAILED;
                break;
            }
        }
        if (output != nullptr && std::fwrite(out_block, 1, done, output) != done) {
            status = system_failure(context, RESULT_DECOMPRESS_WRITE_FAILED);
        }
        produced += static_cast<std::int64_t>(done);
        report_progress(context, static_cast<std::int64_t>(done));
        if (status != 0) break;
    }
    if (r.counts != nullptr && fast != nullptr) fold_walk_counts(r.counts, *table);
release:
    if (buffers != nullptr) {
        for (int k = 0; k < REGIONS; ++k) engine_free(buffers->out[k]);
        engine_free(buffers);
    }
    engine_free(out_block);
    engine_free(in_block);
    engine_free(table);
    return status;
}
