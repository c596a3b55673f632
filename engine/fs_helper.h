// fs_helper.h -- the engine's file-system helper: the one place that knows the
// operating system. Everything else in the engine uses only <cstdio>.
//
// Opening files, 64-bit sizes on every target (the 32-bit Windows C runtime
// included), identity of two paths, exclusive creation of a temporary file beside a
// target, and an atomic replace of the target by that file.
//
// Every path comes with utf8_path: set, the path is UTF-8 (operation_options.
// utf8_paths), which Windows opens by its wide name; clear, it is in the system's
// ANSI code page (code page 932 for the wizard), as run_operation takes it. Elsewhere
// paths are bytes and the flag changes nothing.
#ifndef EON_FS_HELPER_H
#define EON_FS_HELPER_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

// fopen with the path spelled as utf8_path says; mode is "rb" or "wb".
std::FILE* open_file(const char* path, const char* mode, bool utf8_path);

// Size of an open stream's file in bytes, or -1 when it cannot be told.
std::int64_t stream_file_size(std::FILE* stream);

// Repositions a stream to a 64-bit offset from its start; 0 on success.
int seek_stream(std::FILE* stream, std::int64_t offset);

// 1 when both paths name the same existing file (also through a hard link or a
// different spelling), 0 otherwise, including when either does not exist.
int paths_name_same_file(const char* path_a, const char* path_b, bool utf8_paths);

// 1 when path names an existing file that is neither a regular file nor a folder
// (a device such as /dev/null, a pipe): such a target is written in place, never
// replaced by a renamed file.
int path_is_special_file(const char* path, bool utf8_path);

// Creates a new, empty file in the folder of target_path under a name that did not
// exist, opens it for binary writing and stores its path in temp_path (room for
// temp_capacity bytes). Answers the stream, or nullptr when no such file can be made.
std::FILE* create_temp_beside(const char* target_path, char* temp_path, int temp_capacity,
                              bool utf8_paths);

// Puts the file at temp_path in place of target_path (replacing an existing file)
// in one step; 0 on success.
int replace_file(const char* temp_path, const char* target_path, bool utf8_paths);

// Removes a file; errors are ignored (used to drop temporary files).
void remove_file(const char* path, bool utf8_path);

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

// 1 when the stream's file is a regular file, which positional reads and writes reach
// at any offset; 0 for devices, pipes and what cannot be told.
int stream_is_regular_file(std::FILE* stream);

// Positional I/O on the stream's file, which leaves the stream's own position and
// buffer alone, so that several threads may read or write one file at once. Data
// that the stream buffers is not seen: flush it first.
//   read_at   reads up to n bytes at offset; answers the bytes read (fewer only at
//             the end of the file), or -1 on a read error
//   write_at  writes the n bytes at offset; 0 on success, -1 otherwise
std::int64_t read_at(std::FILE* stream, std::int64_t offset, void* buffer, std::size_t n);
int write_at(std::FILE* stream, std::int64_t offset, const void* buffer, std::size_t n);

#endif  // EON_FS_HELPER_H
