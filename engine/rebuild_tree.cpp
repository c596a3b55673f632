// rebuild_tree.cpp -- rebuilds the encoder's code tree from an eon header's list.
//
// The encoder numbers leaves by byte value, this rebuild by list position; the list
// ascends by byte value, so both orders agree and each merge picks the same pair:
// the two lightest available nodes, ties to the lower index, the lighter on bit 1.
#include "decoder.h"

#include <cstdint>

int rebuild_tree(const freq_entry* code_table, decode_node huffman_tree[TREE_NODES],
                 std::FILE* diagnostics) {
    if (code_table == nullptr) return -1;

    int leaves = 0;
    while (leaves < SYMBOL_COUNT && code_table[leaves].frequency != 0) {
        huffman_tree[leaves].symbol = code_table[leaves].symbol;
        huffman_tree[leaves].weight = code_table[leaves].frequency;
        ++leaves;
    }
    if (diagnostics != nullptr) {
        for (int i = 0; i < leaves; ++i) {
            std::fprintf(diagnostics, "%d ", huffman_tree[i].symbol);
            std::fprintf(diagnostics, "%d \n", huffman_tree[i].weight);
        }
    }

    // Each pass merges the two lightest nodes of positive weight; a merged node's
    // weight drops to 0, so it never takes part again. At most 255 merges fit the
    // array, which also bounds the loop for any list.
    for (int next = FIRST_MERGED_NODE; next < TREE_NODES; ++next) {
        int s1 = NO_NODE;
        int s2 = NO_NODE;
        int taking_part = 0;
        for (int k = 0; k < next; ++k) {
            std::int32_t w = huffman_tree[k].weight;
            if (w <= 0) continue;
            ++taking_part;
            // Only a strictly smaller weight displaces: ties go to the lower index.
            if (s1 == NO_NODE || w < huffman_tree[s1].weight) {
                s2 = s1;
                s1 = k;
            } else if (s2 == NO_NODE || w < huffman_tree[s2].weight) {
                s2 = k;
            }
        }
        if (taking_part < 2) return -1;  // fewer than two entries: no tree to build
        decode_node& parent = huffman_tree[next];
        // Weights of a checked header add up to at most 2^31 - 1; the unsigned sum
        // keeps a damaged list from overflowing a signed int.
        parent.weight = static_cast<std::int32_t>(
            static_cast<std::uint32_t>(huffman_tree[s1].weight) +
            static_cast<std::uint32_t>(huffman_tree[s2].weight));
        parent.child1 = &huffman_tree[s1];
        parent.child0 = &huffman_tree[s2];
        huffman_tree[s1].weight = 0;
        huffman_tree[s2].weight = 0;
        if (taking_part == 2) return next;
    }
    return -1;
}
