// work_threads.cpp -- workers over chunks in order (see work_threads.h): a counter
// hands out the next chunk, each chunk's answer waits in a ring of slots until the
// calling thread finishes it, and a stop flag ends the handing out.
#include "work_threads.h"

#include "system_threads.h"

#include <condition_variable>
#include <mutex>

namespace {

constexpr int NOT_DONE = -1;  // a slot whose chunk is handed out but not worked yet

struct chunk_queue {
    std::mutex lock;
    std::condition_variable slot_free;  // for the workers: a chunk finished, or the stop
    std::condition_variable worked;     // for the calling thread: a chunk worked
    std::int64_t next = 0;              // the next chunk to hand out
    std::int64_t finished = 0;          // chunks finished so far, in order
    bool stop = false;
    int slots = 1;
    std::int64_t chunks = 0;
    int status[MAX_SLOTS];  // per slot: the work's answer, or NOT_DONE
    chunk_work_fn work = nullptr;
    void* shared = nullptr;
};

int starts_until_failure = -1;  // negative: no failure planned

// What a worker thread is given: the queue and its number.
struct worker_start {
    chunk_queue* queue;
    int worker;
};

void worker_loop(chunk_queue* q, int worker) {
    for (;;) {
        std::int64_t chunk;
        {
            std::unique_lock<std::mutex> held(q->lock);
            // The chunk's slot is free once the chunk `slots` before it is finished.
            q->slot_free.wait(held, [q] {
                return q->stop || q->next >= q->chunks || q->next - q->finished < q->slots;
            });
            if (q->stop || q->next >= q->chunks) return;
            chunk = q->next++;
            q->status[chunk % q->slots] = NOT_DONE;
        }
        int slot = static_cast<int>(chunk % q->slots);
        int answer = q->work(q->shared, worker, chunk, slot);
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

// Starts a worker on handle, unless a planned failure is due.
bool start_worker(thread_handle* handle, worker_start* start) {
    if (starts_until_failure == 0) return false;  // and every later start of this run
    if (starts_until_failure > 0) --starts_until_failure;
    return start_thread(handle, worker_entry, start);
}

}  // namespace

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

int run_chunks(const work_plan& plan, chunk_work_fn work, chunk_finish_fn finish, void* shared) {
    chunk_queue q;
    int workers = plan.workers < MAX_WORKERS ? plan.workers : MAX_WORKERS;
    std::int64_t chunks = plan.pieces;
    q.slots = slots_for(workers < 1 ? 1 : workers);
    q.chunks = chunks;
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
        // Not one thread: the calling thread works and finishes each chunk in turn.
        for (std::int64_t chunk = 0; chunk < chunks && status == 0; ++chunk) {
            int slot = static_cast<int>(chunk % q.slots);
            status = finish(shared, chunk, slot, work(shared, 0, chunk, slot));
        }
        return status;
    }

    for (std::int64_t chunk = 0; chunk < chunks && status == 0; ++chunk) {
        int slot = static_cast<int>(chunk % q.slots);
        int answer;
        {
            std::unique_lock<std::mutex> held(q.lock);
            q.worked.wait(
                held, [&q, chunk, slot] { return q.next > chunk && q.status[slot] != NOT_DONE; });
            answer = q.status[slot];
        }
        status = finish(shared, chunk, slot, answer);
        {
            std::lock_guard<std::mutex> held(q.lock);
            q.finished = chunk + 1;
            if (status != 0) q.stop = true;
        }
        // One slot came free: one worker may take the chunk that waited for it.
        if (status == 0) {
            q.slot_free.notify_one();
        } else {
            q.slot_free.notify_all();
        }
    }
    {
        std::lock_guard<std::mutex> held(q.lock);
        q.stop = true;  // every chunk is handed out by now, or none is to be
    }
    q.slot_free.notify_all();
    for (int w = 0; w < started; ++w) join_thread(&threads[w]);
    return status;
}
