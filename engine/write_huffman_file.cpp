// write_huffman_file.cpp -- writes a complete eon file: the text header from the
// code table's frequencies, then the input's codes as one MSB-first bit stream.
#include "encoder.h"
#include "fs_helper.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr int ENCODE_CHUNK = 16 * 1024;  // input bytes coded between output-room checks
// The output block has room for a whole chunk of the longest codes beyond its fill mark.
constexpr int OUT_BLOCK_BYTES = IO_BLOCK_BYTES;
constexpr int OUT_CHUNK_ROOM = ENCODE_CHUNK * MAX_CODE_BITS / 8 + 16;
static_assert(OUT_CHUNK_ROOM < OUT_BLOCK_BYTES, "a chunk always fits an emptied block");

// A code as the bit writer wants it: right-aligned value and its length in bits.
struct packed_code {
    std::uint64_t value;
    std::uint32_t length;
};

// Writer state: `pending` holds `pending_bits` (0..31) stream bits not yet stored,
// the earliest in the highest position. Each put adds at most 32 bits, so the
// accumulator never holds more than 63; every full 32 bits leave as 4 bytes, MSB first.
struct bit_writer {
    std::uint64_t pending;
    std::uint32_t pending_bits;
    unsigned char* out_next;
};

inline void put_bits(bit_writer& w, std::uint64_t value, std::uint32_t length) {
    w.pending = (w.pending << length) | value;
    w.pending_bits += length;
    if (w.pending_bits >= 32) {
        w.pending_bits -= 32;
        std::uint32_t word = static_cast<std::uint32_t>(w.pending >> w.pending_bits);
        w.out_next[0] = static_cast<unsigned char>(word >> 24);
        w.out_next[1] = static_cast<unsigned char>(word >> 16);
        w.out_next[2] = static_cast<unsigned char>(word >> 8);
        w.out_next[3] = static_cast<unsigned char>(word);
        w.out_next += 4;
    }
}

// Codes longer than 32 bits (only very large, very skewed inputs have them) go in two
// puts, so that a put never adds more than 32 bits.
inline void put_long_code(bit_writer& w, const packed_code& code) {
    if (code.length > 32) {
        put_bits(w, code.value >> 32, code.length - 32);
        put_bits(w, code.value & 0xFFFFFFFFu, 32);
    } else {
        put_bits(w, code.value, code.length);
    }
}

// Codes bytes[0..length) and counts them into seen, four lanes as in counting.
void encode_chunk(bit_writer& w, const packed_code codes[SYMBOL_COUNT], bool has_long_codes,
                  const unsigned char* bytes, std::size_t length,
                  std::uint32_t seen[4][SYMBOL_COUNT]) {
    std::size_t i = 0;
    if (!has_long_codes) {
        for (; i + 4 <= length; i += 4) {
            ++seen[0][bytes[i]];
            ++seen[1][bytes[i + 1]];
            ++seen[2][bytes[i + 2]];
            ++seen[3][bytes[i + 3]];
            put_bits(w, codes[bytes[i]].value, codes[bytes[i]].length);
            put_bits(w, codes[bytes[i + 1]].value, codes[bytes[i + 1]].length);
            put_bits(w, codes[bytes[i + 2]].value, codes[bytes[i + 2]].length);
            put_bits(w, codes[bytes[i + 3]].value, codes[bytes[i + 3]].length);
        }
    }
    for (; i < length; ++i) {
        ++seen[0][bytes[i]];
        put_long_code(w, codes[bytes[i]]);
    }
}

// Appends the decimal digits of value (no sign, no leading zeros) at text.
int put_decimal(char* text, std::int64_t value) {
    char digits[24];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (int i = 0; i < count; ++i) text[i] = digits[count - 1 - i];
    return count;
}

// Builds the header "eon;" size ";" entries "\r\n" into header; answers its length.
int format_header(const code_entry code_table[SYMBOL_COUNT], std::int64_t size, char* header) {
    int length = 0;
    std::memcpy(header, EON_MAGIC, MAGIC_BYTES);
    length += MAGIC_BYTES;
    length += put_decimal(header + length, size);
    header[length++] = SIZE_TERMINATOR;
    for (int value = 0; value < SYMBOL_COUNT; ++value) {
        if (code_table[value].frequency == 0) continue;
        header[length++] = ENTRY_QUOTE;
        header[length++] = static_cast<char>(code_table[value].symbol);
        header[length++] = ENTRY_QUOTE;
        length += put_decimal(header + length, code_table[value].frequency);
    }
    header[length++] = TABLE_END_CR;
    header[length++] = TABLE_END_LF;
    return length;
}

void pack_codes(const code_entry code_table[SYMBOL_COUNT], packed_code codes[SYMBOL_COUNT],
                bool* has_long_codes) {
    *has_long_codes = false;
    for (int value = 0; value < SYMBOL_COUNT; ++value) {
        std::uint64_t bits = 0;
        int length = code_table[value].code_length;
        if (length > MAX_CODE_BITS) length = 0;  // cannot occur below 2^31 input bytes
        for (int n = 0; n < length; ++n) {
            bits = (bits << 1) | ((code_table[value].code[n / 8] >> (7 - n % 8)) & 1);
        }
        codes[value].value = bits;
        codes[value].length = static_cast<std::uint32_t>(length);
        if (length > 32) *has_long_codes = true;
    }
}

}  // namespace

int write_huffman_file(const code_entry code_table[SYMBOL_COUNT], std::FILE* input,
                       std::FILE* output, operation_context* context) {
    std::int64_t counted = 0;
    for (int value = 0; value < SYMBOL_COUNT; ++value) counted += code_table[value].frequency;
    std::int64_t seeksize = stream_file_size(input);
    if (seeksize != counted || seek_stream(input, 0) != 0) return RESULT_COMPRESS_READ_FAILED;

    char header[MAX_HEADER_BYTES];
    int header_length = format_header(code_table, seeksize, header);
    if (seek_stream(output, 0) != 0 ||
        std::fwrite(header, 1, header_length, output) != static_cast<std::size_t>(header_length)) {
        return RESULT_COMPRESS_WRITE_FAILED;
    }

    packed_code codes[SYMBOL_COUNT];
    bool has_long_codes;
    pack_codes(code_table, codes, &has_long_codes);
    std::uint32_t seen[4][SYMBOL_COUNT];
    std::memset(seen, 0, sizeof seen);

    int status = 0;
    std::int64_t bytes_read = 0;
    std::size_t got = 0;
    bit_writer w = {0, 0, nullptr};
    unsigned char* in_block = static_cast<unsigned char*>(std::malloc(IO_BLOCK_BYTES));
    unsigned char* out_block = static_cast<unsigned char*>(std::malloc(OUT_BLOCK_BYTES));
    if (in_block == nullptr || out_block == nullptr) {
        status = RESULT_COMPRESS_READ_FAILED;
        goto release;
    }
    w.out_next = out_block;

    // Read exactly seeksize bytes; one more read then must find the end of the file.
    while (bytes_read < seeksize) {
        std::int64_t want = seeksize - bytes_read;
        if (want > IO_BLOCK_BYTES) want = IO_BLOCK_BYTES;
        got = std::fread(in_block, 1, static_cast<std::size_t>(want), input);
        if (got == 0) break;
        bytes_read += static_cast<std::int64_t>(got);
        for (std::size_t done = 0; done < got; done += ENCODE_CHUNK) {
            std::size_t chunk = got - done < ENCODE_CHUNK ? got - done : ENCODE_CHUNK;
            if (w.out_next - out_block > OUT_BLOCK_BYTES - OUT_CHUNK_ROOM) {
                std::size_t full = static_cast<std::size_t>(w.out_next - out_block);
                if (std::fwrite(out_block, 1, full, output) != full) {
                    status = RESULT_COMPRESS_WRITE_FAILED;
                    goto release;
                }
                w.out_next = out_block;
            }
            encode_chunk(w, codes, has_long_codes, in_block + done, chunk, seen);
        }
        report_progress(context, static_cast<std::int64_t>(got));
    }
    if (bytes_read != seeksize || std::fgetc(input) != EOF || std::ferror(input)) {
        status = RESULT_COMPRESS_READ_FAILED;
        goto release;
    }
    for (int value = 0; value < SYMBOL_COUNT; ++value) {
        std::int64_t times = static_cast<std::int64_t>(seen[0][value]) + seen[1][value] +
                             seen[2][value] + seen[3][value];
        if (times != code_table[value].frequency) {
            status = RESULT_COMPRESS_READ_FAILED;
            goto release;
        }
    }

    // The last 1..8 bits of the stream stand at the top of the final byte, zero below.
    while (w.pending_bits >= 8) {
        w.pending_bits -= 8;
        *w.out_next++ = static_cast<unsigned char>(w.pending >> w.pending_bits);
    }
    if (w.pending_bits > 0) {
        *w.out_next++ = static_cast<unsigned char>(w.pending << (8 - w.pending_bits));
    }
    {
        std::size_t rest = static_cast<std::size_t>(w.out_next - out_block);
        if (std::fwrite(out_block, 1, rest, output) != rest || std::fflush(output) != 0) {
            status = RESULT_COMPRESS_WRITE_FAILED;
        }
    }
release:
    std::free(out_block);
    std::free(in_block);
    return status;
}
