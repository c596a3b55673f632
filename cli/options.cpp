// options.cpp -- command-line parsing, usage errors and the --help text.
//
// Every combination that cannot be carried out is refused here, with exit status 64,
// so that the per-file actions never meet a contradiction halfway through a list.
#include "options.h"

#include "messages.h"
#include "platform.h"

#include <getopt.h>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifndef EON_CLI_VERSION
#define EON_CLI_VERSION "0.0.0"
#endif

namespace {

const char USAGE_TEXT[] =
    "Usage: eon [OPTION]... [FILE]...      compress each FILE to FILE.eon beside it\n"
    "       eon -d [OPTION]... [FILE]...   restore each FILE to its name without\n"
    "                                      the last extension\n";

const char HELP_TEXT[] =
    "Started as eoncat, eon restores to standard output (eon -d -c); as uneon, it\n"
    "restores (eon -d).\n"
    "With no FILE, or when FILE is -, read standard input and write standard output.\n"
    "Compression reads standard input into memory 32 MiB at a time, each piece a\n"
    "member of the eon file, coded on every core while the next one is read; a\n"
    "restore first copies standard input into TMPDIR (a full TMPDIR is named in the\n"
    "message). Data for standard output is written as it is coded or decoded, with\n"
    "no file in between: what went out before a failure stays out.\n"
    "\n"
    "Operation:\n"
    "  -d, --decompress       restore eon files\n"
    "  -t, --test             decode each eon FILE fully and write nothing; say 'ok'\n"
    "                         or what is wrong with it (truncated, damaged, check\n"
    "                         failed)\n"
    "  -l, --list             one line per eon FILE: compressed size, uncompressed\n"
    "                         size, space saved (in percent of the uncompressed\n"
    "                         size; negative when the eon file is the larger),\n"
    "                         distinct byte values, check (yes: the file carries\n"
    "                         a check), status (ok, truncated(205) or\n"
    "                         damaged(204)), name; then a totals line when there\n"
    "                         are several; reads only the header and the check,\n"
    "                         not the compressed data\n"
    "      --detect           print 'FILE: KIND' per file, KIND being plain, eon\n"
    "                         or 0e2\n"
    "  -r, --recursive        work on every regular file below each folder given as\n"
    "                         FILE, depth first in byte order of the names;\n"
    "                         compressing skips eon and 0e2 files, the other modes\n"
    "                         skip files that are not eon files; symbolic links\n"
    "                         met there are not followed; with --output-dir the\n"
    "                         outputs keep the folders' layout below DIR, which\n"
    "                         must exist (not with -o)\n"
    "\n"
    "Output:\n"
    "  -o, --output PATH      write the output to PATH (one FILE only); -o - is\n"
    "                         the same as -c; an empty PATH is a usage error\n"
    "      --output-dir DIR   put outputs into DIR instead of beside their inputs\n"
    "                         (DIR not empty)\n"
    "  -c, --stdout           write to standard output and keep the inputs (refused\n"
    "                         when standard output is a terminal, unless -f);\n"
    "                         several files are written one after another, each\n"
    "                         compressed one as members of a single eon file\n"
    "  -f, --force            replace existing outputs, compress files that already\n"
    "                         are eon or 0e2 files (not in a walk of -r), follow a\n"
    "                         symbolic link given as FILE, read data from or write\n"
    "                         it to a terminal\n"
    "      --rm               remove each input once its output is complete\n"
    "                         (not with -c); an input that was replaced or changed\n"
    "                         meanwhile is kept, with a warning, and so is an eon\n"
    "                         file with bytes after its compressed data\n"
    "  -k, --keep             keep the inputs (the default); of -k and --rm the one\n"
    "                         given last counts\n"
    "      --no-check         compress without the check: the eon file then ends\n"
    "                         with its bit stream, as the wizard writes it\n"
    "  -T, --threads N        compress and restore on N threads (0, the default:\n"
    "                         one per processor eon may run on; 1: one thread);\n"
    "                         the output is the same whatever N, and a file of\n"
    "                         1 MiB or less takes one thread\n"
    "      --diagnostics      let the engine write its own diagnostic texts to\n"
    "                         standard output (off otherwise); reports then go to\n"
    "                         standard error; not when standard output carries\n"
    "                         data (-c, or standard input without -o)\n"
    "\n"
    "Messages:\n"
    "  -q, --quiet            no 'ok' lines, no list heading, no progress line\n"
    "                         (unless --progress), no line for bytes ignored after\n"
    "                         the compressed data: errors and warnings only\n"
    "  -v, --verbose          sizes, ratio and MB/s per file: a summary line on\n"
    "                         standard error after compressing or restoring, or\n"
    "                         in the 'ok' line of -t\n"
    "      --progress         show the progress line even when standard error is\n"
    "                         not a terminal\n"
    "      --no-progress      never show the progress line\n"
    "  -h, --help             show this help and exit\n"
    "  -V, --version          show the version and exit\n"
    "\n"
    "Inputs are kept unless --rm is given. Each output is written to a temporary\n"
    "file in its target folder and renamed into place only when complete, so a\n"
    "failure or an interrupt leaves no partial file; it takes the input's permission\n"
    "bits and times, and when eon runs as root its owner and group. An existing\n"
    "output is not replaced without -f. Folders (without -r), devices, and symbolic\n"
    "links (without -f) are skipped, and so are files that an eon file cannot hold:\n"
    "an empty file, one holding a single byte value over and over, or one with a\n"
    "run of one value longer than 2^31 - 2 bytes (result 109). Compressed\n"
    "data is never read from a terminal, nor other data without -f. On a terminal,\n"
    "work that lasts more than about a second shows a progress line on standard\n"
    "error.\n"
    "\n"
    "The check: eon writes after each file's bit stream a trailer holding the XXH3-64\n"
    "checksum of every MiB of the data and of the header, and where each MiB's codes\n"
    "start; -d and -t verify it as they decode (result 208 when the data does not\n"
    "match, 204 when the header or the trailer itself is damaged). Readers that know\n"
    "nothing of it stop before it. Files without it (--no-check, the wizard's) are\n"
    "checked only by the header's byte counts, which catch most damage but not all\n"
    "(such as two bytes swapped). The check finds accidental damage, not deliberate\n"
    "changes. Bytes after the compressed data and its trailer are ignored with a\n"
    "warning: 'eon: FILE: N bytes after the compressed data ignored' (exit status 2).\n"
    "\n"
    "Errors read 'eon: FILE: message (result NNN)', NNN being the engine's result\n"
    "code when the engine answered one; a FILE with control characters in its name\n"
    "is written in the shell's $'...' form ($'a\\nb'). With several files eon carries\n"
    "on after a failure. Exit status: 0 success, 1 an error, 2 a file skipped or\n"
    "refused with a warning (an error outranks a warning), 64 a usage error. An\n"
    "interrupt (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXCPU) removes the unfinished\n"
    "output and ends eon by that signal; one that was ignored when eon started\n"
    "(nohup) stays ignored. The temporary folders of a run that could not clean up\n"
    "(SIGKILL), .eon-PID-XXXXXX beside outputs and eon-PID-XXXXXX in TMPDIR, are\n"
    "removed by the next run that uses that folder once process PID is gone. When\n"
    "the reader of standard output stops early (| head), eon removes its temporary\n"
    "files and ends quietly by SIGPIPE (status 141 in a shell), unless SIGPIPE was\n"
    "ignored when it started.\n"
    "\n"
    "Environment:\n"
    "  TMPDIR                 folder for the copy of standard input that a restore\n"
    "                         reads (default /tmp)\n"
    "  EON_PROGRESS_DELAY_MS  milliseconds of work before the progress line appears\n"
    "                         (default 1000)\n";

}  // namespace

// Long options without a short form get codes above the byte range.
enum {
    OPT_OUTPUT_DIR = 256,
    OPT_RM,
    OPT_DETECT,
    OPT_DIAGNOSTICS,
    OPT_PROGRESS,
    OPT_NO_PROGRESS,
    OPT_NO_CHECK
};

namespace {

const option LONG_OPTIONS[] = {
    {"decompress", no_argument, nullptr, 'd'},
    {"output", required_argument, nullptr, 'o'},
    {"output-dir", required_argument, nullptr, OPT_OUTPUT_DIR},
    {"stdout", no_argument, nullptr, 'c'},
    {"force", no_argument, nullptr, 'f'},
    {"rm", no_argument, nullptr, OPT_RM},
    {"no-check", no_argument, nullptr, OPT_NO_CHECK},
    {"keep", no_argument, nullptr, 'k'},
    {"recursive", no_argument, nullptr, 'r'},
    {"test", no_argument, nullptr, 't'},
    {"list", no_argument, nullptr, 'l'},
    {"detect", no_argument, nullptr, OPT_DETECT},
    {"diagnostics", no_argument, nullptr, OPT_DIAGNOSTICS},
    {"quiet", no_argument, nullptr, 'q'},
    {"verbose", no_argument, nullptr, 'v'},
    {"progress", no_argument, nullptr, OPT_PROGRESS},
    {"no-progress", no_argument, nullptr, OPT_NO_PROGRESS},
    {"threads", required_argument, nullptr, 'T'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

int usage_error(const char* message, const char* detail) {
    if (detail != nullptr) {
        print_text(stderr, "eon: %s: %s\n", message, detail);
    } else {
        print_text(stderr, "eon: %s\n", message);
    }
    print_text(stderr, "%sTry 'eon --help' for more information.\n", USAGE_TEXT);
    return EXIT_STATUS_USAGE;
}

}  // namespace

bool writes_data_to_stdout(const cli_options& o) {
    if (o.mode != cli_mode::compress && o.mode != cli_mode::decompress) return false;
    bool stdin_given = false;
    for (const std::string& file : o.files) stdin_given = stdin_given || file == "-";
    return o.to_stdout || (stdin_given && o.output_path == nullptr);
}

namespace {

// -t, -l and --detect each replace the default action; two of them contradict.
void choose_mode(cli_options* options, cli_mode mode, int* special_modes) {
    if (mode != cli_mode::decompress) ++*special_modes;
    if (options->mode == cli_mode::compress || options->mode == cli_mode::decompress) {
        options->mode = mode;
    }
}

// Checks the combinations once every option is known.
int check_combinations(const cli_options& o, int special_modes) {
    bool reads_only = o.mode == cli_mode::test || o.mode == cli_mode::list ||
                      o.mode == cli_mode::detect;
    // An empty PATH would read as "no -o" further on: standard output, where --rm and
    // the terminal check do not look.
    if (o.output_path != nullptr && *o.output_path == '\0') {
        return usage_error("empty argument", "-o");
    }
    if (o.output_dir != nullptr && *o.output_dir == '\0') {
        return usage_error("empty argument", "--output-dir");
    }
    if (special_modes > 1) return usage_error("-t, -l and --detect exclude each other", nullptr);
    if (reads_only && (o.output_path || o.output_dir || o.to_stdout || o.remove_input)) {
        return usage_error("-o, --output-dir, -c and --rm do not go with -t, -l or --detect",
                           nullptr);
    }
    if (o.output_path && (o.output_dir || o.to_stdout)) {
        return usage_error("-o excludes --output-dir and -c", nullptr);
    }
    if (o.output_path && o.recursive) {
        return usage_error("-o names one output; it does not go with -r", nullptr);
    }
    if (o.output_path && o.files.size() != 1) {
        return usage_error("-o takes exactly one FILE", nullptr);
    }
    if (o.to_stdout && o.remove_input) {
        return usage_error("--rm does not go with -c: the inputs are kept", nullptr);
    }
    bool data_to_stdout = writes_data_to_stdout(o);
    if (o.diagnostics && data_to_stdout) {
        return usage_error("--diagnostics needs standard output, which would carry the data",
                           nullptr);
    }
    return 0;
}

// getopt_long leaves optopt at the letter of a bad short option and at 0 for a bad
// long one, whose text is then the argument just consumed.
const char* offending_option(char** argv) {
    static char short_option[3] = {'-', 0, 0};
    if (optopt != 0 && optopt < 256) {
        short_option[1] = static_cast<char>(optopt);
        return short_option;
    }
    return argv[optind - 1];
}

// The name the tool was started by sets what its options then change: eoncat
// restores to standard output (eon -d -c), uneon restores (eon -d), any other name
// compresses. The last component of argv[0] counts; on Windows, whose names ignore
// case and whose shells leave out ".exe", in any case and with or without ".exe".
void apply_program_name(const char* argv0, cli_options* options) {
    std::string name = argv0 != nullptr ? argv0 : "";
    std::size_t start = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (is_path_separator(name[i])) start = i + 1;
    }
    name.erase(0, start);
#ifdef _WIN32
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".exe") == 0) {
        name.resize(name.size() - 4);
    }
#endif
    if (name == "eoncat" || name == "uneon") options->mode = cli_mode::decompress;
    if (name == "eoncat") options->to_stdout = true;
}

}  // namespace

int parse_arguments(int argc, char** argv, cli_options* options) {
    int special_modes = 0;
    apply_program_name(argc > 0 ? argv[0] : nullptr, options);
    opterr = 0;  // our own messages, followed by the usage text
    for (;;) {
        int c = getopt_long(argc, argv, ":do:cfkrtlqvhVT:", LONG_OPTIONS, nullptr);
        if (c == -1) break;
        switch (c) {
        case 'd': choose_mode(options, cli_mode::decompress, &special_modes); break;
        case 't': choose_mode(options, cli_mode::test, &special_modes); break;
        case 'l': choose_mode(options, cli_mode::list, &special_modes); break;
        case OPT_DETECT: choose_mode(options, cli_mode::detect, &special_modes); break;
        case 'o':
            // As with the other tools, "-" names standard output, not a file.
            if (std::strcmp(optarg, "-") == 0) {
                options->output_path = nullptr;
                options->to_stdout = true;
            } else {
                options->output_path = optarg;
            }
            break;
        case OPT_OUTPUT_DIR: options->output_dir = optarg; break;
        case 'c': options->to_stdout = true; break;
        case 'f': options->force = true; break;
        case OPT_RM: options->remove_input = true; break;
        case OPT_NO_CHECK: options->write_check = false; break;
        case 'k': options->remove_input = false; break;
        case 'r': options->recursive = true; break;
        case OPT_DIAGNOSTICS: options->diagnostics = true; break;
        case 'q':
            options->quiet = true;
            options->verbose = false;
            break;
        case 'v':
            options->verbose = true;
            options->quiet = false;
            break;
        case OPT_PROGRESS: options->progress = progress_choice::forced; break;
        case OPT_NO_PROGRESS: options->progress = progress_choice::off; break;
        case 'T': {
            // A count in decimal digits alone, as xz and zstd take it; 0 is every processor.
            char* end = nullptr;
            long count = std::strtol(optarg, &end, 10);
            if (*optarg < '0' || *optarg > '9' || *end != '\0' || count > 4096) {
                return usage_error("-T needs a thread count from 0 to 4096", optarg);
            }
            options->threads = static_cast<int>(count);
            break;
        }
        case 'h': print_text(stdout, "%s%s", USAGE_TEXT, HELP_TEXT); return PARSE_DONE;
        case 'V': print_text(stdout, "eon %s\n", EON_CLI_VERSION); return PARSE_DONE;
        default:
            return usage_error(c == ':' ? "option needs an argument" : "unknown option",
                               offending_option(argv));
        }
    }
    for (int i = optind; i < argc; ++i) options->files.push_back(argv[i]);
    expand_wildcards(&options->files);
    if (options->files.empty()) options->files.push_back("-");
    return check_combinations(*options, special_modes);
}
