// work_threads_test.cpp -- one pool of workers through round after round: each
// round's pieces worked once, on the round's workers only, in the slot their number
// gives, finished in order; a round that a finish stops early, followed by rounds
// that do every piece; thread starts refused part of the way, then later rounds.
#include "work_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace {

constexpr int MOST_PIECES = 64;

// What one round saw, written by its work (on the workers), feed and finish.
struct round_log {
    int workers = 0;            // the round's plan
    std::int64_t stop_at = -1;  // the piece whose finish answers STOP; -1: none
    std::atomic<int> worked[MOST_PIECES] = {};
    std::atomic<int> fed[MOST_PIECES] = {};
    std::atomic<int> worked_before_fed{0};
    std::atomic<int> bad_worker{0};  // a worker outside the round's plan took a piece
    std::atomic<int> bad_slot{0};    // a slot not piece % slots, or still held by another
    std::atomic<int> slot_held[MAX_SLOTS] = {};
    std::atomic<int> inside{0};  // works under way
    std::vector<std::int64_t> finished;
    std::vector<std::int64_t> feeds;  // in the order they ran
};

constexpr int STOP = 7;

int work(void* shared, int worker, std::int64_t piece, int slot) {
    round_log* log = static_cast<round_log*>(shared);
    ++log->inside;
    if (worker < 0 || worker >= log->workers) ++log->bad_worker;
    if (slot != piece % slots_for(log->workers) || log->slot_held[slot].exchange(1) != 0) {
        ++log->bad_slot;
    }
    if (log->fed[piece] == 0) ++log->worked_before_fed;
    ++log->worked[piece];
    --log->inside;
    return static_cast<int>(piece % 3);  // an answer that finish hands back
}

int finish(void* shared, std::int64_t piece, int slot, int status) {
    round_log* log = static_cast<round_log*>(shared);
    EXPECT_EQ(status, static_cast<int>(piece % 3));
    log->finished.push_back(piece);
    log->slot_held[slot] = 0;
    return piece == log->stop_at ? STOP : 0;
}

void feed(void* shared, std::int64_t piece) {
    round_log* log = static_cast<round_log*>(shared);
    log->feeds.push_back(piece);  // feeds run one at a time, in order
    log->fed[piece] = 1;
}

struct round_case {
    std::int64_t pieces;
    int workers;
    std::int64_t stop_at;
    bool fed;
    int pool_after;  // workers the pool has once the round is done
};

// Runs one round on pool and checks it against its case.
void run_round(work_pool* pool, const round_case& c) {
    SCOPED_TRACE(std::to_string(c.pieces) + " pieces on " + std::to_string(c.workers) + " workers" +
                 (c.stop_at >= 0 ? ", stopped at " + std::to_string(c.stop_at) : "") +
                 (c.fed ? ", fed" : ""));
    round_log log;
    log.workers = c.workers;
    log.stop_at = c.stop_at;
    for (std::int64_t p = 0; p < c.pieces && !c.fed; ++p) log.fed[p] = 1;
    int status = run_pieces(pool, {c.pieces, c.workers}, work, finish, &log,
                            c.fed ? feed : nullptr);
    EXPECT_EQ(status, c.stop_at >= 0 ? STOP : 0);
    EXPECT_EQ(log.inside, 0) << "a worker still in a piece after the round";
    EXPECT_EQ(log.bad_worker, 0);
    EXPECT_EQ(log.bad_slot, 0);
    EXPECT_EQ(log.worked_before_fed, 0);
    std::int64_t last = c.stop_at >= 0 ? c.stop_at : c.pieces - 1;
    std::vector<std::int64_t> in_order;
    for (std::int64_t p = 0; p <= last; ++p) in_order.push_back(p);
    EXPECT_EQ(log.finished, in_order);
    for (std::int64_t p = 0; p < c.pieces; ++p) {
        // After a stop, only pieces whose slots were free before it may have been worked.
        bool may_skip = c.stop_at >= 0 && p > c.stop_at;
        bool beyond = c.stop_at >= 0 && p >= c.stop_at + slots_for(c.workers);
        if (beyond) {
            EXPECT_EQ(log.worked[p], 0) << "piece " << p << " handed out after the stop";
        } else if (!may_skip) {
            EXPECT_EQ(log.worked[p], 1) << "piece " << p;
        } else {
            EXPECT_LE(log.worked[p], 1) << "piece " << p;
        }
    }
    for (std::size_t k = 1; k < log.feeds.size(); ++k) {
        EXPECT_EQ(log.feeds[k], log.feeds[k - 1] + 1) << "feeds out of order";
    }
    EXPECT_EQ(pool_workers(pool), c.pool_after);
}

TEST(WorkPool, RoundAfterRoundOnOnePool) {
    // clang-format off
    const round_case rounds[] = {
        // pieces  workers  stop_at  fed    pool_after
        {40,       4,       5,       false, 4},  // stopped early, pieces still in hand
        {40,       4,       -1,      false, 4},  // then every piece
        {30,       2,       -1,      true,  4},  // fewer workers: the others stay idle
        {MOST_PIECES, 8,    -1,      false, 8},  // more: the pool starts them
        {50,       8,       0,       true,  8},  // stopped at the first piece, fed
        {3,        3,       -1,      true,  8},
        {20,       8,       19,      false, 8},  // stopped at the last piece
    };
    // clang-format on
    work_pool* pool = make_work_pool();
    ASSERT_NE(pool, nullptr);
    for (const round_case& c : rounds) run_round(pool, c);
    end_work_pool(pool);
}

// A start the system refuses is not asked again: later rounds, even with the starts
// allowed again, go on the workers there are, or on the calling thread alone.
TEST(WorkPool, ThreadStartsRefusedPartOfTheWayThenLaterRounds) {
    for (int refused_from : {0, 2}) {
        SCOPED_TRACE("thread starts refused from start " + std::to_string(refused_from));
        work_pool* pool = make_work_pool();
        ASSERT_NE(pool, nullptr);
        fail_thread_start_in(refused_from);
        run_round(pool, {40, 4, -1, false, refused_from});
        fail_thread_start_in(-1);
        run_round(pool, {40, 4, 9, true, refused_from});
        run_round(pool, {40, 6, -1, true, refused_from});
        end_work_pool(pool);
    }
}

}  // namespace
