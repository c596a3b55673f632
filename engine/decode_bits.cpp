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

// Where the restored bytes go: to output (nullptr: nowhere) once they passed the
// check. Chunks that the check holds (holds_chunks) wait in `held` until their
// chunk is verified, so that only verified bytes are written.
struct restored_output {
    std::FILE* output;
    restore_check* check;
    operation_context* context;
    unsigned char* held;     // nullptr: the bytes are written as they come
    std::size_t held_bytes;  // bytes in held, those from restored count held_from on
    std::int64_t held_from;
};

// Room `held` needs: all but the last byte of a chunk, and one batch more.
constexpr std::size_t held_room(std::int64_t chunk_bytes) {
    return static_cast<std::size_t>(chunk_bytes) +
           (REGION_OUT_BYTES > IO_BLOCK_BYTES ? REGION_OUT_BYTES : IO_BLOCK_BYTES);
}

int write_restored(restored_output* to, const unsigned char* bytes, std::size_t n) {
    if (to->output != nullptr && n > 0 && std::fwrite(bytes, 1, n, to->output) != n) {
        return system_failure(to->context, RESULT_DECOMPRESS_WRITE_FAILED);
    }
    return 0;
}

// Passes on n bytes that the check has seen (checked: its answer, 0 or 208): held,
// and written as far as their chunks were verified; or, without holding, written
// when they passed. Answers checked, or the write's failure.
int pass_on(restored_output* to, const unsigned char* bytes, std::size_t n, int checked) {
    if (to->held == nullptr) {
        if (checked != 0) return checked;
        return write_restored(to, bytes, n);
    }
    std::memcpy(to->held + to->held_bytes, bytes, n);
    to->held_bytes += n;
    std::size_t verified = static_cast<std::size_t>(to->check->verified - to->held_from);
    int written = write_restored(to, to->held, verified);
    if (written != 0) return written;
    to->held_bytes -= verified;
    std::memmove(to->held, to->held + verified, to->held_bytes);
    to->held_from += static_cast<std::int64_t>(verified);
    return checked;
}

// Where decoding pauses next: at count, or earlier at the chunk start where the
// check wants to see the decoder's bit position.
std::int64_t stop_for(std::int64_t count, const restore_check* check) {
    if (check == nullptr) return count;
    std::int64_t boundary = next_check_boundary(check);
    return boundary < count ? boundary : count;
}

// The translation of the input, block by block, up to count bytes.
int translate_bytes(stream_source from, restored_output* to, std::int64_t count,
                    const unsigned char byte_map[SYMBOL_COUNT], unsigned char* in_block,
                    unsigned char* out_block) {
    restore_check* check = to->check;
    std::int64_t produced = 0;
    while (produced < count) {
        std::int64_t wanted = stop_for(count, check) - produced;
        if (wanted > IO_BLOCK_BYTES) wanted = IO_BLOCK_BYTES;
        std::size_t got = read_more(from, produced, in_block, static_cast<std::size_t>(wanted));
        if (got == 0) return RESULT_DECOMPRESS_TRUNCATED;
        for (std::size_t i = 0; i < got; ++i) out_block[i] = byte_map[in_block[i]];
        // Every code is one byte: the bit position is 8 per byte.
        int checked = check == nullptr
                          ? 0
                          : check_restored(check, out_block, got, 8 * produced,
                                           8 * (produced + static_cast<std::int64_t>(got)));
        int status = pass_on(to, out_block, got, checked);
        if (status != 0) return status;
        produced += static_cast<std::int64_t>(got);
        report_progress(to->context, static_cast<std::int64_t>(got));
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
    restored_output to = {output, check, context, nullptr, 0, 0};
    const decode_table* fast = nullptr;  // the table, where it stands in for the walk
    bool regions = false;
    int failed_windows = 0;  // windows in a row whose later regions were dropped
    std::int64_t produced = 0;
    if (holds_chunks(check)) {
        to.held = static_cast<unsigned char*>(engine_alloc(held_room(check->trailer->chunk_bytes)));
    }
    if (table == nullptr || in_block == nullptr || out_block == nullptr ||
        (holds_chunks(check) && to.held == nullptr)) {
        status = RESULT_DECOMPRESS_OUT_OF_MEMORY;
        goto release;
    }
    if (!plain_only && table_can_decode(root)) fast = table;
    if (fast != nullptr && build_byte_map(table->byte_map, root)) {
        status = translate_bytes(r.from, &to, count, table->byte_map, in_block, out_block);
        goto release;
    }
    if (fast != nullptr) build_table(table, root);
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
        // A window may not decode past the count: decode_window takes it only where
        // its 8 bytes a byte at most fit.
        if (regions && decode_window(&r, *table, *buffers, NO_STOP, count - produced,
                                     &failed_windows, slices)) {
            regions = failed_windows < MAX_FAILED_WINDOWS;
            std::int64_t done = 0;
            std::int64_t base_bit = r.block_base * 8;
            for (int k = 0; k < REGIONS && status == 0; ++k) {
                std::size_t length = slices[k].to - slices[k].from;
                const unsigned char* slice = buffers->out[k] + slices[k].from;
                if (length == 0) continue;
                int checked = check == nullptr ? 0
                                               : check_restored(check, slice, length,
                                                                base_bit + slices[k].from_bit,
                                                                base_bit + slices[k].to_bit);
                status = pass_on(&to, slice, length, checked);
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
        int checked = 0;
        if (check != nullptr) {
            std::int64_t end_bit = status == 0 ? stream_bit(r)
                                               : start_bit + restored_bits(check, out_block, done);
            checked = check_restored(check, out_block, done, start_bit, end_bit);
        }
        int passed = pass_on(&to, out_block, done, checked);
        if (passed != 0) status = passed;
        produced += static_cast<std::int64_t>(done);
        report_progress(context, static_cast<std::int64_t>(done));
        if (status != 0) break;
    }
release:
    engine_free(to.held);
    if (buffers != nullptr) {
        for (int k = 0; k < REGIONS; ++k) engine_free(buffers->out[k]);
        engine_free(buffers);
    }
    engine_free(out_block);
    engine_free(in_block);
    engine_free(table);
    return status;
}
