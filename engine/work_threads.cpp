// work_threads.cpp -- workers over pieces in order (see work_threads.h): a counter
// hands out the next piece, each piece's answer waits in a ring of slots until the
// calling thread finishes it, and a stop flag ends the handing out.
#include "work_threads.h"

#include "allocation.h"
#include "system_threads.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>

namespace {

constexpr int NOT_DONE = -1;  // a slot whose piece is handed out but not worked yet

struct piece_queue {
    std::mutex lock;
    std::condition_variable slot_free;  // for the workers: a piece finished, or the stop
    std::condition_variable worked;     // for the calling thread: a piece worked
    std::int64_t next = 0;              // the next piece to hand out
    std::int64_t finished = 0;          // pieces finished so far, in order
    bool stop = false;
    int slots = 1;
    std::int64_t pieces = 0;
    int status[MAX_SLOTS];  // per slot: the work's answer, or NOT_DONE
    piece_work_fn work = nullptr;
    void* shared = nullptr;
    // The feeds, in piece order, apart from the queue's lock: a feed may wait on its
    // input for long, while the calling thread finishes pieces.
    piece_feed_fn feed = nullptr;
    std::mutex feed_lock;
    std::condition_variable fed;  // a feed done, or the feeds stopped
    std::int64_t feeds_done = 0;
    bool feeds_stopped = false;
};

// Feeds piece once the pieces before it are fed, unless the run stopped meanwhile.
void feed_in_order(piece_queue* q, std::int64_t piece) {
    {
        std::unique_lock<std::mutex> held(q->feed_lock);
        q->fed.wait(held, [q, piece] { return q->feeds_done == piece || q->feeds_stopped; });
        if (!q->feeds_stopped) q->feed(q->shared, piece);
        q->feeds_done = piece + 1;
    }
    q->fed.notify_all();
}

int starts_until_failure = -1;  // negative: no failure planned

// What a worker thread is given: the queue and its number.
struct worker_start {
    piece_queue* queue;
    int worker;
};

void worker_loop(piece_queue* q, int worker) {
    for (;;) {
        std::int64_t piece;
        {
            std::unique_lock<std::mutex> held(q->lock);
            // The piece's slot is free once the piece `slots` before it is finished.
            q->slot_free.wait(held, [q] {
                return q->stop || q->next >= q->pieces || q->next - q->finished < q->slots;
            });
            if (q->stop || q->next >= q->pieces) return;
            piece = q->next++;
            q->status[piece % q->slots] = NOT_DONE;
        }
        int slot = static_cast<int>(piece % q->slots);
        if (q->feed != nullptr) feed_in_order(q, piece);
        int answer = q->work(q->shared, worker, piece, slot);
        {
            std::lock_guard<std::mutex> held(q->lock);
            q->status[slot] = answer;
        }
        q->worked.notify_one();  // the calling thread alone waits there
    }
}

void worker_entry(void* record) {
    worker_start* start = static_cast<worker_start*>(record);
    worker_loop(start->queue, start->worker);
}

// Starts a worker on handle, unless a planned failure is due (start_helper).
bool start_worker(thread_handle* handle, worker_start* start) {
    return start_helper(handle, worker_entry, start);
}

}  // namespace

struct handoff {
    std::mutex lock;
    std::condition_variable changed;
};

handoff* make_handoff() {
    void* room = engine_alloc(sizeof(handoff));
    return room != nullptr ? new (room) handoff : nullptr;
}

void free_handoff(handoff* shared) {
    if (shared == nullptr) return;
    shared->~handoff();
    engine_free(shared);
}

void handoff_lock(handoff* shared) {
    shared->lock.lock();
}

void handoff_unlock(handoff* shared) {
    shared->lock.unlock();
}

void handoff_wait(handoff* shared, int milliseconds) {
    std::unique_lock<std::mutex> held(shared->lock, std::adopt_lock);
    shared->changed.wait_for(held, std::chrono::milliseconds(milliseconds));
    held.release();  // the caller still holds the lock
}

void handoff_notify(handoff* shared) {
    shared->changed.notify_all();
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

int run_pieces(const work_plan& plan, piece_work_fn work, piece_finish_fn finish, void* shared,
               piece_feed_fn feed) {
    piece_queue q;
    q.feed = feed;
    int workers = plan.workers < MAX_WORKERS ? plan.workers : MAX_WORKERS;
    std::int64_t pieces = plan.pieces;
    q.slots = slots_for(workers < 1 ? 1 : workers);
    q.pieces = pieces;
    q.work = work;
    q.shared = shared;
    thread_handle threads[MAX_WORKERS];
    worker_start starts[MAX_WORKERS];
    int started = 0;
    for (; started < workers; ++started) {
        starts[started] = {&q, started};
        if (!start_worker(&threads[started], &starts[started])) break;
    }
    int status = 0;
    if (started == 0) {
        // Not one thread: the calling thread works and finishes each piece in turn.
        for (std::int64_t piece = 0; piece < pieces && status == 0; ++piece) {
            int slot = static_cast<int>(piece % q.slots);
            if (feed != nullptr) feed(shared, piece);
            status = finish(shared, piece, slot, work(shared, 0, piece, slot));
        }
        return status;
    }

    for (std::int64_t piece = 0; piece < pieces && status == 0; ++piece) {
        int slot = static_cast<int>(piece % q.slots);
        int answer;
        {
            std::unique_lock<std::mutex> held(q.lock);
            q.worked.wait(
                held, [&q, piece, slot] { return q.next > piece && q.status[slot] != NOT_DONE; });
            answer = q.status[slot];
        }
        status = finish(shared, piece, slot, answer);
        {
            std::lock_guard<std::mutex> held(q.lock);
            q.finished = piece + 1;
            if (status != 0) q.stop = true;
        }
        // One slot came free: one worker may take the piece that waited for it.
        if (status == 0) {
            q.slot_free.notify_one();
        } else {
            q.slot_free.notify_all();
        }
    }
    {
        std::lock_guard<std::mutex> held(q.lock);
        q.stop = true;  // every piece is handed out by now, or none is to be
    }
    q.slot_free.notify_all();
    {
        std::lock_guard<std::mutex> held(q.feed_lock);
        q.feeds_stopped = true;  // a worker that waits for its turn to feed goes
    }
    q.fed.notify_all();
    for (int w = 0; w < started; ++w) join_thread(&threads[w]);
    return status;
}
