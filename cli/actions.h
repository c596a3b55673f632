// actions.h -- what the tool does with one FILE argument, one function per mode,
// and the input handling they share.
//
// Each action reports its own errors and warnings and answers the file's status
// (EXIT_STATUS_OK, _ERROR or _WARNING); main keeps the worst one.
#ifndef EON_CLI_ACTIONS_H
#define EON_CLI_ACTIONS_H

#include "options.h"
#include "platform.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "engine.h"

// One FILE to work on: an argument as given, or a file met in a folder walk (-r).
struct file_argument {
    std::string path;             // "-" is standard input
    std::string relative_folder;  // walk only: its folder below the one given ("" at the top)
    bool walked;                  // met in a walk: links are not followed, and files of
                                  // the wrong kind for the mode are skipped
};

// One input as the engine sees it.
struct input_file {
    std::string name;  // for messages: the argument (printable_name), or "(stdin)"
    std::string path;  // what the engine reads: the file, or the copy of stdin
    file_info info;    // of path
    bool from_stdin;
    temp_file stdin_copy;         // from_stdin: the copy (its descriptor -1 when none)
    bool walked;                  // as file_argument
    std::string relative_folder;  // as file_argument
};

// Resolves an argument: "-" is copied into a temporary file (up to what the mode can
// take; when restoring, testing or listing, only its first bytes unless they begin
// an eon file); directories, devices and symbolic links (unless -f, and never in a
// walk) are skipped with a warning. Answers 0 (the input is ready) or the status
// already reported.
int open_input(const file_argument& argument, const cli_options& options, input_file* input);

// Releases what open_input took (the copy of stdin).
void close_input(input_file* input);

// Opens an argument, runs action on it when it is ready, and releases it. Answers
// the status of open_input or of the action.
int with_input(const file_argument& argument, const cli_options& options,
               int (*action)(const input_file&, const cli_options&));

// The action of the run's mode, applied to one FILE.
typedef int (*file_action)(const file_argument& argument, const cli_options& options);

// Runs action on an argument, or with -r on every entry below a folder it names,
// in name order (see folder_walk.cpp). Answers the worst status.
int for_each_file(const std::string& argument, const cli_options& options, file_action action);

// The options every engine call of this run gets: diagnostics to stdout only with
// --diagnostics, and progress reports into line (which may be nullptr).
operation_options engine_options(const cli_options& options, void* progress_context);

// Where one engine call puts its output: into output_path, into stream (restoring
// only), or nowhere (discard: restoring only, decode and check); and where the
// engine tells what it found beyond its result (report: nullptr for nowhere).
struct engine_output {
    const char* path;
    std::FILE* stream;
    bool discard;
    operation_report* report;
};

// Runs one compression or restoration (operation) of input with the run's progress
// line; shown_total as for progress_begin. Stops the run if an interrupt arrived
// meanwhile. Answers the engine's result and the seconds it took; errno is left as
// the engine left it (why a write to a stream failed).
int run_with_progress(const input_file& input, const cli_options& options, int operation,
                      const engine_output& output, std::int64_t shown_total, double* seconds);

// read_eon_header_info for the input, by the path the engine is given. Answers its
// result.
int read_header_info(const input_file& input, eon_header_info* info);

// The engine's file kind (KIND_*) or its detection failure (500, 501).
int detect_kind(const input_file& input, const cli_options& options);

// Reports a detection failure (500, 501) or an engine's open failure (100, 200) with
// the system's reason, found by opening the file once more. Answers
// EXIT_STATUS_ERROR.
int report_input_failure(const input_file& input, int result);

// In a walk, the files that are not eon files are skipped when restoring, testing
// or listing. Answers 0 when input (of detected kind) is to be worked on, otherwise
// the status reported: a warning for a skipped file, an error for a failed
// detection or a plain file named as FILE (0e2 files: see restore_0e2).
int refuse_unless_eon(const input_file& input, const cli_options& options, int kind);

// For a 0e2 file the engine is asked all the same, so that its own answer (600,
// not available) is what the user sees. Answers the status reported.
int restore_0e2(const input_file& input, const cli_options& options);

// Where -t, -l and --detect print their lines: stdout, or stderr when stdout
// carries the engine's diagnostics.
std::FILE* report_stream(const cli_options& options);

int compress_file(const file_argument& argument, const cli_options& options);  // default mode
int restore_file(const file_argument& argument, const cli_options& options);   // -d
int test_file(const file_argument& argument, const cli_options& options);      // -t
int list_file(const file_argument& argument, const cli_options& options);      // -l
int detect_file(const file_argument& argument, const cli_options& options);    // --detect

// -l: the totals line over the rows printed, when there were several.
void list_totals(const cli_options& options);

#endif  // EON_CLI_ACTIONS_H
