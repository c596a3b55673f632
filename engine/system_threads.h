// system_threads.h -- the engine's threads as the operating system gives them: the
// processors the process may use, a thread started and joined, and the lock and
// condition the threads wait on.
// system_threads_posix.cpp and system_threads_windows.cpp implement it; only
// work_threads.cpp uses it.
#ifndef EON_SYSTEM_THREADS_H
#define EON_SYSTEM_THREADS_H

#include <cstdint>

// Processors this process may run on: its affinity mask (sched_getaffinity on Linux,
// GetProcessAffinityMask on Windows), at least 1.
int usable_processors();

// A thread of the engine's own. The record stays where it is from start_thread to
// join_thread: the new thread reads run and argument from it.
struct thread_handle {
    std::uintptr_t id;
    void (*run)(void* argument);
    void* argument;
};

// Starts run(argument) on a new thread (pthread_create; _beginthreadex on Windows).
// Answers false when the system gives none (a limit on threads, no room for a
// stack): the caller then goes on with the threads it has.
bool start_thread(thread_handle* handle, void (*run)(void* argument), void* argument);

// Waits until the thread of a true start_thread has ended, and releases it.
void join_thread(thread_handle* handle);

// ---- A lock and a condition ---------------------------------------------------------

// What the workers and the calling thread wait on: a pthread mutex and condition
// variable on POSIX systems, a slim reader/writer lock and a condition variable on
// Windows. The records hold the system's own objects in place: they stay where they
// are from make_ to end_.
// Why: MinGW's C++ library builds std::mutex and std::condition_variable on its
//   pthreads emulation, whose waits and wakes are semaphore handles, and under Wine
//   every operation on such a handle is a request to the Wine server, one at a time
//   for all threads; a slim lock and its condition wait in the process itself.
// Measured: two threads handing a turn to each other 20,000 times, under Wine 8:
//   std::condition_variable 350 to 515 microseconds a round trip, the slim lock and
//   its condition 70 (pthreads on Linux: 65).
struct thread_lock {
    alignas(8) unsigned char room[48];
};
struct thread_condition {
    alignas(8) unsigned char room[48];
};

void make_lock(thread_lock* lock);
void end_lock(thread_lock* lock);
void take_lock(thread_lock* lock);
void give_lock(thread_lock* lock);

void make_condition(thread_condition* condition);
void end_condition(thread_condition* condition);
// With the lock held: gives it up until woken or until `milliseconds` have passed
// (negative: no limit), and answers holding it again. A wait may also end without
// either: the waiter looks again at what it waits for.
void wait_condition(thread_condition* condition, thread_lock* lock, int milliseconds);
void wake_one(thread_condition* condition);
void wake_all(thread_condition* condition);

#endif  // EON_SYSTEM_THREADS_H
