// member_bounds.cpp -- the members of an input, cut as it is read (member_bounds.h),
// and the scan of a file by positional reads.
#include "member_bounds.h"

#include "engine.h"
#include "engine_internal.h"
#include "system_files.h"

#include <cassert>
#include <cstring>

namespace {

// Index of the first of bytes[0..n) unlike value; n when there is none. Eight bytes at
// a time through a stretch, which may be gigabytes long.
std::int64_t first_unlike(const unsigned char* bytes, std::int64_t n, unsigned char value) {
    std::uint64_t all = 0x0101010101010101u * value;
    std::int64_t i = 0;
    for (std::uint64_t eight; i + 8 <= n; i += 8) {
        std::memcpy(&eight, bytes + i, sizeof eight);
        if (eight != all) break;
    }
    while (i < n && bytes[i] == value) ++i;
    return i;
}

std::int64_t smaller(std::int64_t a, std::int64_t b) {
    return a < b ? a : b;
}

// Hands out the held member, if there is one, and holds `next` back in its place.
// Answers whether *out was filled.
bool pass_on(member_planner* p, const planned_member& next, planned_member* out) {
    bool had = p->holding;
    if (had) *out = p->held;
    p->held = next;
    p->holding = true;
    p->handed_out = p->handed_out || had;
    return had;
}

// Reads the held member's bytes up to fill_to, kept without a look. Answers 0 or a
// read error.
int fill_held(member_planner* p) {
    while (p->held.held < p->fill_to) {
        std::int64_t got = p->scan.skip(p->scan.source, p->fill_to - p->held.held);
        if (got < 0) return RESULT_COMPRESS_READ_FAILED;
        if (got == 0) {
            p->ended = true;
            break;
        }
        p->held.held += got;
        p->cursor += got;
    }
    p->fill_to = 0;
    return 0;
}

// The input ended in a stretch of `stretch` bytes of value after the held member:
// the stretch closes it, or the two are cut anew (member_bounds.h).
int close_with_stretch(member_planner* p, std::int64_t stretch, unsigned char value,
                       planned_member* out) {
    if (!p->holding) return RESULT_COMPRESS_TOO_FEW_VALUES;
    planned_member& last = p->held;
    p->holding = false;
    p->handed_out = true;
    if (planned_size(last) + stretch <= p->largest) {
        last.trail = stretch;
        last.trail_value = value;
        *out = last;
        return 0;
    }
    std::int64_t cut = p->scan.last_other(p->scan.source, last, value);
    if (cut == -2) return RESULT_COMPRESS_READ_FAILED;
    std::int64_t end = last.start + planned_size(last) + stretch;
    // The member before the cut must keep two values, the one after it fit.
    if (cut < 0 || cut <= last.first_other || end - cut > p->largest) {
        return RESULT_COMPRESS_RUN_TOO_LONG;
    }
    planned_member front = last;
    std::int64_t held_from = last.start + last.lead;
    front.held = cut - held_from;
    front.frees_buffer = false;
    planned_member& after = p->queued;
    after = last;
    after.start = cut;
    after.lead = 0;
    after.held = last.held - front.held;
    after.trail = stretch;
    after.trail_value = value;
    after.first_other = cut + 1;
    p->has_queued = true;
    *out = front;
    return 0;
}

// Reads the next piece of the input and answers what it makes: 0 with *out filled (a
// member handed out), 1 (nothing handed out yet: read on), or a code to stop.
int read_piece(member_planner* p, planned_member* out) {
    planned_member piece = {p->cursor, 0, 0, 0, 0, 0, -1, -1, true};
    int buffer = p->scan.begin_member(p->scan.source);
    if (buffer >= RESULT_COMPRESS_OPEN_FAILED) return buffer;
    piece.buffer = buffer;
    // The first bytes, until a second value shows or the piece has its size.
    unsigned char first = 0;
    const unsigned char* bytes = nullptr;
    while (piece.held < p->member_bytes && piece.first_other < 0) {
        std::int64_t want = smaller(p->member_bytes - piece.held, IO_BLOCK_BYTES);
        std::int64_t got = p->scan.take(p->scan.source, want, /* keep */ true, &bytes);
        if (got < 0) return RESULT_COMPRESS_READ_FAILED;
        if (got == 0) break;
        if (piece.held == 0) first = bytes[0];
        std::int64_t k = first_unlike(bytes, got, first);
        if (k < got) piece.first_other = piece.start + piece.held + k;
        piece.held += got;
        p->cursor += got;
    }
    if (piece.first_other >= 0) {  // two values: the rest is read once the last is out
        p->fill_to = p->member_bytes;
        return pass_on(p, piece, out) ? 0 : 1;
    }
    if (piece.held == 0) {  // the input ended where the piece would begin
        p->ended = true;
        return 1;
    }
    // One value so far. Short of the member size, the input has ended in it.
    std::int64_t stretch = piece.held;
    p->scan.drop_held(p->scan.source);
    if (piece.held < p->member_bytes) {
        p->ended = true;
        return close_with_stretch(p, stretch, first, out);
    }
    // A stretch: counted until another value comes, which opens the piece's held bytes.
    for (;;) {
        // A member holds the stretch and at least one more byte.
        std::int64_t room = p->largest - stretch;
        if (room <= 0 && p->holding) return RESULT_COMPRESS_RUN_TOO_LONG;
        std::int64_t want = smaller(IO_BLOCK_BYTES, p->member_bytes);
        if (room > 0) want = smaller(want, room);
        std::int64_t got = p->scan.take(p->scan.source, want, /* keep */ false, &bytes);
        if (got < 0) return RESULT_COMPRESS_READ_FAILED;
        if (got == 0) {
            p->ended = true;
            return close_with_stretch(p, stretch, first, out);
        }
        std::int64_t k = first_unlike(bytes, got, first);
        p->cursor += got;
        if (k == got) {
            stretch += got;
            continue;
        }
        // A second value; too late where the stretch alone filled a member.
        if (room <= 0) return RESULT_COMPRESS_RUN_TOO_LONG;
        stretch += k;
        p->scan.hold_from(p->scan.source, k);
        piece.lead = stretch;
        piece.lead_value = first;
        piece.held = got - k;
        piece.first_other = piece.start + stretch;
        p->fill_to = smaller(p->member_bytes, p->largest - stretch);
        return pass_on(p, piece, out) ? 0 : 1;
    }
}

}  // namespace

void begin_member_planner(member_planner* planner, const input_scan& scan,
                          std::int64_t member_bytes, std::int64_t largest) {
    *planner = {};
    planner->scan = scan;
    planner->largest = largest;
    planner->member_bytes = member_bytes < largest ? member_bytes : largest;
}

int next_member(member_planner* p, planned_member* member) {
    if (p->has_queued) {
        p->has_queued = false;
        *member = p->queued;
        return 0;
    }
    for (;;) {
        if (p->fill_to > 0) {
            int status = fill_held(p);
            if (status != 0) return status;
        }
        if (p->ended) break;
        int status = read_piece(p, member);
        if (status != 1) return status;
    }
    if (p->holding) {
        p->holding = false;
        p->handed_out = true;
        *member = p->held;
        return 0;
    }
    return p->handed_out ? MEMBERS_END : RESULT_COMPRESS_TOO_FEW_VALUES;
}

namespace {

int file_begin_member(void*) {
    return -1;
}

std::int64_t file_take(void* source, std::int64_t n, bool, const unsigned char** bytes) {
    file_scan* scan = static_cast<file_scan*>(source);
    n = smaller(smaller(n, IO_BLOCK_BYTES), scan->size - scan->cursor);
    if (n <= 0) return 0;
    if (scan->file == nullptr) {
        *bytes = scan->memory + scan->cursor;
    } else {
        if (read_at(scan->file, scan->cursor, scan->block, static_cast<std::size_t>(n)) != n) {
            return -1;
        }
        *bytes = scan->block;
    }
    scan->cursor += n;
    return n;
}

std::int64_t file_skip(void* source, std::int64_t n) {
    file_scan* scan = static_cast<file_scan*>(source);
    n = smaller(n, scan->size - scan->cursor);
    scan->cursor += n;
    return n;
}

// The file holds every byte: what the planner counts as a stretch is there too.
void file_hold_from(void*, std::int64_t) {}
void file_drop_held(void*) {}

// Reads the held bytes backwards, a block at a time.
std::int64_t file_last_other(void* source, const planned_member& member, unsigned char value) {
    file_scan* scan = static_cast<file_scan*>(source);
    std::int64_t from = member.start + member.lead;
    for (std::int64_t end = from + member.held; end > from;) {
        std::int64_t n = smaller(end - from, IO_BLOCK_BYTES);
        const unsigned char* block = scan->file == nullptr ? scan->memory + (end - n) : scan->block;
        if (scan->file != nullptr &&
            read_at(scan->file, end - n, scan->block, static_cast<std::size_t>(n)) != n) {
            return -2;
        }
        for (std::int64_t i = n; i-- > 0;) {
            if (block[i] != value) return end - n + i;
        }
        end -= n;
    }
    return -1;
}

}  // namespace

input_scan scan_of_file(file_scan* scan) {
    return {scan,           file_begin_member, file_take,      file_skip,
            file_hold_from, file_drop_held,    file_last_other};
}
