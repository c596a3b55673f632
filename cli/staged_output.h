// staged_output.h -- an output under construction and putting it in place.
//
// Every output the tool writes is first a temporary file of its own in the target
// folder (interrupt_cleanup.h, platform.h): on Linux without a name, on Windows
// marked for deletion, otherwise named .NAME.eon-unfinished-XXXXXX after its target
// NAME. The engine writes into its stream; only a complete output gets its name.
// Data bound for standard output goes there as it is coded, with no file between.
#ifndef EON_CLI_STAGED_OUTPUT_H
#define EON_CLI_STAGED_OUTPUT_H

#include "platform.h"

#include <cstdint>
#include <string>

struct staged_output {
    temp_file file;    // what the engine writes into
    std::string stem;  // the start of a temporary name beside the target
};

// Opens the temporary file for the output final_path, in its folder. Answers 0, or
// errno (nothing is then made).
int begin_staged_output(const std::string& final_path, staged_output* staged);

// Flushes the file to disk when sync is set, and gives it the permission bits
// (read-only attribute) and times of source, or without a source those of any new
// file. Answers 0 or errno.
int finish_staged_output(staged_output* staged, const file_info* source, bool sync);

// Gives the finished file the name final_path, replacing an existing file only when
// replace is set; with sync, the folder's new entry is then flushed too, and
// entry_flushed says whether that worked (a failure there changes nothing on disk:
// the output is in place). Called with interrupts held back. The file is closed, or
// removed when it did not get its name, whatever happens. Answers 0, EEXIST
// (final_path appeared meanwhile; kept), or errno.
int commit_staged_output(staged_output* staged, const std::string& final_path, bool replace,
                         bool sync, bool* entry_flushed);

// Closes and removes the file.
void discard_staged_output(staged_output* staged);

// The start of a temporary name beside path: ".", its name, and tag, its name cut
// short where the whole would pass the 255 bytes a name may have.
std::string temp_stem(const std::string& path, const std::string& tag);

#endif  // EON_CLI_STAGED_OUTPUT_H
