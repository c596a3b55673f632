// interrupt_cleanup.h -- the interrupts the tool acts on (SIGINT, SIGTERM, SIGHUP,
// SIGQUIT, SIGXCPU; on Windows Ctrl-C, Ctrl-Break and the closing of the console) and
// the temporary folders that an interrupt, or the normal exit, removes.
//
// Every temporary folder is made through make_temp_folder, so that this one list
// knows all of them: whatever is unfinished when a signal arrives goes with it. What
// no handler can clean up (SIGKILL) a later run removes: each folder's name carries
// the process id of its run.
#ifndef EON_CLI_INTERRUPT_CLEANUP_H
#define EON_CLI_INTERRUPT_CLEANUP_H

#include <string>

// Makes parent/prefixPID-XXXXXX (make_unique_folder) and registers it. First removes, once
// per run and folder, the folders of that shape in parent that are this user's and
// whose process no longer exists. Answers 0, or errno (the folder is then not made).
int make_temp_folder(const std::string& parent, const char* prefix, std::string* folder);

// Empties and removes a registered folder and forgets it.
void remove_temp_folder(const std::string& folder);

// Removes every temporary folder still registered (at normal exit).
void remove_all_temp_folders();

// Installs the handlers that note those interrupts (watch_interrupts in
// platform.h): signals ignored at start stay ignored, and SIGPIPE is ignored, so that
// a closed pipe becomes a write error (EPIPE) that is cleaned up like any other.
void install_interrupt_handlers();

// True once one of those interrupts has arrived.
bool interrupt_requested();

// When an interrupt has arrived: removes every temporary folder and ends the
// process by that signal (on Windows with status 128 + its number). Called wherever waiting is
// safe: the engine's progress callback, after each engine call, inside copy loops.
void exit_if_interrupted();

// When a write to standard output failed with error_number EPIPE (its reader has
// gone, as `| head` does): removes every temporary folder and ends the process by
// SIGPIPE, quietly, as a pipeline expects. Where SIGPIPE was ignored at start the
// closed pipe stays an ordinary write error, and this returns.
void exit_if_reader_gone(int error_number);

#endif  // EON_CLI_INTERRUPT_CLEANUP_H
