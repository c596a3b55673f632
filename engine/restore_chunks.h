// restore_chunks.h -- restoring on several threads: into how many pieces a stream
// can be cut, and the restore of those pieces side by side (restore_chunks.cpp, with
// the stretches of restore_stretches.cpp).
#ifndef EON_RESTORE_CHUNKS_H
#define EON_RESTORE_CHUNKS_H

#include "bit_reader.h"
#include "decoder.h"
#include "restore_check.h"
#include "work_threads.h"

#include <cstdint>
#include <cstdio>

// Into how many pieces the stream can be cut for a restore on several threads: the
// trailer's chunks (check holds the trailer; chunks of up to 4 MiB), or stretches of
// 128 KiB of stream without one; 0 where it cannot be (a tree the tables cannot
// decode, a short stream).
std::int64_t restore_pieces(const restore_check* check, const decode_node* root, std::int64_t count,
                            std::int64_t stream_bytes);

// Where a restore on several threads reads its stream: a regular file, where the
// stream starts at file offset stream_offset (ring nullptr); or a pipe (input) whose
// first stream bytes (up to ring->high) are in the ring, which reads on from the pipe ahead
// of the workers as far as they read, and no further than the stream.
struct piece_input {
    positional_input input;  // the file (or its bytes in memory); the pipe: its file
    memory_input* memory;    // not nullptr: the "pipe" is these bytes (input.file nullptr)
    std::int64_t stream_offset;
    input_ring* ring;
};

// The ring a pipe's restore on `workers` threads needs: every stretch that may be in
// hand at once, and the bytes the last of them reads beyond its end.
std::int64_t ring_bytes_for(int workers);

// The workers, the decoding table and the buffers of an operation's restores on
// several threads, kept from member to member (restore_chunks.cpp): taken by the
// first restore_in_pieces, grown where a later member needs more.
struct piece_restorer;
// Joins its workers and frees it all; nullptr: nothing to do.
void end_piece_restorer(piece_restorer* restorer);

// Decodes count bytes from the stream (stream_bytes long, by the header) by the tree
// at root in the plan's pieces (restore_pieces, 2 or more) on its workers, writes
// them in order to output (nullptr: nowhere) and feeds the check as one thread does
// (member_reader.h): the caller then judges the check. No piece reads past the
// stream. Answers 0, RESULT_DECOMPRESS_TRUNCATED where the codes ran past the end of
// the bytes there were (*input_ended then tells whether the pipe ended before the
// stream did), RESULT_DECOMPRESS_CHECK_FAILED, RESULT_DECOMPRESS_WRITE_FAILED or
// RESULT_DECOMPRESS_OUT_OF_MEMORY. The bytes one thread writes before a failure reach
// output, but with the trailer a chunk that does not match reaches it not at all.
// *restorer (nullptr before the operation's first) holds the workers and buffers,
// for the members after this one too; the caller ends it once (end_piece_restorer).
int restore_in_pieces(piece_restorer** restorer, const piece_input& from, std::int64_t stream_bytes,
                      const decode_node* root, output_sink* output, std::int64_t count,
                      operation_context* context, restore_check* check, const work_plan& plan,
                      bool* input_ended);

#endif  // EON_RESTORE_CHUNKS_H
