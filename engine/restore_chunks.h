// restore_chunks.h -- restoring on several threads: into how many pieces a stream
// can be cut, and the restore of those pieces side by side (restore_chunks.cpp, with
// the stretches of restore_stretches.cpp).
#ifndef EON_RESTORE_CHUNKS_H
#define EON_RESTORE_CHUNKS_H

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

// Decodes count bytes from the stream at file offset stream_offset (stream_bytes
// long, by the header) by the tree at root in the plan's pieces (restore_pieces, 2
// or more) on its workers, writes them in order to output (nullptr: nowhere) and
// feeds the check as decode_bits does: the caller then calls finish_restore_check.
// Answers what decode_bits answers, and the same bytes reach output before a
// failure, but with the trailer a chunk that does not match reaches it not at all.
int restore_in_pieces(std::FILE* input, std::int64_t stream_offset, std::int64_t stream_bytes,
                      const decode_node* root, std::FILE* output, std::int64_t count,
                      operation_context* context, restore_check* check, const work_plan& plan);

#endif  // EON_RESTORE_CHUNKS_H
