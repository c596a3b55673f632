// restore_chunks.cpp -- restoring on several threads. Workers decode pieces of the
// stream side by side, each read at its own offset; the calling thread writes the
// pieces in order, each only once it is checked, and reports progress.
//
// Two ways to find where a piece starts:
//   - with the check trailer, a piece is one of its chunks: the trailer records the
//     bit where the chunk's first code starts, and the chunk's checksum and the next
//     chunk's recorded start check it;
//   - without it, a piece is a stretch of SEGMENT_BYTES of the stream. Each worker
//     starts at its stretch's first byte and decodes to the stretch's end, then on,
//     code by code, until it starts a code where decoding from the next stretch's
//     first byte started one: from that bit on both decode the same codes, because a
//     code start fixes all that follows (the self-synchronisation that the
//     interleaved regions use within one thread, decode_regions.h). The next
//     stretch's bytes before that code are dropped. A stretch whose start is never
//     met is decoded again from the exact bit where the one before it ended.
// Either way the bytes are those of the one-thread decoder: the same prefix of the
// same stream, to the same count, through the same checks.
#include "allocation.h"
#include "bit_reader.h"
#include "check_trailer.h"
#include "decoder.h"
#include "fs_helper.h"
#include "restore_check.h"
#include "work_threads.h"

#include <cassert>
#include <cstring>

namespace {

// Stretches of the stream without a trailer. The last one also takes the rest,
// RESERVE_BYTES at least, so that every stretch but the last has a next one whose
// first SYNC_CODES codes lie wholly in the file.
constexpr std::int64_t SEGMENT_BYTES = 128 * 1024;
constexpr std::int64_t RESERVE_BYTES = 4096;
static_assert(SYNC_CODES * MAX_CODE_BITS / 8 + 2 * WORD_BYTES < RESERVE_BYTES,
              "a stretch's recorded codes lie before the stream's last bytes");
// The last codes of the stream, decoded by the calling thread after the stretches,
// the way one thread decodes them: they may run past the stream into what follows.
constexpr std::int64_t END_BYTES = 64;
// A stretch's longest output: a byte per bit, of its own bits and of the codes it
// decodes on into the next stretch, and the four-byte stores of a round.
constexpr std::int64_t SEGMENT_OUT_BYTES = (SEGMENT_BYTES + RESERVE_BYTES) * 8 +
                                           SYNC_CODES * MAX_CODE_BITS + 2 * ROUND_OUT_BYTES;
// Chunks of a trailer larger than this are restored by one thread (a writer other
// than eon may choose up to 2^30).
constexpr std::int64_t MAX_SLOT_CHUNK_BYTES = 4 * 1024 * 1024;

// Interleaved regions (decode_regions.h) over the block while a large window lies
// before stop_byte and before the block's end: appends their exact bytes at out, at
// most max_bytes of them, moves the cursor to where they end, and answers the bytes
// appended. A window yields at most 8 bytes a byte; bounded: only windows whose
// bytes fit max_bytes are taken. Otherwise the window may yield more (only damaged
// data does, stop_byte being where the piece's codes end): the bytes are cut at
// max_bytes and *overshot is set, the cursor then standing beyond them. After
// MAX_FAILED_WINDOWS windows in a row whose later regions were dropped,
// *failed_windows stops them for this worker.
std::int64_t decode_in_regions(bit_reader<file_source>* r, const decode_table& table,
                               region_buffers* buffers, unsigned char* out, std::int64_t max_bytes,
                               std::int64_t stop_byte, bool bounded, int* failed_windows,
                               bool* overshot) {
    std::int64_t produced = 0;
    *overshot = false;
    region_slice slices[REGIONS];
    while (*failed_windows < MAX_FAILED_WINDOWS &&
           decode_window(r, table, *buffers, stop_byte, bounded ? max_bytes - produced : NO_STOP,
                         failed_windows, slices)) {
        for (int k = 0; k < REGIONS; ++k) {
            std::int64_t length = static_cast<std::int64_t>(slices[k].to - slices[k].from);
            if (length > max_bytes - produced) {
                length = max_bytes - produced;
                *overshot = true;
            }
            std::memcpy(out + produced, buffers->out[k] + slices[k].from,
                        static_cast<std::size_t>(length));
            produced += length;
        }
        if (*overshot) break;
    }
    return produced;
}

// Decodes codes into out, at most max_bytes of them, while the next code starts before
// stop_bit (decode_codes). Answers the bytes decoded.
std::int64_t decode_until(bit_reader<file_source>* r, const decode_table& table,
                          const decode_node* root, unsigned char* out, std::int64_t max_bytes,
                          std::int64_t stop_bit, bool* truncated) {
    return decode_codes(r, &table, root, out, out + max_bytes, stop_bit, truncated) - out;
}

// The bit positions where the first SYNC_CODES codes start when decoding begins at
// stream byte `at`, bits counted from the stream's first bit.
void record_starts(bit_reader<file_source>* r, const decode_node* root, std::int64_t at,
                   std::int64_t starts[SYNC_CODES]) {
    start_at(r, at * 8);  // the codes lie within RESERVE_BYTES
    for (int i = 0; i < SYNC_CODES; ++i) {
        starts[i] = stream_bit(*r);
        if (decode_plain(r, root) < 0) starts[i] = -1;  // cannot occur: RESERVE_BYTES
    }
}

// ---- The shared state ------------------------------------------------------------

// What one piece came to, kept in its slot until the calling thread writes it.
struct piece_result {
    std::int64_t length;                 // bytes in out
    std::int64_t end_bit;                // where decoding stopped
    int synced_at;                       // stretches: the next stretch's code the decoding met, or
                                         // SYNC_CODES when none was met
    bool truncated;                      // the input ended inside a code
    std::uint32_t counts[SYMBOL_COUNT];  // stretches: the counts of out[0 .. length)
};

struct worker_space {
    unsigned char block[READ_BLOCK_BYTES];
    byte_counts counts;
    std::int64_t starts[SYNC_CODES];
    region_buffers regions;  // out[k]: REGION_OUT_BYTES each, taken with the space
};

struct restore_job {
    std::FILE* input;
    std::FILE* output;  // nullptr: nothing written
    std::int64_t stream_offset;
    std::int64_t stream_bytes;
    std::int64_t count;  // bytes to restore
    const decode_node* root;
    const decode_table* table;
    bool byte_map;  // every code is 8 bits: table->byte_map translates
    const check_trailer* trailer;
    restore_check* check;
    operation_context* context;
    std::int64_t pieces;
    std::int64_t piece_bytes;  // output bytes of a chunk, or stream bytes of a stretch
    std::int64_t slot_bytes;
    worker_space* space[MAX_WORKERS + 1];  // the last one: the calling thread's
    unsigned char* slot_out[MAX_WORKERS * 2 + 2];
    piece_result* slot_result;  // one per slot
    // The calling thread's, for stretches:
    std::int64_t produced;   // bytes written (or checked) so far
    std::int64_t exact_bit;  // where the last kept stretch's decoding stopped
    int drop;                // bytes to drop at the start of the next stretch's output
    bool resync;             // the next stretch must be decoded again from exact_bit
    unsigned char* redo_out;
    piece_result* redo_result;
};

// A worker's space with its region buffers; nullptr when any part cannot be had.
worker_space* take_space() {
    worker_space* space = static_cast<worker_space*>(engine_alloc(sizeof(worker_space)));
    if (space == nullptr) return nullptr;
    bool whole = true;
    for (int k = 0; k < REGIONS; ++k) {
        space->regions.out[k] = whole ? static_cast<unsigned char*>(engine_alloc(REGION_OUT_BYTES))
                                      : nullptr;
        whole = whole && space->regions.out[k] != nullptr;
    }
    if (whole) return space;
    for (int k = 0; k < REGIONS; ++k) engine_free(space->regions.out[k]);
    engine_free(space);
    return nullptr;
}

void give_back_space(worker_space* space) {
    if (space == nullptr) return;
    for (int k = 0; k < REGIONS; ++k) engine_free(space->regions.out[k]);
    engine_free(space);
}

void fill_counts(worker_space* space, const unsigned char* bytes, std::int64_t n,
                 std::uint32_t counts[SYMBOL_COUNT]) {
    std::memset(space->counts, 0, sizeof space->counts);
    count_bytes(space->counts, bytes, static_cast<std::size_t>(n));
    for (int v = 0; v < SYMBOL_COUNT; ++v) {
        counts[v] = static_cast<std::uint32_t>(count_of(space->counts, v));
    }
}

// ---- Chunks of the trailer -------------------------------------------------------

std::int64_t chunk_length(const restore_job* job, std::int64_t chunk) {
    std::int64_t left = job->count - chunk * job->piece_bytes;
    return left < job->piece_bytes ? left : job->piece_bytes;
}

int decode_chunk(void* shared, int worker, std::int64_t chunk, int slot) {
    restore_job* job = static_cast<restore_job*>(shared);
    worker_space* space = job->space[worker];
    unsigned char* out = job->slot_out[slot];
    piece_result* result = &job->slot_result[slot];
    std::int64_t length = chunk_length(job, chunk);
    std::int64_t start = static_cast<std::int64_t>(
        chunk_bit_offset(*job->trailer, static_cast<std::uint32_t>(chunk)));
    bit_reader<file_source> r = reader_at_start(file_source{job->input, job->stream_offset},
                                                space->block);
    result->truncated = false;
    if (job->byte_map) {  // start is a whole byte: every code is one
        std::int64_t got = read_at(job->input, job->stream_offset + start / 8, out,
                                   static_cast<std::size_t>(length));
        if (got < 0) got = 0;
        for (std::int64_t i = 0; i < got; ++i) out[i] = job->table->byte_map[out[i]];
        result->length = got;
        result->truncated = got < length;
        result->end_bit = start + 8 * got;
    } else {
        // Regions up to the byte where the chunk's codes end by the trailer (the
        // stream's end for the last chunk), then code by code to the chunk's length.
        bool last = chunk + 1 == job->pieces;
        std::int64_t stop_byte =
            last ? job->stream_bytes
                 : static_cast<std::int64_t>(
                       chunk_bit_offset(*job->trailer, static_cast<std::uint32_t>(chunk + 1)) / 8);
        start_at(&r, start);
        int failed_windows = 0;
        bool overshot = false;
        std::int64_t fast = decode_in_regions(&r, *job->table, &space->regions, out, length,
                                              stop_byte, /* bounded */ false, &failed_windows,
                                              &overshot);
        result->length = fast + decode_until(&r, *job->table, job->root, out + fast, length - fast,
                                             NO_STOP, &result->truncated);
        // Codes beyond the length before the next chunk's recorded start: its start
        // cannot be where the length ended (the last chunk has only its checksum).
        result->end_bit = overshot ? -1 : stream_bit(r);
    }
    if (result->truncated) return RESULT_DECOMPRESS_TRUNCATED;
    if (check_hash(out, static_cast<std::size_t>(length)) !=
        chunk_checksum(*job->trailer, static_cast<std::uint32_t>(chunk))) {
        return RESULT_DECOMPRESS_CHECK_FAILED;
    }
    if (chunk + 1 < job->pieces &&
        static_cast<std::uint64_t>(result->end_bit) !=
            chunk_bit_offset(*job->trailer, static_cast<std::uint32_t>(chunk + 1))) {
        return RESULT_DECOMPRESS_CHECK_FAILED;
    }
    return 0;
}

int write_piece(restore_job* job, const unsigned char* bytes, std::int64_t n) {
    std::size_t length = static_cast<std::size_t>(n);
    if (job->output != nullptr && length > 0 &&
        std::fwrite(bytes, 1, length, job->output) != length) {
        return RESULT_DECOMPRESS_WRITE_FAILED;
    }
    report_progress(job->context, n);
    return 0;
}

int decoded_chunk(void* shared, std::int64_t, int slot, int status) {
    restore_job* job = static_cast<restore_job*>(shared);
    // A chunk cut short by the end of the input goes out as far as it came, as one
    // thread writes it; a chunk that does not match goes nowhere.
    if (status == RESULT_DECOMPRESS_TRUNCATED) {
        int written = write_piece(job, job->slot_out[slot], job->slot_result[slot].length);
        return written != 0 ? written : status;
    }
    if (status != 0) return status;
    return write_piece(job, job->slot_out[slot], job->slot_result[slot].length);
}

// ---- Stretches without a trailer ---------------------------------------------------

// Decodes stretch s from stream bit `from` (its first byte, or the exact bit where
// the stretch before it ended) to its end, then on until a code start of the next
// stretch is met (the last stretch stops END_BYTES before the stream's end instead).
void decode_stretch(restore_job* job, worker_space* space, std::int64_t s, std::int64_t from,
                    unsigned char* out, piece_result* result) {
    bool last = s + 1 == job->pieces;
    std::int64_t end_byte = last ? job->stream_bytes - END_BYTES : (s + 1) * job->piece_bytes;
    bit_reader<file_source> r = reader_at_start(file_source{job->input, job->stream_offset},
                                                space->block);
    result->synced_at = 0;
    if (!last) record_starts(&r, job->root, end_byte, space->starts);
    start_at(&r, from);
    int failed_windows = 0;
    bool overshot = false;
    std::int64_t length = decode_in_regions(&r, *job->table, &space->regions, out, job->slot_bytes,
                                            end_byte,
                                            /* bounded */ true, &failed_windows, &overshot);
    length += decode_until(&r, *job->table, job->root, out + length, job->slot_bytes - length,
                           end_byte * 8, &result->truncated);
    if (!last && !result->truncated) {
        int j = 0;
        for (;;) {
            std::int64_t p = stream_bit(r);
            while (j < SYNC_CODES && space->starts[j] < p) ++j;
            if (j == SYNC_CODES || space->starts[j] == p) break;
            int symbol = decode_plain(&r, job->root);
            if (symbol < 0) {
                result->truncated = true;
                break;
            }
            out[length++] = static_cast<unsigned char>(symbol);
        }
        result->synced_at = j;
    }
    assert(length <= job->slot_bytes);
    result->length = length;
    result->end_bit = stream_bit(r);
    fill_counts(space, out, length, result->counts);
}

int decode_stretch_job(void* shared, int worker, std::int64_t s, int slot) {
    restore_job* job = static_cast<restore_job*>(shared);
    decode_stretch(job, job->space[worker], s, s * job->piece_bytes * 8, job->slot_out[slot],
                   &job->slot_result[slot]);
    return 0;
}

// Writes bytes[0..n) of a kept stretch, no further than the count, and counts them
// into the check. Answers 0 or the write's code.
int keep_bytes(restore_job* job, const unsigned char* bytes, std::int64_t n,
               const std::uint32_t counts[SYMBOL_COUNT], std::int64_t dropped) {
    restore_check* check = job->check;
    std::int64_t room = job->count - job->produced;
    if (n > room) {
        // Past the count (only damaged data gets there): count the part kept alone.
        n = room;
        count_bytes(check->counts, bytes, static_cast<std::size_t>(n));
    } else {
        for (int v = 0; v < SYMBOL_COUNT; ++v) check->counts[1][v] += counts[v];
        // The dropped bytes were counted with the rest: take them off again.
        for (std::int64_t i = 0; i < dropped; ++i) --check->counts[1][bytes[i - dropped]];
    }
    job->produced += n;
    check->produced += n;
    return write_piece(job, bytes, n);
}

int decoded_stretch(void* shared, std::int64_t s, int slot, int) {
    restore_job* job = static_cast<restore_job*>(shared);
    if (job->produced >= job->count) return 0;  // the count was reached before it
    const unsigned char* out = job->slot_out[slot];
    const piece_result* result = &job->slot_result[slot];
    if (job->resync) {
        // The stretch before it never met this one's codes: decode it again from
        // where that one ended, exactly.
        decode_stretch(job, job->space[MAX_WORKERS], s, job->exact_bit, job->redo_out,
                       job->redo_result);
        out = job->redo_out;
        result = job->redo_result;
        job->drop = 0;
    }
    std::int64_t drop = job->drop < result->length ? job->drop : result->length;
    int status = keep_bytes(job, out + drop, result->length - drop, result->counts, drop);
    job->exact_bit = result->end_bit;
    job->drop = result->synced_at;
    job->resync = result->synced_at == SYNC_CODES;
    if (status == 0 && result->truncated) status = RESULT_DECOMPRESS_TRUNCATED;
    return status;
}

// After the stretches: the rest of the count from the exact bit where they ended,
// as one thread decodes it, reading on past the stream where the data says so.
int decode_rest(restore_job* job) {
    worker_space* space = job->space[MAX_WORKERS];
    bit_reader<file_source> r = reader_at_start(file_source{job->input, job->stream_offset},
                                                space->block);
    start_at(&r, job->exact_bit);
    while (job->produced < job->count) {
        std::int64_t want = job->count - job->produced;
        if (want > IO_BLOCK_BYTES) want = IO_BLOCK_BYTES;
        bool truncated = false;
        std::int64_t got = decode_until(&r, *job->table, job->root, job->redo_out, want, NO_STOP,
                                        &truncated);
        count_bytes(job->check->counts, job->redo_out, static_cast<std::size_t>(got));
        job->produced += got;
        job->check->produced += got;
        int status = write_piece(job, job->redo_out, got);
        if (status != 0) return status;
        if (truncated) return RESULT_DECOMPRESS_TRUNCATED;
    }
    return 0;
}

}  // namespace

std::int64_t restore_pieces(const restore_check* check, const decode_node* root, std::int64_t count,
                            std::int64_t stream_bytes) {
    if (count <= 0 || !table_can_decode(root)) return 0;
    if (check->trailer != nullptr) {
        bool small_chunks = check->trailer->chunk_bytes <= MAX_SLOT_CHUNK_BYTES;
        return small_chunks ? check->trailer->chunk_count : 0;
    }
    if (stream_bytes <= SEGMENT_BYTES + RESERVE_BYTES) return 0;
    return (stream_bytes - RESERVE_BYTES + SEGMENT_BYTES - 1) / SEGMENT_BYTES;
}

int restore_in_pieces(std::FILE* input, std::int64_t stream_offset, std::int64_t stream_bytes,
                      const decode_node* root, std::FILE* output, std::int64_t count,
                      operation_context* context, restore_check* check, int threads) {
    restore_job* job = static_cast<restore_job*>(engine_alloc(sizeof(restore_job)));
    if (job == nullptr) return RESULT_DECOMPRESS_OUT_OF_MEMORY;
    std::memset(static_cast<void*>(job), 0, sizeof(restore_job));
    job->input = input;
    job->output = output;
    job->stream_offset = stream_offset;
    job->stream_bytes = stream_bytes;
    job->count = count;
    job->root = root;
    job->trailer = check->trailer;
    job->check = check;
    job->context = context;
    if (job->trailer != nullptr) {
        job->pieces = job->trailer->chunk_count;
        job->piece_bytes = job->trailer->chunk_bytes;
        job->slot_bytes = job->piece_bytes;
    } else {
        job->pieces = restore_pieces(check, root, count, stream_bytes);
        job->piece_bytes = SEGMENT_BYTES;
        job->slot_bytes = SEGMENT_OUT_BYTES;
    }
    int workers = worker_count(threads, job->pieces);
    assert(job->pieces >= 2);
    int slots = workers + 2;
    int status = 0;
    decode_table* table = static_cast<decode_table*>(engine_alloc(sizeof(decode_table)));
    job->table = table;
    job->slot_result = static_cast<piece_result*>(engine_alloc(sizeof(piece_result) * (slots + 1)));
    bool have_all = table != nullptr && job->slot_result != nullptr;
    for (int w = 0; w < workers && have_all; ++w) {
        job->space[w] = take_space();
        have_all = job->space[w] != nullptr;
    }
    for (int k = 0; k < slots && have_all; ++k) {
        job->slot_out[k] = static_cast<unsigned char*>(
            engine_alloc(static_cast<std::size_t>(job->slot_bytes)));
        have_all = job->slot_out[k] != nullptr;
    }
    if (have_all && job->trailer == nullptr) {
        job->space[MAX_WORKERS] = take_space();
        job->redo_out = static_cast<unsigned char*>(
            engine_alloc(static_cast<std::size_t>(job->slot_bytes)));
        job->redo_result = &job->slot_result[slots];
        have_all = job->space[MAX_WORKERS] != nullptr && job->redo_out != nullptr;
    }
    if (!have_all) {
        status = RESULT_DECOMPRESS_OUT_OF_MEMORY;
        goto release;
    }
    job->byte_map = build_byte_map(table->byte_map, root);
    build_table(table, root);

    if (job->trailer != nullptr) {
        status = run_chunks(workers, slots, job->pieces, decode_chunk, decoded_chunk, job);
        if (status == 0) check->chunk = job->trailer->chunk_count;  // every chunk matched
    } else {
        status = run_chunks(workers, slots, job->pieces, decode_stretch_job, decoded_stretch, job);
        if (status == 0) status = decode_rest(job);
    }
release:
    engine_free(job->redo_out);
    give_back_space(job->space[MAX_WORKERS]);
    for (int k = 0; k < slots; ++k) engine_free(job->slot_out[k]);
    for (int w = 0; w < workers; ++w) give_back_space(job->space[w]);
    engine_free(job->slot_result);
    engine_free(table);
    engine_free(job);
    return status;
}
