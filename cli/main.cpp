// main.cpp -- the eon command-line tool: choose the language, parse, refuse
// compressed data to or from a terminal, run the chosen action on each FILE, exit
// with the worst status.
#include "folder_walk.h"
#include "interrupt_cleanup.h"
#include "messages.h"
#include "options.h"
#include "output_folders.h"
#include "platform.h"
#include "read_actions.h"
#include "standard_streams.h"
#include "translation.h"
#include "write_actions.h"

#include <cerrno>

namespace {

// Compressed data on a terminal helps nobody and may upset it; restored data is what
// the user wants to read there (eon -dc notes.txt.eon), as with the other tools.
bool refuse_terminal_output(const cli_options& options) {
    return options.mode == cli_mode::compress && writes_data_to_stdout(options) && !options.force &&
           is_terminal(standard_stream::output);
}

// Keys typed at a terminal make no eon file, and a tool waiting for them looks
// hung. Compressed data is refused even with -f; other data -f reads anyway.
int refuse_terminal_input(const cli_options& options) {
    bool reads_stdin = false;
    for (const std::string& file : options.files) reads_stdin = reads_stdin || file == "-";
    if (!reads_stdin || !is_terminal(standard_stream::input)) return 0;
    bool compressed = options.mode == cli_mode::decompress || options.mode == cli_mode::test ||
                      options.mode == cli_mode::list;
    if (compressed) return report_warning(translate("compressed data not read from a terminal"));
    if (options.force) return 0;
    return report_warning(translate("data not read from a terminal (-f reads it anyway)"));
}

// Sends out what stdio still holds: a failed write of any output, the help text
// included, is an error. Answers status, or EXIT_STATUS_ERROR after reporting one.
int flush_standard_output(int status) {
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        exit_if_reader_gone(errno);
        return report_error(
            "(stdout)", formatted(translate("write error: %s"), system_error_text(errno).c_str()));
    }
    return status;
}

// The user's language for every text from here on, the system's words for errors
// included.
void choose_language() {
    message_language language = user_message_language();
    set_message_language(language);
    if (language == message_language::japanese) use_system_language_for_errors();
}

}  // namespace

int tool_main(int argc, char** argv) {
    hold_standard_descriptors();
    choose_language();
    cli_options options;
    int status = parse_arguments(argc, argv, &options);
    if (status != 0) return status == PARSE_DONE ? flush_standard_output(EXIT_STATUS_OK) : status;
    if (options.quiet) silence_warnings();
    // The input first: its refusal of compressed data stands even with the -f that
    // the output's refusal offers.
    status = refuse_terminal_input(options);
    if (status != 0) return status;
    if (refuse_terminal_output(options)) {
        return report_warning(
            translate("compressed data not written to a terminal (-f writes it anyway)"));
    }
    // An output name that the system cannot give a file is told before any work.
    if (options.output_path != nullptr && refuse_unusable_output_name(options.output_path) != 0) {
        return EXIT_STATUS_ERROR;
    }
    install_interrupt_handlers();

    file_action action = compress_file;
    // clang-format off
    switch (options.mode) {
    case cli_mode::compress:   action = compress_file; break;
    case cli_mode::decompress: action = restore_file; break;
    case cli_mode::test:       action = test_file; break;
    case cli_mode::list:       action = list_file; break;
    case cli_mode::detect:     action = detect_file; break;
    }
    // clang-format on
    // An interrupt is acted upon before each file, not after one: once an output is
    // in place its file is finished, and a run with nothing left to do ends as usual.
    for (const std::string& file : options.files) {
        exit_if_interrupted();
        status = worse_status(status, for_each_file(file, options, action));
    }
    if (options.mode == cli_mode::list) list_totals(options);
    return flush_standard_output(status);
}
