// write_huffman_file.cpp -- writes a complete eon file: the text header from the
// code table's frequencies, then the input's codes as one MSB-first bit stream.
#include "allocation.h"
#include "bit_io.h"
#include "bit_writer.h"
#include "byte_count.h"
#include "check_trailer.h"
#include "encoder.h"
#include "system_files.h"

#include <cassert>
#include <cstring>

namespace {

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

}  // namespace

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

namespace {

// The check trailer as the coding goes: chunk by chunk, the stream bit where its
// first code starts and the XXH3-64 of its input bytes.
struct trailer_writer {
    check_trailer trailer;
    check_hasher hasher;
    std::uint32_t chunk;        // the chunk being coded
    std::int64_t chunk_end;     // input bytes at which it ends
    std::int64_t size;          // input bytes in all
    std::uint64_t chunk_start;  // stream bit of its first code
};

// Bytes of `length` from `at` that belong to the chunk being coded.
std::size_t within_chunk(const trailer_writer* w, std::int64_t at, std::size_t length) {
    std::int64_t left = w->chunk_end - at;
    return left < static_cast<std::int64_t>(length) ? static_cast<std::size_t>(left) : length;
}

// Hashes bytes[0..length), which end at input byte `end`; when that ends the chunk,
// stores its entry and begins the next one at stream bit next_bit.
void hash_coded(trailer_writer* w, const unsigned char* bytes, std::size_t length, std::int64_t end,
                std::uint64_t next_bit) {
    check_hash_add(&w->hasher, bytes, length);
    if (end < w->chunk_end) return;
    set_chunk_entry(&w->trailer, w->chunk, w->chunk_start, check_hash_end(&w->hasher));
    ++w->chunk;
    w->chunk_start = next_bit;
    w->chunk_end += w->trailer.chunk_bytes;
    if (w->chunk_end > w->size) w->chunk_end = w->size;
    check_hash_begin(&w->hasher);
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
        return system_failure(context, RESULT_COMPRESS_WRITE_FAILED);
    }

    code_tables tables;
    pack_codes(code_table, &tables);
    byte_counts seen;
    std::memset(seen, 0, sizeof seen);

    int status = 0;
    std::int64_t bytes_read = 0;
    std::int64_t bytes_flushed = 0;  // stream bytes written out of out_block so far
    std::size_t got = 0;
    bit_word pending = 0;
    unsigned pending_bits = 0;
    unsigned char* out_next = nullptr;
    unsigned char* in_block = static_cast<unsigned char*>(engine_alloc(IO_BLOCK_BYTES));
    unsigned char* out_block = static_cast<unsigned char*>(engine_alloc(OUT_BLOCK_BYTES));
    trailer_writer* checking = nullptr;
    if (in_block == nullptr || out_block == nullptr) {
        status = RESULT_COMPRESS_OUT_OF_MEMORY;
        goto release;
    }
    out_next = out_block;
    if (context != nullptr && context->options.write_check) {
        checking = static_cast<trailer_writer*>(engine_alloc(sizeof(trailer_writer)));
        if (checking == nullptr ||
            !begin_check_trailer(&checking->trailer, seeksize, context->check_chunk_bytes,
                                 reinterpret_cast<const unsigned char*>(header),
                                 static_cast<std::size_t>(header_length))) {
            status = RESULT_COMPRESS_OUT_OF_MEMORY;
            goto release;
        }
        checking->chunk = 0;
        checking->size = seeksize;
        checking->chunk_end = context->check_chunk_bytes < seeksize ? context->check_chunk_bytes
                                                                    : seeksize;
        checking->chunk_start = 0;
        check_hash_begin(&checking->hasher);
    }

    // Read exactly seeksize bytes; one more read then must find the end of the file.
    while (bytes_read < seeksize) {
        std::int64_t want = seeksize - bytes_read;
        if (want > IO_BLOCK_BYTES) want = IO_BLOCK_BYTES;
        got = std::fread(in_block, 1, static_cast<std::size_t>(want), input);
        if (got == 0) break;
        for (std::size_t done = 0; done < got;) {
            std::size_t span = got - done < ENCODE_SPAN_BYTES ? got - done : ENCODE_SPAN_BYTES;
            std::int64_t at = bytes_read + static_cast<std::int64_t>(done);
            if (checking != nullptr) span = within_chunk(checking, at, span);
            if (out_next - out_block > OUT_BLOCK_BYTES - OUT_SPAN_ROOM) {
                std::size_t full = static_cast<std::size_t>(out_next - out_block);
                if (std::fwrite(out_block, 1, full, output) != full) {
                    status = system_failure(context, RESULT_COMPRESS_WRITE_FAILED);
                    goto release;
                }
                bytes_flushed += static_cast<std::int64_t>(full);
                out_next = out_block;
            }
#ifndef NDEBUG
            const unsigned char* span_out = out_next;
#endif
            encode_span(pending, pending_bits, out_next, tables, in_block + done, span, seen);
            // The span, its last word store included, kept to the room it was given.
            assert(out_next - span_out + WORD_BYTES <= OUT_SPAN_ROOM);
            if (checking != nullptr) {
                std::int64_t stream_bytes = bytes_flushed + (out_next - out_block);
                hash_coded(checking, in_block + done, span, at + static_cast<std::int64_t>(span),
                           static_cast<std::uint64_t>(stream_bytes) * 8 + pending_bits);
            }
            done += span;
        }
        bytes_read += static_cast<std::int64_t>(got);
        report_progress(context, static_cast<std::int64_t>(got));
    }
    if (bytes_read != seeksize || std::fgetc(input) != EOF || std::ferror(input)) {
        status = RESULT_COMPRESS_READ_FAILED;
        goto release;
    }
    for (int value = 0; value < SYMBOL_COUNT; ++value) {
        std::int64_t times = count_of(seen, value);
        if (times != code_table[value].frequency) {
            status = RESULT_COMPRESS_READ_FAILED;
            goto release;
        }
    }

    // The last 1..7 bits of the stream stand at the top of the final byte, zero below.
    assert(pending_bits <= 7);
    if (pending_bits > 0) *out_next++ = static_cast<unsigned char>(pending << (8 - pending_bits));
    {
        std::size_t rest = static_cast<std::size_t>(out_next - out_block);
        if (std::fwrite(out_block, 1, rest, output) != rest) {
            status = system_failure(context, RESULT_COMPRESS_WRITE_FAILED);
        }
    }
    // The check trailer follows the stream's last byte, where the format's readers stop.
    if (status == 0 && checking != nullptr) {
        finish_check_trailer(&checking->trailer);
        std::size_t length = static_cast<std::size_t>(checking->trailer.length);
        if (std::fwrite(checking->trailer.bytes, 1, length, output) != length) {
            status = system_failure(context, RESULT_COMPRESS_WRITE_FAILED);
        }
    }
    if (status == 0 && std::fflush(output) != 0) {
        status = system_failure(context, RESULT_COMPRESS_WRITE_FAILED);
    }
release:
    if (checking != nullptr) free_check_trailer(&checking->trailer);
    engine_free(checking);
    engine_free(out_block);
    engine_free(in_block);
    return status;
}
