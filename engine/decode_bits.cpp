// decode_bits.cpp -- the bit decoder: turns the bit stream back into bytes by the
// rebuilt tree, with lookup tables for speed and the plain tree walk beside them.
//
// Fast path: a table over the next TABLE_BITS stream bits gives either a leaf (its
// byte and code length) or the tree node reached after TABLE_BITS bits, from which
// the walk goes on bit by bit. Near the end of the input, and throughout when
// plain_only is set, every bit takes one step down the tree from the root.
#include "decoder.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr int TABLE_BITS = 11;
constexpr int TABLE_SIZE = 1 << TABLE_BITS;
constexpr std::uint32_t ENTRY_SUBTREE = 0x80000000u;  // else: length << 8 | symbol
// After a refill the bit buffer holds at least 56 bits: four table codes (4 x 11 bits)
// or one code of any length up to this depth.
constexpr int REFILL_MIN_BITS = 56;
constexpr int SHORT_CODES_PER_REFILL = 4;
static_assert(SHORT_CODES_PER_REFILL * TABLE_BITS <= REFILL_MIN_BITS, "refill covers 4 codes");
static_assert(MAX_CODE_BITS <= REFILL_MIN_BITS, "refill covers the longest code");
constexpr int IN_SLACK = 8;  // zero bytes after the read block for the 8-byte loads

struct decode_table {
    std::uint32_t entry[TABLE_SIZE];
    const decode_node* subtree[TABLE_SIZE];
    int max_depth;
};

bool is_leaf(const decode_node* node) {
    return node->child0 == nullptr && node->child1 == nullptr;
}

void fill_table(decode_table* table, const decode_node* node, std::uint32_t prefix, int depth) {
    if (depth > table->max_depth) table->max_depth = depth;
    if (is_leaf(node)) {
        int span = 1 << (TABLE_BITS - depth);
        std::uint32_t value = static_cast<std::uint32_t>(depth) << 8 | node->symbol;
        for (int i = 0; i < span; ++i) table->entry[(prefix << (TABLE_BITS - depth)) + i] = value;
        return;
    }
    if (depth == TABLE_BITS) {
        table->entry[prefix] = ENTRY_SUBTREE;
        table->subtree[prefix] = node;
        return;
    }
    // A merged node always has both children; a missing one leaves the walk in place,
    // which no table can express, so such a tree is decoded by the plain walk.
    if (node->child0 == nullptr || node->child1 == nullptr) {
        table->max_depth = REFILL_MIN_BITS + 1;
        return;
    }
    fill_table(table, node->child0, prefix << 1, depth + 1);
    fill_table(table, node->child1, prefix << 1 | 1, depth + 1);
}

// Depth of the deepest leaf below node beyond the table, bounded so that a damaged
// tree cannot recurse without end.
int deepest(const decode_node* node, int depth) {
    if (is_leaf(node) || depth > REFILL_MIN_BITS) return depth;
    int a = node->child0 != nullptr ? deepest(node->child0, depth + 1) : depth;
    int b = node->child1 != nullptr ? deepest(node->child1, depth + 1) : depth;
    return a > b ? a : b;
}

// Builds the table; answers false when the tree must be walked plainly (a root
// that is itself a leaf, a code longer than a refill covers, or a half node).
bool build_table(decode_table* table, const decode_node* root) {
    table->max_depth = 0;
    if (is_leaf(root)) return false;
    fill_table(table, root, 0, 0);
    for (int i = 0; i < TABLE_SIZE && table->max_depth <= REFILL_MIN_BITS; ++i) {
        if (table->entry[i] == ENTRY_SUBTREE) {
            int d = deepest(table->subtree[i], TABLE_BITS);
            if (d > table->max_depth) table->max_depth = d;
        }
    }
    return table->max_depth <= REFILL_MIN_BITS;
}

inline std::uint64_t load_be64(const unsigned char* p) {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = v << 8 | p[i];  // compiles to one load and a swap
    return v;
}

// Reader state: `bits` holds `bit_count` unread stream bits at its top, earliest
// highest; below them it may hold copies of the bits that follow, which a refill
// ORs in again at the same places. in_next is the first byte not yet in `bits`.
struct bit_reader {
    std::FILE* input;
    unsigned char* block;
    unsigned char* in_next;
    unsigned char* in_end;
    bool at_end;
    std::uint64_t bits;
    unsigned bit_count;
};

// Keeps the unread bytes and appends more from the file; at the end of the input
// (or a read error) sets at_end.
void top_up(bit_reader* r) {
    std::size_t kept = static_cast<std::size_t>(r->in_end - r->in_next);
    std::memmove(r->block, r->in_next, kept);
    std::size_t got = std::fread(r->block + kept, 1, IO_BLOCK_BYTES - kept, r->input);
    if (got == 0) r->at_end = true;
    r->in_next = r->block;
    r->in_end = r->block + kept + got;
    std::memset(r->in_end, 0, IN_SLACK);
}

// One byte by the plain walk from the root; answers -1 when the input ends first.
int decode_plain(bit_reader* r, const decode_node* root) {
    const decode_node* node = root;
    do {
        if (r->bit_count == 0) {
            if (r->in_next == r->in_end) top_up(r);
            if (r->in_next == r->in_end) return -1;
            r->bits = static_cast<std::uint64_t>(*r->in_next++) << 56;
            r->bit_count = 8;
        }
        int bit = static_cast<int>(r->bits >> 63);
        r->bits <<= 1;
        --r->bit_count;
        const decode_node* child = bit ? node->child1 : node->child0;
        if (child != nullptr) node = child;
    } while (!is_leaf(node));
    return node->symbol;
}

}  // namespace

std::int64_t stream_bytes_for(const decode_node* root, const freq_entry code_table[SYMBOL_COUNT]) {
    // Depth-first walk with an explicit stack: the tree has at most 511 nodes.
    struct pending { const decode_node* node; int depth; };
    pending stack[TREE_NODES];
    int depth_of[SYMBOL_COUNT] = {0};
    int top = 0;
    stack[top++] = {root, 0};
    while (top > 0) {
        pending p = stack[--top];
        if (is_leaf(p.node)) {
            depth_of[p.node->symbol] = p.depth;
            continue;
        }
        if (top + 2 > TREE_NODES) break;
        if (p.node->child0 != nullptr) stack[top++] = {p.node->child0, p.depth + 1};
        if (p.node->child1 != nullptr) stack[top++] = {p.node->child1, p.depth + 1};
    }
    std::int64_t bits = 0;
    for (int i = 0; i < SYMBOL_COUNT && code_table[i].frequency > 0; ++i) {
        bits += static_cast<std::int64_t>(code_table[i].frequency) * depth_of[code_table[i].symbol];
    }
    return (bits + 7) / 8;
}

int decode_bits(std::FILE* input, const decode_node* root, std::FILE* output,
                std::int32_t count, operation_context* context, bool plain_only) {
    if (root == nullptr) return -1;

    int status = 0;
    decode_table* table = static_cast<decode_table*>(std::malloc(sizeof(decode_table)));
    unsigned char* in_block = static_cast<unsigned char*>(std::malloc(IO_BLOCK_BYTES + IN_SLACK));
    unsigned char* out_block = static_cast<unsigned char*>(std::malloc(IO_BLOCK_BYTES));
    bit_reader r = {input, in_block, in_block, in_block, false, 0, 0};
    bool fast = false;
    std::int64_t produced = 0;
    if (table == nullptr || in_block == nullptr || out_block == nullptr) {
        status = RESULT_DECOMPRESS_WRITE_FAILED;
        goto release;
    }
    fast = !plain_only && build_table(table, root);

    while (produced < count) {
        std::int64_t wanted = count - produced;
        unsigned char* out_next = out_block;
        unsigned char* out_limit = out_block + (wanted < IO_BLOCK_BYTES ? wanted : IO_BLOCK_BYTES);
        while (out_next < out_limit) {
            if (r.in_end - r.in_next < 8 && !r.at_end) top_up(&r);
            // Fast loop: 8 readable bytes for the refill and room for four bytes out.
            while (fast && r.in_end - r.in_next >= 8 && out_limit - out_next >= 4) {
                r.bits |= load_be64(r.in_next) >> r.bit_count;
                r.in_next += (63 - r.bit_count) >> 3;
                r.bit_count |= REFILL_MIN_BITS;
                for (int k = 0; k < SHORT_CODES_PER_REFILL; ++k) {
                    std::uint32_t e = table->entry[r.bits >> (64 - TABLE_BITS)];
                    if (e & ENTRY_SUBTREE) {
                        if (k > 0) break;  // a long code waits for the next refill
                        const decode_node* node = table->subtree[r.bits >> (64 - TABLE_BITS)];
                        r.bits <<= TABLE_BITS;
                        r.bit_count -= TABLE_BITS;
                        while (!is_leaf(node)) {
                            node = (r.bits >> 63) ? node->child1 : node->child0;
                            r.bits <<= 1;
                            --r.bit_count;
                        }
                        *out_next++ = node->symbol;
                        break;
                    }
                    *out_next++ = static_cast<unsigned char>(e);
                    r.bits <<= (e >> 8);
                    r.bit_count -= (e >> 8);
                }
            }
            if (out_next == out_limit) break;
            // The last bytes of the input, and of each output block, go the plain way.
            int symbol = decode_plain(&r, root);
            if (symbol < 0) {
                status = RESULT_DECOMPRESS_TRUNCATED;
                break;
            }
            *out_next++ = static_cast<unsigned char>(symbol);
        }
        std::size_t done = static_cast<std::size_t>(out_next - out_block);
        if (output != nullptr && std::fwrite(out_block, 1, done, output) != done) {
            status = RESULT_DECOMPRESS_WRITE_FAILED;
        }
        produced += static_cast<std::int64_t>(done);
        report_progress(context, static_cast<std::int64_t>(done));
        if (status != 0) break;
    }
release:
    std::free(out_block);
    std::free(in_block);
    std::free(table);
    return status;
}
