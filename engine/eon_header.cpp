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

// Reads the digits at text[*at..limit) into *value and advances *at past them.
// Answers false for an empty field, more than MAX_FIELD_DIGITS digits, or a value
// above MAX_UNCOMPRESSED_SIZE.
bool read_count(const unsigned char* text, std::size_t limit, std::size_t* at,
                std::int64_t* value) {
    std::size_t start = *at;
    std::int64_t number = 0;
    while (*at < limit && is_digit(text[*at])) {
        if (*at - start == MAX_FIELD_DIGITS) return false;
        number = number * 10 + (text[*at] - '0');
        ++*at;
    }
    *value = number;
    return *at > start && number <= MAX_UNCOMPRESSED_SIZE;
}

}  // namespace

int parse_eon_header(const unsigned char* head, std::size_t head_bytes,
                     freq_entry freq_list[SYMBOL_COUNT], eon_header* header) {
    for (int i = 0; i < SYMBOL_COUNT; ++i) {
        freq_list[i].symbol = 0;
        freq_list[i].frequency = 0;
    }
    if (head_bytes < MAGIC_BYTES || std::memcmp(head, EON_MAGIC, MAGIC_BYTES) != 0) {
        return RESULT_DECOMPRESS_DAMAGED;
    }

    // Size field: digits and ";" within the size window.
    std::size_t size_limit = head_bytes < MAGIC_BYTES + SIZE_WINDOW ? head_bytes
                                                                    : MAGIC_BYTES + SIZE_WINDOW;
    std::size_t at = MAGIC_BYTES;
    std::int64_t size;
    if (!read_count(head, size_limit, &at, &size)) return RESULT_DECOMPRESS_DAMAGED;
    if (at >= size_limit || head[at] != SIZE_TERMINATOR) return RESULT_DECOMPRESS_DAMAGED;
    ++at;

    // Frequency list: entries, then CR LF, all within the list window.
    std::size_t list_start = at;
    std::size_t list_limit = head_bytes - list_start < LIST_WINDOW ? head_bytes
                                                                   : list_start + LIST_WINDOW;
    int entries = 0;
    std::int64_t sum = 0;
    while (true) {
        if (at >= list_limit) return RESULT_DECOMPRESS_DAMAGED;  // no CR LF in the window
        if (head[at] == TABLE_END_CR) break;
        if (head[at] != ENTRY_QUOTE || at + 2 >= list_limit || head[at + 2] != ENTRY_QUOTE) {
            return RESULT_DECOMPRESS_DAMAGED;
        }
        unsigned char symbol = head[at + 1];
        at += 3;
        std::int64_t frequency;
        if (!read_count(head, list_limit, &at, &frequency) || frequency == 0) {
            return RESULT_DECOMPRESS_DAMAGED;
        }
        if (entries == MAX_ENTRIES) return RESULT_DECOMPRESS_DAMAGED;
        if (entries > 0 && symbol <= freq_list[entries - 1].symbol) {
            return RESULT_DECOMPRESS_DAMAGED;  // byte values must strictly ascend
        }
        freq_list[entries].symbol = symbol;
        freq_list[entries].frequency = static_cast<std::int32_t>(frequency);
        sum += frequency;
        ++entries;
    }
    if (at + 1 >= list_limit || head[at + 1] != TABLE_END_LF) return RESULT_DECOMPRESS_DAMAGED;
    if (entries < MIN_ENTRIES || sum != size) return RESULT_DECOMPRESS_DAMAGED;

    header->uncompressed_size = static_cast<std::int32_t>(size);
    header->entry_count = entries;
    header->stream_offset = static_cast<std::int64_t>(at + 2);
    return 0;
}
