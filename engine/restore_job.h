// restore_job.h -- what the two ways of restoring on several threads share: the
// job, a worker's space, what a piece came to in its slot, and the loops that decode
// a piece into its slot. restore_chunks.cpp holds the driver and the check trailer's
// chunks, restore_stretches.cpp the stretches of a stream without a trailer.
#ifndef EON_RESTORE_JOB_H
#define EON_RESTORE_JOB_H

#include "bit_reader.h"
#include "byte_count.h"
#include "check_trailer.h"
#include "decoder.h"
#include "restore_check.h"
#include "work_threads.h"

#include <cassert>
#include <cstdint>
#include <cstdio>
#include <cstring>

// Stretches of the stream without a trailer. The last one also takes the rest,
// RESERVE_BYTES at least, so that every stretch but the last has a next one whose
// first SYNC_CODES codes lie wholly in the file.
constexpr std::int64_t STRETCH_BYTES = 128 * 1024;
constexpr std::int64_t RESERVE_BYTES = 4096;
static_assert(SYNC_CODES * MAX_CODE_BITS / 8 + 2 * WORD_BYTES < RESERVE_BYTES,
              "a stretch's recorded codes lie before the stream's last bytes");
// A stretch's longest output: a byte per bit, of its own bits and of the codes it
// decodes on into the next stretch, and the four-byte stores of a round.
constexpr std::int64_t STRETCH_OUT_BYTES = (STRETCH_BYTES + RESERVE_BYTES) * 8 +
                                           SYNC_CODES * MAX_CODE_BITS + 2 * ROUND_OUT_BYTES;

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
    walk_counts walked;  // stretches: the table walk's counts, clear between stretches
    std::int64_t starts[SYNC_CODES];
    region_buffers regions;  // taken with the space
};

struct restore_job {
    std::FILE* input;  // the file read at any offset, or the pipe that fills ring
    // Not nullptr: the file's bytes are here instead, read at any offset (restore_memory).
    const unsigned char* file_bytes;
    memory_input* memory;  // not nullptr: ring reads on from these bytes, not from input
    input_ring* ring;      // nullptr: the file; else the stream's bytes read ahead from input
    bool input_ended;      // ring: the pipe ended before the stream did
    output_sink* output;   // nullptr: nothing written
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
    int slots;                 // the ring of slots of run_pieces
    std::int64_t piece_bytes;  // output bytes of a chunk, or stream bytes of a stretch
    std::int64_t slot_bytes;
    worker_space* space[MAX_WORKERS + 1];  // the last one: the calling thread's
    unsigned char* slot_out[MAX_SLOTS];
    piece_result* slot_result;  // one per slot
    // The calling thread's, for stretches:
    std::int64_t produced;   // bytes written (or checked) so far
    std::int64_t exact_bit;  // where the last kept stretch's decoding stopped
    int drop;                // bytes to drop at the start of the next stretch's output
    bool resync;             // the next stretch must be decoded again from exact_bit
    unsigned char* redo_out;
    piece_result* redo_result;
};

// The stream as a piece reads it, no further than limit.
inline positional_source source_of(const restore_job* job, std::int64_t limit) {
    return {{job->input, job->file_bytes}, job->stream_offset, limit, job->ring};
}

// Interleaved regions (decode_regions.h) over the block while a large window lies
// before stop_byte and before the block's end: appends their exact bytes at out, at
// most max_bytes of them, moves the cursor to where they end, and answers the bytes
// appended. A window yields at most 8 bytes a byte; bounded: only windows whose
// bytes fit max_bytes are taken. Otherwise the window may yield more (only damaged
// data does, stop_byte being where the piece's codes end): the bytes are cut at
// max_bytes and *overshot is set, the cursor then standing beyond them. After
// MAX_FAILED_WINDOWS windows in a row whose later regions were dropped,
// *failed_windows stops them for this worker.
//
// out_room (0: none) is the room at out for region 0 to decode in place: a window
// whose region 0 has REGION_OUT_BYTES there decodes it straight where its bytes
// belong (it starts at the exact position), and only the other regions are copied.
// Why: a third of the window's bytes then needs no copy, and region 0's buffer is not
//   touched. Measured faster for a stretch (about 200 KB written into its slot), and
//   slower for the trailer's chunks (1 MiB slots written whole), most likely because
//   the loop's stores there go to lines that no cache holds, where the copy from a
//   buffer that stays in the cache moves them faster; chunks pass out_room 0.
// Measured: eon_throughput --memory --reps 7, 3 runs in turn, medians, restore MB/s:
//   without the trailer (stretches), text 4 threads 3516 -> 3968, 8: 6246 -> 6736,
//   15: 8526 -> 8221; binaries 8 threads 5684 -> 5861, 15: 7042 -> 7402 (the
//   unchanged trailer column moved by up to 10% in the same runs). The trailer's
//   chunks with region 0 in place into slots given the room, text, 4 runs: 4 threads
//   3690 -> 3250, 8: 5830 -> 4825 (so not there). docs/performance.md has the rest.
inline std::int64_t decode_in_regions(bit_reader<positional_source>* r, const decode_table& table,
                                      region_buffers* buffers, unsigned char* out,
                                      std::int64_t out_room, std::int64_t max_bytes,
                                      std::int64_t stop_byte, bool bounded, int* failed_windows,
                                      bool* overshot) {
    assert(out_room == 0 || out_room >= max_bytes);
    std::int64_t produced = 0;
    *overshot = false;
    region_slice slices[REGIONS];
    for (;;) {
        unsigned char* place = out_room > 0 ? out + produced : nullptr;
        if (*failed_windows >= MAX_FAILED_WINDOWS ||
            !decode_window(r, table, *buffers, stop_byte, bounded ? max_bytes - produced : NO_STOP,
                           place, out_room - produced, failed_windows, slices)) {
            break;
        }
        for (int k = 0; k < REGIONS; ++k) {
            std::int64_t length = static_cast<std::int64_t>(slices[k].to - slices[k].from);
            if (length > max_bytes - produced) {
                length = max_bytes - produced;
                *overshot = true;
            }
            const unsigned char* bytes = buffers->out[k] + slices[k].from;
            if (bytes != out + produced) {  // region 0 in place is there already
                std::memcpy(out + produced, bytes, static_cast<std::size_t>(length));
            }
            produced += length;
        }
        if (*overshot) break;
    }
    return produced;
}

// Decodes codes into out, at most max_bytes of them, while the next code starts before
// stop_bit (decode_codes). Answers the bytes decoded.
inline std::int64_t decode_until(bit_reader<positional_source>* r, const decode_table& table,
                                 const decode_node* root, unsigned char* out,
                                 std::int64_t max_bytes, std::int64_t stop_bit, bool* truncated) {
    return decode_codes(r, &table, root, out, out + max_bytes, stop_bit, truncated) - out;
}

// Writes n restored bytes in order (output nullptr: nowhere) and reports them.
inline int write_piece(restore_job* job, const unsigned char* bytes, std::int64_t n) {
    std::size_t length = static_cast<std::size_t>(n);
    if (job->output != nullptr && sink_write(job->output, bytes, length) != 0) {
        return system_failure(job->context, RESULT_DECOMPRESS_WRITE_FAILED);
    }
    return report_progress(job->context, n) ? 0 : RESULT_DECOMPRESS_CANCELLED;
}

// ---- Stretches without a trailer (restore_stretches.cpp) ---------------------------

// Into how many stretches a stream of stream_bytes is cut; 0 when it is too short.
std::int64_t stretch_count(std::int64_t stream_bytes);

// The work and finish of stretch s for run_pieces; job is the restore_job.
int decode_stretch_job(void* job, int worker, std::int64_t s, int slot);
int decoded_stretch(void* job, std::int64_t s, int slot, int status);

// After the stretches: the rest of the count from the exact bit where they ended,
// as one thread decodes it, no further than the stream's end.
int decode_rest(restore_job* job);

// A pipe's stretches: where the bytes that stretch s reads end.
std::int64_t stretch_reads_to(const restore_job* job, std::int64_t s);

// A pipe's stretch s, before it is worked (run_pieces' feed): the ring reads on from
// the pipe as far as the stretch reads. Sets input_ended where the pipe ends first.
void feed_stretch(void* job, std::int64_t s);

#endif  // EON_RESTORE_JOB_H
