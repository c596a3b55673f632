// member_reader.h -- reading an eon file member by member, from a regular file read
// at any offset or from a stream read once, in order: one reader for restoring (on
// one thread or on several), checking without writing, and listing.
//
// Format notes: an eon file is one or more members, each a whole eon file (header,
// bit stream, the check trailer unless it was written without). Where a member ends
// follows from its header alone: the stream's length from the frequencies, then a
// trailer where the start magic stands right after the stream, of the length its
// start record gives. After a member's last byte:
//   - nothing: the file ends;
//   - bytes that begin as a member begins ("eon;", one or more digits, ";", what
//     detection looks at): the next member, whose header must then be whole and
//     valid (204; 205 where the file ends inside it, its stream or its trailer);
//   - anything else: bytes after the compressed data, ignored and counted.
// Only the first member's header decides whether the file is an eon file at all:
// a first header that is not whole and valid is 204 with no member read.
//
// The reader is resumable. read_members works on the bytes of its window and, where
// they run out before the input has ended, answers READ_NEEDS_INPUT with its state
// kept (which member, where in it: header, stream, trailer, what follows; the
// decoder's cursor and counts; the check); its caller fills the window
// (window_room, window_added, and input_ended at the end) and calls again.
// read_from_input is that loop over the reader's own input. A member restored on
// several threads is the one exception: its pieces read the member's stream
// themselves (a file at any offset, a pipe ahead of the workers).
#ifndef EON_MEMBER_READER_H
#define EON_MEMBER_READER_H

#include "check_trailer.h"
#include "decoder.h"
#include "restore_check.h"
#include "stream_decoder.h"

#include <cstdint>
#include <cstdio>

// Answers of read_members besides 0 (the input's end was reached: every member is
// read) and result codes.
// clang-format off
constexpr int READ_NEEDS_INPUT  = -1;  // fill the window, then call again
constexpr int READ_NEEDS_OUTPUT = -2;  // the first restored byte is near: attach_output
// clang-format on

struct piece_restorer;  // restore_chunks.h

enum class member_phase { header, stream, trailer, follows, ignored, finished };

// What a restore or a listing found, over all members so far.
struct member_totals {
    std::int64_t members;             // whose header was read whole and valid
    std::int64_t checked_members;     // of them, with a check trailer valid in every field
    std::int64_t verified_members;    // restoring: whose every chunk matched its trailer
    std::int64_t uncompressed_bytes;  // the size fields
    std::int64_t header_bytes;
    std::int64_t stream_bytes;
    std::int64_t check_bytes;
    std::int64_t ignored_bytes;  // after the last member
    bool ignored_unread;         // a stream: read no further after them, more may follow
    bool values[SYMBOL_COUNT];   // the byte values of the members' lists
    bool fill_bits_nonzero;      // restoring: some stream's fill bits are not all 0
};

struct member_reader {
    operation_context* context;
    bool listing;  // only headers and trailers: the streams are skipped, not decoded
    // The input: a regular file (positional: read at any offset, from file offset
    // `origin` on, input_size bytes), or a stream read in order; or, positional, the
    // input_size bytes at `file_bytes` (input nullptr).
    std::FILE* input;
    memory_input* memory;             // input nullptr: these bytes, read in order as a stream is
    const unsigned char* file_bytes;  // positional, input nullptr: the input_size bytes here
    bool positional;
    std::int64_t origin;
    std::int64_t input_size;
    input_window window;
    // Restoring: the output (nullptr: nowhere, a check), attached before the first
    // restored byte; in_place: it is seen as it is written (chunks held).
    output_sink* output;
    bool output_attached;
    bool output_in_place;

    member_phase phase;
    bool stream_begun;  // the member's stream phase has set up its check and decoder
    bool fill_checked;  // the fill bits of the member's last stream byte were looked at
    // The member being read, at input offsets.
    std::int64_t stream_start;
    std::int64_t stream_end;
    std::int64_t member_end;  // after its trailer, once that is known
    std::int64_t stream_bits;
    freq_entry freq_list[SYMBOL_COUNT];
    eon_header header;
    std::uint64_t header_sum;
    decode_node tree[TREE_NODES];
    int root;
    check_trailer trailer;          // read first from a file, or gathered after a stream
    unsigned char* trailer_room;    // a stream's: room for the longest trailer, taken first
    std::int64_t trailer_gathered;  // a stream's trailer: bytes of it so far
    bool trailer_claimed;
    int stream_status;  // a stream's damage, told once its trailer is judged
    restore_check* check;
    chunk_record* records;  // a stream's chunks, for the trailer after it
    stream_decoder decoder;
    input_ring ring;           // a pipe's stream read ahead, restored on threads
    piece_restorer* restorer;  // the workers of members restored on threads, kept to the end
    member_totals totals;
};

// Prepares reader for the input (a regular file is read at any offset from where it
// stands, any other stream in order), restoring (listing false) or listing.
// Answers 0 or RESULT_DECOMPRESS_OUT_OF_MEMORY; either way release_reader frees what
// was taken.
int begin_reader(member_reader* reader, std::FILE* input, bool listing, operation_context* context);

// The same over bytes in memory read in order (input nullptr), or, with neither input
// nor memory, over bytes its caller puts into the window (window_room, window_added,
// input_ended) before each call that answered READ_NEEDS_INPUT: that input is restored
// on one thread, since workers cannot read ahead of what the caller has handed over.
int begin_reader_over(member_reader* reader, std::FILE* input, memory_input* memory, bool listing,
                      operation_context* context);
void release_reader(member_reader* reader);

// The same, restoring, for an input of `size` bytes in memory at `bytes`, read as a
// file is read.
int begin_memory_reader(member_reader* reader, const unsigned char* bytes, std::int64_t size,
                        operation_context* context);

// The output of a restore, once read_members asked for it: output nullptr writes
// nothing; in_place says that it is seen as it is written (a stream, a device).
void attach_output(member_reader* reader, output_sink* output, bool in_place);

// Reads on from the window as far as it goes (see above). Answers 0,
// READ_NEEDS_INPUT, READ_NEEDS_OUTPUT, or the first failure's code:
// RESULT_DECOMPRESS_DAMAGED, _TRUNCATED, _CHECK_FAILED, _WRITE_FAILED or
// _OUT_OF_MEMORY; the totals count what was read before it.
int read_members(member_reader* reader);

// What the reader found, into report, after the restore answered status.
void tell_totals(const member_reader* reader, int status, operation_report* report);

// The input ended: no byte follows the window's.
void input_ended(member_reader* reader);

// read_members with the window filled from the reader's input as it asks, until it
// answers anything else (READ_NEEDS_OUTPUT included).
int read_from_input(member_reader* reader);

#endif  // EON_MEMBER_READER_H
