// work_threads.cpp -- an operation's workers over rounds of pieces in order (see
// work_threads.h): a counter hands out the round's next piece, each piece's answer
// waits in a ring of slots until the calling thread finishes it, a stop flag ends the
// handing out, and between rounds the workers wait for the next one.
#include "work_threads.h"

#include "allocation.h"
#include "system_threads.h"

#include <new>

namespace {

constexpr int NOT_DONE = -1;  // a slot whose piece is handed out but not worked yet

}  // namespace

// The pool: its threads, and the round they work on. Between rounds `stop` stands and
// no worker is busy; a worker takes part in the rounds numbered after the one it saw
// last, where the round's plan counts it among its workers.
struct work_pool {
    thread_lock lock;
    thread_condition round_begun;  // for idle workers: a round, or the pool's end
    thread_condition slot_free;    // for the round's workers: a piece finished, or the stop
    thread_condition worked;       // for the calling thread: a piece worked, or a worker idle
    bool closing = false;
    // The round:
    std::uint64_t round = 0;    // rounds begun so far
    int round_workers = 0;      // workers 0 .. round_workers - 1 take its pieces
    std::int64_t next = 0;      // the next piece to hand out
    std::int64_t finished = 0;  // pieces finished so far, in order
    bool stop = true;
    int busy = 0;  // workers inside a piece (its feed or its work)
    int slots = 1;
    std::int64_t pieces = 0;
    int status[MAX_SLOTS];  // per slot: the work's answer, or NOT_DONE
    piece_work_fn work = nullptr;
    void* shared = nullptr;
    // The feeds, in piece order, apart from the round's lock: a feed may wait on its
    // input for long, while the calling thread finishes pieces.
    piece_feed_fn feed = nullptr;
    thread_lock feed_lock;
    thread_condition fed;  // a feed done, or the feeds stopped
    std::int64_t feeds_done = 0;
    bool feeds_stopped = false;
    // The threads:
    int started = 0;
    bool refused = false;  // the system refused a start: none is asked again
    thread_handle threads[MAX_WORKERS];
    struct worker_start {
        work_pool* pool;
        int worker;
    } starts[MAX_WORKERS];
};

namespace {

// The lock, held from here to the end of the scope.
class held_lock {
public:
    explicit held_lock(thread_lock* lock) : lock_(lock) { take_lock(lock_); }
    ~held_lock() { give_lock(lock_); }
    held_lock(const held_lock&) = delete;
    held_lock& operator=(const held_lock&) = delete;

private:
    thread_lock* lock_;
};

// With the lock held: waits on the condition until ready() answers true.
template <typename Ready>
void wait_until(thread_condition* condition, thread_lock* lock, Ready ready) {
    while (!ready()) wait_condition(condition, lock, -1);
}

// Feeds piece once the pieces before it are fed, unless the round stopped meanwhile.
// Answers whether it fed it: a piece not fed is not worked either.
bool feed_in_order(work_pool* pool, piece_feed_fn feed, void* shared, std::int64_t piece) {
    bool fed;
    {
        held_lock held(&pool->feed_lock);
        wait_until(&pool->fed, &pool->feed_lock,
                   [pool, piece] { return pool->feeds_done == piece || pool->feeds_stopped; });
        fed = !pool->feeds_stopped;
        if (fed) feed(shared, piece);
        pool->feeds_done = piece + 1;
    }
    wake_all(&pool->fed);
    return fed;
}

int starts_until_failure = -1;  // negative: no failure planned

void worker_loop(work_pool* pool, int worker) {
    std::uint64_t seen = 0;  // the last round this worker took part in
    take_lock(&pool->lock);
    for (;;) {
        wait_until(&pool->round_begun, &pool->lock, [pool, worker, seen] {
            return pool->closing || (pool->round != seen && worker < pool->round_workers);
        });
        if (pool->closing) break;
        seen = pool->round;
        for (;;) {
            // The piece's slot is free once the piece `slots` before it is finished.
            wait_until(&pool->slot_free, &pool->lock, [pool, seen] {
                return pool->stop || pool->round != seen || pool->next >= pool->pieces ||
                       pool->next - pool->finished < pool->slots;
            });
            if (pool->stop || pool->round != seen || pool->next >= pool->pieces) break;
            std::int64_t piece = pool->next++;
            int slot = static_cast<int>(piece % pool->slots);
            pool->status[slot] = NOT_DONE;
            ++pool->busy;
            piece_work_fn work = pool->work;
            piece_feed_fn feed = pool->feed;
            void* shared = pool->shared;
            give_lock(&pool->lock);
            // After the stop no one reads the answer of a piece that was not fed.
            int answer = NOT_DONE;
            if (feed == nullptr || feed_in_order(pool, feed, shared, piece)) {
                answer = work(shared, worker, piece, slot);
            }
            take_lock(&pool->lock);
            pool->status[slot] = answer;
            --pool->busy;
            // The calling thread alone waits there; woken with the lock free, it need
            // not wait for it again.
            give_lock(&pool->lock);
            wake_one(&pool->worked);
            take_lock(&pool->lock);
        }
    }
    give_lock(&pool->lock);
}

void worker_entry(void* record) {
    work_pool::worker_start* start = static_cast<work_pool::worker_start*>(record);
    worker_loop(start->pool, start->worker);
}

// Starts workers until the pool has `workers`, or the system refuses one.
void start_workers(work_pool* pool, int workers) {
    while (pool->started < workers && !pool->refused) {
        int w = pool->started;
        pool->starts[w] = {pool, w};
        if (!start_helper(&pool->threads[w], worker_entry, &pool->starts[w])) {
            pool->refused = true;
        } else {
            ++pool->started;
        }
    }
}

}  // namespace

struct handoff {
    thread_lock lock;
    thread_condition changed;
};

handoff* make_handoff() {
    handoff* shared = static_cast<handoff*>(engine_alloc(sizeof(handoff)));
    if (shared == nullptr) return nullptr;
    make_lock(&shared->lock);
    make_condition(&shared->changed);
    return shared;
}

void free_handoff(handoff* shared) {
    if (shared == nullptr) return;
    end_condition(&shared->changed);
    end_lock(&shared->lock);
    engine_free(shared);
}

void handoff_lock(handoff* shared) {
    take_lock(&shared->lock);
}

void handoff_unlock(handoff* shared) {
    give_lock(&shared->lock);
}

void handoff_wait(handoff* shared, int milliseconds) {
    wait_condition(&shared->changed, &shared->lock, milliseconds);
}

void handoff_notify(handoff* shared) {
    wake_all(&shared->changed);
}

bool start_helper(thread_handle* helper, void (*run)(void* argument), void* argument) {
    if (starts_until_failure == 0) return false;  // and every later start of this run
    if (starts_until_failure > 0) --starts_until_failure;
    return start_thread(helper, run, argument);
}

void join_helper(thread_handle* helper) {
    join_thread(helper);
}

void fail_thread_start_in(int n) {
    starts_until_failure = n < 0 ? -1 : n;
}

work_plan plan_work(int requested, std::int64_t pieces) {
    if (pieces <= 1) return {pieces, 1};  // a small file asks nothing of the system
    int count = requested > 0 ? requested : usable_processors();
    if (count > MAX_WORKERS) count = MAX_WORKERS;
    if (pieces < count) count = static_cast<int>(pieces);
    return {pieces, count < 1 ? 1 : count};
}

work_pool* make_work_pool() {
    void* room = engine_alloc(sizeof(work_pool));
    if (room == nullptr) return nullptr;
    work_pool* pool = new (room) work_pool;
    make_lock(&pool->lock);
    make_condition(&pool->round_begun);
    make_condition(&pool->slot_free);
    make_condition(&pool->worked);
    make_lock(&pool->feed_lock);
    make_condition(&pool->fed);
    return pool;
}

void end_work_pool(work_pool* pool) {
    if (pool == nullptr) return;
    {
        held_lock held(&pool->lock);
        pool->closing = true;
    }
    wake_all(&pool->round_begun);
    for (int w = 0; w < pool->started; ++w) join_thread(&pool->threads[w]);
    end_condition(&pool->fed);
    end_lock(&pool->feed_lock);
    end_condition(&pool->worked);
    end_condition(&pool->slot_free);
    end_condition(&pool->round_begun);
    end_lock(&pool->lock);
    pool->~work_pool();
    engine_free(pool);
}

int pool_workers(const work_pool* pool) {
    return pool->started;
}

int run_pieces(work_pool* pool, const work_plan& plan, piece_work_fn work, piece_finish_fn finish,
               void* shared, piece_feed_fn feed) {
    int workers = plan.workers < MAX_WORKERS ? plan.workers : MAX_WORKERS;
    if (workers < 1) workers = 1;
    std::int64_t pieces = plan.pieces;
    int slots = slots_for(workers);
    {
        held_lock held(&pool->feed_lock);
        pool->feeds_done = 0;
        pool->feeds_stopped = false;
    }
    // The workers the pool lacks start before the round begins, and wait for it.
    // Why: starting a thread maps its stack, which waits for the process's memory map
    //   while the workers already at work fault their buffers' pages in under it; with
    //   every start done first, the workers fault their pages in side by side.
    // Measured: eon -T15, 100 MB of text file to file, six runs in turn, the first write
    //   (eon_write_times) compressing 9.6..16.3 -> 7.1..9.3 ms after the start, the whole
    //   run 37.1..48.0 -> 38.5..43.4 ms; restoring 4.9..11.5 -> 5.3..7.9 ms, the whole
    //   run the same; in memory (eon_throughput --memory, 4, 8, 15 threads) within the
    //   runs' spread.
    start_workers(pool, workers);
    {
        held_lock held(&pool->lock);
        ++pool->round;
        pool->round_workers = workers;
        pool->next = 0;
        pool->finished = 0;
        pool->stop = false;
        pool->slots = slots;
        pool->pieces = pieces;
        pool->work = work;
        pool->shared = shared;
        pool->feed = feed;
    }
    wake_all(&pool->round_begun);
    int status = 0;
    if (pool->started == 0) {
        {
            held_lock held(&pool->lock);
            pool->stop = true;  // no worker to take pieces
        }
        // Not one thread: the calling thread works and finishes each piece in turn.
        for (std::int64_t piece = 0; piece < pieces && status == 0; ++piece) {
            int slot = static_cast<int>(piece % slots);
            if (feed != nullptr) feed(shared, piece);
            status = finish(shared, piece, slot, work(shared, 0, piece, slot));
        }
        return status;
    }

    for (std::int64_t piece = 0; piece < pieces && status == 0; ++piece) {
        int slot = static_cast<int>(piece % slots);
        int answer;
        {
            held_lock held(&pool->lock);
            wait_until(&pool->worked, &pool->lock, [pool, piece, slot] {
                return pool->next > piece && pool->status[slot] != NOT_DONE;
            });
            answer = pool->status[slot];
        }
        status = finish(shared, piece, slot, answer);
        {
            held_lock held(&pool->lock);
            pool->finished = piece + 1;
            if (status != 0) pool->stop = true;
        }
        // One slot came free: one worker may take the piece that waited for it.
        if (status == 0) {
            wake_one(&pool->slot_free);
        } else {
            wake_all(&pool->slot_free);
        }
    }
    {
        held_lock held(&pool->lock);
        pool->stop = true;  // every piece is handed out by now, or none is to be
    }
    wake_all(&pool->slot_free);
    {
        held_lock held(&pool->feed_lock);
        pool->feeds_stopped = true;  // a worker that waits for its turn to feed goes
    }
    wake_all(&pool->fed);
    {
        // The round ends with every worker idle: its pieces' buffers are the caller's.
        held_lock held(&pool->lock);
        wait_until(&pool->worked, &pool->lock, [pool] { return pool->busy == 0; });
    }
    return status;
}
