// standard_streams.h -- standard input through a file for the modes that read eon
// files: the three descriptors held open, and the copy that gives the engine
// standard input as a file it can open (compression reads standard input itself).
#ifndef EON_CLI_STANDARD_STREAMS_H
#define EON_CLI_STANDARD_STREAMS_H

#include "platform.h"

#include <cstdint>
#include <string>

// Gives each of descriptors 0-2 that is closed at start the null device, so that no
// file opened later (an output, the copy of standard input) gets it and receives
// what is meant for that stream, such as the progress line (hold_standard_streams in
// platform.h). Called first thing in main.
void hold_standard_descriptors();

// Answers of copy_stdin besides 0 and errno values (which are positive).
// clang-format off
constexpr int COPY_TOO_LARGE = -1;  // standard input reached the limit; the rest is not read
constexpr int COPY_NO_ROOM   = -2;  // the file system of the temporary folder is full
constexpr int COPY_ENDED     = -3;  // standard input ended before the bytes asked for
// clang-format on

// Makes the file that holds a copy of standard input, in temp_parent_folder: without
// a name where the system allows, else eon-stdin-XXXXXX. The caller discards it
// (discard_temp_file). Answers 0 or errno.
int begin_stdin_copy(temp_file* copy);

// Copies standard input on into copy, whose first *copied bytes it holds, until it
// holds until bytes (0), or standard input ends (COPY_ENDED), stopping before it
// would hold limit bytes (COPY_TOO_LARGE) and before the temporary folder's file
// system is full (COPY_NO_ROOM). Answers one of those, or errno.
int copy_stdin(const temp_file& copy, std::int64_t until, std::int64_t limit, std::int64_t* copied);

#endif  // EON_CLI_STANDARD_STREAMS_H
