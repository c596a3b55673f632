// staged_output.h -- an output under construction and putting it in place.
//
// Every file the tool creates lives first in a private temporary folder (a new
// folder of its own) inside the target folder; the engine writes there, including any
// temporary file of its own, and only a complete output is renamed out of it.
// Removing that folder therefore removes every trace of an unfinished output.
#ifndef EON_CLI_STAGED_OUTPUT_H
#define EON_CLI_STAGED_OUTPUT_H

#include "platform.h"

#include <string>

// The start of every private folder's name; a folder walk (-r) never enters one.
constexpr char STAGING_PREFIX[] = ".eon-";

struct staged_output {
    std::string temp_folder;  // private folder inside the target folder
    std::string temp_path;    // the file the engine is told to write
};

// Makes the private folder inside target_folder. Answers 0, or errno (the folder is
// then not made).
int begin_staged_output(const std::string& target_folder, staged_output* staged);

// Copies the permission bits (read-only attribute) and times of source (when not
// null) to the staged file, flushes it to disk when sync is set, and moves it to
// final_path, replacing an existing file only when replace is set; with sync, the folder's new
// entry is then flushed too, and entry_flushed says whether that worked (a failure there changes
// nothing on disk: the output is in place). An interrupt that arrived before the
// rename ends the run there (exit_if_interrupted). The private folder is removed
// whatever happens. Answers 0, EEXIST (final_path appeared meanwhile; kept), or errno.
int commit_staged_output(staged_output* staged, const std::string& final_path,
                         const file_info* source, bool replace, bool sync, bool* entry_flushed);

// Removes the private folder and everything in it.
void discard_staged_output(staged_output* staged);

#endif  // EON_CLI_STAGED_OUTPUT_H
