// bit_reader.h -- the bit decoder's one reader: a window of the stream in a block of
// its own, the cursor over it, the refill that keeps the window's unread bytes and
// appends the next ones, and the decoding loops every restore runs over it (the plain
// walk, one stream up to a stop bit, the interleaved regions of one window).
//
// Where the bytes come from is the reader's source, a type with one inline read:
//   stream_source      the next bytes of a stdio stream, read in order (any stream:
//                      a file, a pipe, a memory stream);
//   positional_source  the stream's bytes at any offset: positional reads of a
//                      regular file, or bytes of a pipe buffered in memory (an
//                      input_ring), so that several readers may stand in one stream
//                      at once;
//   window_source      none: the window's owner fills it (member_reader.h), and the
//                      loops stop where it holds too little and more is to come, so
//                      that decoding resumes once it has been filled.
// The reader and its loops are templates over the source, chosen at compile time,
// so that the hot loops inline the read and the window is the same for every source.
#ifndef EON_BIT_READER_H
#define EON_BIT_READER_H

#include "decode_regions.h"
#include "engine_internal.h"
#include "system_files.h"

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

// Zero bytes after the window's data, for the word loads of the refill (decode_cursor.h).
constexpr int IN_SLACK = 8;
static_assert(IN_SLACK >= WORD_BYTES, "a word load at the window's last byte stays in the block");
// The reader's block: a window of IO_BLOCK_BYTES and its slack.
constexpr std::size_t READ_BLOCK_BYTES = IO_BLOCK_BYTES + IN_SLACK;

// No stop: decoding goes on to the count (or the end of the input).
constexpr std::int64_t NO_STOP = INT64_MAX;

// ---- Sources ---------------------------------------------------------------------
// read_more(source, at, into, room) puts up to room stream bytes at into, those from
// stream offset `at` on, and answers how many; 0 means the input has ended (or a read
// failed). A source whose PULLS is false has no read: its reader's window is filled
// from outside, and at_end says that no more of the stream will come.

// A stdio stream positioned at the stream's first byte, read in order: `at` is
// always where the last read ended.
struct stream_source {
    static constexpr bool PULLS = true;
    std::FILE* input;
};

inline std::size_t read_more(stream_source& from, std::int64_t, unsigned char* into,
                             std::size_t room) {
    return std::fread(into, 1, room, from.input);
}

// Bytes of a pipe read ahead and kept for positional reads (restoring a stream on
// several threads): the stream's bytes up to stream offset `high` were read, each at
// bytes[offset % capacity], and those read last stay there until capacity more are
// read. The restore's order of pieces keeps the bytes a reader takes there (a piece
// is read ahead only once the one `slots` before it is finished), and each reader
// reads no further than its piece was read (its source's limit).
struct input_ring {
    unsigned char* bytes;
    std::int64_t capacity;
    std::int64_t high;
};

// Copies the ring's bytes [at, at + n) into `into`: two copies where they wrap.
inline void ring_copy(const input_ring& ring, std::int64_t at, unsigned char* into, std::size_t n) {
    assert(n <= static_cast<std::size_t>(ring.capacity));
    std::size_t from = static_cast<std::size_t>(at % ring.capacity);
    std::size_t first = static_cast<std::size_t>(ring.capacity) - from;
    if (first > n) first = n;
    std::memcpy(into, ring.bytes + from, first);
    std::memcpy(into + first, ring.bytes, n - first);
}

// A stream of stream_bytes bytes whose bytes no reader takes past `limit` (the
// stream's end, or where the piece that reads ends): from a regular file (or its bytes
// in memory), where the stream starts at offset stream_offset, or from a ring (ring
// not nullptr).
struct positional_source {
    static constexpr bool PULLS = true;
    positional_input input;
    std::int64_t stream_offset;
    std::int64_t limit;
    const input_ring* ring;
};

inline std::size_t read_more(positional_source& from, std::int64_t at, unsigned char* into,
                             std::size_t room) {
    if (at >= from.limit) return 0;
    if (static_cast<std::int64_t>(room) > from.limit - at) {
        room = static_cast<std::size_t>(from.limit - at);
    }
    if (from.ring != nullptr) {
        ring_copy(*from.ring, at, into, room);
        return room;
    }
    std::int64_t got = read_input_at(from.input, from.stream_offset + at, into, room);
    return got > 0 ? static_cast<std::size_t>(got) : 0;
}

// A window filled by its owner.
struct window_source {
    static constexpr bool PULLS = false;
};

inline std::size_t read_more(window_source&, std::int64_t, unsigned char*, std::size_t) {
    return 0;
}

// ---- The reader --------------------------------------------------------------------

// Reader state: block[0 .. in_end - block) holds the stream bytes from stream offset
// block_base on, and IN_SLACK readable bytes follow them (zeros, or for a window the
// bytes of the input after its stream); the cursor c stands in the window (its
// in_next at most in_end). at_end: the source has no more bytes of the stream.
// counts: where the decoding loops count the bytes they hand over (nullptr: nowhere),
// by entry of the table they decode by: its owner folds them (fold_walk_counts)
// before the table goes.
template <typename source>
struct bit_reader {
    source from;
    unsigned char* block;  // READ_BLOCK_BYTES
    unsigned char* in_end;
    bool at_end;
    cursor c;
    std::int64_t block_base;
    walk_counts* counts;
};

// A reader at the stream's first bit, with nothing read yet, counting nothing.
template <typename source>
bit_reader<source> reader_at_start(source from, unsigned char* block) {
    return {from, block, block, false, {block, 0, 0}, 0, nullptr};
}

// The stream bit where the cursor's next code starts.
template <typename source>
std::int64_t stream_bit(const bit_reader<source>& r) {
    return (r.block_base + (r.c.in_next - r.block)) * 8 - static_cast<std::int64_t>(r.c.bit_count);
}

// Keeps the unread bytes and appends more from the source; when it has none left,
// sets at_end.
template <typename source>
void top_up(bit_reader<source>* r) {
    r->block_base += r->c.in_next - r->block;
    std::size_t kept = static_cast<std::size_t>(r->in_end - r->c.in_next);
    std::memmove(r->block, r->c.in_next, kept);
    std::size_t got = read_more(r->from, r->block_base + static_cast<std::int64_t>(kept),
                                r->block + kept, IO_BLOCK_BYTES - kept);
    if (got == 0) r->at_end = true;
    r->c.in_next = r->block;
    r->in_end = r->block + kept + got;
    std::memset(r->in_end, 0, IN_SLACK);
}

// Places the reader at stream bit `bit` (a source that reads at any offset).
template <typename source>
void start_at(bit_reader<source>* r, std::int64_t bit) {
    r->block_base = bit / 8;
    r->in_end = r->block;
    r->at_end = false;
    r->c = {r->block, 0, 0};
    top_up(r);
    unsigned skip = static_cast<unsigned>(bit % 8);
    if (skip != 0 && r->c.in_next < r->in_end) {
        r->c.bits = static_cast<bit_word>(*r->c.in_next++) << (WORD_BITS - 8);
        r->c.bit_count = 8;
        consume(r->c, skip);
    }
}

// ---- A window filled from outside ------------------------------------------------

// The input bytes block[0 .. data_end) of a reader whose owner fills it, those from
// input offset `origin` on; r.in_end is where decoding may go (data_end, or the end
// of the stream being decoded where that comes first), r.block_base the stream
// offset of block[0]. ended: no byte follows data_end.
struct input_window {
    bit_reader<window_source> r;
    unsigned char* data_end;
    std::int64_t origin;
    bool ended;
};

// A window over block (READ_BLOCK_BYTES), empty, at input offset 0.
inline input_window window_over(unsigned char* block) {
    input_window w = {reader_at_start(window_source{}, block), block, 0, false};
    std::memset(block, 0, IN_SLACK);
    return w;
}

// Where more input goes, and how much fits (*room): the window first lets go of the
// bytes before the one its cursor stands in, moving what it keeps to its start.
inline unsigned char* window_room(input_window* w, std::size_t* room) {
    bit_reader<window_source>& r = w->r;
    std::size_t keep = static_cast<std::size_t>(
        ((r.c.in_next - r.block) * 8 - static_cast<std::int64_t>(r.c.bit_count)) / 8);
    std::size_t held = static_cast<std::size_t>(w->data_end - r.block) - keep;
    std::memmove(r.block, r.block + keep, held);
    r.c.in_next -= keep;
    r.in_end -= keep;
    w->data_end -= keep;
    w->origin += static_cast<std::int64_t>(keep);
    r.block_base += static_cast<std::int64_t>(keep);
    *room = IO_BLOCK_BYTES - held;
    return w->data_end;
}

// n bytes were put where window_room said.
inline void window_added(input_window* w, std::size_t n) {
    w->data_end += n;
    std::memset(w->data_end, 0, IN_SLACK);
}

// The input offset of a byte of the window.
inline std::int64_t offset_in(const input_window& w, const unsigned char* at) {
    return w.origin + (at - w.r.block);
}

// ---- Decoding loops ------------------------------------------------------------------

// One byte by the plain walk from the root, a byte of input at a time. Answers the
// byte, or -1 when the input ends first.
template <typename source>
int decode_plain(bit_reader<source>* r, const decode_node* root) {
    const decode_node* node = root;
    cursor& c = r->c;
    do {
        if (c.bit_count == 0) {
            if constexpr (source::PULLS) {
                if (c.in_next == r->in_end) top_up(r);
            }
            if (c.in_next == r->in_end) return -1;
            c.bits = static_cast<bit_word>(*c.in_next++) << (WORD_BITS - 8);
            c.bit_count = 8;
        }
        int bit = static_cast<int>(c.bits >> (WORD_BITS - 1));
        consume(c, 1);
        const decode_node* child = bit ? node->child1 : node->child0;
        if (child != nullptr) node = child;
    } while (!is_leaf(node));
    return node->symbol;
}

// True when a window that its owner fills holds too little for the next round and
// more of the stream is to come: decoding waits for it rather than take a code that
// may run past the window.
template <typename source>
bool waits_for_input(const bit_reader<source>& r) {
    if constexpr (source::PULLS) {
        return false;
    } else {
        return !r.at_end && r.in_end - r.c.in_next < ROUND_IN_BYTES;
    }
}

// Decodes codes into out[0 .. out_limit) while the next code starts before stop_bit:
// by the table's rounds (table nullptr: none) while they stay below stop_bit and
// within the window, by the plain walk otherwise (near the end of the input and of
// out). Answers the new output position; *truncated is set when the input ended
// inside a code. A window filled from outside may stop earlier (waits_for_input).
template <typename source>
unsigned char* decode_codes(bit_reader<source>* r, const decode_table* table,
                            const decode_node* root, unsigned char* out, unsigned char* out_limit,
                            std::int64_t stop_bit, bool* truncated) {
    *truncated = false;
    walk_counts* counts = r->counts;
    while (out < out_limit) {
        if constexpr (source::PULLS) {
            if (!r->at_end && r->in_end - r->c.in_next < ROUND_IN_BYTES) top_up(r);
        }
        if (table != nullptr) {
            // A round's codes start before in_next, which stays within fast_end.
            const unsigned char* fast_end = r->in_end;
            std::int64_t stop_byte = stop_bit / 8 - r->block_base;
            if (stop_byte < fast_end - r->block) {
                fast_end = r->block + (stop_byte > 0 ? stop_byte : 0);
            }
            out = counts != nullptr
                      ? decode_stream<true>(r->c, *table, out, out_limit, fast_end, counts)
                      : decode_stream<false>(r->c, *table, out, out_limit, fast_end, nullptr);
        }
        if (out == out_limit || stream_bit(*r) >= stop_bit || waits_for_input(*r)) break;
        int symbol = decode_plain(r, root);
        if (symbol < 0) {
            *truncated = true;
            break;
        }
        if (counts != nullptr) ++counts->symbol[symbol];
        *out++ = static_cast<unsigned char>(symbol);
    }
    return out;
}

// One window of interleaved regions (decode_regions.h) from the cursor, when a large
// one lies before stream byte stop_byte and in the block, and yields at most `room`
// bytes (NO_STOP: any number). Fills slices, moves the cursor to where they end and
// counts the window in *failed_windows (back to 0 when every region was kept).
// Answers false, decoding nothing, when no such window is there. place (nullptr:
// none) is where the window's bytes belong in the caller's output, with place_room
// bytes there: region 0 decodes straight into it (buffers.out[0] is then place) when
// that room holds REGION_OUT_BYTES, into its own buffer otherwise.
//
// The window's codes lie in fewer than 8 bits a byte of it, so it yields fewer than
// 8 / shortest_code bytes a byte: near the room's end the window is cut to what
// surely fits, not given up.
// Why: given up, the last 8 x 256 KiB of output went as one stream.
// Measured: BM_Decode with the trailer, given up -> cut, 15 runs in turn, medians:
//   text (32 MiB) 1654 -> 1708 MB/s, long codes (5.7 MB) 1660 -> 2082 MB/s.
template <typename source>
bool decode_window(bit_reader<source>* r, const decode_table& table, region_buffers& buffers,
                   std::int64_t stop_byte, std::int64_t room, unsigned char* place,
                   std::int64_t place_room, int* failed_windows, region_slice slices[REGIONS]) {
    if constexpr (source::PULLS) {
        if (!r->at_end && r->in_end - r->c.in_next < IO_BLOCK_BYTES / 2) top_up(r);
    }
    const unsigned char* end = r->in_end;
    std::int64_t stop = stop_byte - r->block_base;
    if (stop < end - r->block) end = r->block + (stop > 0 ? stop : 0);
    std::int64_t available = end - r->c.in_next;
    // A window that ends at the block's end with the stop less than a window beyond it
    // leaves that much more, so that the next window reaches the stop.
    // Why: what no window takes before the stop goes as one stream; a chunk of the
    //   trailer (about 800 KB of a binary's codes, three blocks and a bit) otherwise
    //   ended in up to 64 KB of it.
    // Measured: callgrind, eon -t -T2 of 30 MB of binaries with the trailer: the one
    //   stream (decode_codes) 8.7 M -> under 0.5% of 406 M instructions;
    //   eon_throughput --memory, 100 MB of binaries, restore+c, 4 runs in turn,
    //   medians, MB/s: 4 threads 3814 -> 3805, 8: 5926 -> 6400, 15: 6416 -> 6742.
    std::int64_t beyond = stop - (end - r->block);
    if (!r->at_end && beyond > 0 && beyond < BATCH_MIN_BYTES &&
        available - (BATCH_MIN_BYTES - beyond) >= BATCH_MIN_BYTES) {
        available -= BATCH_MIN_BYTES - beyond;
        end = r->c.in_next + available;
    }
    std::int64_t fits = room / 8 * table.shortest_code;  // stream bytes whose yield fits room
    if (available > fits) {
        available = fits;
        end = r->c.in_next + available;
    }
    if (available < BATCH_MIN_BYTES) return false;
    bool in_place = place != nullptr && place_room >= static_cast<std::int64_t>(REGION_OUT_BYTES);
    buffers.out[0] = in_place ? place : buffers.first_buffer;
    bool kept_all = decode_regions(r->c, r->block, end - ROUND_IN_BYTES, table, buffers, slices,
                                   r->counts);
    *failed_windows = kept_all ? 0 : *failed_windows + 1;
    return true;
}

#endif  // EON_BIT_READER_H
