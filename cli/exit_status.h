// exit_status.h -- the statuses the tool exits with, which each file's work answers
// too: the worst one of the run is the exit status.
#ifndef EON_CLI_EXIT_STATUS_H
#define EON_CLI_EXIT_STATUS_H

// clang-format off
constexpr int EXIT_STATUS_OK      = 0;
constexpr int EXIT_STATUS_ERROR   = 1;
constexpr int EXIT_STATUS_WARNING = 2;   // a file skipped or refused
constexpr int EXIT_STATUS_USAGE   = 64;  // EX_USAGE of sysexits.h
// clang-format on

// An error (1) outranks a warning (2), which outranks success (0).
inline int worse_status(int a, int b) {
    if (a == EXIT_STATUS_ERROR || b == EXIT_STATUS_ERROR) return EXIT_STATUS_ERROR;
    return a > b ? a : b;
}

#endif  // EON_CLI_EXIT_STATUS_H
