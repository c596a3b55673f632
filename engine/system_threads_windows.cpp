// system_threads_windows.cpp -- system_threads.h on Windows: threads of the C
// runtime (_beginthreadex), and the process's affinity mask.
#include "system_threads.h"

#include <windows.h>
#include <process.h>

namespace {

unsigned __stdcall thread_entry(void* record) {
    thread_handle* handle = static_cast<thread_handle*>(record);
    handle->run(handle->argument);
    return 0;
}

}  // namespace

int usable_processors() {
    DWORD_PTR process_mask = 0, system_mask = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask)) return 1;
    int count = 0;
    for (; process_mask != 0; process_mask &= process_mask - 1) ++count;
    return count > 0 ? count : 1;
}

bool start_thread(thread_handle* handle, void (*run)(void* argument), void* argument) {
    handle->run = run;
    handle->argument = argument;
    // _beginthreadex rather than CreateThread: the C runtime sets up its own state
    // for the thread (errno, stdio locks).
    std::uintptr_t started = _beginthreadex(nullptr, 0, thread_entry, handle, 0, nullptr);
    handle->id = started;
    return started != 0;
}

void join_thread(thread_handle* handle) {
    HANDLE thread = reinterpret_cast<HANDLE>(handle->id);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
}
