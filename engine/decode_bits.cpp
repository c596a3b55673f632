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
// This file holds the resumable decoder (stream_decoder.h), the byte translation,
// and decode_bits, which runs it over a stdio stream; the tables are built in
// decode_table.cpp, the inline cursor steps are in decode_cursor.h and the regions in
// decode_regions.cpp.
#include "allocation.h"
#include "decoder.h"
#include "stream_decoder.h"

#include <cassert>
#include <cstring>

namespace {

// Room `held` needs: all but the last byte of a chunk, and one batch more.
constexpr std::size_t held_room_for(std::int64_t chunk_bytes) {
    return static_cast<std::size_t>(chunk_bytes) +
           (REGION_OUT_BYTES > IO_BLOCK_BYTES ? REGION_OUT_BYTES : IO_BLOCK_BYTES);
}

int write_restored(restored_output* to, const unsigned char* bytes, std::size_t n) {
    if (to->output != nullptr && sink_write(to->output, bytes, n) != 0) {
        return system_failure(to->context, RESULT_DECOMPRESS_WRITE_FAILED);
    }
    return 0;
}

// Passes on n bytes that the check has seen (checked: its answer, 0 or 208): held,
// and written as far as their chunks were verified; or, without holding, written
// when they passed. Answers checked, or the write's failure.
int pass_on(restored_output* to, const unsigned char* bytes, std::size_t n, int checked) {
    if (!holds_chunks(to->check)) {
        if (checked != 0) return checked;
        return write_restored(to, bytes, n);
    }
    assert(to->held_bytes + n <= to->held_room);  // a chunk less a byte, and one batch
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

// True when decoding waits for input: the window holds less than half a block of
// the stream and more of it is to come. So each window is decoded as the reader that
// reads its own blocks decodes it, whether the window is filled a block or a byte at
// a time.
bool wants_input(const bit_reader<window_source>& r) {
    return !r.at_end && r.in_end - r.c.in_next < IO_BLOCK_BYTES / 2;
}

// The translation of the window's bytes, block by block, up to the count.
int translate_some(stream_decoder* d, bit_reader<window_source>* r) {
    restore_check* check = d->to.check;
    while (d->produced < d->count) {
        if (wants_input(*r)) return DECODE_NEEDS_INPUT;
        std::int64_t wanted = stop_for(d->count, check) - d->produced;
        if (wanted > IO_BLOCK_BYTES) wanted = IO_BLOCK_BYTES;
        std::int64_t there = r->in_end - r->c.in_next;
        std::size_t got = static_cast<std::size_t>(wanted < there ? wanted : there);
        if (got == 0) return RESULT_DECOMPRESS_TRUNCATED;
        const unsigned char* in = r->c.in_next;
        for (std::size_t i = 0; i < got; ++i) d->out_block[i] = d->table->byte_map[in[i]];
        r->c.in_next += got;
        // Every code is one byte: the bit position is 8 per byte.
        int checked = check == nullptr
                          ? 0
                          : check_restored(check, d->out_block, got, 8 * d->produced,
                                           8 * (d->produced + static_cast<std::int64_t>(got)));
        int status = pass_on(&d->to, d->out_block, got, checked);
        if (status != 0) return status;
        d->produced += static_cast<std::int64_t>(got);
        if (!report_progress(d->to.context, static_cast<std::int64_t>(got))) {
            return RESULT_DECOMPRESS_CANCELLED;
        }
    }
    return 0;
}

// Region buffers, taken once where a stream can use them; without that memory the
// stream is decoded as one, to the same bytes.
void take_stream_regions(stream_decoder* d) {
    d->buffers_tried = true;
    region_buffers* buffers = static_cast<region_buffers*>(engine_alloc(sizeof(region_buffers)));
    if (buffers == nullptr) return;
    if (take_region_buffers(buffers)) {
        d->buffers = buffers;
        return;
    }
    engine_free(buffers);
}

// decode_some where the table or the walk decodes.
int decode_batches(stream_decoder* d, bit_reader<window_source>* r) {
    restore_check* check = d->to.check;
    int status = 0;
    while (d->produced < d->count) {
        if (wants_input(*r)) return DECODE_NEEDS_INPUT;
        region_slice slices[REGIONS];
        // A window may not decode past the count: decode_window cuts it to what
        // surely fits. It ends where the reader's bytes end.
        std::int64_t window_end = r->block_base + (r->in_end - r->block);
        if (d->regions &&
            decode_window(r, *d->table, *d->buffers, window_end, d->count - d->produced, nullptr, 0,
                          &d->failed_windows, slices)) {
            d->regions = d->failed_windows < MAX_FAILED_WINDOWS;
            std::int64_t done = 0;
            std::int64_t base_bit = r->block_base * 8;
            for (int k = 0; k < REGIONS && status == 0; ++k) {
                std::size_t length = slices[k].to - slices[k].from;
                const unsigned char* slice = d->buffers->out[k] + slices[k].from;
                if (length == 0) continue;
                int checked = check == nullptr ? 0
                                               : check_restored(check, slice, length,
                                                                base_bit + slices[k].from_bit,
                                                                base_bit + slices[k].to_bit);
                status = pass_on(&d->to, slice, length, checked);
                done += static_cast<std::int64_t>(length);
            }
            d->produced += done;
            assert(d->produced <= d->count);  // 8 bytes per byte at most: never past the count
            if (!report_progress(d->to.context, done) && status == 0) {
                status = RESULT_DECOMPRESS_CANCELLED;
            }
            if (status != 0) return status;
            continue;
        }
        // Here a block ends where the check wants to see the bit position.
        std::int64_t wanted = stop_for(d->count, check) - d->produced;
        std::int64_t start_bit = stream_bit(*r);
        unsigned char* out_limit = d->out_block +
                                   (wanted < IO_BLOCK_BYTES ? wanted : IO_BLOCK_BYTES);
        bool truncated = false;
        unsigned char* out_next = decode_codes(r, d->fast, d->root, d->out_block, out_limit,
                                               NO_STOP, &truncated);
        if (truncated) status = RESULT_DECOMPRESS_TRUNCATED;
        std::size_t done = static_cast<std::size_t>(out_next - d->out_block);
        // Where the stream ended inside a code, the batch ends after its last whole
        // code; its whole chunks are still checked, so that damage is told from a
        // short stream by what comes first in the data.
        int checked = 0;
        if (check != nullptr) {
            std::int64_t end_bit = status == 0
                                       ? stream_bit(*r)
                                       : start_bit + restored_bits(check, d->out_block, done);
            checked = check_restored(check, d->out_block, done, start_bit, end_bit);
        }
        int passed = pass_on(&d->to, d->out_block, done, checked);
        if (passed != 0) status = passed;
        d->produced += static_cast<std::int64_t>(done);
        if (!report_progress(d->to.context, static_cast<std::int64_t>(done)) && status == 0) {
            status = RESULT_DECOMPRESS_CANCELLED;
        }
        if (status != 0) return status;
    }
    return 0;
}

}  // namespace

int take_stream_decoder(stream_decoder* d) {
    std::memset(static_cast<void*>(d), 0, sizeof *d);
    d->table = static_cast<decode_table*>(engine_alloc(sizeof(decode_table)));
    d->out_block = static_cast<unsigned char*>(engine_alloc(IO_BLOCK_BYTES));
    return d->table != nullptr && d->out_block != nullptr ? 0 : RESULT_DECOMPRESS_OUT_OF_MEMORY;
}

void give_back_stream_decoder(stream_decoder* d) {
    if (d->buffers != nullptr) {
        give_back_region_buffers(d->buffers);
        engine_free(d->buffers);
    }
    engine_free(d->to.held);
    engine_free(d->out_block);
    engine_free(d->table);
    d->buffers = nullptr;
    d->to.held = nullptr;
    d->out_block = nullptr;
    d->table = nullptr;
}

int begin_stream(stream_decoder* d, const decode_node* root, std::int64_t count,
                 restore_check* check, output_sink* output, operation_context* context,
                 bool plain_only) {
    d->root = root;
    d->count = count;
    d->produced = 0;
    d->failed_windows = 0;
    d->to.output = output;
    d->to.check = check;
    d->to.context = context;
    d->to.held_bytes = 0;
    d->to.held_from = 0;
    if (holds_chunks(check) && d->to.held_room < held_room_for(check->trailer->chunk_bytes)) {
        engine_free(d->to.held);
        d->to.held_room = held_room_for(check->trailer->chunk_bytes);
        d->to.held = static_cast<unsigned char*>(engine_alloc(d->to.held_room));
        if (d->to.held == nullptr) {
            d->to.held_room = 0;
            return RESULT_DECOMPRESS_OUT_OF_MEMORY;
        }
    }
    d->fast = !plain_only && table_can_decode(root) ? d->table : nullptr;
    d->translate = d->fast != nullptr && build_byte_map(d->table->byte_map, root);
    if (d->fast != nullptr && !d->translate) build_table(d->table, root);
    // The bytes the check counts, counted by the walk as they are decoded (not where
    // the byte map translates: the check counts those itself).
    d->counts = d->translate ? nullptr : count_in_walk(check);
    // Regions pay for their buffers only where a window can be decoded that way.
    d->regions = false;
    if (d->fast != nullptr && !d->translate &&
        count > 8 * static_cast<std::int64_t>(BATCH_MIN_BYTES)) {
        if (!d->buffers_tried) take_stream_regions(d);
        d->regions = d->buffers != nullptr;
    }
    return 0;
}

int decode_bits(std::FILE* input, const decode_node* root, std::FILE* output, std::int32_t count,
                operation_context* context, bool plain_only, restore_check* check) {
    if (root == nullptr) return -1;
    stream_decoder d;
    unsigned char* block = static_cast<unsigned char*>(engine_alloc(READ_BLOCK_BYTES));
    int status = take_stream_decoder(&d);
    if (status == 0 && block == nullptr) status = RESULT_DECOMPRESS_OUT_OF_MEMORY;
    output_sink sink = stream_sink(output);
    if (status == 0) {
        status = begin_stream(&d, root, count, check, output != nullptr ? &sink : nullptr, context,
                              plain_only);
    }
    if (status == 0) {
        // The window, filled from the stream as the decoder asks.
        input_window w = window_over(block);
        while ((status = decode_some(&d, &w)) == DECODE_NEEDS_INPUT) {
            std::size_t room = 0;
            unsigned char* into = window_room(&w, &room);
            std::size_t got = std::fread(into, 1, room, input);
            window_added(&w, got);
            w.r.in_end = w.data_end;
            w.r.at_end = got < room;  // the end of the stream, or a read that failed
        }
    }
    give_back_stream_decoder(&d);
    engine_free(block);
    return status;
}

int decode_some(stream_decoder* d, input_window* w) {
    bit_reader<window_source>* r = &w->r;
    if (d->translate) return translate_some(d, r);
    r->counts = d->counts;
    int status = decode_batches(d, r);
    // The stream is done, or failed: the walk's lookups become the check's counts
    // (also of a stream cut short, whose bytes the check has seen) before the table
    // serves another stream.
    if (status != DECODE_NEEDS_INPUT && d->counts != nullptr && d->fast != nullptr) {
        fold_walk_counts(d->counts, *d->fast);
    }
    return status;
}
