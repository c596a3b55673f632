// system_threads_posix.cpp -- system_threads.h on POSIX systems: pthreads with their
// mutexes and condition variables, and the affinity mask where Linux tells it.
#include "system_threads.h"

#include <pthread.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

namespace {

// Runs on the new thread with the record as its one pointer, which is how both run and argument
// reach it. The null result is discarded by join_thread.
void* thread_entry(void* record) {
    thread_handle* handle = static_cast<thread_handle*>(record);
    handle->run(handle->argument);
    return nullptr;
}
static_assert(sizeof(pthread_t) <= sizeof(std::uintptr_t), "a thread's id fits its record");

pthread_mutex_t* mutex_of(thread_lock* lock) {
    return reinterpret_cast<pthread_mutex_t*>(lock->room);
}

pthread_cond_t* variable_of(thread_condition* condition) {
    return reinterpret_cast<pthread_cond_t*>(condition->room);
}

// A larger system object would run past room into whatever follows the record, so the build stops
// instead.
static_assert(sizeof(pthread_mutex_t) <= sizeof(thread_lock::room), "a lock fits its record");
static_assert(sizeof(pthread_cond_t) <= sizeof(thread_condition::room),
              "a condition fits its record");

}  // namespace

int usable_processors() {
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    // Pid 0 asks for the calling thread's own mask. A process held to 3 of 16 processors gets 3; a
    // failed call gives 1.
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    int count = CPU_COUNT(&set);
    return count > 0 ? count : 1;
#else
    // Counts the processors online, whatever the affinity; sysconf answers -1 when it cannot tell,
    // which becomes 1.
    long count = sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? static_cast<int>(count) : 1;
#endif
}

bool start_thread(thread_handle* handle, void (*run)(void* argument), void* argument) {
    // Both fields are set before pthread_create, because the new thread may read them before that
    // call returns.
    handle->run = run;
    handle->argument = argument;
    pthread_t thread;
    if (pthread_create(&thread, nullptr, thread_entry, handle) != 0) return false;
    // Stored after the thread may already be running, so thread_entry must not read id. After a
    // refusal id stays unset, and the record must not be joined.
    handle->id = static_cast<std::uintptr_t>(thread);
    return true;
}

void join_thread(thread_handle* handle) {
    pthread_join(static_cast<pthread_t>(handle->id), nullptr);
}

// Default attributes: on Linux the initialisation takes no memory and cannot fail.
void make_lock(thread_lock* lock) {
    pthread_mutex_init(mutex_of(lock), nullptr);
}

void end_lock(thread_lock* lock) {
    pthread_mutex_destroy(mutex_of(lock));
}

void take_lock(thread_lock* lock) {
    // Not recursive: a thread that holds the lock must not take it again.
    pthread_mutex_lock(mutex_of(lock));
}

void give_lock(thread_lock* lock) {
    pthread_mutex_unlock(mutex_of(lock));
}

// Timed waits count on the monotonic clock, so that a change of the date neither
// ends one early nor holds it.
void make_condition(thread_condition* condition) {
    pthread_condattr_t monotonic;
    pthread_condattr_init(&monotonic);
    // Must be the clock that wait_condition reads for its deadline. Against the default realtime
    // clock, a monotonic time would normally lie long past and timed waits would end at once.
    pthread_condattr_setclock(&monotonic, CLOCK_MONOTONIC);
    pthread_cond_init(variable_of(condition), &monotonic);
    pthread_condattr_destroy(&monotonic);
}

void end_condition(thread_condition* condition) {
    pthread_cond_destroy(variable_of(condition));
}

void wait_condition(thread_condition* condition, thread_lock* lock, int milliseconds) {
    if (milliseconds < 0) {
        pthread_cond_wait(variable_of(condition), mutex_of(lock));
        return;
    }
    // pthread_cond_timedwait takes a point in time, not a span, so the wait is added to the
    // present time.
    timespec until;
    clock_gettime(CLOCK_MONOTONIC, &until);
    until.tv_sec += milliseconds / 1000;
    until.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
    // Nanoseconds must stay below one second or the wait is refused. 2500 ms from 10.7 s gives 12
    // s and 1,200,000,000 ns, carried to 13 s and 200,000,000 ns; both parts are under a second,
    // so one carry is enough.
    if (until.tv_nsec >= 1000000000L) {
        until.tv_sec += 1;
        until.tv_nsec -= 1000000000L;
    }
    // The result is dropped, so a caller cannot tell a timeout from a wake.
    pthread_cond_timedwait(variable_of(condition), mutex_of(lock), &until);
}

void wake_one(thread_condition* condition) {
    // A wake with no waiter is not remembered: what the waiter tests must change under the lock
    // first.
    pthread_cond_signal(variable_of(condition));
}

void wake_all(thread_condition* condition) {
    pthread_cond_broadcast(variable_of(condition));
}
