// fuzz_header.cpp -- the header parser alone, on arbitrary bytes, against the
// layout read a second, independent way (one token at a time). Also: the answer
// depends on no byte past the list's CR LF or past the bytes the driver reads, and
// an accepted header written out again in its shortest form parses to the same list.
#include "decoder.h"
#include "fuzz_support.h"

#include <cstring>

namespace {

struct reference_header {
    std::int64_t size = 0;
    std::vector<std::pair<int, std::int64_t>> entries;  // byte value, frequency
    std::size_t stream_offset = 0;
};

// A decimal field of 1 to 10 digits at text[*at..end), at most 2^31 - 1: 1; not one:
// 0; the bytes end in its digits (cut: end is where they end), which more could make
// one: -1.
int take_number(const std::uint8_t* text, std::size_t end, bool cut, std::size_t* at,
                std::int64_t* value) {
    std::string digits;
    while (*at < end && text[*at] >= '0' && text[*at] <= '9') {
        digits += static_cast<char>(text[(*at)++]);
    }
    if (digits.size() > 10) return 0;
    *value = digits.empty() ? 0 : std::stoll(digits);
    if (*value > 2147483647) return 0;
    if (*at == end && cut) return -1;
    return digits.empty() ? 0 : 1;
}

// 0 for a whole, valid header; RESULT_DECOMPRESS_DAMAGED; or HEADER_INCOMPLETE where
// the bytes end before it does and every token so far held.
int parse_by_reference(const std::uint8_t* data, std::size_t size, reference_header* h) {
    const int damaged = RESULT_DECOMPRESS_DAMAGED;
    if (std::memcmp(data, "eon;", std::min<std::size_t>(size, 4)) != 0) return damaged;
    if (size < 4) return HEADER_INCOMPLETE;
    std::size_t at = 4;
    // The size field and its ";" lie within the 32 bytes after the magic.
    bool size_cut = size < 4 + 32;
    std::size_t size_end = size_cut ? size : 4 + 32;
    int number = take_number(data, size_end, size_cut, &at, &h->size);
    if (number < 0) return HEADER_INCOMPLETE;
    if (number == 0 || at >= size_end || data[at] != ';') return damaged;
    ++at;
    // Entries, CR and LF lie within the 10000 bytes after the size field's ";".
    bool list_cut = size - at < 10000;
    std::size_t list_end = list_cut ? size : at + 10000;
    const int ends_early = list_cut ? HEADER_INCOMPLETE : damaged;
    std::int64_t sum = 0;
    while (at >= list_end || data[at] != '\r') {
        if (at >= list_end) return ends_early;
        if (data[at] != '\'') return damaged;
        if (at + 3 > list_end) return ends_early;
        if (data[at + 2] != '\'') return damaged;
        int symbol = data[at + 1];
        at += 3;
        std::int64_t frequency;
        number = take_number(data, list_end, list_cut, &at, &frequency);
        if (number < 0) return HEADER_INCOMPLETE;
        if (number == 0 || frequency == 0) return damaged;
        if (h->entries.size() == 256) return damaged;
        if (!h->entries.empty() && symbol <= h->entries.back().first) return damaged;
        h->entries.push_back({symbol, frequency});
        sum += frequency;
    }
    if (at + 2 > list_end) return ends_early;
    if (data[at + 1] != '\n') return damaged;
    h->stream_offset = at + 2;
    return h->entries.size() >= 2 && sum == h->size ? 0 : damaged;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    freq_entry code_table[SYMBOL_COUNT];
    eon_header header;
    int status = parse_eon_header(data, size, code_table, &header);
    reference_header reference;
    FUZZ_CHECK(status == parse_by_reference(data, size, &reference));
    bool accepted = status == 0;

    // No byte beyond what the driver reads changes the answer.
    if (size > static_cast<std::size_t>(HEADER_READ_BYTES)) {
        freq_entry again[SYMBOL_COUNT];
        eon_header h;
        FUZZ_CHECK(parse_eon_header(data, HEADER_READ_BYTES, again, &h) == status);
    }
    if (!accepted) return 0;

    FUZZ_CHECK(header.uncompressed_size == reference.size);
    FUZZ_CHECK(header.entry_count == static_cast<int>(reference.entries.size()));
    FUZZ_CHECK(header.stream_offset == static_cast<std::int64_t>(reference.stream_offset));
    for (int i = 0; i < SYMBOL_COUNT; ++i) {
        bool in_list = i < header.entry_count;
        FUZZ_CHECK(code_table[i].symbol == (in_list ? reference.entries[i].first : 0));
        FUZZ_CHECK(code_table[i].frequency == (in_list ? reference.entries[i].second : 0));
    }
    // Nothing after the CR LF is read.
    {
        freq_entry again[SYMBOL_COUNT];
        eon_header h;
        FUZZ_CHECK(parse_eon_header(data, reference.stream_offset, again, &h) == 0);
        FUZZ_CHECK(h.stream_offset == header.stream_offset);
    }
    // The shortest spelling of the same header parses to the same list.
    std::string canonical = "eon;" + std::to_string(reference.size) + ";";
    for (const auto& entry : reference.entries) {
        canonical += '\'';
        canonical += static_cast<char>(entry.first);
        canonical += '\'';
        canonical += std::to_string(entry.second);
    }
    canonical += "\r\n";
    freq_entry again[SYMBOL_COUNT];
    eon_header h;
    FUZZ_CHECK(parse_eon_header(reinterpret_cast<const std::uint8_t*>(canonical.data()),
                                canonical.size(), again, &h) == 0);
    for (int i = 0; i < SYMBOL_COUNT; ++i) {
        FUZZ_CHECK(again[i].symbol == code_table[i].symbol);
        FUZZ_CHECK(again[i].frequency == code_table[i].frequency);
    }
    FUZZ_CHECK(h.uncompressed_size == header.uncompressed_size);
    FUZZ_CHECK(h.stream_offset == static_cast<std::int64_t>(canonical.size()));

    // The rebuild accepts every checked list.
    decode_node huffman_tree[TREE_NODES] = {};
    int root = rebuild_tree(code_table, huffman_tree, nullptr);
    FUZZ_CHECK(root == FIRST_MERGED_NODE + header.entry_count - 2);
    return 0;
}
