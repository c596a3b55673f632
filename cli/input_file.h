// input_file.h -- the input side that every action shares: one FILE argument
// resolved into an input the engine reads, the library's calls for it (eon.h), its
// detected kind and what restoring does with that kind, and the messages for an input
// the engine could not open. Detection and the 0e2 files are the wizard's formats,
// which eon.h leaves out: they alone go through the engine's own entry.
//
// Each action reports its own errors and warnings and answers the file's status
// (EXIT_STATUS_OK, _ERROR or _WARNING); main keeps the worst one.
#ifndef EON_CLI_INPUT_FILE_H
#define EON_CLI_INPUT_FILE_H

#include "options.h"
#include "platform.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "engine.h"
#include "eon.h"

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
    file_info info;    // of path (streamed: kind regular, size unknown: 0)
    bool from_stdin;
    // Standard input that the engine reads itself, once and in order (every mode but
    // --detect): no copy, no path, and no look at it before the engine's (info unknown:
    // kind regular, size 0).
    bool streamed;
    temp_file stdin_copy;         // from_stdin and not streamed: the copy (its descriptor -1
                                  // when none)
    bool walked;                  // as file_argument
    std::string relative_folder;  // as file_argument
};

// Resolves an argument: "-" is read by the engine itself, as it comes, in every mode
// but --detect, which reads a copy of it in a temporary file; directories, devices and
// symbolic links (unless -f, and never in a walk) are skipped with a warning. Answers
// 0 (the input is ready) or the status already
// reported.
int open_input(const file_argument& argument, const cli_options& options, input_file* input);

// Releases what open_input took (the copy of stdin).
void close_input(input_file* input);

// Opens an argument, runs action on it when it is ready, and releases it. With
// eon_only the action runs only on an eon file: refuse_unless_eon decides, and for
// a 0e2 file named as FILE the engine answers instead (restore_0e2). Answers the
// status of open_input, of the refusal or of the action.
int with_input(const file_argument& argument, const cli_options& options, bool eon_only,
               int (*action)(const input_file&, const cli_options&));

// Where one engine call puts its output: into stream, or nowhere (discard: restoring
// only, decode and check); and where the library tells what it found beyond its
// result, the system's reason for a failure among it (report).
struct engine_output {
    std::FILE* stream;
    bool discard;
    eon_file_report* report;
};

// What one engine call took: seconds, and the units of work it reported last (a
// restore's restored bytes).
struct engine_run {
    double seconds;
    std::int64_t done;
};

// Runs one compression or restoration (operation: OP_HUFFMAN_COMPRESS or
// OP_HUFFMAN_DECOMPRESS) of input through the library's stream calls, with the run's
// progress line; shown_total as for progress_begin. Stops the run if an interrupt
// arrived meanwhile. Answers the library's result, bytes ignored after the data told
// by the report alone (EON_IGNORED_BYTES answers RESULT_OK), and what the call took in
// *run.
int run_with_progress(const input_file& input, const cli_options& options, int operation,
                      const engine_output& output, std::int64_t shown_total, engine_run* run);

// The library's header information of the input (eon_file_info, or eon_stream_info of
// standard input). Answers its result, bytes after the last member told by
// info->ignored_bytes alone (RESULT_OK); info->system_error the system's reason where
// the file could not be opened or the stream read.
int read_header_info(const input_file& input, eon_info* info);

// The engine's answer about an input's kind: its file kind (KIND_*) or its detection
// failure (500, 501), with the system's reason where it could not open the file.
struct detection {
    int kind;
    int system_error;
};
detection detect_kind(const input_file& input, const cli_options& options);

// detect_kind as restoring sees it: KIND_EON only where the first header is whole and
// valid too, so that a text that begins "eon;2024;" is no eon file (KIND_PLAIN).
detection eon_kind(const input_file& input, const cli_options& options);

// Reports a detection failure (500, 501) or an engine's open failure (100, 200) with
// the system's reason the engine gave (system_error; 0: none). Answers
// EXIT_STATUS_ERROR.
int report_input_failure(const input_file& input, int result, int system_error);

// The engine's refusal of a streamed input that it read (no file was looked at
// before): 204 with no member read is no eon file, and where reading it failed the
// system's reason says why. Answers the status reported, or 0 where the result is
// none of those (the caller reports it).
int report_streamed_refusal(const input_file& input, int result, std::int64_t members,
                            int system_error);

// What restoring, testing and listing do with an input of the detected kind, decided
// and, for a refusal, reported: 0, an eon file to work on; ANSWER_BY_ENGINE, a 0e2
// file named as FILE, which the engine is asked about all the same (restore_0e2);
// PASSED_OVER, a file that is not an eon file met in a walk, skipped without a word
// (with verbose, a note names it) and without a status of its own; otherwise the
// status reported. A failed detection or a plain file named as FILE is an error.
constexpr int ANSWER_BY_ENGINE = -1;
constexpr int PASSED_OVER = -2;
int refuse_unless_eon(const input_file& input, const detection& found, bool verbose);

// Asks the engine to restore a 0e2 file, so that its own answer (600, not available)
// is what the user sees. Answers the status reported.
int restore_0e2(const input_file& input, const cli_options& options);

#endif  // EON_CLI_INPUT_FILE_H
