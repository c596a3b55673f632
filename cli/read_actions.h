// read_actions.h -- the modes that write no file: testing (-t), listing (-l) and
// telling the kind (--detect), each on one FILE argument.
#ifndef EON_CLI_READ_ACTIONS_H
#define EON_CLI_READ_ACTIONS_H

#include "input_file.h"
#include "options.h"

int test_file(const file_argument& argument, const cli_options& options);    // -t
int list_file(const file_argument& argument, const cli_options& options);    // -l
int detect_file(const file_argument& argument, const cli_options& options);  // --detect

// -l: the totals line over the rows printed, when there were several.
void list_totals(const cli_options& options);

#endif  // EON_CLI_READ_ACTIONS_H
