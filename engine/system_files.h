// system_files.h -- the engine's files as the operating system holds them: paths
// spelled once per operation for the system's calls, opening, 64-bit sizes on every
// target (the 32-bit Windows C runtime included), identity of two paths, exclusive
// creation of a temporary file beside a target, an atomic replace of the target by
// that file, and positional reads and writes. system_files_posix.cpp and
// system_files_windows.cpp implement it; everything else in the engine uses <cstdio>.
//
// A call that fails leaves errno set to the system's reason on every system (on
// Windows the system's own error mapped onto errno, system_files_windows.cpp), so
// that the stage that fails on it can report it (operation_report.system_error).
#ifndef EON_SYSTEM_FILES_H
#define EON_SYSTEM_FILES_H

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>

// ---- Paths -------------------------------------------------------------------------

// The characters of the system's paths: bytes on POSIX, UTF-16 on Windows, whose
// ...W functions reach every name the system can hold.
#ifdef _WIN32
using system_char = wchar_t;
#else
using system_char = char;
#endif

// Room for any path the engine is given, its terminator included: a longer one is
// refused by the system anyway (PATH_MAX on Linux; the "\\?\" paths of long names
// may pass MAX_PATH on Windows, but no caller's name exceeds 4096 bytes).
constexpr int SYSTEM_PATH_CHARS = 4096;

// A path as the system's calls take it, spelled once when an operation begins: the
// bytes as given on POSIX; on Windows the wide name, from UTF-8 or from the ANSI code
// page (code page 932 for the wizard) as the operation's options say. A path that
// cannot be spelled so (bytes that are not UTF-8, too long for the record) names no
// file: every call on it fails with errno set to `error`.
struct system_path {
    system_char name[SYSTEM_PATH_CHARS];  // zero-terminated
    int error;                            // 0, or ENOENT / ENAMETOOLONG: no such path
};

// True when path names a file to ask the system about; false, with errno set to the
// path's error, when it names none.
inline bool path_usable(const system_path& path) {
    if (path.error == 0) return true;
    errno = path.error;
    return false;
}

// Spells path (zero-terminated; UTF-8 when utf8 is set, else in the system's ANSI
// code page) for the system's calls; nullptr, a path the operation does not use,
// names no file. Elsewhere than on Windows both spellings are bytes.
void spell_path(const char* path, bool utf8, system_path* spelled);

// ---- Files by path -----------------------------------------------------------------

// fopen of the path; mode is "rb" or "wb".
std::FILE* open_file(const system_path& path, const char* mode);

// 1 when both paths name the same existing file (also through a hard link or a
// different spelling), 0 otherwise, including when either does not exist.
int paths_name_same_file(const system_path& a, const system_path& b);

// 1 when path names an existing file that is neither a regular file nor a folder
// (a device such as /dev/null, a pipe): such a target is written in place, never
// replaced by a renamed file.
int path_is_special_file(const system_path& path);

// Creates a new, empty file in the folder of target under a name that did not exist
// (no longer than the target's own name, when that is short), opens it for binary
// writing and stores its path in *temp. Answers the stream, or nullptr when no such
// file can be made.
std::FILE* create_temp_beside(const system_path& target, system_path* temp);

// Puts the file at temp in place of target (replacing an existing file) in one
// step; 0 on success, -1 otherwise.
int replace_file(const system_path& temp, const system_path& target);

// Removes a file; errors are ignored (used to drop temporary files).
void remove_file(const system_path& path);

// The system's part of create_temp_beside (system_files.cpp chooses the names):
//   path_folder_length  the characters of name's folder, its last separator included
//                       ("/"; on Windows also "\" and the ":" of a drive), 0 for none
//   create_new_file     creates the file at path, which must not exist, for writing:
//                       its descriptor, or -1 (errno EEXIST: the name was taken
//                       meanwhile, and another name may do)
//   stream_of           a binary writing stream on the descriptor, or nullptr after
//                       closing it
int path_folder_length(const system_char* name);
int create_new_file(const system_path& path);
std::FILE* stream_of(int descriptor);

// ---- Open streams ------------------------------------------------------------------

// Size of an open stream's file in bytes, or -1 when it cannot be told.
std::int64_t stream_file_size(std::FILE* stream);

// The stream's 64-bit position from its start, or -1 when it cannot be told.
std::int64_t stream_position(std::FILE* stream);

// Repositions a stream to a 64-bit offset from its start; 0 on success.
int seek_stream(std::FILE* stream, std::int64_t offset);

// 1 when the stream's file is a regular file, which positional reads and writes reach
// at any offset; 0 for devices, pipes and what cannot be told.
int stream_is_regular_file(std::FILE* stream);

// Where the stream is a pipe, widens its buffer (to 1 MiB on Linux), so that a
// reader or writer moving megabytes wakes the other side less often; does nothing
// elsewhere, or where the system refuses.
void widen_pipe(std::FILE* stream);

// Positional I/O on the stream's file, which leaves the stream's own position and
// buffer alone, so that several threads may read or write one file at once. Data
// that the stream buffers is not seen: flush it first.
//   read_at   reads up to n bytes at offset; answers the bytes read (fewer only at
//             the end of the file), or -1 on a read error
//   write_at  writes the n bytes at offset; 0 on success, -1 otherwise
std::int64_t read_at(std::FILE* stream, std::int64_t offset, void* buffer, std::size_t n);
int write_at(std::FILE* stream, std::int64_t offset, const void* buffer, std::size_t n);

#endif  // EON_SYSTEM_FILES_H
