// restore_stretches.cpp -- restoring on several threads without a check trailer: the
// stream is cut into stretches of STRETCH_BYTES. Each worker starts at its stretch's
// first byte and decodes to the stretch's end, then on, code by code, until it starts
// a code where decoding from the next stretch's first byte started one: from that bit
// on both decode the same codes, because a code start fixes all that follows (the
// self-synchronisation that the interleaved regions use within one thread,
// decode_regions.h). The next stretch's bytes before that code are dropped. A
// stretch whose start is never met is decoded again from the exact bit where the one
// before it ended. The last codes of the stream go as one thread decodes them.
#include "restore_chunks.h"
#include "restore_job.h"

#include <cassert>
#include <cstring>

namespace {

// The last codes of the stream, decoded by the calling thread after the stretches,
// the way one thread decodes them.
constexpr std::int64_t END_BYTES = 64;

// The bit positions where the first SYNC_CODES codes start when decoding begins at
// stream byte `at`, bits counted from the stream's first bit.
void record_starts(bit_reader<positional_source>* r, const decode_node* root, std::int64_t at,
                   std::int64_t starts[SYNC_CODES]) {
    start_at(r, at * 8);  // the codes lie within RESERVE_BYTES
    for (int i = 0; i < SYNC_CODES; ++i) {
        starts[i] = stream_bit(*r);
        if (decode_plain(r, root) < 0) starts[i] = -1;  // cannot occur: RESERVE_BYTES
    }
}

// The stretch's counts as the walk kept them, into counts; the walk's cleared.
void take_walk_counts(const restore_job* job, worker_space* space,
                      std::uint32_t counts[SYMBOL_COUNT]) {
    fold_walk_counts(&space->walked, *job->table);
    std::memcpy(counts, space->walked.symbol, sizeof space->walked.symbol);
    std::memset(space->walked.symbol, 0, sizeof space->walked.symbol);
}

// Decodes stretch s from stream bit `from` (its first byte, or the exact bit where
// the stretch before it ended) to its end, then on until a code start of the next
// stretch is met (the last stretch stops END_BYTES before the stream's end instead).
void decode_stretch(restore_job* job, worker_space* space, std::int64_t s, std::int64_t from,
                    unsigned char* out, piece_result* result) {
    bool last = s + 1 == job->pieces;
    std::int64_t end_byte = last ? job->stream_bytes - END_BYTES : (s + 1) * job->piece_bytes;
    bit_reader<positional_source> r = reader_at_start(source_of(job, stretch_reads_to(job, s)),
                                                      space->block);
    result->synced_at = 0;
    if (!last) record_starts(&r, job->root, end_byte, space->starts);
    // The bytes are counted by the table walk as they are decoded, not in a pass over
    // them afterwards.
    // Why: as on one thread (walk_counts), an increment a lookup beside the decoding.
    // Measured: eon's in-memory restore without the trailer (restore_memory), 100 MB
    //   of text, 7 runs in turn, medians, counted afterwards -> by the walk, MB/s:
    //   2 threads 1252 -> 1466, 1261 -> 1546; 4 threads 2435 -> 3002, 2569 -> 2729;
    //   8 threads 4222 -> 4852, 4253 -> 4880; 15 threads 5951 -> 6660, 6296 -> 6616.
    r.counts = &space->walked;
    start_at(&r, from);
    int failed_windows = 0;
    bool overshot = false;
    std::int64_t length = decode_in_regions(&r, *job->table, &space->regions, out, job->slot_bytes,
                                            job->slot_bytes, end_byte,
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
            ++space->walked.symbol[symbol];
        }
        result->synced_at = j;
    }
    assert(length <= job->slot_bytes);
    result->length = length;
    result->end_bit = stream_bit(r);
    take_walk_counts(job, space, result->counts);
}

// Writes bytes[0..n) of a kept stretch, whose codes lie at stream bits [start_bit,
// end_bit), no further than the count, and counts them into the check (which also
// records the chunks of a trailer yet to come). Answers 0 or the write's code.
int keep_bytes(restore_job* job, const unsigned char* bytes, std::int64_t n,
               const std::uint32_t counts[SYMBOL_COUNT], std::int64_t dropped,
               std::int64_t start_bit, std::int64_t end_bit) {
    restore_check* check = job->check;
    std::int64_t room = job->count - job->produced;
    if (n > room) {
        // Past the count (only damaged data gets there): count the part kept alone.
        n = room;
        count_bytes(check->counts, bytes, static_cast<std::size_t>(n));
        end_bit = start_bit + restored_bits(check, bytes, static_cast<std::size_t>(n));
    } else {
        for (int v = 0; v < SYMBOL_COUNT; ++v) check->counts[1][v] += counts[v];
        // The dropped bytes were counted with the rest: take them off again.
        for (std::int64_t i = 0; i < dropped; ++i) --check->counts[1][bytes[i - dropped]];
    }
    record_chunks(check, bytes, static_cast<std::size_t>(n), start_bit, end_bit);
    job->produced += n;
    check->produced += n;
    return write_piece(job, bytes, n);
}

}  // namespace

std::int64_t stretch_count(std::int64_t stream_bytes) {
    if (stream_bytes <= STRETCH_BYTES + RESERVE_BYTES) return 0;
    return (stream_bytes - RESERVE_BYTES + STRETCH_BYTES - 1) / STRETCH_BYTES;
}

int decode_stretch_job(void* shared, int worker, std::int64_t s, int slot) {
    restore_job* job = static_cast<restore_job*>(shared);
    decode_stretch(job, job->space[worker], s, s * job->piece_bytes * 8, job->slot_out[slot],
                   &job->slot_result[slot]);
    return 0;
}

std::int64_t ring_bytes_for(int workers) {
    return (slots_for(workers) + 1) * STRETCH_BYTES + RESERVE_BYTES;
}

std::int64_t stretch_reads_to(const restore_job* job, std::int64_t s) {
    if (s + 1 >= job->pieces) return job->stream_bytes;
    std::int64_t end = (s + 1) * job->piece_bytes + RESERVE_BYTES;
    return end < job->stream_bytes ? end : job->stream_bytes;
}

void feed_stretch(void* shared, std::int64_t s) {
    restore_job* job = static_cast<restore_job*>(shared);
    input_ring* ring = job->ring;
    std::int64_t want = stretch_reads_to(job, s);
    while (!job->input_ended && ring->high < want) {
        std::int64_t at = ring->high % ring->capacity;
        std::int64_t n = want - ring->high;
        if (n > ring->capacity - at) n = ring->capacity - at;
        std::size_t asked = static_cast<std::size_t>(n);
        std::size_t got = job->memory != nullptr
                              ? read_memory(job->memory, ring->bytes + at, asked)
                              : std::fread(ring->bytes + at, 1, asked, job->input);
        ring->high += static_cast<std::int64_t>(got);
        if (static_cast<std::int64_t>(got) < n) job->input_ended = true;
    }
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
    int status = keep_bytes(job, out + drop, result->length - drop, result->counts, drop,
                            job->exact_bit, result->end_bit);
    job->exact_bit = result->end_bit;
    job->drop = result->synced_at;
    job->resync = result->synced_at == SYNC_CODES;
    if (status == 0 && result->truncated) status = RESULT_DECOMPRESS_TRUNCATED;
    return status;
}

int decode_rest(restore_job* job) {
    worker_space* space = job->space[MAX_WORKERS];
    bit_reader<positional_source> r = reader_at_start(source_of(job, job->stream_bytes),
                                                      space->block);
    start_at(&r, job->exact_bit);
    while (job->produced < job->count) {
        std::int64_t want = job->count - job->produced;
        if (want > IO_BLOCK_BYTES) want = IO_BLOCK_BYTES;
        bool truncated = false;
        std::int64_t start_bit = stream_bit(r);
        std::int64_t got = decode_until(&r, *job->table, job->root, job->redo_out, want, NO_STOP,
                                        &truncated);
        count_bytes(job->check->counts, job->redo_out, static_cast<std::size_t>(got));
        std::int64_t end_bit = truncated ? start_bit + restored_bits(job->check, job->redo_out,
                                                                     static_cast<std::size_t>(got))
                                         : stream_bit(r);
        record_chunks(job->check, job->redo_out, static_cast<std::size_t>(got), start_bit, end_bit);
        job->produced += got;
        job->check->produced += got;
        int status = write_piece(job, job->redo_out, got);
        if (status != 0) return status;
        if (truncated) return RESULT_DECOMPRESS_TRUNCATED;
    }
    return 0;
}
