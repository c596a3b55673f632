// work_threads.h -- the one part of the engine that owns threads: it starts an
// operation's workers once, hands out each round's pieces in order, lets the calling
// thread finish each piece in order (write it, report progress), and joins the
// workers when the operation ends.
// The stages it runs stay plain functions over their own piece.
#ifndef EON_WORK_THREADS_H
#define EON_WORK_THREADS_H

#include "system_threads.h"

#include <cstdint>

// The most workers an operation starts, whatever the caller or the machine says:
// beyond this the disk and the page cache, not the coding, set the pace.
constexpr int MAX_WORKERS = 64;

// How an operation's work is shared out, decided once by its driver: `pieces` pieces
// (0 or 1: the work is not cut) on `workers` threads (1: the calling thread alone).
struct work_plan {
    std::int64_t pieces;
    int workers;
};

// The plan for work in `pieces` pieces with `requested` threads (0: every processor
// the process may run on): never more workers than MAX_WORKERS nor than pieces, at
// least 1.
work_plan plan_work(int requested, std::int64_t pieces);

// The ring of slots that worked pieces wait in until the calling thread finishes them
// in order: one for the piece the calling thread is finishing, one more so that the
// worker done with the piece next in order takes another meanwhile instead of waiting
// for that finish, and two for each worker: the piece it works on, and one it may
// work on ahead while a worker before it is slow.
// Why: on a shared machine a worker is often held up for a while (its processor
//   taken), and with one slot each every other worker stood still two pieces later.
// Measured: eon_throughput --memory's restore without the trailer, 100 MB of text,
//   15 threads, one slot a worker -> two, 7 runs in turn, medians: 5571 -> 6460 and
//   5514 -> 6287 MB/s; compress 4446 -> 4574 and 4418 -> 4429. A slot holds a piece's
//   buffers (a piece's output, about 1 MiB): peak memory on 15 threads, 100 MB of
//   text, compress 19.4 -> 27.7 MiB, restore with the trailer 22.9 -> 43.7 MiB,
//   within 8 MiB and 4 MiB a thread.
constexpr int slots_for(int workers) {
    return 2 * workers + 2;
}
constexpr int MAX_SLOTS = slots_for(MAX_WORKERS);

// Work on one piece, run by worker `worker` (0 .. workers - 1) on a thread of its own,
// with the buffers of `slot` (piece % slots) to itself until the piece is finished.
// Answers 0 or a result code.
typedef int (*piece_work_fn)(void* shared, int worker, std::int64_t piece, int slot);

// The end of one piece on the calling thread, in piece order, once its work is done:
// given the work's answer, answers 0 to go on or a result code to stop.
typedef int (*piece_finish_fn)(void* shared, std::int64_t piece, int slot, int work_status);

// Makes the input of one piece ready before it is worked (a stream read ahead of the
// workers): called for the pieces in order, one at a time, by whoever works the piece,
// so that reading the input overlaps the work on the pieces before and the finishing.
typedef void (*piece_feed_fn)(void* shared, std::int64_t piece);

// The workers of one operation, kept from round to round: started when the first
// round asks for them (up to MAX_WORKERS, as many as a round's plan asks), handed one
// round of pieces after another (the first pass, the second, the next member ...),
// idle between rounds, waiting on a condition, and joined once, by end_work_pool. A
// start the system refuses is not asked again: the pool goes on with those it has.
// Why: a round's own threads, started and joined twice a member (60 times for 1 GB
//   from a pipe), each mapped its stack while the workers already started faulted
//   their pages in under the same lock of the process's memory; and each member's
//   restore took its slots and region buffers afresh and faulted them in again.
// Measured: 1 GB of text in 30 members, a round's own threads -> the pool (with the
//   restore's buffers kept), 9 runs each in turn, medians (ranges): eon -dc -T0 FILE
//   0.19 s (0.19..0.35) -> 0.13 s (0.11..0.22), 307 k -> 11 k page faults; -T4 0.44
//   (0.38..0.47) -> 0.29 (0.23..0.31); cat | eon -c, bound by the pipe, -T0 0.65
//   (0.49..0.73) -> 0.66 (0.56..0.69), 25.0 k -> 22.6 k page faults; one member in
//   memory (eon_throughput --memory) within the runs' spread (docs/performance.md).
struct work_pool;

// A pool with no worker started yet; nullptr when memory is short.
work_pool* make_work_pool();
// Ends every worker of the pool and frees it; nullptr: nothing to do.
void end_work_pool(work_pool* pool);
// The workers the pool has started so far.
int pool_workers(const work_pool* pool);

// One round: runs work for the plan's pieces (0 .. pieces - 1) on the pool's workers
// 0 .. plan.workers - 1 (started first where the pool has fewer) and finish for each
// in order on the calling thread; feed (nullptr: none) before each work. A piece is
// handed out only once the piece slots_for(workers) before it is finished, so that
// that many buffers serve every piece. Answers 0, or the first nonzero answer of
// finish in piece order: pieces after it are not finished, no piece after it is
// handed out, and every worker is idle again, outside work and feed, when this
// returns. A thread that the system refuses to start costs only speed: the pieces go
// to the workers that did start, or, with none, are worked on the calling thread
// itself.
int run_pieces(work_pool* pool, const work_plan& plan, piece_work_fn work, piece_finish_fn finish,
               void* shared, piece_feed_fn feed = nullptr);

// ---- A helper beside the calling thread --------------------------------------------

// One thread that works beside the calling thread (the reader of an input stream, one
// member ahead of the coding), and the lock and condition through which the two wait
// for what the other frees or makes.
struct handoff;

// A lock and its condition, or nullptr when memory is short.
handoff* make_handoff();
void free_handoff(handoff* shared);
void handoff_lock(handoff* shared);
void handoff_unlock(handoff* shared);
// With the lock held: gives it up until notified or `milliseconds` have passed, and
// answers holding it again. A waiter looks again at what it waits for, either way.
void handoff_wait(handoff* shared, int milliseconds);
// Wakes every waiter (there is one on each side at most).
void handoff_notify(handoff* shared);

// Starts run(argument) on a helper thread; false when the system (or the seam below)
// refuses one: the calling thread then does the helper's work itself. The record
// stays where it is until join_helper.
bool start_helper(thread_handle* helper, void (*run)(void* argument), void* argument);
void join_helper(thread_handle* helper);

// Test seam: the nth thread start from now (0: the very next one) and every one
// after it fail as a refusal of the system would, until a negative n cancels the
// plan. One plan for the whole process, as fail_allocation_in.
void fail_thread_start_in(int n);

#endif  // EON_WORK_THREADS_H
