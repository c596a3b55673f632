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

#endif  // EON_FS_HELPER_H
