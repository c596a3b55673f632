// make_code_table.cpp -- turns the encoder's tree into a code per byte value: the
// path from the root to the value's leaf, root side first, packed MSB first.
#include "encoder.h"

#include <cassert>
#include <cstring>

int make_code_table(code_entry code_table[SYMBOL_COUNT],
                    const encode_node huffman_tree[TREE_NODES]) {
    for (int i = 0; i < SYMBOL_COUNT; ++i) {
        code_table[i].frequency = static_cast<std::int32_t>(huffman_tree[i].weight);
        code_table[i].symbol = huffman_tree[i].symbol;
        std::memset(code_table[i].code, 0, CODE_BYTES);
    }
    for (int i = 0; i < SYMBOL_COUNT; ++i) {
        if (huffman_tree[i].weight == 0) continue;
        // Collect the path leaf to root; upward_bits then holds it read upwards.
        std::uint8_t upward_bits[CODE_BYTES] = {0};
        int length = 0;
        for (int node = i; huffman_tree[node].parent != NO_NODE && length < CODE_BYTES * 8;
             node = huffman_tree[node].parent) {
            int bit = huffman_tree[node].bit;
            upward_bits[length / 8] |= static_cast<std::uint8_t>(bit << (length % 8));
            ++length;
        }
        // Reverse: the bit collected last (just below the root) is the first code bit,
        // which goes to bit 7 of code[0].
        for (int n = 0; n < length; ++n) {
            int upward = length - 1 - n;
            int bit = (upward_bits[upward / 8] >> (upward % 8)) & 1;
            code_table[i].code[n / 8] |= static_cast<std::uint8_t>(bit << (7 - n % 8));
        }
        // No code of an input below 2^31 bytes is longer (eon_format.h).
        assert(length <= MAX_CODE_BITS);
        code_table[i].code_length = length;
    }
    // Every value that occurs lies below the root after a successful make_tree.
    for (int i = 0; i < SYMBOL_COUNT; ++i) {
        if (code_table[i].frequency != 0 && code_table[i].code_length == 0) {
            return RESULT_COMPRESS_NO_CODE;
        }
    }
    return 0;
}
