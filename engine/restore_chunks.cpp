// restore_chunks.cpp -- restoring on several threads. Workers decode pieces of the
// stream side by side, each read at its own offset; the calling thread writes the
// pieces in order, each only once it is checked, and reports progress.
//
// Two ways to find where a piece starts:
//   - with the check trailer, a piece is one of its chunks: the trailer records the
//     bit where the chunk's first code starts, and the chunk's checksum and the next
//     chunk's recorded start check it;
//   - without it, a piece is a stretch of the stream, which synchronises with the
//     next one (restore_stretches.cpp).
// Either way the bytes are those of the one-thread decoder: the same prefix of the
// same stream, to the same count, through the same checks.
#include "restore_chunks.h"

#include "allocation.h"
#include "restore_job.h"

#include <cassert>
#include <cstring>

namespace {

// A worker's space with its region buffers; nullptr when any part cannot be had.
worker_space* take_space() {
    worker_space* space = static_cast<worker_space*>(engine_alloc(sizeof(worker_space)));
    if (space == nullptr) return nullptr;
    std::memset(&space->walked, 0, sizeof space->walked);
    if (take_region_buffers(&space->regions)) return space;
    engine_free(space);
    return nullptr;
}

void give_back_space(worker_space* space) {
    if (space == nullptr) return;
    give_back_region_buffers(&space->regions);
    engine_free(space);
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
    positional_source stream = source_of(job, job->stream_bytes);
    bit_reader<positional_source> r = reader_at_start(stream, space->block);
    result->truncated = false;
    if (job->byte_map) {  // start is a whole byte: every code is one
        std::int64_t got = static_cast<std::int64_t>(
            read_more(stream, start / 8, out, static_cast<std::size_t>(length)));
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
        // Every region copied: region 0 in place into a chunk's slot is slower
        // (decode_in_regions).
        std::int64_t fast = decode_in_regions(&r, *job->table, &space->regions, out,
                                              /* out_room */ 0, length, stop_byte,
                                              /* bounded */ false, &failed_windows, &overshot);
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

int decoded_chunk(void* shared, std::int64_t, int slot, int status) {
    restore_job* job = static_cast<restore_job*>(shared);
    // A chunk that does not match, or that the end of the input cut short, goes nowhere.
    if (status != 0) return status;
    return write_piece(job, job->slot_out[slot], job->slot_result[slot].length);
}

}  // namespace

std::int64_t restore_pieces(const restore_check* check, const decode_node* root, std::int64_t count,
                            std::int64_t stream_bytes) {
    if (count <= 0 || !table_can_decode(root)) return 0;
    // A chunk is a slot, held there until it is verified: larger ones (a writer other
    // than eon may choose up to 2^30) are restored by one thread.
    if (check->trailer != nullptr) {
        return chunks_can_be_held(check) ? check->trailer->chunk_count : 0;
    }
    return stretch_count(stream_bytes);
}

// ---- What the members of an operation share ----------------------------------------

// The workers, the table and the buffers of an operation's restores on several
// threads, kept from member to member; each grows where a member needs more of it.
struct piece_restorer {
    restore_job job;  // the member's, its buffers those below
    work_pool* pool;
    decode_table* table;
    int spaces;                            // worker spaces taken, from space[0] on
    worker_space* space[MAX_WORKERS + 1];  // the last one: the calling thread's
    int slots;                             // slot outputs taken, from slot_out[0] on
    std::int64_t slot_bytes;               // each slot output's length, and redo_out's
    unsigned char* slot_out[MAX_SLOTS];
    int results;  // slot_result's length
    piece_result* slot_result;
    unsigned char* redo_out;
};

namespace {

// Makes r ready for a member on `workers` workers with slots of slot_bytes (and the
// calling thread's own space and slot for stretches), keeping what earlier members
// took where it is large enough. Answers 0 or RESULT_DECOMPRESS_OUT_OF_MEMORY; what
// was taken stays in r either way.
int ready_restorer(piece_restorer* r, int workers, std::int64_t slot_bytes, bool stretches) {
    int slots = slots_for(workers);
    if (r->slot_bytes < slot_bytes) {  // outputs too short for this member's pieces
        for (int k = 0; k < r->slots; ++k) engine_free(r->slot_out[k]);
        engine_free(r->redo_out);
        r->redo_out = nullptr;
        r->slots = 0;
        r->slot_bytes = slot_bytes;
    }
    if (r->results < slots + 1) {
        engine_free(r->slot_result);
        r->slot_result = static_cast<piece_result*>(
            engine_alloc(sizeof(piece_result) * (slots + 1)));
        r->results = r->slot_result != nullptr ? slots + 1 : 0;
        if (r->slot_result == nullptr) return RESULT_DECOMPRESS_OUT_OF_MEMORY;
    }
    if (r->table == nullptr) {
        r->table = static_cast<decode_table*>(engine_alloc(sizeof(decode_table)));
        if (r->table == nullptr) return RESULT_DECOMPRESS_OUT_OF_MEMORY;
    }
    for (; r->spaces < workers; ++r->spaces) {
        r->space[r->spaces] = take_space();
        if (r->space[r->spaces] == nullptr) return RESULT_DECOMPRESS_OUT_OF_MEMORY;
    }
    for (; r->slots < slots; ++r->slots) {
        r->slot_out[r->slots] = static_cast<unsigned char*>(
            engine_alloc(static_cast<std::size_t>(r->slot_bytes)));
        if (r->slot_out[r->slots] == nullptr) return RESULT_DECOMPRESS_OUT_OF_MEMORY;
    }
    if (stretches && r->space[MAX_WORKERS] == nullptr) {
        r->space[MAX_WORKERS] = take_space();
        if (r->space[MAX_WORKERS] == nullptr) return RESULT_DECOMPRESS_OUT_OF_MEMORY;
    }
    if (stretches && r->redo_out == nullptr) {
        r->redo_out = static_cast<unsigned char*>(
            engine_alloc(static_cast<std::size_t>(r->slot_bytes)));
        if (r->redo_out == nullptr) return RESULT_DECOMPRESS_OUT_OF_MEMORY;
    }
    if (r->pool == nullptr) r->pool = make_work_pool();
    return r->pool != nullptr ? 0 : RESULT_DECOMPRESS_OUT_OF_MEMORY;
}

}  // namespace

void end_piece_restorer(piece_restorer* r) {
    if (r == nullptr) return;
    end_work_pool(r->pool);
    engine_free(r->redo_out);
    engine_free(r->slot_result);
    for (int k = 0; k < r->slots; ++k) engine_free(r->slot_out[k]);
    give_back_space(r->space[MAX_WORKERS]);
    for (int w = 0; w < r->spaces; ++w) give_back_space(r->space[w]);
    engine_free(r->table);
    engine_free(r);
}

int restore_in_pieces(piece_restorer** restorer, const piece_input& from, std::int64_t stream_bytes,
                      const decode_node* root, output_sink* output, std::int64_t count,
                      operation_context* context, restore_check* check, const work_plan& plan,
                      bool* input_ended) {
    if (*restorer == nullptr) {
        *restorer = static_cast<piece_restorer*>(engine_alloc(sizeof(piece_restorer)));
        if (*restorer == nullptr) return RESULT_DECOMPRESS_OUT_OF_MEMORY;
        std::memset(static_cast<void*>(*restorer), 0, sizeof(piece_restorer));
    }
    piece_restorer* r = *restorer;
    restore_job* job = &r->job;
    std::memset(static_cast<void*>(job), 0, sizeof(restore_job));
    job->input = from.input.file;
    job->file_bytes = from.input.memory;
    job->memory = from.memory;
    job->ring = from.ring;
    job->output = output;
    job->stream_offset = from.stream_offset;
    job->stream_bytes = stream_bytes;
    job->count = count;
    job->root = root;
    job->trailer = check->trailer;
    job->check = check;
    job->context = context;
    job->pieces = plan.pieces;
    if (job->trailer != nullptr) {
        job->piece_bytes = job->trailer->chunk_bytes;
        job->slot_bytes = job->piece_bytes;
    } else {
        job->piece_bytes = STRETCH_BYTES;
        job->slot_bytes = STRETCH_OUT_BYTES;
    }
    int workers = plan.workers;
    assert(job->pieces >= 2 && workers >= 2);
    assert(job->ring == nullptr || job->trailer == nullptr);  // a pipe's trailer comes last
    job->slots = slots_for(workers);
    int status = ready_restorer(r, workers, job->slot_bytes, job->trailer == nullptr);
    if (status != 0) return status;
    job->table = r->table;
    std::memcpy(job->space, r->space, sizeof job->space);
    std::memcpy(job->slot_out, r->slot_out, sizeof job->slot_out);
    job->slot_result = r->slot_result;
    job->redo_out = r->redo_out;
    job->redo_result = &r->slot_result[job->slots];
    job->byte_map = build_byte_map(r->table->byte_map, root);
    build_table(r->table, root);

    if (job->trailer != nullptr) {
        status = run_pieces(r->pool, plan, decode_chunk, decoded_chunk, job);
        if (status == 0) check->chunk = job->trailer->chunk_count;  // every chunk matched
    } else {
        status = run_pieces(r->pool, plan, decode_stretch_job, decoded_stretch, job,
                            job->ring != nullptr ? feed_stretch : nullptr);
        if (status == 0) status = decode_rest(job);
    }
    *input_ended = job->input_ended;
    return status;
}
