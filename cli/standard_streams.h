// standard_streams.h -- standard input through a file for the modes that read eon
// files: the three descriptors held open, the session's private temporary folder, and
// the spool that gives the engine a named copy of standard input.
#ifndef EON_CLI_STANDARD_STREAMS_H
#define EON_CLI_STANDARD_STREAMS_H

#include <cstdint>
#include <string>

// Gives each of descriptors 0-2 that is closed at start the null device, so that no
// file opened later (an output, the spool) gets it and receives what is meant for
// that stream, such as the progress line (hold_standard_streams in platform.h).
// Called first thing in main.
void hold_standard_descriptors();

// A private folder under temp_parent_folder (platform.h) for the stdin spool; made on
// first use, removed by remove_all_temp_folders. Answers an empty string (errno set) when it cannot
// be made.
const std::string& session_temp_folder();

// Answers of spool_stdin besides 0 and errno values (which are positive).
// clang-format off
constexpr int COPY_TOO_LARGE = -1;  // standard input reached the limit; the rest is not read
constexpr int COPY_NO_ROOM   = -2;  // the file system of the session folder is full
// clang-format on

// Copies standard input into a new file in the session folder, which the caller
// unlinks when done (the folder goes at exit anyway), stopping once the copy would
// hold limit bytes and before the folder's file system is full. Answers 0,
// COPY_TOO_LARGE, COPY_NO_ROOM or errno.
int spool_stdin(std::string* spool_path, std::int64_t limit);

#endif  // EON_CLI_STANDARD_STREAMS_H
