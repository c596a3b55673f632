// options.cpp -- command-line parsing, usage errors and the --help text.
//
// Every combination that cannot be carried out is refused here, with exit status 64,
// so that the per-file actions never meet a contradiction halfway through a list.
#include "options.h"

#include "eon.h"
#include "messages.h"
#include "platform.h"
#include "translation.h"

#include <getopt.h>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* USAGE_TEXT = for_translation("Usage: eon [OPTION]... [FILE]...\n");

// --help: what eon does, one line an option, and the few facts a user needs at once;
// the manual page (cli/eon.1) tells every detail. The option column is the same in
// every language.
constexpr const char* HELP_INTRODUCTION = for_translation(
    "Compress each FILE into FILE.eon beside it, or restore eon files (-d), with a\n"
    "static Huffman code. With no FILE, or when FILE is -, read standard input.\n");
#ifdef _WIN32
constexpr const char* HELP_OTHER_NAMES = for_translation(
    "Copies named eoncat.exe and uneon.exe are eon -d -c and eon -d.\n");
#else
constexpr const char* HELP_OTHER_NAMES = for_translation(
    "eoncat is eon -d -c, and uneon is eon -d.\n");
#endif

struct help_row {
    const char* options;
    const char* description;
};

constexpr std::size_t HELP_OPTION_COLUMN = 24;  // the descriptions' column

// clang-format off
const help_row HELP_ROWS[] = {
    {"-d, --decompress",      for_translation("restore eon files (FILE.eon to FILE)")},
    {"-t, --test",            for_translation("decode and check each eon FILE, write nothing")},
    {"-l, --list",            for_translation("sizes, space saved and check of each eon FILE")},
    {"    --detect",          for_translation("print whether each FILE is plain, eon or 0e2")},
    {"-r, --recursive",       for_translation("every file below each folder given as FILE")},
    {"-o, --output PATH",     for_translation("write the output to PATH (one FILE; - is stdout)")},
    {"    --output-dir DIR",  for_translation("put the outputs into DIR, keeping a walk's folders")},
    {"-c, --stdout",          for_translation("write to standard output, keep the inputs")},
#ifdef _WIN32
    {"-f, --force",           for_translation("replace outputs (read-only too), recompress, use consoles")},
#else
    {"-f, --force",           for_translation("replace outputs, recompress, follow links, use terminals")},
#endif
    {"    --rm",              for_translation("remove each input once its output is complete")},
    {"-k, --keep",            for_translation("keep the inputs (the default)")},
    {"    --no-check",        for_translation("compress without the check, as the wizard writes")},
    {"-T, --threads N",       for_translation("work on N threads (0, the default: every processor)")},
    {"    --diagnostics",     for_translation("the engine's diagnostic texts to standard output")},
    {"-q, --quiet",           for_translation("no warnings, ok lines or progress line: errors only")},
    {"-v, --verbose",         for_translation("sizes, space saved and speed of each file")},
    {"    --progress",        for_translation("show the progress line also off a terminal")},
    {"    --no-progress",     for_translation("never show the progress line")},
    {"-h, --help",            for_translation("show this help and exit")},
    {"-V, --version",         for_translation("show the version and exit")},
};
// clang-format on

#ifdef _WIN32
constexpr const char* HELP_SYSTEM = for_translation(
    "eon.exe expands * and ? in each FILE itself. Outputs keep the read-only\n"
    "attribute, and -f replaces a read-only file. A reader that stops early is a\n"
    "write error: Windows has no SIGPIPE.\n");
constexpr const char* HELP_MORE = for_translation(
    "README-windows.txt describes every option and behaviour in full.\n");
#else
constexpr const char* HELP_SYSTEM = for_translation(
    "Standard input is compressed and restored as it comes, with no temporary file.\n"
    "A reader that stops early (| head) ends eon by SIGPIPE.\n");
constexpr const char* HELP_MORE = for_translation(
    "The manual page (man eon) describes every option in full.\n");
#endif
constexpr const char* HELP_EXIT_STATUS = for_translation(
    "Exit status: 0 success, 1 an error, 2 a warning (a file skipped or refused),\n"
    "64 a usage error. An error line ends in the engine's result code.\n");

void print_help() {
    print_text(stdout, "%s", translate(USAGE_TEXT));
    print_text(stdout, "%s%s\n", translate(HELP_INTRODUCTION), translate(HELP_OTHER_NAMES));
    for (const help_row& row : HELP_ROWS) {
        std::string options = std::string("  ") + row.options;
        print_text(stdout, "%s%s\n", padded(options, HELP_OPTION_COLUMN, false).c_str(),
                   translate(row.description));
    }
    print_text(stdout, "\n%s%s%s", translate(HELP_SYSTEM), translate(HELP_EXIT_STATUS),
               translate(HELP_MORE));
}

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

// message comes translated.
int usage_error(const char* message, const char* detail) {
    if (detail != nullptr) {
        print_text(stderr, "eon: %s: %s\n", message, detail);
    } else {
        print_text(stderr, "eon: %s\n", message);
    }
    print_text(stderr, "%s%s", translate(USAGE_TEXT),
               translate("Try 'eon --help' for more information.\n"));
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
        return usage_error(translate("empty argument"), "-o");
    }
    if (o.output_dir != nullptr && *o.output_dir == '\0') {
        return usage_error(translate("empty argument"), "--output-dir");
    }
    if (special_modes > 1) {
        return usage_error(translate("-t, -l and --detect exclude each other"), nullptr);
    }
    if (reads_only && (o.output_path || o.output_dir || o.to_stdout || o.remove_input)) {
        return usage_error(
            translate("-o, --output-dir, -c and --rm do not go with -t, -l or --detect"), nullptr);
    }
    if (o.output_path && (o.output_dir || o.to_stdout)) {
        return usage_error(translate("-o excludes --output-dir and -c"), nullptr);
    }
    if (o.output_path && o.recursive) {
        return usage_error(translate("-o names one output; it does not go with -r"), nullptr);
    }
    if (o.output_path && o.files.size() != 1) {
        return usage_error(translate("-o takes exactly one FILE"), nullptr);
    }
    if (o.to_stdout && o.remove_input) {
        return usage_error(translate("--rm does not go with -c: the inputs are kept"), nullptr);
    }
    bool data_to_stdout = writes_data_to_stdout(o);
    if (o.diagnostics && data_to_stdout) {
        return usage_error(
            translate("--diagnostics needs standard output, which would carry the data"), nullptr);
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
                return usage_error(translate("-T needs a thread count from 0 to 4096"), optarg);
            }
            options->threads = static_cast<int>(count);
            break;
        }
        case 'h': print_help(); return PARSE_DONE;
        case 'V': print_text(stdout, "eon %s\n", eon_version()); return PARSE_DONE;
        default:
            return usage_error(
                c == ':' ? translate("option needs an argument") : translate("unknown option"),
                offending_option(argv));
        }
    }
    for (int i = optind; i < argc; ++i) options->files.push_back(argv[i]);
    expand_wildcards(&options->files);
    if (options->files.empty()) options->files.push_back("-");
    return check_combinations(*options, special_modes);
}
