// make_tree.cpp -- frequency count and code tree of the encoder.
//
// Tree rule: repeatedly merge the two lightest roots, ties going to the lower node
// index; the lighter of the pair is reached by bit 1. The decoder repeats this rule
// on the frequencies alone, so every detail of the order here is part of the format.
#include "allocation.h"
#include "byte_count.h"
#include "encoder.h"

#include <cassert>
#include <cstring>

int make_tree(encode_node huffman_tree[TREE_NODES], const member_source& source,
              operation_context* context) {
    // Counting. Each lane's counts stay below 2^31: a member holds no more bytes.
    assert(member_size(source) <= MAX_UNCOMPRESSED_SIZE);
    byte_counts counts;
    std::memset(counts, 0, sizeof counts);
    unsigned char* block = static_cast<unsigned char*>(engine_alloc(IO_BLOCK_BYTES));
    if (block == nullptr) return RESULT_COMPRESS_OUT_OF_MEMORY;
    std::int64_t at = 0;
    std::int64_t got = 0;
    const unsigned char* bytes = nullptr;
    bool going = true;
    while (going && (got = member_bytes(source, at, IO_BLOCK_BYTES, block, &bytes)) > 0) {
        count_bytes(counts, bytes, static_cast<std::size_t>(got));
        at += got;
        going = report_progress(context, got);
    }
    engine_free(block);
    if (!going) return RESULT_COMPRESS_CANCELLED;
    if (got < 0) return RESULT_COMPRESS_READ_FAILED;

    std::int64_t totals[SYMBOL_COUNT];
    for (int value = 0; value < SYMBOL_COUNT; ++value) totals[value] = count_of(counts, value);
    return build_code_tree(huffman_tree, totals);
}

int build_code_tree(encode_node huffman_tree[TREE_NODES], const std::int64_t counts[SYMBOL_COUNT]) {
    // Totals.
    std::int64_t total = 0;
    int distinct = 0;
    for (int value = 0; value < SYMBOL_COUNT; ++value) {
        std::uint32_t weight = static_cast<std::uint32_t>(counts[value]);
        total += counts[value];
        huffman_tree[value].weight = weight;
        if (weight != 0) {
            huffman_tree[value].symbol = static_cast<std::uint8_t>(value);
            ++distinct;
        }
    }
    if (distinct < MIN_ENTRIES) return RESULT_COMPRESS_TOO_FEW_VALUES;

    // Merging. Nodes 0..next-1 hold exactly `roots` roots (parent NO_NODE), counting
    // weight-0 leaves; the scan stops once it has met them all, so it never reaches
    // the empty nodes above next, whose parent is NO_NODE too.
    std::uint32_t whole = static_cast<std::uint32_t>(total);
    int roots = SYMBOL_COUNT;
    for (int next = FIRST_MERGED_NODE; next < TREE_NODES && roots > 1; ++next, --roots) {
        int smallest = NO_NODE;
        int second = NO_NODE;
        int met = 0;
        for (int k = 0; met < roots; ++k) {
            if (huffman_tree[k].parent != NO_NODE) continue;
            ++met;
            std::uint32_t w = huffman_tree[k].weight;
            if (w == 0) continue;
            // Only a strictly smaller weight displaces: ties go to the lower index.
            if (smallest == NO_NODE || w < huffman_tree[smallest].weight) {
                second = smallest;
                smallest = k;
            } else if (second == NO_NODE || w < huffman_tree[second].weight) {
                second = k;
            }
        }
        // Two distinct values at least, so every merge finds two roots of weight.
        assert(smallest != NO_NODE && second != NO_NODE);
        encode_node& merged = huffman_tree[next];
        merged.parent = NO_NODE;
        merged.symbol = 0;
        merged.weight = huffman_tree[smallest].weight + huffman_tree[second].weight;
        merged.child1 = smallest;
        merged.child0 = second;
        huffman_tree[smallest].bit = 1;
        huffman_tree[second].bit = 0;
        huffman_tree[smallest].parent = next;
        huffman_tree[second].parent = next;
        if (merged.weight == whole) break;  // every byte is now under one root
    }
#ifndef NDEBUG
    // The merging ended with one root over every byte: the loop's bound (255 merges
    // for 256 leaves) never cut it short.
    int weighed_roots = 0;
    for (int k = 0; k < TREE_NODES; ++k) {
        if (huffman_tree[k].parent != NO_NODE || huffman_tree[k].weight == 0) continue;
        ++weighed_roots;
        assert(huffman_tree[k].weight == whole);
    }
    assert(weighed_roots == 1);
#endif
    return 0;
}
