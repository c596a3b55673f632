// member_bounds.h -- where the members of an input begin and end: after the member
// size, unless a member would then hold one byte value only.
//
// A member needs two distinct byte values (the format has no code for a value alone),
// and holds at most MAX_UNCOMPRESSED_SIZE bytes. The input is read once, in order, and
// each member is held back until the bytes after it show a second value:
//   - a member ends after member_bytes bytes, the last one where the input ends;
//   - where the next member_bytes bytes hold one value only, that stretch is counted,
//     not held, until another value comes, and opens the member that follows, which
//     then holds up to member_bytes bytes more (in all no more than a member can);
//     a stretch that leaves no room for another value (2^31 - 1 bytes or more) cannot
//     be written: RESULT_COMPRESS_RUN_TOO_LONG;
//   - where the input ends in such a stretch, it closes the member before it; where
//     the two together are more than a member holds, that member ends before its
//     last byte of another value, and the last member is that byte, the bytes after
//     it and the stretch (RESULT_COMPRESS_RUN_TOO_LONG when even that is too large,
//     or leaves the member before it with one value).
// An input with fewer than two values in all answers RESULT_COMPRESS_TOO_FEW_VALUES.
#ifndef EON_MEMBER_BOUNDS_H
#define EON_MEMBER_BOUNDS_H

#include <cstdint>
#include <cstdio>

// One member as the planner cut it, by input offsets: a stretch of `lead` bytes of
// lead_value, `held` bytes that the input's source keeps (a file holds them; a stream's
// are in one of its buffers), and a stretch of `trail` bytes of trail_value.
struct planned_member {
    std::int64_t start;  // input offset of its first byte
    std::int64_t lead;
    std::int64_t held;
    std::int64_t trail;
    unsigned char lead_value;
    unsigned char trail_value;
    std::int64_t first_other;  // input offset of its first byte unlike its first byte
    int buffer;                // the stream's buffer of the held bytes; -1 for a file
    bool frees_buffer;         // the last member that uses that buffer
};

inline std::int64_t planned_size(const planned_member& member) {
    return member.lead + member.held + member.trail;
}

// The planner's view of the input, read once in order, and of where the held bytes
// are kept (a file by positional reads, a stream in its buffers).
struct input_scan {
    void* source;
    // A new member's held bytes begin at the input's next byte. Answers its buffer (-1
    // for a file), or a result code (>= 100) to stop the planning.
    int (*begin_member)(void* source);
    // The input's next bytes, at most n: kept as held bytes of the member being read
    // (keep), or only looked at, a stretch's (the member then holds none). Answers their
    // count, *bytes pointing at them (0 at the end of the input), or -1 on a read error.
    std::int64_t (*take)(void* source, std::int64_t n, bool keep, const unsigned char** bytes);
    // The same, kept and not looked at (a file reads nothing).
    std::int64_t (*skip)(void* source, std::int64_t n);
    // The bytes of the last take from `from` on begin the member's held bytes.
    void (*hold_from)(void* source, std::int64_t from);
    // The member holds none of the bytes kept so far: they became a stretch.
    void (*drop_held)(void* source);
    // Input offset of the member's last held byte unlike value: -1 for none, -2 on a
    // read error.
    std::int64_t (*last_other)(void* source, const planned_member& member, unsigned char value);
};

struct member_planner {
    input_scan scan;
    std::int64_t member_bytes;  // the member size
    std::int64_t largest;       // the most a member holds (MAX_UNCOMPRESSED_SIZE but in tests)
    std::int64_t cursor;        // input offset of the next byte to read
    bool holding;               // `held` waits for the next member's second value
    planned_member held;
    std::int64_t fill_to;  // the held bytes `held` is still read up to (0: it is whole)
    bool has_queued;       // `queued` is the member after the one handed out last
    planned_member queued;
    bool ended;       // the input has ended
    bool handed_out;  // a member has been handed out
};

void begin_member_planner(member_planner* planner, const input_scan& scan,
                          std::int64_t member_bytes, std::int64_t largest);

// What next_member answers when every member has been handed out.
constexpr int MEMBERS_END = -1;

// The next member, in input order. Answers 0 (*member is filled), MEMBERS_END,
// RESULT_COMPRESS_TOO_FEW_VALUES (no member: the input holds fewer than two values),
// RESULT_COMPRESS_RUN_TOO_LONG, RESULT_COMPRESS_READ_FAILED, or what the scan's
// begin_member answered.
int next_member(member_planner* planner, planned_member* member);

// The scan of a regular file of `size` bytes by positional reads into `block` (room
// for IO_BLOCK_BYTES), or of `size` bytes in memory (file nullptr: read where they
// are): the input holds every byte, stretches included.
struct file_scan {
    std::FILE* file;
    std::int64_t size;
    std::int64_t cursor;
    unsigned char* block;
    const unsigned char* memory;
};

input_scan scan_of_file(file_scan* scan);

#endif  // EON_MEMBER_BOUNDS_H
