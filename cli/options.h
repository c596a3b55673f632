// options.h -- what the command line of the eon tool asks for.
//
// parse_arguments turns argv into a cli_options record and catches every usage
// error before any file is touched; options.cpp also holds the text of --help.
#ifndef EON_CLI_OPTIONS_H
#define EON_CLI_OPTIONS_H

#include "exit_status.h"

#include <string>
#include <vector>

// parse_arguments only: --help or --version has been answered, exit with 0.
constexpr int PARSE_DONE = -1;

enum class cli_mode { compress, decompress, test, list, detect };

enum class progress_choice { automatic, forced, off };

struct cli_options {
    cli_mode mode = cli_mode::compress;
    const char* output_path = nullptr;  // -o: the one output file ("-o -" sets to_stdout)
    const char* output_dir = nullptr;   // --output-dir: folder for every output
    bool to_stdout = false;             // -c
    bool force = false;                 // -f
    bool remove_input = false;          // --rm; -k clears it (the later one counts)
    bool recursive = false;             // -r: walk folders given as FILE
    bool diagnostics = false;           // --diagnostics: engine texts to stdout
    bool write_check = true;            // off with --no-check: no check trailer written
    int threads = 0;                    // -T: engine threads; 0 every usable processor
    bool quiet = false;                 // -q
    bool verbose = false;               // -v
    progress_choice progress = progress_choice::automatic;
    std::vector<std::string> files;  // as given (patterns expanded); "-" is standard input
};

// Fills options from argv. Answers 0 (go on), PARSE_DONE (help or version was
// printed to stdout) or EXIT_STATUS_USAGE (the message and the usage text have been
// written to stderr). FILE arguments with wildcards are expanded where the shell does
// not (expand_wildcards in platform.h). An empty file list becomes {"-"}.
int parse_arguments(int argc, char** argv, cli_options* options);

// True when compressed or restored data goes to standard output: -c, or standard
// input without -o.
bool writes_data_to_stdout(const cli_options& options);

#endif  // EON_CLI_OPTIONS_H
