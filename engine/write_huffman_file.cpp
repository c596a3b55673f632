// write_huffman_file.cpp -- writes one member on the calling thread: the text header
// from the code table's frequencies, the member's codes as one MSB-first bit stream,
// and the check trailer as the coding goes.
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
    // Digits come out lowest first, so they wait here and are copied back reversed: 305 is stored
    // as 5, 0, 3 and written as 305. An int64 has at most 19 digits, so 24 places are enough. The
    // loop tests after its first pass, so zero still gives one digit.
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

// Returns the number of bytes written; no terminating zero is added. The caller's buffer must have
// room for the longest header, as nothing here checks a limit.
int format_header(const code_entry code_table[SYMBOL_COUNT], std::int64_t size, char* header) {
    int length = 0;
    std::memcpy(header, EON_MAGIC, MAGIC_BYTES);
    length += MAGIC_BYTES;
    length += put_decimal(header + length, size);
    header[length++] = SIZE_TERMINATOR;
    for (int value = 0; value < SYMBOL_COUNT; ++value) {
        if (code_table[value].frequency == 0) continue;
        header[length++] = ENTRY_QUOTE;
        // The symbol goes out as a raw byte with no escaping, even when it equals ENTRY_QUOTE or a
        // digit.
        header[length++] = static_cast<char>(code_table[value].symbol);
        header[length++] = ENTRY_QUOTE;
        length += put_decimal(header + length, code_table[value].frequency);
    }
    header[length++] = TABLE_END_CR;
    header[length++] = TABLE_END_LF;
    return length;
}

void begin_trailer_writer(trailer_writer* w, check_trailer* trailer, std::int64_t size,
                          std::uint32_t chunk, std::uint64_t start_bit) {
    w->trailer = trailer;
    w->chunk = chunk;
    w->size = size;
    // Widened before the add, so chunk + 1 cannot wrap at 32 bits. With chunks of 65536 and a size
    // of 100000, chunk 0 ends at 65536 and chunk 1 is cut from 131072 to 100000.
    std::int64_t end = (static_cast<std::int64_t>(chunk) + 1) * trailer->chunk_bytes;
    w->chunk_end = end < size ? end : size;
    w->chunk_start = start_bit;
    check_hash_begin(&w->hasher);
}

int write_huffman_file(const code_entry code_table[SYMBOL_COUNT], const member_source& source,
                       output_sink* sink, operation_context* context) {
    std::int64_t size = member_size(source);
    char header[MAX_HEADER_BYTES];
    int header_length = format_header(code_table, size, header);
    // Nothing is allocated yet, so this failure can return directly; later ones must go through
    // release.
    if (sink_write(sink, header, static_cast<std::size_t>(header_length)) != 0) {
        return system_failure(context, RESULT_COMPRESS_WRITE_FAILED);
    }

    code_tables tables;
    pack_codes(code_table, &tables);
    byte_counts seen;
    std::memset(seen, 0, sizeof seen);

    int status = 0;
    // The trailer and the pointers below are set before the first goto, because release hands them
    // over whatever was reached, and C++ forbids a jump past an initialisation.
    check_trailer trailer = {nullptr, 0, 0, 0};
    stream_writer w = {0, 0, nullptr, nullptr, sink, 0};
    unsigned char* in_block = static_cast<unsigned char*>(engine_alloc(IO_BLOCK_BYTES));
    unsigned char* out_block = static_cast<unsigned char*>(engine_alloc(OUT_BLOCK_BYTES));
    trailer_writer* checking = nullptr;
    if (in_block == nullptr || out_block == nullptr) {
        status = RESULT_COMPRESS_OUT_OF_MEMORY;
        goto release;
    }
    w.out_block = out_block;
    w.out_next = out_block;
    // Without a context there is no trailer, and checking stays null for the rest of the run.
    if (context != nullptr && context->options.write_check) {
        checking = static_cast<trailer_writer*>(engine_alloc(sizeof(trailer_writer)));
        if (checking == nullptr ||
            !begin_check_trailer(&trailer, size, context->check_chunk_bytes,
                                 reinterpret_cast<const unsigned char*>(header),
                                 static_cast<std::size_t>(header_length))) {
            status = RESULT_COMPRESS_OUT_OF_MEMORY;
            goto release;
        }
        begin_trailer_writer(checking, &trailer, size, 0, 0);
    }

    status = code_member_bytes(tables, source, 0, size, &w, in_block, seen, checking, context,
                               context);
    if (status != 0) goto release;
    // The header with its frequencies is already in the sink, so the bytes just coded must match
    // it value by value. If the table says 3 and 1 but the source now gave 2 and 2, the size
    // agrees and only this comparison notices. Output already written is not taken back.
    for (int value = 0; value < SYMBOL_COUNT; ++value) {
        if (count_of(seen, value) != code_table[value].frequency) {
            status = RESULT_COMPRESS_READ_FAILED;
            goto release;
        }
    }

    // The last 1..7 bits of the stream stand at the top of the final byte, zero below.
    assert(w.pending_bits <= 7);
    // With 5 bits 10110 pending, the shift by 3 gives 10110000. With none pending, no byte is
    // added.
    if (w.pending_bits > 0) {
        *w.out_next++ = static_cast<unsigned char>(w.pending << (8 - w.pending_bits));
    }
    if (sink_write(sink, out_block, static_cast<std::size_t>(w.out_next - out_block)) != 0) {
        status = system_failure(context, RESULT_COMPRESS_WRITE_FAILED);
        goto release;
    }
    // The check trailer follows the stream's last byte, where the format's readers stop.
    if (checking != nullptr) {
        finish_check_trailer(&trailer);
        if (sink_write(sink, trailer.bytes, static_cast<std::size_t>(trailer.length)) != 0) {
            status = system_failure(context, RESULT_COMPRESS_WRITE_FAILED);
        }
    }
// Success falls through to here as well, with status still 0.
release:
    free_check_trailer(&trailer);
    engine_free(checking);
    engine_free(out_block);
    engine_free(in_block);
    return status;
}
