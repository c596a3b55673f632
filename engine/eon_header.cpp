// eon_header.cpp -- parses and checks the text header of an eon file.
//
// Format notes: entries are taken by position (quote, byte, quote, digits), never by
// searching for delimiters, since the byte between the quotes may be any value. Only
// the digit fields are scanned, and a field ends at the first non-digit.
#include "decoder.h"

#include <cstring>

namespace {

bool is_digit(unsigned char c) {
    return c >= '0' && c <= '9';
}

// Answers of read_count.
// clang-format off
constexpr int COUNT_READ = 0;  // a field of 1 to 10 digits, at most 2^31 - 1
constexpr int COUNT_BAD  = 1;  // empty, more than 10 digits, or above 2^31 - 1
constexpr int COUNT_CUT  = 2;  // the bytes end inside the digits, which may go on
// clang-format on

// Reads the digits at text[*at..limit) into *value and advances *at past them;
// limit_is_end: the bytes end at limit (more may come), not the field's window.
int read_count(const unsigned char* text, std::size_t limit, bool limit_is_end, std::size_t* at,
               std::int64_t* value) {
    std::size_t start = *at;
    std::int64_t number = 0;
    while (*at < limit && is_digit(text[*at])) {
        if (*at - start == MAX_FIELD_DIGITS) return COUNT_BAD;
        number = number * 10 + (text[*at] - '0');
        ++*at;
    }
    *value = number;
    if (number > MAX_UNCOMPRESSED_SIZE) return COUNT_BAD;
    if (*at == limit && limit_is_end) return COUNT_CUT;
    return *at > start ? COUNT_READ : COUNT_BAD;
}

}  // namespace

int parse_eon_header(const unsigned char* head, std::size_t head_bytes,
                     freq_entry freq_list[SYMBOL_COUNT], eon_header* header) {
    for (int i = 0; i < SYMBOL_COUNT; ++i) {
        freq_list[i].symbol = 0;
        freq_list[i].frequency = 0;
    }
    // Where the bytes end before a check could be made, the header is incomplete
    // rather than damaged: every check up to there held.
    std::size_t magic = head_bytes < MAGIC_BYTES ? head_bytes : MAGIC_BYTES;
    if (std::memcmp(head, EON_MAGIC, magic) != 0) return RESULT_DECOMPRESS_DAMAGED;
    if (head_bytes < MAGIC_BYTES) return HEADER_INCOMPLETE;

    // Size field: digits and ";" within the size window.
    const std::size_t size_window = MAGIC_BYTES + SIZE_WINDOW;
    bool size_cut = head_bytes < size_window;
    std::size_t size_limit = size_cut ? head_bytes : size_window;
    std::size_t at = MAGIC_BYTES;
    std::int64_t size;
    int read = read_count(head, size_limit, size_cut, &at, &size);
    if (read == COUNT_CUT) return HEADER_INCOMPLETE;
    if (read == COUNT_BAD || at >= size_limit || head[at] != SIZE_TERMINATOR) {
        return RESULT_DECOMPRESS_DAMAGED;
    }
    ++at;

    // Frequency list: entries, then CR LF, all within the list window.
    std::size_t list_start = at;
    bool list_cut = head_bytes - list_start < LIST_WINDOW;
    std::size_t list_limit = list_cut ? head_bytes : list_start + LIST_WINDOW;
    const int ends_early = list_cut ? HEADER_INCOMPLETE : RESULT_DECOMPRESS_DAMAGED;
    int entries = 0;
    std::int64_t sum = 0;
    while (true) {
        if (at >= list_limit) return ends_early;  // no CR LF in the window
        if (head[at] == TABLE_END_CR) break;
        if (head[at] != ENTRY_QUOTE) return RESULT_DECOMPRESS_DAMAGED;
        if (at + 2 >= list_limit) return ends_early;
        if (head[at + 2] != ENTRY_QUOTE) return RESULT_DECOMPRESS_DAMAGED;
        unsigned char symbol = head[at + 1];
        at += 3;
        std::int64_t frequency;
        read = read_count(head, list_limit, list_cut, &at, &frequency);
        if (read == COUNT_CUT) return HEADER_INCOMPLETE;
        if (read == COUNT_BAD || frequency == 0) return RESULT_DECOMPRESS_DAMAGED;
        if (entries == MAX_ENTRIES) return RESULT_DECOMPRESS_DAMAGED;
        if (entries > 0 && symbol <= freq_list[entries - 1].symbol) {
            return RESULT_DECOMPRESS_DAMAGED;  // byte values must strictly ascend
        }
        freq_list[entries].symbol = symbol;
        freq_list[entries].frequency = static_cast<std::int32_t>(frequency);
        sum += frequency;
        ++entries;
    }
    if (at + 1 >= list_limit) return ends_early;
    if (head[at + 1] != TABLE_END_LF) return RESULT_DECOMPRESS_DAMAGED;
    if (entries < MIN_ENTRIES || sum != size) return RESULT_DECOMPRESS_DAMAGED;

    header->uncompressed_size = static_cast<std::int32_t>(size);
    header->entry_count = entries;
    header->stream_offset = static_cast<std::int64_t>(at + 2);
    return 0;
}

int what_follows(const unsigned char* bytes, std::size_t n, bool ended) {
    if (n == 0) return ended ? FOLLOWS_NOTHING : FOLLOWS_UNDECIDED;
    // "eon;", then one or more digits, then ";": as detection looks at a file.
    std::size_t at = 0;
    for (; at < n && at < MAGIC_BYTES; ++at) {
        if (bytes[at] != static_cast<unsigned char>(EON_MAGIC[at])) return FOLLOWS_OTHER;
    }
    while (at < n && is_digit(bytes[at])) ++at;
    if (at == n) return ended ? FOLLOWS_OTHER : FOLLOWS_UNDECIDED;
    return at > MAGIC_BYTES && bytes[at] == SIZE_TERMINATOR ? FOLLOWS_MEMBER : FOLLOWS_OTHER;
}
