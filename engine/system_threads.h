// system_threads.h -- the engine's threads as the operating system gives them: the
// processors the process may use, and a thread started and joined.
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

#endif  // EON_SYSTEM_THREADS_H
