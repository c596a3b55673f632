// stream_decoder.h -- the one-thread decoder of a member's bit stream, resumable:
// it decodes from a window that its owner fills (input_window, bit_reader.h) and,
// where the window holds too little and more of the stream is to come, answers so
// with its state kept (the cursor stays in the window, the counts in the decoder and
// the check), to go on once more bytes are there. Its bytes pass the check
// (restore_check.h) batch by batch and go to the output; chunks that the check holds
// wait until they are verified.
#ifndef EON_STREAM_DECODER_H
#define EON_STREAM_DECODER_H

#include "bit_reader.h"
#include "decode_table.h"
#include "restore_check.h"

#include <cstdint>
#include <cstdio>

// decode_some's answer where it waits for more input.
constexpr int DECODE_NEEDS_INPUT = -1;

// Where the restored bytes go: to output (nullptr: nowhere) once they passed the
// check. Chunks that the check holds (holds_chunks) wait in `held` until their
// chunk is verified, so that only verified bytes are written.
struct restored_output {
    output_sink* output;
    restore_check* check;
    operation_context* context;
    unsigned char* held;     // nullptr: the bytes are written as they come
    std::size_t held_room;   // what held can take
    std::size_t held_bytes;  // bytes in held, those from restored count held_from on
    std::int64_t held_from;
};

struct stream_decoder {
    // Taken once for every member of a restore:
    decode_table* table;
    region_buffers* buffers;  // nullptr: not taken yet, or not to be had (then no regions)
    bool buffers_tried;
    unsigned char* out_block;  // IO_BLOCK_BYTES
    restored_output to;
    // For the member being decoded:
    const decode_node* root;
    const decode_table* fast;  // the table, where it stands in for the walk
    bool translate;            // every code is 8 bits: the byte map
    bool regions;
    int failed_windows;   // windows in a row whose later regions were dropped
    walk_counts* counts;  // the check's counts kept by the table walk (nullptr: none)
    std::int64_t count;
    std::int64_t produced;
};

// Takes the table and the output block: 0, or RESULT_DECOMPRESS_OUT_OF_MEMORY.
int take_stream_decoder(stream_decoder* d);
void give_back_stream_decoder(stream_decoder* d);

// Prepares d for a stream of count bytes by the tree at root, checked by check
// (nullptr: none) and written to output (nullptr: nowhere) with progress in
// context (nullptr: none). plain_only walks the tree bit by bit throughout (the
// reference for the fast path). Answers 0, or RESULT_DECOMPRESS_OUT_OF_MEMORY where
// the check holds chunks and no room for them can be had.
int begin_stream(stream_decoder* d, const decode_node* root, std::int64_t count,
                 restore_check* check, output_sink* output, operation_context* context,
                 bool plain_only);

// Decodes from the window on (its reader's in_end and at_end say how far the stream
// may be read and whether more of it comes), up to count bytes. Answers 0 (count bytes
// restored), DECODE_NEEDS_INPUT, RESULT_DECOMPRESS_TRUNCATED (the stream's bytes
// there were end inside the codes), RESULT_DECOMPRESS_CHECK_FAILED (the check refused
// a batch: no byte of it, nor of a chunk it held, is written), or
// RESULT_DECOMPRESS_WRITE_FAILED.
int decode_some(stream_decoder* d, input_window* w);

#endif  // EON_STREAM_DECODER_H
