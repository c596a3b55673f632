// decode_table.cpp -- builds the bit decoder's lookup tables from the rebuilt tree:
// the check that a table can stand in for the tree walk, the first-level entries, the
// second-level tables of the codes longer than TABLE_BITS, and the byte map of a tree
// whose codes are all 8 bits.
#include "decode_table.h"

#include <cassert>

namespace {

// Depth of the deepest leaf below node, counted from node, at most limit.
int depth_below(const decode_node* node, int limit) {
    if (is_leaf(node) || limit == 0) return 0;
    int a = depth_below(node->child0, limit - 1);
    int b = depth_below(node->child1, limit - 1);
    return 1 + (a > b ? a : b);
}

// The second-level table of node, at sub[first...]; answers its width.
int build_sub_table(decode_table* table, const decode_node* node, std::uint32_t first) {
    int width = depth_below(node, SUB_BITS);
    // node is merged, so at least one bit deep; each index whose first code is longer
    // reaches a node of its own, at most 255 of them, so the tables fit SUB_ENTRIES.
    assert(width >= 1);
    assert(first + (1u << width) <= static_cast<std::uint32_t>(SUB_ENTRIES));
    for (int index = 0; index < (1 << width); ++index) {
        const decode_node* at = node;
        int used = 0;
        while (used < width && !is_leaf(at)) {
            ++used;
            at = ((index >> (width - used)) & 1) ? at->child1 : at->child0;
        }
        std::uint8_t bits = is_leaf(at) ? static_cast<std::uint8_t>(used) : 0;
        table->sub[first + static_cast<std::uint32_t>(index)] = {at, bits};
    }
    return width;
}

}  // namespace

bool table_can_decode(const decode_node* root) {
    if (is_leaf(root)) return false;
    struct pending {
        const decode_node* node;
        int depth;
    };
    pending stack[TREE_NODES];
    int top = 0;
    stack[top++] = {root, 0};
    int visited = 0;
    while (top > 0) {
        pending p = stack[--top];
        if (++visited > TREE_NODES || p.depth > MAX_CODE_BITS) return false;
        if (is_leaf(p.node)) continue;
        if (p.node->child0 == nullptr || p.node->child1 == nullptr) return false;
        stack[top++] = {p.node->child0, p.depth + 1};
        stack[top++] = {p.node->child1, p.depth + 1};
    }
    return true;
}

// Walks the tree along the bits of each index, root again after each leaf.
void build_table(decode_table* table, const decode_node* root) {
    std::uint32_t sub_used = 0;
    // A tree of at most 256 leaves has one no deeper than 8 bits: within the first level,
    // so the first codes of its entries show the shortest.
    table->shortest_code = TABLE_BITS;
    for (int index = 0; index < TABLE_SIZE; ++index) {
        table_entry e = {};
        const decode_node* node = root;
        for (int used = 1; used <= TABLE_BITS; ++used) {
            int bit = (index >> (TABLE_BITS - used)) & 1;
            node = bit ? node->child1 : node->child0;
            if (!is_leaf(node)) continue;
            if (e.count == 0) e.first_bits = static_cast<std::uint8_t>(used);
            e.symbols[e.count++] = node->symbol;
            e.bits = static_cast<std::uint8_t>(used);
            node = root;
            if (e.count == SYMBOLS_PER_ENTRY) break;
        }
        table->entry[index] = e;
        if (e.count != 0 && e.first_bits < table->shortest_code) {
            table->shortest_code = e.first_bits;
        }
        table->subtree[index] = {0, 0};
        if (e.count == 0) {
            int width = build_sub_table(table, node, sub_used);
            table->subtree[index] = {sub_used, static_cast<std::uint32_t>(width)};
            sub_used += 1u << width;
        }
    }
}

// When all 256 byte values have 8-bit codes (a stream of evenly spread input) each
// stream byte is one code. Answers false for any other tree.
// Why: decoding such a stream is then a translation, byte for byte.
// Measured: BM_Decode, uniform input, regions -> translation: 590 -> 1050 MB/s.
bool build_byte_map(unsigned char byte_map[SYMBOL_COUNT], const decode_node* root) {
    for (int code = 0; code < SYMBOL_COUNT; ++code) {
        const decode_node* node = root;
        for (int n = 7; n >= 0; --n) {
            if (is_leaf(node)) return false;  // a code shorter than 8 bits
            node = ((code >> n) & 1) ? node->child1 : node->child0;
        }
        if (!is_leaf(node)) return false;  // a code longer than 8 bits
        byte_map[code] = node->symbol;
    }
    return true;
}

void fold_walk_counts(walk_counts* counts, const decode_table& table) {
    for (int index = 0; index < TABLE_SIZE; ++index) {
        std::uint32_t lookups = counts->entry[index];
        if (lookups == 0) continue;
        counts->entry[index] = 0;
        const table_entry& e = table.entry[index];
        for (int k = 0; k < e.count; ++k) counts->symbol[e.symbols[k]] += lookups;
    }
}
