// system_threads_posix.cpp -- system_threads.h on POSIX systems: pthreads, and the
// affinity mask where Linux tells it.
#include "system_threads.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

namespace {

void* thread_entry(void* record) {
    thread_handle* handle = static_cast<thread_handle*>(record);
    handle->run(handle->argument);
    return nullptr;
}
static_assert(sizeof(pthread_t) <= sizeof(std::uintptr_t), "a thread's id fits its record");

}  // namespace

int usable_processors() {
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    int count = CPU_COUNT(&set);
    return count > 0 ? count : 1;
#else
    long count = sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? static_cast<int>(count) : 1;
#endif
}

bool start_thread(thread_handle* handle, void (*run)(void* argument), void* argument) {
    handle->run = run;
    handle->argument = argument;
    pthread_t thread;
    if (pthread_create(&thread, nullptr, thread_entry, handle) != 0) return false;
    handle->id = static_cast<std::uintptr_t>(thread);
    return true;
}

void join_thread(thread_handle* handle) {
    pthread_join(static_cast<pthread_t>(handle->id), nullptr);
}
