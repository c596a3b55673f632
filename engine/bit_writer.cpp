// bit_writer.cpp -- the bit writer's code tables: each byte value's code packed for
// the grouped writer, as a wide code for a code that goes alone, and as a whole byte
// where every code is 8 bits.
#include "bit_writer.h"

void pack_codes(const code_entry code_table[SYMBOL_COUNT], code_tables* tables) {
    tables->bytewise = true;
    for (int value = 0; value < SYMBOL_COUNT; ++value) {
        std::uint64_t bits = 0;
        int length = code_table[value].code_length;
        if (length > MAX_CODE_BITS) length = 0;  // cannot occur below 2^31 input bytes
        for (int n = 0; n < length; ++n) {
            bits = (bits << 1) | ((code_table[value].code[n / 8] >> (7 - n % 8)) & 1);
        }
        tables->wide[value] = {bits, length};
        // A value without a code (one that the count never saw: the input changed)
        // goes alone too, and puts nothing.
        tables->packed[value] = length > 0 && length <= PACKED_MAX_BITS
                                    ? static_cast<bit_word>(bits) << (WORD_BITS - length) |
                                          static_cast<bit_word>(length)
                                    : TOO_LONG;
        tables->byte_code[value] = static_cast<unsigned char>(bits);
        if (length != 8) tables->bytewise = false;
    }
}
