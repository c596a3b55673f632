// folder_walk.h -- an action applied to one FILE argument, or with -r to every entry
// below a folder it names (folder_walk.cpp).
#ifndef EON_CLI_FOLDER_WALK_H
#define EON_CLI_FOLDER_WALK_H

#include "input_file.h"
#include "options.h"

#include <string>

// The action of the run's mode, applied to one FILE.
typedef int (*file_action)(const file_argument& argument, const cli_options& options);

// Runs action on an argument, or with -r on every entry below a folder it names,
// in name order (see folder_walk.cpp). Answers the worst status.
int for_each_file(const std::string& argument, const cli_options& options, file_action action);

#endif  // EON_CLI_FOLDER_WALK_H
