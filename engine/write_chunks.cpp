// write_chunks.cpp -- compression of a member on several threads, chunk by chunk: the
// first pass counts each chunk, the tree and the codes follow from the sums, and the
// second pass codes each chunk into its own place of the stream, which its counts fix
// before any code is written.
//
// Format notes: a chunk's codes take exactly sum(count x code length) bits, so each
// chunk's first bit in the stream is the sum over the chunks before it. A worker
// writes the whole bytes of its chunk where they belong; the byte where two chunks
// meet holds bits of both (the earlier ones on top, zero below), and the calling
// thread ORs the two parts and writes it, in chunk order. Into a stream sink (a pipe)
// the calling thread writes every byte, in chunk order. The bytes are those of the
// one-thread writer (write_huffman_file.cpp), and so is the check trailer, whose
// chunks are these chunks.
#include "allocation.h"
#include "bit_writer.h"
#include "check_trailer.h"
#include "system_files.h"
#include "work_threads.h"

#include <cassert>
#include <cerrno>
#include <cstring>

namespace {

// One worker's buffers: a read block, its counts and its hasher.
struct worker_space {
    check_hasher hasher;
    byte_counts counts;
    unsigned char in_block[IO_BLOCK_BYTES];
};

// A coded chunk as it waits for the calling thread: out[0 .. length) is stream bytes
// from stream byte `at` on, the last one partial where the chunk ends inside it.
// Where the chunk's codes outgrew the slot, the worker wrote the bytes before `at`
// itself into a positional sink, all but the first byte when the chunk starts inside
// it: that one is head. A stream sink takes bytes in order only: there the worker
// stops, and the calling thread codes the chunk again (outgrown).
struct coded_slot {
    unsigned char* out;
    std::int64_t at;
    std::int64_t length;
    bool head_left;  // head holds the chunk's part of the byte it starts in
    unsigned char head;
    bool outgrown;
    int system_error;  // the worker's errno where its own write failed; 0 otherwise
};

// The calling thread's buffers for a chunk coded again into a stream sink.
struct own_space {
    trailer_writer checking;
    byte_counts counts;
    unsigned char in_block[IO_BLOCK_BYTES];
    unsigned char out_block[OUT_BLOCK_BYTES];
};

}  // namespace

// The workers and buffers of an operation's chunks, kept from member to member, and
// the member being coded.
struct chunk_coder {
    work_plan plan;
    work_pool* pool;
    std::int64_t max_chunks;
    worker_space* space[MAX_WORKERS];
    coded_slot slot[MAX_SLOTS];
    std::int64_t slot_bytes;
    std::uint32_t (*chunk_counts)[SYMBOL_COUNT];  // per chunk, from the first pass
    std::uint64_t* start_bit;  // per chunk and one more: where its codes start (end)
    own_space* own;            // a stream sink's: where the calling thread codes a chunk again
    // The member:
    member_source source;
    output_sink* sink;
    std::int64_t size;
    std::int64_t chunk_bytes;
    std::int64_t chunks;
    operation_context* context;
    // Second pass:
    code_tables tables;
    std::int64_t stream_offset;  // positional: file offset of the stream's first byte
    check_trailer* trailer;      // nullptr: none written
    // The calling thread's: the bits of the byte the last chunk ended in.
    unsigned char carry;
};

namespace {

std::int64_t chunk_length(const chunk_coder* job, std::int64_t chunk) {
    std::int64_t left = job->size - chunk * job->chunk_bytes;
    return left < job->chunk_bytes ? left : job->chunk_bytes;
}

// The input of one chunk, block by block: the member's bytes [at, end) are still to
// come.
struct chunk_input {
    std::int64_t at;
    std::int64_t end;
};

chunk_input input_of(const chunk_coder* job, std::int64_t chunk) {
    std::int64_t first = chunk * job->chunk_bytes;
    return {first, first + chunk_length(job, chunk)};
}

// The chunk's next bytes, at most a block, read into the worker's block where they
// are not in memory. Answers their count, 0 once the chunk is read, or -1 when the
// file gives fewer (a read error, or the input shrank).
std::int64_t next_block(const chunk_coder* job, worker_space* space, chunk_input* in,
                        const unsigned char** bytes) {
    std::int64_t want = in->end - in->at < IO_BLOCK_BYTES ? in->end - in->at : IO_BLOCK_BYTES;
    if (want == 0) return 0;
    std::int64_t got = member_bytes(job->source, in->at, want, space->in_block, bytes);
    if (got <= 0) return -1;
    in->at += got;
    return got;
}

// First pass: the chunk's counts.
int count_chunk(void* shared, int worker, std::int64_t chunk, int) {
    chunk_coder* job = static_cast<chunk_coder*>(shared);
    worker_space* space = job->space[worker];
    std::memset(space->counts, 0, sizeof space->counts);
    chunk_input in = input_of(job, chunk);
    const unsigned char* bytes = nullptr;
    std::int64_t got;
    while ((got = next_block(job, space, &in, &bytes)) > 0) {
        count_bytes(space->counts, bytes, static_cast<std::size_t>(got));
    }
    if (got < 0) return RESULT_COMPRESS_READ_FAILED;
    for (int v = 0; v < SYMBOL_COUNT; ++v) {
        job->chunk_counts[chunk][v] = static_cast<std::uint32_t>(count_of(space->counts, v));
    }
    return 0;
}

int counted_chunk(void* shared, std::int64_t chunk, int, int status) {
    chunk_coder* job = static_cast<chunk_coder*>(shared);
    if (status == 0 && !report_progress(job->context, chunk_length(job, chunk))) {
        status = RESULT_COMPRESS_CANCELLED;
    }
    return status;
}

// Whether the counts of seen are those the first pass found in the chunk.
bool counts_agree(const chunk_coder* job, const byte_counts seen, std::int64_t chunk) {
    for (int v = 0; v < SYMBOL_COUNT; ++v) {
        if (count_of(seen, v) != job->chunk_counts[chunk][v]) return false;
    }
    return true;
}

// Into memory the worker writes its chunk's bytes itself, all but the bytes it
// shares with the chunks on either side (its first, head, where it starts inside a
// byte; its last where it ends inside one), which stay in the slot for the join.
// Why: the calling thread copied every chunk out in turn, the one serial step of the
//   second pass; a memory sink takes writes from every thread at once (a file's
//   writes wait on its lock: README's writers, no gain).
// Measured: eon's in-memory compression, 100 MB of text, 15 threads, 5 runs in turn,
//   medians: the calling thread's copies -> the workers': 4206..4619 -> 4215..4325
//   MB/s, no faster alone; it is what lets a worker write block by block
//   (code_chunk), which is.
// Answers 0 or -1 (errno set: the memory's room is too small).
bool writes_own_bytes(const chunk_coder* job) {
    return job->sink->stream == nullptr && job->sink->positional;
}

int write_own_bytes(chunk_coder* job, coded_slot* slot, std::uint64_t start, std::uint64_t end) {
    if (!writes_own_bytes(job)) return 0;
    bool starts_inside = start % 8 != 0 && !slot->head_left &&
                         slot->at == static_cast<std::int64_t>(start / 8);
    std::int64_t skip = starts_inside ? 1 : 0;
    std::int64_t keep = end % 8 != 0 ? 1 : 0;
    std::int64_t own = slot->length - skip - keep;
    if (own <= 0) return 0;  // nothing but the shared bytes
    if (skip == 1) {
        slot->head_left = true;
        slot->head = slot->out[0];
    }
    if (sink_write_at(job->sink, job->stream_offset + slot->at + skip, slot->out + skip,
                      static_cast<std::size_t>(own)) != 0) {
        slot->system_error = errno;
        return -1;
    }
    if (keep == 1) slot->out[0] = slot->out[slot->length - 1];
    slot->at += slot->length - keep;
    slot->length = keep;
    return 0;
}

// Second pass: the chunk's codes into its slot, for the calling thread to write.
// Writes from several threads to one file wait for each other in the kernel (the
// file's lock), so workers write only where a chunk's codes outgrow the slot.
int code_chunk(void* shared, int worker, std::int64_t chunk, int slot_index) {
    chunk_coder* job = static_cast<chunk_coder*>(shared);
    worker_space* space = job->space[worker];
    coded_slot* slot = &job->slot[slot_index];
    std::uint64_t start = job->start_bit[chunk];
    slot->at = static_cast<std::int64_t>(start / 8);
    slot->head_left = false;
    slot->outgrown = false;
    slot->system_error = 0;
    // The earlier chunk's bits of the first byte stand as zeros until the join.
    bit_word pending = 0;
    unsigned pending_bits = static_cast<unsigned>(start % 8);
    unsigned char* out_next = slot->out;
    // Into memory the worker writes its codes a block at a time, as they come.
    // Why: a chunk's codes (about 0.7 MiB of text) held whole in the slot and its
    //   input besides outgrow the core's 1 MiB L2 cache.
    // The tables and the counts are the worker's own locals, copied per chunk.
    // Why: held through job and space they each kept a register, and the loop spilled
    //   its bit count (as in code_member_bytes, bit_writer.h).
    // Measured: eon's in-memory compression (compress_memory), 100 MB of text, 7 runs
    //   in turn, medians, MB/s: slots copied out whole -> blocks written as they
    //   fill: 8 threads 3614 -> 4552, 3741 -> 4104, 15 threads 5032 -> 7277, 5064 ->
    //   5046; the tables and counts through job and space -> locals: 2 threads 1037
    //   -> 1221, 1091 -> 1161, 1102 -> 1320, 4 threads 2095 -> 2306, 2030 -> 2322,
    //   2107 -> 2299, 8 threads 3748 -> 4326, 15 threads 5766 -> 6703.
    std::int64_t flush_room = writes_own_bytes(job) ? OUT_BLOCK_BYTES : job->slot_bytes;
    code_tables tables = job->tables;
    byte_counts counts;
    std::memset(counts, 0, sizeof counts);
    if (job->trailer != nullptr) check_hash_begin(&space->hasher);

    chunk_input in = input_of(job, chunk);
    const unsigned char* bytes = nullptr;
    std::int64_t got;
    while ((got = next_block(job, space, &in, &bytes)) > 0) {
        std::size_t want = static_cast<std::size_t>(got);
        if (job->trailer != nullptr) check_hash_add(&space->hasher, bytes, want);
        for (std::size_t done = 0; done < want;) {
            std::size_t span = want - done < ENCODE_SPAN_BYTES ? want - done : ENCODE_SPAN_BYTES;
            if (out_next - slot->out > flush_room - OUT_SPAN_ROOM) {
                if (!job->sink->positional) {
                    slot->outgrown = true;
                    return 0;
                }
                // Every byte below out_next is complete: the partial one is at out_next.
                std::int64_t full = out_next - slot->out;
                bool first_flush = slot->at == static_cast<std::int64_t>(start / 8);
                std::int64_t skip = first_flush && start % 8 != 0 ? 1 : 0;
                if (skip == 1) {
                    slot->head_left = true;
                    slot->head = slot->out[0];
                }
                if (sink_write_at(job->sink, job->stream_offset + slot->at + skip, slot->out + skip,
                                  static_cast<std::size_t>(full - skip)) != 0) {
                    slot->system_error = errno;  // this thread's: the calling thread notes it
                    return RESULT_COMPRESS_WRITE_FAILED;
                }
                slot->at += full;
                out_next = slot->out;
            }
            encode_span(pending, pending_bits, out_next, tables, bytes + done, span, counts);
            done += span;
        }
    }
    if (got < 0) return RESULT_COMPRESS_READ_FAILED;
    // The input must hold the very bytes the first pass counted in this chunk.
    if (!counts_agree(job, counts, chunk)) return RESULT_COMPRESS_READ_FAILED;
    assert(pending_bits <= 7);
    if (pending_bits > 0) *out_next++ = static_cast<unsigned char>(pending << (8 - pending_bits));
    slot->length = out_next - slot->out;
    // Same counts, same bits: the chunk ends where the next one was placed.
    assert(static_cast<std::uint64_t>(slot->at + slot->length) ==
           (job->start_bit[chunk + 1] + 7) / 8);
    if (write_own_bytes(job, slot, start, job->start_bit[chunk + 1]) != 0) {
        return RESULT_COMPRESS_WRITE_FAILED;
    }
    if (job->trailer != nullptr) {
        set_chunk_entry(job->trailer, static_cast<std::uint32_t>(chunk), start,
                        check_hash_end(&space->hasher));
    }
    return 0;
}

// A chunk whose codes outgrew its slot, coded again on the calling thread straight
// into the stream sink after the bits the chunk before it left in carry; the byte it
// ends in becomes the carry.
int code_again(chunk_coder* job, std::int64_t chunk) {
    own_space* own = job->own;
    std::uint64_t start = job->start_bit[chunk];
    unsigned start_bits = static_cast<unsigned>(start % 8);
    stream_writer w = {static_cast<bit_word>(job->carry >> (8 - start_bits)),
                       start_bits,
                       own->out_block,
                       own->out_block,
                       job->sink,
                       static_cast<std::int64_t>(start / 8)};
    trailer_writer* checking = nullptr;
    if (job->trailer != nullptr) {
        checking = &own->checking;
        begin_trailer_writer(checking, job->trailer, job->size, static_cast<std::uint32_t>(chunk),
                             start);
    }
    std::memset(own->counts, 0, sizeof own->counts);
    chunk_input in = input_of(job, chunk);
    int status = code_member_bytes(job->tables, job->source, in.at, in.end, &w, own->in_block,
                                   own->counts, checking, job->context, nullptr);
    if (status != 0) return status;
    if (!counts_agree(job, own->counts, chunk)) return RESULT_COMPRESS_READ_FAILED;
    assert(w.pending_bits == job->start_bit[chunk + 1] % 8);
    if (sink_write(job->sink, own->out_block,
                   static_cast<std::size_t>(w.out_next - own->out_block)) != 0) {
        return system_failure(job->context, RESULT_COMPRESS_WRITE_FAILED);
    }
    job->carry = static_cast<unsigned char>(w.pending_bits > 0 ? w.pending << (8 - w.pending_bits)
                                                               : 0);
    return 0;
}

// The join, in chunk order: the byte where the chunk starts gets the earlier chunk's
// bits, and the byte where it ends waits for the next chunk's.
int coded_chunk(void* shared, std::int64_t chunk, int slot_index, int status) {
    chunk_coder* job = static_cast<chunk_coder*>(shared);
    coded_slot* slot = &job->slot[slot_index];
    if (status != 0) return note_system_error(job->context, slot->system_error, status);
    if (slot->outgrown) {
        status = code_again(job, chunk);
        if (status == 0 && !report_progress(job->context, chunk_length(job, chunk))) {
            status = RESULT_COMPRESS_CANCELLED;
        }
        return status;
    }
    std::uint64_t start = job->start_bit[chunk];
    std::uint64_t end = job->start_bit[chunk + 1];
    unsigned char* from = slot->out;
    std::int64_t at = slot->at;
    std::int64_t length = slot->length;
    if (slot->head_left) {
        unsigned char joined = static_cast<unsigned char>(job->carry | slot->head);
        if (sink_write_at(job->sink, job->stream_offset + static_cast<std::int64_t>(start / 8),
                          &joined, 1) != 0) {
            return system_failure(job->context, RESULT_COMPRESS_WRITE_FAILED);
        }
    } else if (start % 8 != 0 && length > 0) {
        from[0] = static_cast<unsigned char>(from[0] | job->carry);
    }
    job->carry = 0;
    if (end % 8 != 0 && length > 0) {  // the last byte is written with the next chunk
        job->carry = from[length - 1];
        --length;
    }
    if (length > 0) {
        int wrote = job->sink->positional
                        ? sink_write_at(job->sink, job->stream_offset + at, from,
                                        static_cast<std::size_t>(length))
                        : sink_write(job->sink, from, static_cast<std::size_t>(length));
        if (wrote != 0) return system_failure(job->context, RESULT_COMPRESS_WRITE_FAILED);
    }
    return report_progress(job->context, chunk_length(job, chunk)) ? 0 : RESULT_COMPRESS_CANCELLED;
}

}  // namespace

chunk_coder* begin_chunk_coder(const work_plan& plan, std::int64_t max_chunks, bool stream_sink,
                               operation_context* context) {
    chunk_coder* coder = static_cast<chunk_coder*>(engine_alloc(sizeof(chunk_coder)));
    if (coder == nullptr) return nullptr;
    std::memset(static_cast<void*>(coder), 0, sizeof(chunk_coder));
    coder->plan = plan;
    coder->max_chunks = max_chunks;
    coder->chunk_bytes = context->check_chunk_bytes;
    // A slot holds a chunk of eight bits a byte on average, the most that codes of
    // spread-out input take; a chunk of longer codes writes its first part itself, or
    // into a stream sink is coded again by the calling thread.
    coder->slot_bytes = coder->chunk_bytes + OUT_SPAN_ROOM;
    std::size_t chunks = static_cast<std::size_t>(max_chunks);
    coder->chunk_counts = static_cast<std::uint32_t(*)[SYMBOL_COUNT]>(
        engine_alloc(chunks * sizeof(std::uint32_t[SYMBOL_COUNT])));
    coder->start_bit = static_cast<std::uint64_t*>(
        engine_alloc((chunks + 1) * sizeof(std::uint64_t)));
    coder->pool = make_work_pool();
    bool have_all = coder->chunk_counts != nullptr && coder->start_bit != nullptr &&
                    coder->pool != nullptr;
    for (int w = 0; w < plan.workers && have_all; ++w) {
        coder->space[w] = static_cast<worker_space*>(engine_alloc(sizeof(worker_space)));
        have_all = coder->space[w] != nullptr;
    }
    for (int k = 0; k < slots_for(plan.workers) && have_all; ++k) {
        coder->slot[k].out = static_cast<unsigned char*>(
            engine_alloc(static_cast<std::size_t>(coder->slot_bytes)));
        have_all = coder->slot[k].out != nullptr;
    }
    if (have_all && stream_sink) {
        coder->own = static_cast<own_space*>(engine_alloc(sizeof(own_space)));
        have_all = coder->own != nullptr;
    }
    if (!have_all) {
        end_chunk_coder(coder);
        return nullptr;
    }
    return coder;
}

void end_chunk_coder(chunk_coder* coder) {
    if (coder == nullptr) return;
    end_work_pool(coder->pool);
    engine_free(coder->own);
    for (int w = 0; w < coder->plan.workers; ++w) engine_free(coder->space[w]);
    for (int k = 0; k < slots_for(coder->plan.workers); ++k) engine_free(coder->slot[k].out);
    engine_free(coder->start_bit);
    engine_free(coder->chunk_counts);
    engine_free(coder);
}

int compress_chunks(chunk_coder* job, const member_source& source, output_sink* sink,
                    encode_node huffman_tree[TREE_NODES], code_entry code_table[SYMBOL_COUNT],
                    operation_context* context) {
    job->source = source;
    job->sink = sink;
    job->size = member_size(source);
    job->chunks = (job->size + job->chunk_bytes - 1) / job->chunk_bytes;
    assert(job->chunks >= 2 && job->chunks <= job->max_chunks);
    assert(sink->positional || job->own != nullptr);
    job->context = context;
    job->trailer = nullptr;
    job->carry = 0;
    // The member's pieces on no more workers than it has chunks.
    work_plan plan = {job->chunks, job->plan.workers};
    if (plan.workers > job->chunks) plan.workers = static_cast<int>(job->chunks);

    int status = 0;
    int header_length = 0;
    char header[MAX_HEADER_BYTES];
    check_trailer trailer = {nullptr, 0, 0, 0};
    std::int64_t totals[SYMBOL_COUNT] = {};
    std::size_t chunks = static_cast<std::size_t>(job->chunks);

    status = run_pieces(job->pool, plan, count_chunk, counted_chunk, job);
    if (status != 0) goto release;
    for (std::size_t c = 0; c < chunks; ++c) {
        for (int v = 0; v < SYMBOL_COUNT; ++v) totals[v] += job->chunk_counts[c][v];
    }
    status = build_code_tree(huffman_tree, totals);
    if (status == 0) status = make_code_table(code_table, huffman_tree);
    if (status != 0) goto release;

    header_length = format_header(code_table, job->size, header);
    if (sink_write(sink, header, static_cast<std::size_t>(header_length)) != 0) {
        status = system_failure(context, RESULT_COMPRESS_WRITE_FAILED);
        goto release;
    }
    if (context->options.write_check) {
        if (!begin_check_trailer(&trailer, job->size, context->check_chunk_bytes,
                                 reinterpret_cast<const unsigned char*>(header),
                                 static_cast<std::size_t>(header_length))) {
            status = RESULT_COMPRESS_OUT_OF_MEMORY;
            goto release;
        }
        job->trailer = &trailer;
    }
    pack_codes(code_table, &job->tables);
    job->stream_offset = sink->offset;
    job->start_bit[0] = 0;
    for (std::size_t c = 0; c < chunks; ++c) {
        std::uint64_t bits = 0;
        for (int v = 0; v < SYMBOL_COUNT; ++v) {
            bits += static_cast<std::uint64_t>(job->chunk_counts[c][v]) *
                    static_cast<std::uint64_t>(code_table[v].code_length);
        }
        job->start_bit[c + 1] = job->start_bit[c] + bits;
    }

    status = run_pieces(job->pool, plan, code_chunk, coded_chunk, job);
    if (status != 0) goto release;
    {
        // The last byte, when the codes end inside it, then the trailer.
        std::uint64_t stream_bits = job->start_bit[chunks];
        std::int64_t stream_end = job->stream_offset +
                                  static_cast<std::int64_t>((stream_bits + 7) / 8);
        if (sink->positional) sink->offset = stream_end - (stream_bits % 8 != 0 ? 1 : 0);
        if (stream_bits % 8 != 0 && sink_write(sink, &job->carry, 1) != 0) {
            status = system_failure(context, RESULT_COMPRESS_WRITE_FAILED);
        } else if (job->trailer != nullptr) {
            finish_check_trailer(&trailer);
            if (sink_write(sink, trailer.bytes, static_cast<std::size_t>(trailer.length)) != 0) {
                status = system_failure(context, RESULT_COMPRESS_WRITE_FAILED);
            }
        }
        assert(status != 0 ||
               sink->offset == stream_end + (job->trailer != nullptr ? trailer.length : 0));
    }
release:
    free_check_trailer(&trailer);
    return status;
}
