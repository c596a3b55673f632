// encoder.h -- the records and stages of compression: a member's bytes (member_source)
// and where the eon bytes go (output_sink); make_tree counts a member and builds the
// code tree, make_code_table derives each byte value's code from it, and
// write_huffman_file writes the member's header, bit stream and check trailer; or
// compress_chunks does all three on several threads.
#ifndef EON_ENCODER_H
#define EON_ENCODER_H

#include "engine_internal.h"
#include "eon_format.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

// One node of the encoder's tree. Leaves 0..255 sit at the index of their byte
// value; merged nodes follow from 256 in the order of their creation.
struct encode_node {
    std::uint8_t symbol;   // leaf: its byte value once counted; 0 otherwise
    std::uint32_t weight;  // leaf: occurrences; merged node: sum of its children
    std::int32_t parent;   // node this one was merged into; NO_NODE while a root
    std::int32_t child0;   // merged node: child on bit 0 (second of the pair); NO_NODE
    std::int32_t child1;   // merged node: child on bit 1 (smaller of the pair); NO_NODE
    std::int32_t bit;      // branch bit from the parent; meaningful once parent is set
};

// One entry of the encoder's code table, index = byte value.
struct code_entry {
    std::uint8_t symbol;            // the byte value; 0 where it does not occur
    std::uint8_t code[CODE_BYTES];  // code bits, first (root side) in bit 7 of code[0]
    std::int32_t code_length;       // 1..80 bits; 0 where the value does not occur
    std::int32_t frequency;         // occurrences; 0 where the value does not occur
};

// ---- A member's bytes and where the eon bytes go ----------------------------------

// Where the bytes of one member come from, in order: a stretch of `lead` bytes of one
// value, then `held` bytes that a file holds at file_offset (read by positional reads,
// so that several threads may read at once) or that memory holds at `memory`, then a
// stretch of `trail` bytes of one value. The stretches are counted, not held: a long
// run of one value from standard input takes no memory (member_bounds.h).
struct member_source {
    std::FILE* file;  // nullptr: the held bytes are in memory
    std::int64_t file_offset;
    const unsigned char* memory;
    std::int64_t held;
    std::int64_t lead;
    std::int64_t trail;
    unsigned char lead_value;
    unsigned char trail_value;
};

// The member of the file's bytes [offset, offset + size).
inline member_source file_member(std::FILE* file, std::int64_t offset, std::int64_t size) {
    return {file, offset, nullptr, size, 0, 0, 0, 0};
}

// The member of the `size` bytes at `bytes` in memory.
inline member_source memory_member(const unsigned char* bytes, std::int64_t size) {
    return {nullptr, 0, bytes, size, 0, 0, 0, 0};
}

inline std::int64_t member_size(const member_source& source) {
    return source.lead + source.held + source.trail;
}

// The member's bytes from `at`: at most n (n <= IO_BLOCK_BYTES), never past the end of
// the stretch or the held bytes that `at` lies in. Bytes in memory are answered where
// they are; the others are read or made in block. Answers their count (0 at the
// member's end) with *bytes pointing at them, or -1 when the file gives fewer than it
// should (a read error, errno set, or the input shrank).
std::int64_t member_bytes(const member_source& source, std::int64_t at, std::int64_t n,
                          unsigned char* block, const unsigned char** bytes);

// ---- The stages of one member ------------------------------------------------------

// Counts every byte of the member into the leaves of huffman_tree and merges them into
// the code tree. huffman_tree must be initialised (weight 0, symbol 0,
// parent/child0/child1 NO_NODE). The member holds at most MAX_UNCOMPRESSED_SIZE bytes.
// Answers
//   0                               tree built
//   RESULT_COMPRESS_TOO_FEW_VALUES  fewer than two distinct byte values (no merge made)
//   RESULT_COMPRESS_READ_FAILED     a read error, or the file is shorter than the member
//   RESULT_COMPRESS_OUT_OF_MEMORY   no read buffer could be had
int make_tree(encode_node huffman_tree[TREE_NODES], const member_source& source,
              operation_context* context = nullptr);

// The tree of make_tree from counts[v], the occurrences of each byte value v (their
// sum at most MAX_UNCOMPRESSED_SIZE), into huffman_tree initialised as for make_tree.
// Answers 0, or RESULT_COMPRESS_TOO_FEW_VALUES (fewer than two values occur).
int build_code_tree(encode_node huffman_tree[TREE_NODES], const std::int64_t counts[SYMBOL_COUNT]);

// Fills code_table (frequency, symbol, code bits, code length) from the tree that
// make_tree built; the caller has set symbol, frequency and code_length to 0.
// Answers 0, or RESULT_COMPRESS_NO_CODE when a byte value that occurs got no code.
int make_code_table(code_entry code_table[SYMBOL_COUNT],
                    const encode_node huffman_tree[TREE_NODES]);

// Writes one member to sink: the eon header from code_table's frequencies, every byte's
// code, and with the context's write_check the check trailer. The member's bytes must
// be those that code_table counts. Answers
//   0                             the member was written (a stream sink is not flushed)
//   RESULT_COMPRESS_WRITE_FAILED  a write failed (a full disk)
//   RESULT_COMPRESS_READ_FAILED   a read error, or the member's bytes now hold other
//                                 bytes than code_table counts (the input changed)
//   RESULT_COMPRESS_OUT_OF_MEMORY no room for the read and write blocks
int write_huffman_file(const code_entry code_table[SYMBOL_COUNT], const member_source& source,
                       output_sink* sink, operation_context* context = nullptr);

struct work_plan;    // work_threads.h
struct chunk_coder;  // write_chunks.cpp: workers and buffers, kept from member to member

// Takes the buffers for coding members of up to max_chunks chunks of the context's
// check_chunk_bytes on the plan's workers (2 or more), into a stream sink (stream_sink)
// or a positional one, and the pool those workers belong to (started by the first
// member, joined by end_chunk_coder). Answers nullptr when memory is short.
chunk_coder* begin_chunk_coder(const work_plan& plan, std::int64_t max_chunks, bool stream_sink,
                               operation_context* context);
void end_chunk_coder(chunk_coder* coder);

// Compresses one member of two chunks or more into sink on the coder's workers: both
// passes, the header, the stream and (with write_check) the check trailer, the same
// bytes as make_tree, make_code_table and write_huffman_file make. A positional sink
// is written by every worker at the offsets the counts fix; a stream sink by the
// calling thread, in order. Fills huffman_tree (initialised as for make_tree) and
// code_table (cleared). Answers 0 or the codes of those three stages: 101, 102, 103,
// 106 (also where a chunk of the input changed between the passes), 108.
int compress_chunks(chunk_coder* coder, const member_source& source, output_sink* sink,
                    encode_node huffman_tree[TREE_NODES], code_entry code_table[SYMBOL_COUNT],
                    operation_context* context);

// ---- The driver's parts, for the library's calls -----------------------------------

// Codes the size bytes at memory (a caller's buffer) into sink as a file of size bytes
// is coded: one member where it can hold them all, else members of FILE_MEMBER_BYTES
// (or the options' member_size), on the options' threads; a memory sink is written at
// offsets where several threads code. Fills the context's report (begin_report).
// Answers 0 or the first code of a stage.
int compress_memory(const unsigned char* memory, std::int64_t size, output_sink* sink,
                    operation_context* context);

// Members coded one at a time by the caller (the library's streaming compressor):
// the workers' buffers for members of up to largest bytes into a sink in order.
struct member_coder {
    chunk_coder* coder;  // nullptr: every member on the calling thread
};

// Answers 0 or RESULT_COMPRESS_OUT_OF_MEMORY; end_member_coder frees either way.
int begin_member_coder(member_coder* coder, std::int64_t largest, operation_context* context);
void end_member_coder(member_coder* coder);

// Codes one member (two values or more) into a sink written in order. Answers 0 or
// the codes of the stages.
int code_one_member(member_coder* coder, const member_source& source, output_sink* sink,
                    operation_context* context);

// The most bytes the eon data of size input bytes can take, cut into members as a
// file's are (one member up to largest, else FILE_MEMBER_BYTES), with the check
// trailer of chunk_bytes chunks where check: a Huffman code averages no more bits a
// byte than the 8 of the bytes themselves, so each member's stream holds at most its
// input's bytes.
std::int64_t eon_bytes_bound(std::int64_t size, std::int64_t member_bytes, std::int64_t largest,
                             bool check, std::uint32_t chunk_bytes);

#endif  // EON_ENCODER_H
