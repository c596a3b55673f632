// system_threads_windows.cpp -- system_threads.h on Windows: threads of the C
// runtime (_beginthreadex), the process's affinity mask, and slim reader/writer
// locks with condition variables.
#include "system_threads.h"

#include <windows.h>
#include <process.h>

namespace {

// _beginthreadex requires __stdcall. Returning ends the thread but leaves its handle open for
// join_thread to close.
unsigned __stdcall thread_entry(void* record) {
    thread_handle* handle = static_cast<thread_handle*>(record);
    handle->run(handle->argument);
    return 0;
}

SRWLOCK* srw_of(thread_lock* lock) {
    return reinterpret_cast<SRWLOCK*>(lock->room);
}

CONDITION_VARIABLE* variable_of(thread_condition* condition) {
    return reinterpret_cast<CONDITION_VARIABLE*>(condition->room);
}

// The room is sized for the larger pthread objects; both Windows objects are the size of one
// pointer.
static_assert(sizeof(SRWLOCK) <= sizeof(thread_lock::room), "a lock fits its record");
static_assert(sizeof(CONDITION_VARIABLE) <= sizeof(thread_condition::room),
              "a condition fits its record");

}  // namespace

int usable_processors() {
    DWORD_PTR process_mask = 0, system_mask = 0;
    // The mask covers a single processor group, so the count is at most 64. For a process with
    // threads in several groups Windows may report zero masks, which ends as 1 below.
    if (!GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask)) return 1;
    int count = 0;
    // Each step clears the lowest set bit, so the loop runs once per processor: 1011 -> 1010 ->
    // 1000 -> 0 counts 3.
    for (; process_mask != 0; process_mask &= process_mask - 1) ++count;
    return count > 0 ? count : 1;
}

bool start_thread(thread_handle* handle, void (*run)(void* argument), void* argument) {
    // Filled in before the start, since thread_entry may read the record at once.
    handle->run = run;
    handle->argument = argument;
    // _beginthreadex rather than CreateThread: the C runtime sets up its own state
    // for the thread (errno, stdio locks).
    std::uintptr_t started = _beginthreadex(nullptr, 0, thread_entry, handle, 0, nullptr);
    // _beginthreadex answers 0 on failure, so a refused start leaves id 0, which is no handle to
    // join.
    handle->id = started;
    return started != 0;
}

void join_thread(thread_handle* handle) {
    HANDLE thread = reinterpret_cast<HANDLE>(handle->id);
    // The wait comes before the close: closing the handle neither stops the thread nor waits for
    // it.
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
}

void make_lock(thread_lock* lock) {
    InitializeSRWLock(srw_of(lock));
}

void end_lock(thread_lock*) {}  // a slim lock holds nothing to release

void take_lock(thread_lock* lock) {
    // Taken exclusively, which give_lock and wait_condition both rely on. A thread that takes it
    // twice blocks itself.
    AcquireSRWLockExclusive(srw_of(lock));
}

void give_lock(thread_lock* lock) {
    ReleaseSRWLockExclusive(srw_of(lock));
}

void make_condition(thread_condition* condition) {
    InitializeConditionVariable(variable_of(condition));
}

void end_condition(thread_condition*) {}

void wait_condition(thread_condition* condition, thread_lock* lock, int milliseconds) {
    // Every negative value is mapped to INFINITE; a plain cast would do so for -1 alone, and turn
    // -2 into a limit of about 49 days.
    DWORD limit = milliseconds < 0 ? INFINITE : static_cast<DWORD>(milliseconds);
    // The final 0 says the lock is held exclusively, as take_lock holds it. A timeout is not
    // reported to the caller.
    SleepConditionVariableSRW(variable_of(condition), srw_of(lock), limit, 0);
}

void wake_one(thread_condition* condition) {
    // Has no effect when no thread is waiting, so a waiter must test its state under the lock
    // before it sleeps.
    WakeConditionVariable(variable_of(condition));
}

void wake_all(thread_condition* condition) {
    WakeAllConditionVariable(variable_of(condition));
}
