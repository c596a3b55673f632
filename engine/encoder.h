// encoder.h -- the records and stages of compression: make_tree counts the input and
// builds the code tree, make_code_table derives each byte value's code from it, and
// write_huffman_file writes the eon header and the bit stream.
#ifndef EON_ENCODER_H
#define EON_ENCODER_H

#include "engine_internal.h"
#include "eon_format.h"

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

// Counts every byte of input (read from its current position to its end) into the
// leaves of huffman_tree and merges them into the code tree. huffman_tree must be
// initialised (weight 0, symbol 0, parent/child0/child1 NO_NODE). Answers
//   0                               tree built; input is left at its end
//   RESULT_COMPRESS_TOO_FEW_VALUES  fewer than two distinct byte values (no merge made)
//   RESULT_COMPRESS_TOO_LARGE       the input holds more than MAX_UNCOMPRESSED_SIZE bytes
//   RESULT_COMPRESS_READ_FAILED     a read error
//   RESULT_COMPRESS_OUT_OF_MEMORY   no read buffer could be had
int make_tree(encode_node huffman_tree[TREE_NODES], std::FILE* input,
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

// Writes the eon header from code_table's frequencies to output, then reads input
// again from its start and writes every byte's code. Neither stream is closed here.
// Answers
//   0                             the complete file was written and flushed
//   RESULT_COMPRESS_WRITE_FAILED  a write or the flush failed (a full disk)
//   RESULT_COMPRESS_READ_FAILED   a read error, or the input now holds other bytes
//                                 than code_table counts (it changed since counting)
//   RESULT_COMPRESS_OUT_OF_MEMORY no room for the read and write blocks
int write_huffman_file(const code_entry code_table[SYMBOL_COUNT], std::FILE* input,
                       std::FILE* output, operation_context* context = nullptr);

struct work_plan;  // work_threads.h

// Compresses input, a regular file of size bytes, into output, a regular file, in
// the plan's pieces (its chunks, 2 or more, of the context's check_chunk_bytes) on
// the plan's workers:
// both passes, the header, the stream and (with write_check) the check trailer, the
// same bytes as make_tree, make_code_table and write_huffman_file make. Fills
// huffman_tree (initialised as for make_tree) and code_table (cleared). Answers 0 or
// the codes of those three stages: 101, 102, 103, 106 (also where a chunk of the
// input changed between the passes), 108.
int compress_chunks(std::FILE* input, std::FILE* output, std::int64_t size,
                    encode_node huffman_tree[TREE_NODES], code_entry code_table[SYMBOL_COUNT],
                    operation_context* context, const work_plan& plan);

#endif  // EON_ENCODER_H
