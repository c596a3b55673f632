// fuzz_stream.cpp -- the bit decoder on hostile streams: a tree from chosen
// frequencies (skewed, or Fibonacci weights for codes of up to 43 bits) and a stream
// repeated from the input. The table-driven decoder must give exactly what the plain
// tree walk gives, result code and bytes, and count exactly the bytes it gives.
//
// Input: [entries] [mode] [length] [count shift] [frequency bytes...] [stream pattern]
// Mode bit 0 chooses Fibonacci weights. The sum of all the input's bytes (mod 256,
// fuzz_selector) chooses how long the stream is. Most are short, so that a run takes
// a millisecond or two (tables, second-level tables, byte translation, the hand-over
// to the plain walk at the end); the rest are the slow cases, kept as corpus files:
//   most sums   16 to 4096 bytes;
//   253, 254    64 to 96 KiB, where the decoder's batched regions start;
//   255         256 to 320 KiB, past the read block, so that it is refilled.
#include "decoder.h"
#include "fuzz_support.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 5) return 0;
    bool fibonacci = data[1] & 1;
    int entries = fibonacci ? 2 + data[0] % 43 : 2 + data[0] % 255;
    std::size_t at = 4;
    freq_entry code_table[SYMBOL_COUNT] = {};
    std::int64_t a = 1, b = 1;
    for (int i = 0; i < entries; ++i) {
        std::uint8_t pick = at < size ? data[at++] : 0;
        std::int64_t frequency = fibonacci ? a : std::int64_t(1) << (pick % 16);
        if (fibonacci) {
            std::int64_t next = a + b;
            a = b;
            b = next;
        }
        // Byte values ascend; the pick spreads them over 0..255.
        code_table[i].symbol = static_cast<std::uint8_t>(i * 256 / entries);
        code_table[i].frequency = static_cast<std::int32_t>(frequency);
    }
    if (at >= size) return 0;
    const unsigned selector = fuzz_selector(data, size);
    std::size_t length;
    if (selector == 255) {
        length = 256 * 1024 + (std::size_t(data[2]) << 8);
    } else if (selector >= 253) {
        length = 64 * 1024 + (std::size_t(data[2]) << 7);
    } else {
        length = 16 + (std::size_t(data[2]) << 4);
    }
    std::vector<std::uint8_t> stream(length);
    for (std::size_t i = 0; i < length; ++i) {
        stream[i] = data[at + i % (size - at)] ^ static_cast<std::uint8_t>(i / (size - at));
    }
    // 16 bytes per stream byte cannot all be decoded (every code has a bit or more):
    // such a count keeps the batched regions on to the end of the stream.
    auto count = static_cast<std::int32_t>((length * 16) >> (data[3] % 5));

    decode_node huffman_tree[TREE_NODES] = {};
    int root = rebuild_tree(code_table, huffman_tree, nullptr);
    FUZZ_CHECK(root >= FIRST_MERGED_NODE);
    decoded fast = decode_in_memory(stream.data(), stream.size(), &huffman_tree[root], count,
                                    /* plain_only */ false);
    decoded plain = decode_in_memory(stream.data(), stream.size(), &huffman_tree[root], count,
                                     /* plain_only */ true);
    FUZZ_CHECK(fast.status == plain.status);
    FUZZ_CHECK(fast.bytes.size() == plain.bytes.size());
    FUZZ_CHECK(fast.bytes == plain.bytes);
    FUZZ_CHECK(fast.status == 0 ? fast.bytes.size() == static_cast<std::size_t>(count)
                                : fast.status == RESULT_DECOMPRESS_TRUNCATED);
    // The byte counts, kept by the table walk lookup by lookup, are those of the bytes.
    std::vector<std::int64_t> counts(SYMBOL_COUNT, 0);
    for (std::uint8_t value : fast.bytes) ++counts[value];
    FUZZ_CHECK(fast.counted == counts);
    FUZZ_CHECK(plain.counted == counts);
    return 0;
}
