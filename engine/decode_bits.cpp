// decode_bits.cpp -- the bit decoder: turns the bit stream back into bytes by the
// rebuilt tree, with lookup tables for speed and the plain tree walk beside them.
//
// Fast paths, each giving exactly the plain walk's bytes:
//   - every byte value with an 8-bit code: a byte-for-byte translation;
//   - otherwise a table over the next TABLE_BITS stream bits gives every code that
//     ends within them (up to four bytes at once); a longer code goes on through a
//     second-level table, and one longer than both levels bit by bit;
//   - large streams are cut into regions decoded side by side in one loop, each kept
//     only once it is proven to continue the region before it exactly ("Regions").
// Near the end of the input and of each output block, and throughout when plain_only
// is set, every bit takes one step down the tree from the root: that walk is the
// reference the tests hold the fast paths to.
#include "bit_io.h"
#include "decoder.h"

#include <cstdlib>
#include <cstring>

namespace {

// 11 bits: the entries (16 KiB) stay in the L1 cache beside the other state. 12 bits
// (32 KiB) measured text 780 -> 880 MB/s but binary 565 -> 520 MB/s (BM_Decode).
constexpr int TABLE_BITS = 11;
constexpr int TABLE_SIZE = 1 << TABLE_BITS;
// Up to four codes per lookup: text averages about two per 11 bits, skewed input more
// (one stream, BM_Decode: text 300 -> 620 MB/s against one code per lookup).
constexpr int SYMBOLS_PER_ENTRY = 4;
// Table steps after one refill, each taking at most TABLE_BITS bits: 5 with 64-bit
// words, 2 with 32-bit words.
constexpr int STEPS_PER_REFILL = REFILL_MIN_BITS / TABLE_BITS;
constexpr int ROUND_OUT_BYTES = STEPS_PER_REFILL * SYMBOLS_PER_ENTRY;
// Input one round may use beyond in_next: STEPS_PER_REFILL codes of any length and
// the word of the last refill.
constexpr int ROUND_IN_BYTES = 64;
static_assert(STEPS_PER_REFILL >= 1, "a refill covers one table step");
static_assert(STEPS_PER_REFILL * MAX_CODE_BITS / 8 + 2 * WORD_BYTES + 1 <= ROUND_IN_BYTES,
              "a round stays within the bytes its loop condition promises");
constexpr int IN_SLACK = 8;  // zero bytes after the read block for the word loads

// One table entry: the codes that end within the TABLE_BITS bits of its index.
struct table_entry {
    unsigned char symbols[SYMBOLS_PER_ENTRY];  // stored four at a time, `count` of them kept
    std::uint8_t count;                        // 1..4; 0: the first code is longer
    std::uint8_t bits;                         // stream bits the `count` codes take
    std::uint8_t first_bits;                   // bits of the first code alone
    std::uint8_t unused;
};

// Second level, for codes longer than TABLE_BITS: each node that the first level
// reaches after TABLE_BITS bits gets a table over the next `width` bits (up to
// SUB_BITS, as deep as its deepest leaf). An entry gives the leaf and its bits beyond
// the first level, or, for a code longer still, the node to walk on from bit by bit.
// Real binaries give many of their bytes such codes. (ELF corpus, decode only:
// 540 MB/s walking bit by bit, 530..590 with this level, both while regions were
// still given up at their first failure: within this machine's noise.)
constexpr int SUB_BITS = 8;
// At most 255 merged nodes, so no more than 255 second-level tables.
constexpr int SUB_ENTRIES = (SYMBOL_COUNT - 1) << SUB_BITS;

struct sub_entry {
    const decode_node* node;  // bits 0: walk on from here; else the leaf
    std::uint8_t bits;        // stream bits after the first level; 0: walk on
};

struct sub_table {
    std::uint32_t first;  // its entries: sub[first .. first + 2^width)
    std::uint32_t width;
};

struct decode_table {
    table_entry entry[TABLE_SIZE];
    sub_table subtree[TABLE_SIZE];         // where count is 0
    sub_entry sub[SUB_ENTRIES];
    unsigned char byte_map[SYMBOL_COUNT];  // stream byte to byte, where all codes are 8 bits
};

bool is_leaf(const decode_node* node) {
    return node->child0 == nullptr && node->child1 == nullptr;
}

// True when every merged node below root has both children and no leaf lies deeper
// than MAX_CODE_BITS: the trees that rebuild_tree makes from a checked header. A
// missing child leaves the plain walk in place, which no table can express.
bool table_can_decode(const decode_node* root) {
    if (is_leaf(root)) return false;
    struct pending { const decode_node* node; int depth; };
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

// Walks the tree along the bits of each index, root again after each leaf.
void build_table(decode_table* table, const decode_node* root) {
    std::uint32_t sub_used = 0;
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
        table->subtree[index] = {0, 0};
        if (e.count == 0) {
            // node is merged, so at least one bit deep: width >= 1.
            int width = build_sub_table(table, node, sub_used);
            table->subtree[index] = {sub_used, static_cast<std::uint32_t>(width)};
            sub_used += 1u << width;
        }
    }
}

// When all 256 byte values have 8-bit codes (a stream of evenly spread input) each
// stream byte is one code: decoding is a translation, byte for byte (BM_Decode,
// uniform input: 590 MB/s as regions, 1050 MB/s so). Answers false for any other tree.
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

// The translation of the input, block by block, up to count bytes.
int translate_bytes(std::FILE* input, std::FILE* output, std::int64_t count,
                    const unsigned char byte_map[SYMBOL_COUNT], unsigned char* in_block,
                    unsigned char* out_block, operation_context* context) {
    std::int64_t produced = 0;
    while (produced < count) {
        std::int64_t wanted = count - produced;
        std::size_t want = static_cast<std::size_t>(wanted < IO_BLOCK_BYTES ? wanted : IO_BLOCK_BYTES);
        std::size_t got = std::fread(in_block, 1, want, input);
        if (got == 0) return RESULT_DECOMPRESS_TRUNCATED;
        for (std::size_t i = 0; i < got; ++i) out_block[i] = byte_map[in_block[i]];
        if (output != nullptr && std::fwrite(out_block, 1, got, output) != got) {
            return RESULT_DECOMPRESS_WRITE_FAILED;
        }
        produced += static_cast<std::int64_t>(got);
        report_progress(context, static_cast<std::int64_t>(got));
    }
    return 0;
}

// Cursor state: `bits` holds `bit_count` unread stream bits at its top, earliest
// highest; below them it may hold copies of the bits that follow, which a refill
// ORs in again at the same places. in_next is the first byte not yet in `bits`.
struct cursor {
    const unsigned char* in_next;
    bit_word bits;
    unsigned bit_count;  // 0..WORD_BITS-1
};

// Tops the word up to at least REFILL_MIN_BITS bits with whole bytes, without a
// branch; reads WORD_BYTES bytes at in_next.
inline void refill(cursor& c) {
    c.bits |= load_be_word(c.in_next) >> c.bit_count;
    c.in_next += (WORD_BITS - 1 - c.bit_count) >> 3;
    c.bit_count |= REFILL_MIN_BITS;
}

inline unsigned table_index(const cursor& c) {
    return static_cast<unsigned>(c.bits >> (WORD_BITS - TABLE_BITS));
}

inline void consume(cursor& c, unsigned n) {
    c.bits <<= n;
    c.bit_count -= n;
}

// A code longer than TABLE_BITS: one second-level lookup, then, for a code longer
// than both levels, one bit per step. Needs TABLE_BITS bits in the word; leaves at
// least REFILL_MIN_BITS.
inline void decode_long_code(cursor& c, const decode_table& table, unsigned char*& out) {
    const sub_table& level = table.subtree[table_index(c)];
    consume(c, TABLE_BITS);
    refill(c);  // at least REFILL_MIN_BITS >= SUB_BITS
    const sub_entry& e =
        table.sub[level.first + static_cast<std::uint32_t>(c.bits >> (WORD_BITS - level.width))];
    const decode_node* node = e.node;
    if (e.bits != 0) {
        consume(c, e.bits);
        *out++ = node->symbol;
        refill(c);
        return;
    }
    consume(c, level.width);
    while (!is_leaf(node)) {
        if (c.bit_count == 0) refill(c);  // only 32-bit words run dry inside a code
        node = (c.bits >> (WORD_BITS - 1)) ? node->child1 : node->child0;
        consume(c, 1);
    }
    *out++ = node->symbol;
    refill(c);
}

// One lookup: the codes of a table entry, or one long code. Needs TABLE_BITS bits in
// the word; writes at most SYMBOLS_PER_ENTRY bytes (and may store four) at out.
inline void decode_step(cursor& c, const decode_table& table, unsigned char*& out) {
    const table_entry& e = table.entry[table_index(c)];
    if (e.count == 0) {
        decode_long_code(c, table, out);  // leaves REFILL_MIN_BITS for the steps after it
        return;
    }
    std::memcpy(out, e.symbols, SYMBOLS_PER_ENTRY);  // one store; count of them kept
    out += e.count;
    consume(c, e.bits);
}

// One round: a refill, then STEPS_PER_REFILL lookups. Writes at most
// ROUND_OUT_BYTES bytes at out and reads at most ROUND_IN_BYTES at in_next.
inline void decode_round(cursor& c, const decode_table& table, unsigned char*& out) {
    refill(c);
#pragma GCC unroll 8
    for (int step = 0; step < STEPS_PER_REFILL; ++step) decode_step(c, table, out);
}

// The cursor is copied into a local: the output stores go through unsigned char*,
// which may alias any object in memory, so a cursor left there is stored and loaded
// again around every store (see decode_interleaved for the figure).
unsigned char* decode_stream(cursor& c, const decode_table& table, unsigned char* out,
                             unsigned char* out_limit, const unsigned char* in_end) {
    cursor at = c;
    while (in_end - at.in_next >= ROUND_IN_BYTES && out_limit - out >= ROUND_OUT_BYTES) {
        decode_round(at, table, out);
    }
    c = at;
    return out;
}

// The read side of the decoder: one block, refilled from the file.
struct bit_reader {
    std::FILE* input;
    unsigned char* block;
    unsigned char* in_end;
    bool at_end;
    cursor c;
};

// Keeps the unread bytes and appends more from the file; at the end of the input
// (or a read error) sets at_end.
void top_up(bit_reader* r) {
    std::size_t kept = static_cast<std::size_t>(r->in_end - r->c.in_next);
    std::memmove(r->block, r->c.in_next, kept);
    std::size_t got = std::fread(r->block + kept, 1, IO_BLOCK_BYTES - kept, r->input);
    if (got == 0) r->at_end = true;
    r->c.in_next = r->block;
    r->in_end = r->block + kept + got;
    std::memset(r->in_end, 0, IN_SLACK);
}

// One byte by the plain walk from the root; answers -1 when the input ends first.
int decode_plain(bit_reader* r, const decode_node* root) {
    const decode_node* node = root;
    cursor& c = r->c;
    do {
        if (c.bit_count == 0) {
            if (c.in_next == r->in_end) top_up(r);
            if (c.in_next == r->in_end) return -1;
            c.bits = static_cast<bit_word>(*c.in_next++) << (WORD_BITS - 8);
            c.bit_count = 8;
        }
        int bit = static_cast<int>(c.bits >> (WORD_BITS - 1));
        consume(c, 1);
        const decode_node* child = bit ? node->child1 : node->child0;
        if (child != nullptr) node = child;
    } while (!is_leaf(node));
    return node->symbol;
}


// Regions. One stream has one chain of dependent lookups; several regions of it,
// decoded in one loop, keep several chains in flight. Region 0 starts at the exact
// position; every other region starts at a byte of its own choosing and records
// where its first SYNC_CODES codes start. The region before it then decodes on,
// one code at a time, until one of its code starts is one of those: from that bit
// on both decode the same codes, because a code start fixes all that follows.
// Where no recorded start is met the later regions are dropped (their bytes are
// decoded again from where the last kept region ended), so the output never differs
// from one stream. That happens now and then (a long run of one 2-bit code keeps a
// region on the wrong bit parity for thousands of codes, as the zeros of ELF files
// do), and always for some codes (3-bit codes only, from a byte whose bit position
// is not a multiple of 3): after MAX_FAILED_WINDOWS failures in a row the file goes
// on as one stream (ELF corpus, decode only: 530..590 MB/s with regions given up at
// the first failure, 725..735 so).
constexpr int MAX_FAILED_WINDOWS = 8;
// BM_Decode: uniform input (one 8-bit code per lookup, the chain is the limit) 300 ->
// 590 MB/s, text 620 -> 830 MB/s, four regions against one stream. Three regions on
// x86-64: four keep a region's bit count and output pointer on the stack (corpora,
// decode only, six runs in turn: text 640..700 -> 760..810, binary 550..770 ->
// 680..740, long codes 1180..1350 -> 1420..1830 MB/s); two on i686, whose registers
// hold no more.
constexpr int REGIONS = WORD_BITS == 64 ? 3 : 2;
static_assert(REGIONS >= 2 && REGIONS <= 4, "decode_interleaved names each region");
constexpr int SYNC_CODES = 256;
constexpr int BATCH_MIN_BYTES = 64 * 1024;  // smaller windows go as one stream
// A region's longest output: one byte per bit of its share, of the codes it decodes
// on into the next region, and of a last round, plus the four-byte stores.
constexpr std::size_t SYNC_TAIL_BYTES = SYNC_CODES * MAX_CODE_BITS / 8 + 2 * ROUND_IN_BYTES;
constexpr std::size_t REGION_OUT_BYTES =
    (IO_BLOCK_BYTES / REGIONS + REGIONS + SYNC_TAIL_BYTES) * 8 + 2 * ROUND_OUT_BYTES;

// Bit position of a cursor from base.
inline std::size_t bit_position(const cursor& c, const unsigned char* base) {
    return static_cast<std::size_t>(c.in_next - base) * 8 - c.bit_count;
}

// One code, alone.
inline void decode_one(cursor& c, const decode_table& table, unsigned char*& out) {
    refill(c);
    const table_entry& e = table.entry[table_index(c)];
    if (e.count == 0) {
        decode_long_code(c, table, out);
        return;
    }
    *out++ = e.symbols[0];
    consume(c, e.first_bits);
}

// Rounds of every region in turn while each has ROUND_IN_BYTES before its limit.
// Every region has room for all it can decode (REGION_OUT_BYTES), so only the input
// bounds the loop. The cursors are named locals, not array elements: only so does
// gcc keep them in registers (uniform input 280 -> 590 MB/s, text 580 -> 830 MB/s).
// The regions take turns by lookup, not by round, so that the out-of-order core sees
// independent lookups side by side (four regions: text 830 -> 950..1400, binary 565 ->
// 1030 MB/s).
void decode_interleaved(cursor at[REGIONS], unsigned char* out[REGIONS],
                        const unsigned char* const limit[REGIONS], const decode_table& table) {
    if constexpr (REGIONS == 4) {
        cursor c0 = at[0], c1 = at[1], c2 = at[2], c3 = at[3];
        unsigned char *o0 = out[0], *o1 = out[1], *o2 = out[2], *o3 = out[3];
        while (limit[0] - c0.in_next >= ROUND_IN_BYTES && limit[1] - c1.in_next >= ROUND_IN_BYTES &&
               limit[2] - c2.in_next >= ROUND_IN_BYTES && limit[3] - c3.in_next >= ROUND_IN_BYTES) {
            refill(c0), refill(c1), refill(c2), refill(c3);
#pragma GCC unroll 8
            for (int step = 0; step < STEPS_PER_REFILL; ++step) {
                decode_step(c0, table, o0);
                decode_step(c1, table, o1);
                decode_step(c2, table, o2);
                decode_step(c3, table, o3);
            }
        }
        at[0] = c0, at[1] = c1, at[2] = c2, at[3] = c3;
        out[0] = o0, out[1] = o1, out[2] = o2, out[3] = o3;
    } else if constexpr (REGIONS == 3) {
        cursor c0 = at[0], c1 = at[1], c2 = at[2];
        unsigned char *o0 = out[0], *o1 = out[1], *o2 = out[2];
        while (limit[0] - c0.in_next >= ROUND_IN_BYTES && limit[1] - c1.in_next >= ROUND_IN_BYTES &&
               limit[2] - c2.in_next >= ROUND_IN_BYTES) {
            refill(c0), refill(c1), refill(c2);
#pragma GCC unroll 8
            for (int step = 0; step < STEPS_PER_REFILL; ++step) {
                decode_step(c0, table, o0);
                decode_step(c1, table, o1);
                decode_step(c2, table, o2);
            }
        }
        at[0] = c0, at[1] = c1, at[2] = c2;
        out[0] = o0, out[1] = o1, out[2] = o2;
    } else {
        cursor c0 = at[0], c1 = at[1];
        unsigned char *o0 = out[0], *o1 = out[1];
        while (limit[0] - c0.in_next >= ROUND_IN_BYTES && limit[1] - c1.in_next >= ROUND_IN_BYTES) {
            refill(c0), refill(c1);
#pragma GCC unroll 8
            for (int step = 0; step < STEPS_PER_REFILL; ++step) {
                decode_step(c0, table, o0);
                decode_step(c1, table, o1);
            }
        }
        at[0] = c0, at[1] = c1;
        out[0] = o0, out[1] = o1;
    }
}

struct region_buffers {
    unsigned char* out[REGIONS];            // REGION_OUT_BYTES each
    std::uint32_t starts[REGIONS][SYNC_CODES];  // recorded code starts, bits from the block
};

// A decoded slice of one region: out[from, to) is exact output.
struct region_slice {
    std::size_t from, to;
};

// Decodes the block's bytes from c onwards as REGIONS regions. Fills slices (a
// region dropped after a failed synchronisation gets an empty slice), moves c to the
// exact end of what the slices hold, and answers false when a region was dropped.
bool decode_regions(cursor& c, const unsigned char* block, const unsigned char* in_end,
                    const decode_table& table, region_buffers& buffers,
                    region_slice slices[REGIONS]) {
    std::size_t share = static_cast<std::size_t>(in_end - c.in_next) / REGIONS;
    cursor at[REGIONS];
    const unsigned char* limit[REGIONS];
    unsigned char* out[REGIONS];
    at[0] = c;
    for (int k = 1; k < REGIONS; ++k) at[k] = {c.in_next + k * share, 0, 0};
    for (int k = 0; k < REGIONS; ++k) {
        limit[k] = k + 1 < REGIONS ? at[k + 1].in_next : in_end;
        out[k] = buffers.out[k];
    }
    for (int k = 1; k < REGIONS; ++k) {
        for (int i = 0; i < SYNC_CODES; ++i) {
            buffers.starts[k][i] = static_cast<std::uint32_t>(bit_position(at[k], block));
            decode_one(at[k], table, out[k]);
        }
    }
    // Every region has room for all it can decode (REGION_OUT_BYTES), so only the
    // input bounds the loop; a round ends at or before its region's limit.
    decode_interleaved(at, out, limit, table);
    for (int k = 0; k < REGIONS; ++k) {
        out[k] = decode_stream(at[k], table, out[k], buffers.out[k] + REGION_OUT_BYTES, limit[k]);
    }

    // Synchronise: region k decodes code by code until it starts a code where
    // region k + 1 recorded one.
    slices[0].from = 0;
    for (int k = 0; k + 1 < REGIONS; ++k) {
        const std::uint32_t* starts = buffers.starts[k + 1];
        int j = 0;
        for (;;) {
            std::size_t p = bit_position(at[k], block);
            while (j < SYNC_CODES && starts[j] < p) ++j;
            if (j == SYNC_CODES || starts[j] == p) break;
            decode_one(at[k], table, out[k]);
        }
        slices[k].to = static_cast<std::size_t>(out[k] - buffers.out[k]);
        if (j == SYNC_CODES) {
            for (int rest = k + 1; rest < REGIONS; ++rest) slices[rest] = {0, 0};
            c = at[k];
            return false;
        }
        slices[k + 1].from = static_cast<std::size_t>(j);  // one byte per recorded code
    }
    slices[REGIONS - 1].to = static_cast<std::size_t>(out[REGIONS - 1] - buffers.out[REGIONS - 1]);
    c = at[REGIONS - 1];
    return true;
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
    bit_reader r = {input, in_block, in_block, false, {in_block, 0, 0}};
    region_buffers* buffers = nullptr;
    bool fast = false;
    bool regions = false;
    int failed_windows = 0;  // windows in a row whose later regions were dropped
    std::int64_t produced = 0;
    if (table == nullptr || in_block == nullptr || out_block == nullptr) {
        status = RESULT_DECOMPRESS_WRITE_FAILED;
        goto release;
    }
    fast = !plain_only && table_can_decode(root);
    if (fast && build_byte_map(table->byte_map, root)) {
        status = translate_bytes(input, output, count, table->byte_map, in_block, out_block,
                                 context);
        goto release;
    }
    if (fast) build_table(table, root);
    // Regions pay for their buffers only where a window can be decoded that way.
    if (fast && count > 8 * static_cast<std::int64_t>(BATCH_MIN_BYTES)) {
        buffers = static_cast<region_buffers*>(std::malloc(sizeof(region_buffers)));
        regions = buffers != nullptr;
        for (int k = 0; buffers != nullptr && k < REGIONS; ++k) {
            buffers->out[k] = static_cast<unsigned char*>(std::malloc(REGION_OUT_BYTES));
            if (buffers->out[k] == nullptr) regions = false;
        }
    }

    while (produced < count) {
        if (regions && !r.at_end && r.in_end - r.c.in_next < IO_BLOCK_BYTES / 2) top_up(&r);
        std::int64_t wanted = count - produced;
        std::int64_t available = r.in_end - r.c.in_next;
        // Regions need a large window and may not decode past the wanted count: every
        // code has at least one bit, so a window yields at most 8 bytes per byte.
        if (regions && available >= BATCH_MIN_BYTES && wanted > 8 * available) {
            region_slice slices[REGIONS];
            bool kept_all = decode_regions(r.c, r.block, r.in_end - ROUND_IN_BYTES, *table,
                                           *buffers, slices);
            failed_windows = kept_all ? 0 : failed_windows + 1;
            regions = failed_windows < MAX_FAILED_WINDOWS;
            std::int64_t done = 0;
            for (int k = 0; k < REGIONS; ++k) {
                std::size_t length = slices[k].to - slices[k].from;
                if (output != nullptr && length > 0 &&
                    std::fwrite(buffers->out[k] + slices[k].from, 1, length, output) != length) {
                    status = RESULT_DECOMPRESS_WRITE_FAILED;
                }
                done += static_cast<std::int64_t>(length);
            }
            produced += done;
            report_progress(context, done);
            if (status != 0) break;
            continue;
        }
        unsigned char* out_next = out_block;
        unsigned char* out_limit = out_block + (wanted < IO_BLOCK_BYTES ? wanted : IO_BLOCK_BYTES);
        while (out_next < out_limit) {
            if (r.in_end - r.c.in_next < ROUND_IN_BYTES && !r.at_end) top_up(&r);
            if (fast) out_next = decode_stream(r.c, *table, out_next, out_limit, r.in_end);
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
    if (buffers != nullptr) {
        for (int k = 0; k < REGIONS; ++k) std::free(buffers->out[k]);
        std::free(buffers);
    }
    std::free(out_block);
    std::free(in_block);
    std::free(table);
    return status;
}
