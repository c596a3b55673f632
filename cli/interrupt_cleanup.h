// interrupt_cleanup.h -- the interrupts the tool acts on (SIGINT, SIGTERM, SIGHUP,
// SIGQUIT, SIGXCPU; on Windows Ctrl-C, Ctrl-Break and the closing of the console) and
// the temporary files that an interrupt removes.
//
// Every temporary file is made through make_temp_file, so that this one list knows
// those that have a name: whatever is unfinished when a signal arrives goes with it.
// Files without a name (Linux), or marked for deletion (Windows), go with the
// process even when it is killed outright. No run removes any file it did not make.
#ifndef EON_CLI_INTERRUPT_CLEANUP_H
#define EON_CLI_INTERRUPT_CLEANUP_H

#include "platform.h"

#include <string>

// create_temp_file (platform.h), with its name, if it has one, on the list. Answers 0
// or errno.
int make_temp_file(const std::string& folder, const std::string& stem, temp_use use,
                   temp_file* file);

// Closes the file and removes it, and takes it off the list. Answers close's errno,
// or 0.
int discard_temp_file(temp_file* file);

// name_temp_file, and its temporary name off the list once it has its own. Called
// with interrupts held back (hold_interrupts in platform.h). Answers 0 or errno.
int put_temp_file_in_place(temp_file* file, const std::string& final_path, const std::string& stem,
                           bool replace, bool write_through);

// Installs the handlers of those interrupts (watch_interrupts in platform.h): signals
// ignored at start stay ignored, and SIGPIPE is ignored, so that a closed pipe becomes
// a write error (EPIPE) that is cleaned up like any other. On POSIX an interrupt ends
// the run at once, wherever it is blocked, unless interrupts are held back.
void install_interrupt_handlers();

// True once one of those interrupts has been noted.
bool interrupt_requested();

// When an interrupt has been noted: removes every temporary file and ends the
// process by that signal (on Windows with status 128 + its number). Called wherever
// waiting is safe: the engine's progress callback, after each engine call, before
// each file, inside copy loops.
void exit_if_interrupted();

// When a write to standard output failed with error_number EPIPE (its reader has
// gone, as `| head` does): removes every temporary file and ends the process by
// SIGPIPE, quietly, as a pipeline expects. Where SIGPIPE was ignored at start the
// closed pipe stays an ordinary write error, and this returns.
void exit_if_reader_gone(int error_number);

#endif  // EON_CLI_INTERRUPT_CLEANUP_H
