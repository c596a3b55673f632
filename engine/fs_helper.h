// fs_helper.h -- the engine's file-system helper: the one place that knows the
// operating system. Everything else in the engine uses only <cstdio>.
//
// 64-bit sizes on every target (the 32-bit Windows C runtime included), identity of
// two paths, exclusive creation of a temporary file beside a target, and an atomic
// replace of the target by that file.
#ifndef EON_FS_HELPER_H
#define EON_FS_HELPER_H

#include <cstdint>
#include <cstdio>

// Size of an open stream's file in bytes, or -1 when it cannot be told.
std::int64_t stream_file_size(std::FILE* stream);

// Repositions a stream to a 64-bit offset from its start; 0 on success.
int seek_stream(std::FILE* stream, std::int64_t offset);

// 1 when both paths name the same existing file (also through a hard link or a
// different spelling), 0 otherwise, including when either does not exist.
int paths_name_same_file(const char* path_a, const char* path_b);

// 1 when path names an existing file that is neither a regular file nor a folder
// (a device such as /dev/null, a pipe): such a target is written in place, never
// replaced by a renamed file.
int path_is_special_file(const char* path);

// Creates a new, empty file in the folder of target_path under a name that did not
// exist, opens it for binary writing and stores its path in temp_path (room for
// temp_capacity bytes). Answers the stream, or nullptr when no such file can be made.
std::FILE* create_temp_beside(const char* target_path, char* temp_path, int temp_capacity);

// Puts the file at temp_path in place of target_path (replacing an existing file)
// in one step; 0 on success.
int replace_file(const char* temp_path, const char* target_path);

// Removes a file; errors are ignored (used to drop temporary files).
void remove_file(const char* path);

#endif  // EON_FS_HELPER_H
