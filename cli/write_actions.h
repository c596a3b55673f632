// write_actions.h -- the modes that write a file: compressing (the default) and
// restoring (-d), each on one FILE argument.
#ifndef EON_CLI_WRITE_ACTIONS_H
#define EON_CLI_WRITE_ACTIONS_H

#include "input_file.h"
#include "options.h"

int compress_file(const file_argument& argument, const cli_options& options);  // default mode
int restore_file(const file_argument& argument, const cli_options& options);   // -d

#endif  // EON_CLI_WRITE_ACTIONS_H
