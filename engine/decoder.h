// decoder.h -- the records and stages of decompression: the header parser, the tree
// rebuild from the frequency list, and the bit decoder.
#ifndef EON_DECODER_H
#define EON_DECODER_H

#include "engine_internal.h"
#include "eon_format.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

// One entry of the decoder's list, in header order (ascending byte value). The list
// ends at the first entry of frequency 0, or after 256 entries.
struct freq_entry {
    std::uint8_t symbol;     // a byte value that occurs
    std::int32_t frequency;  // its count; greater than 0 for an entry in use
};

// One node of the decoder's tree: leaves 0..N-1 in list order, merged nodes from 256.
struct decode_node {
    std::uint8_t symbol;        // leaf: its byte value; 0 in merged nodes
    std::int32_t weight;        // while available for merging: its weight; 0 once merged
    const decode_node* child0;  // child on a 0 bit; nullptr in a leaf
    const decode_node* child1;  // child on a 1 bit; nullptr in a leaf
};

inline bool is_leaf(const decode_node* node) {
    return node->child0 == nullptr && node->child1 == nullptr;
}

// What the header says beyond the list itself.
struct eon_header {
    std::int32_t uncompressed_size;  // the size field
    int entry_count;                 // entries in the frequency list (2..256)
    std::int64_t stream_offset;      // file offset of the first bit-stream byte
};

// The decoder reads this many bytes from the start of the file to parse a header:
// the magic, the longest size field with its ";", and the list window after it.
constexpr int HEADER_READ_BYTES = MAGIC_BYTES + MAX_FIELD_DIGITS + 1 + LIST_WINDOW;

// parse_eon_header's answer where the bytes end before the header does, every check
// up to there having held: a member that more bytes may complete.
constexpr int HEADER_INCOMPLETE = -2;

// Parses and checks the header held in head[0..head_bytes) (a member's first bytes).
// Fills freq_list (cleared beyond the list) and header. Answers 0,
// HEADER_INCOMPLETE, or RESULT_DECOMPRESS_DAMAGED when the magic is not "eon;"; the
// size field has no ";" within the size window, is empty, has a non-digit, more than
// 10 digits or exceeds 2^31 - 1; an entry is not quote, byte, quote, digits; a
// frequency is empty, too long, too large or 0; the list has no CR LF within the list
// window; there are more than 256 or fewer than 2 entries; byte values do not
// strictly ascend; or the frequencies do not add up to the size.
int parse_eon_header(const unsigned char* head, std::size_t head_bytes,
                     freq_entry freq_list[SYMBOL_COUNT], eon_header* header);

// What the n bytes after a member begin (ended: no byte follows them; else more may):
// FOLLOWS_NOTHING where there are none; FOLLOWS_MEMBER where they begin as a member
// begins ("eon;", one or more digits, ";": what detection looks at); FOLLOWS_OTHER
// where they do not; FOLLOWS_UNDECIDED where the bytes so far cannot tell.
// clang-format off
constexpr int FOLLOWS_NOTHING   = 0;
constexpr int FOLLOWS_MEMBER    = 1;
constexpr int FOLLOWS_OTHER     = 2;
constexpr int FOLLOWS_UNDECIDED = 3;
// clang-format on
int what_follows(const unsigned char* bytes, std::size_t n, bool ended);

// Rebuilds the encoder's code tree from the list in freq_list into huffman_tree
// (all nodes cleared by the caller) and writes one line "value frequency \n" per
// list entry to diagnostics (nullptr: nowhere). Answers the root's index (256..510),
// or -1 when no list is given or it holds fewer than two entries of positive frequency.
int rebuild_tree(const freq_entry* freq_list, decode_node huffman_tree[TREE_NODES],
                 std::FILE* diagnostics = stdout);

// The code length of every byte value in the tree at root, by byte value (0 for a
// value without a leaf).
void code_lengths(const decode_node* root, int length_of[SYMBOL_COUNT]);

// Number of bit-stream bits that the list's frequencies call for with the tree at
// root: the sum of frequency times code length; and the same in whole bytes.
std::int64_t stream_bits_for(const decode_node* root, const freq_entry freq_list[SYMBOL_COUNT]);
std::int64_t stream_bytes_for(const decode_node* root, const freq_entry freq_list[SYMBOL_COUNT]);

struct restore_check;  // restore_check.h

// Decodes count bytes from input (positioned at the first bit-stream byte) by the
// tree at root and writes them to output (nullptr: decode and check, write nothing).
// plain_only walks the tree bit by bit throughout (the reference for the fast path).
// check (nullptr: none) is given every batch of output before it is written, with
// the stream bits where its codes start and end. Answers 0, -1 when root is nullptr
// (nothing read or written), RESULT_DECOMPRESS_TRUNCATED when the input ends (or
// fails) before count bytes, RESULT_DECOMPRESS_CHECK_FAILED when check refused a
// batch (it is not written), RESULT_DECOMPRESS_WRITE_FAILED, or
// RESULT_DECOMPRESS_OUT_OF_MEMORY when the table or the blocks cannot be had (nothing
// read or written then).
int decode_bits(std::FILE* input, const decode_node* root, std::FILE* output, std::int32_t count,
                operation_context* context = nullptr, bool plain_only = false,
                restore_check* check = nullptr);

#endif  // EON_DECODER_H
