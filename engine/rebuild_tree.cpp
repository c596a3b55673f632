// rebuild_tree.cpp -- rebuilds the encoder's code tree from an eon header's list, and
// the tree's metrics: each byte value's code length, and the stream bits the list
// calls for.
//
// The encoder numbers leaves by byte value, this rebuild by list position; the list
// ascends by byte value, so both orders agree and each merge picks the same pair:
// the two lightest available nodes, ties to the lower index, the lighter on bit 1.
#include "decoder.h"

#include <cstdint>

int rebuild_tree(const freq_entry* freq_list, decode_node huffman_tree[TREE_NODES],
                 std::FILE* diagnostics) {
    if (freq_list == nullptr) return -1;

    int leaves = 0;
    while (leaves < SYMBOL_COUNT && freq_list[leaves].frequency != 0) {
        huffman_tree[leaves].symbol = freq_list[leaves].symbol;
        huffman_tree[leaves].weight = freq_list[leaves].frequency;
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

void code_lengths(const decode_node* root, int length_of[SYMBOL_COUNT]) {
    // Depth-first walk with an explicit stack: the tree has at most 511 nodes.
    struct pending {
        const decode_node* node;
        int depth;
    };
    pending stack[TREE_NODES];
    for (int v = 0; v < SYMBOL_COUNT; ++v) length_of[v] = 0;
    int top = 0;
    stack[top++] = {root, 0};
    while (top > 0) {
        pending p = stack[--top];
        if (is_leaf(p.node)) {
            length_of[p.node->symbol] = p.depth;
            continue;
        }
        if (top + 2 > TREE_NODES) break;
        if (p.node->child0 != nullptr) stack[top++] = {p.node->child0, p.depth + 1};
        if (p.node->child1 != nullptr) stack[top++] = {p.node->child1, p.depth + 1};
    }
}

std::int64_t stream_bits_for(const decode_node* root, const freq_entry freq_list[SYMBOL_COUNT]) {
    int length_of[SYMBOL_COUNT];
    code_lengths(root, length_of);
    std::int64_t bits = 0;
    for (int i = 0; i < SYMBOL_COUNT && freq_list[i].frequency > 0; ++i) {
        bits += static_cast<std::int64_t>(freq_list[i].frequency) * length_of[freq_list[i].symbol];
    }
    return bits;
}

std::int64_t stream_bytes_for(const decode_node* root, const freq_entry freq_list[SYMBOL_COUNT]) {
    return (stream_bits_for(root, freq_list) + 7) / 8;
}
