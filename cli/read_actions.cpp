// read_actions.cpp -- the modes that write no file: -t decodes fully and discards
// the output, -l reads only the header and the check trailer, --detect asks the
// engine for the kind.
#include "actions.h"

#include "messages.h"
#include "output_files.h"
#include "progress.h"

// Status words of -t and -l. A code beside the word says which engine answer it is.
static std::string status_word(int result) {
    // clang-format off
    switch (result) {
    case RESULT_OK:                   return "ok";
    case RESULT_DECOMPRESS_TRUNCATED: return "truncated(205)";
    case RESULT_DECOMPRESS_DAMAGED:   return "damaged(204)";
    }
    // clang-format on
    return "failed(" + std::to_string(result) + ")";
}

// The kinds -t and -l cannot go on with. Answers 0 for an eon file, otherwise the
// status already reported.
static int refuse_unless_eon(const input_file& input, const cli_options& options) {
    int kind = detect_kind(input, options);
    if (kind == KIND_EON) {
        return 0;
    }
    if (kind == KIND_PLAIN) {
        return report_error(input.name, "not an eon file");
    }
    if (kind == KIND_0E2) {
        return restore_0e2(input, options);
    }
    return report_result(input.name, kind);
}

static int test_opened(const input_file& input, const cli_options& options) {
    int status = refuse_unless_eon(input, options);
    if (status != 0) {
        return status;
    }
    progress_line line;
    bool show = progress_wanted(options.progress == progress_choice::forced,
                                options.progress == progress_choice::off, options.quiet);
    progress_begin(&line, show, input.name, 0);
    operation_options engine = engine_options(options, &line);
    engine.discard_output = true;
    operation_report report = {};
    engine.report = &report;
    int result = run_operation_ex(input.path.c_str(), "", OP_HUFFMAN_DECOMPRESS, &engine);
    double seconds = monotonic_seconds() - line.started;
    progress_end(&line);
    exit_if_interrupted();
    if (result != RESULT_OK) {
        return report_result(input.name, result);
    }
    if (options.verbose) {
        eon_header_info info = {};
        read_eon_header_info(input.path.c_str(), &info);
        double restored = static_cast<double>(info.uncompressed_size);
        double compressed = static_cast<double>(input.info.st_size);
        std::fprintf(report_stream(options), "%s: ok (%.0f -> %.0f bytes (%.1f%%), %.1f MB/s)\n",
                     input.name.c_str(), compressed, restored,
                     restored > 0 ? 100.0 * compressed / restored : 0.0,
                     seconds > 0 ? restored / seconds / 1e6 : 0.0);
    } else if (!options.quiet) {
        std::fprintf(report_stream(options), "%s: ok\n", input.name.c_str());
    }
    // The data passed every check; what lies around it may still tell of damage.
    status = EXIT_STATUS_OK;
    if (report.fill_bits_nonzero) {
        status = report_warning(input.name, "the fill bits after the last code are not 0");
    }
    if (report.ignored_bytes > 0) {
        status = report_ignored_bytes(input.name, report.ignored_bytes, options.quiet);
    }
    return status;
}

static void print_list_heading(const cli_options& options) {
    static bool printed = false;
    if (!printed && !options.quiet) {
        std::fprintf(report_stream(options), "%12s %12s %7s %6s %5s  %-14s %s\n", "compressed",
                     "uncompressed", "ratio", "values", "check", "status", "name");
    }
    printed = true;
}

static int list_opened(const input_file& input, const cli_options& options) {
    int status = refuse_unless_eon(input, options);
    if (status != 0) {
        return status;
    }
    eon_header_info info = {};
    int result = read_eon_header_info(input.path.c_str(), &info);
    if (result == RESULT_DECOMPRESS_OPEN_FAILED) {
        return report_result(input.name, result);
    }
    print_list_heading(options);
    std::FILE* out = report_stream(options);
    if (result == RESULT_OK || result == RESULT_DECOMPRESS_TRUNCATED) {
        // The header was read, so every field is known (also when the stream is short).
        char ratio[16] = "-";
        if (info.uncompressed_size > 0) {
            std::snprintf(ratio, sizeof ratio, "%.1f%%",
                          100.0 * static_cast<double>(info.file_bytes) /
                              static_cast<double>(info.uncompressed_size));
        }
        // A truncated file's end is not where its trailer would be: no check to show.
        const char* check = result != RESULT_OK ? "-" : info.has_check ? "yes" : "no";
        std::fprintf(out, "%12lld %12lld %7s %6d %5s  %-14s %s\n",
                     static_cast<long long>(info.file_bytes),
                     static_cast<long long>(info.uncompressed_size), ratio, info.distinct_values,
                     check, status_word(result).c_str(), input.name.c_str());
    } else {
        std::fprintf(out, "%12lld %12s %7s %6s %5s  %-14s %s\n",
                     static_cast<long long>(input.info.st_size), "-", "-", "-", "-",
                     status_word(result).c_str(), input.name.c_str());
    }
    // The row says what is wrong; the status says that something is.
    return result == RESULT_OK ? EXIT_STATUS_OK : EXIT_STATUS_ERROR;
}

static int detect_opened(const input_file& input, const cli_options& options) {
    int kind = detect_kind(input, options);
    const char* name = kind_name(kind);
    if (name == nullptr) {
        return report_result(input.name, kind);
    }
    std::fprintf(report_stream(options), "%s: %s\n", input.name.c_str(), name);
    return EXIT_STATUS_OK;
}

// Runs one of the read-only actions on an argument, releasing the input after.
static int with_input(const char* argument, const cli_options& options,
                      int (*action)(const input_file&, const cli_options&)) {
    input_file input;
    int status = open_input(argument, &input);
    if (status == 0) {
        status = action(input, options);
    }
    close_input(&input);
    return status;
}

int test_file(const char* argument, const cli_options& options) {
    return with_input(argument, options, test_opened);
}

int list_file(const char* argument, const cli_options& options) {
    return with_input(argument, options, list_opened);
}

int detect_file(const char* argument, const cli_options& options) {
    return with_input(argument, options, detect_opened);
}
