// output_files.h -- output names, temporary files, renaming into place, and the
// cleanup that a failure or an interrupt (SIGINT, SIGTERM, SIGHUP) triggers.
//
// Every file the tool creates lives first in a private temporary folder (made with
// mkdtemp) inside the target folder; the engine writes there, including any
// temporary file of its own, and only a complete output is renamed out of it.
// Removing that folder therefore removes every trace of an unfinished output.
#ifndef EON_CLI_OUTPUT_FILES_H
#define EON_CLI_OUTPUT_FILES_H

#include <sys/stat.h>
#include <string>

// The name compression gives: the file name plus ".eon".
std::string compressed_name(const std::string& file_name);

// The name restoring gives: the file name without its last extension. Answers
// false when the name has no "." or nothing is left before it.
bool restored_name(const std::string& file_name, std::string* result);

// The last component of a path, and the folder that holds it ("." when none).
std::string file_name_of(const std::string& path);
std::string folder_of(const std::string& path);

// folder + "/" + name, but name alone for "." so that messages show the name as
// the user would type it.
std::string join_path(const std::string& folder, const std::string& name);

// An output under construction.
struct staged_output {
    std::string temp_folder;  // private folder inside the target folder
    std::string temp_path;    // the file the engine is told to write
};

// Makes the private folder inside target_folder. Answers 0, or errno (the folder is
// then not made).
int begin_staged_output(const std::string& target_folder, staged_output* staged);

// Copies the permission bits and times of source (when not null) to the staged file,
// flushes it to disk when sync is set, and renames it to final_path, replacing an
// existing file only when replace is set. The private folder is removed whatever
// happens. Answers 0, EEXIST (final_path appeared meanwhile; kept), or errno.
int commit_staged_output(staged_output* staged, const std::string& final_path,
                         const struct stat* source, bool replace, bool sync);

// Removes the private folder and everything in it.
void discard_staged_output(staged_output* staged);

// A private folder under $TMPDIR (or /tmp) for the stdin spool and for outputs bound
// for standard output; made on first use, removed by remove_all_temp_folders.
// Answers an empty string (errno set) when it cannot be made.
const std::string& session_temp_folder();

// Copies standard input into a new file in the session folder, which the caller
// unlinks when done (the folder goes at exit anyway). Answers 0 or errno.
int spool_stdin(std::string* spool_path);

// Copies a file to standard output and flushes it. Answers 0 or errno.
int copy_file_to_stdout(const std::string& path);

// Installs the handlers of SIGINT, SIGTERM and SIGHUP (they only note the signal)
// and ignores SIGPIPE, so that a closed pipe becomes a write error that is cleaned
// up like any other.
void install_interrupt_handlers();

// True once one of those signals has arrived.
bool interrupt_requested();

// When a signal has arrived: removes every temporary folder and ends the process by
// that signal. Called wherever waiting is safe: the engine's progress callback,
// after each engine call, inside copy loops.
void exit_if_interrupted();

// Removes every temporary folder still registered (at normal exit).
void remove_all_temp_folders();

#endif  // EON_CLI_OUTPUT_FILES_H
