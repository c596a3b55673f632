// read_actions.cpp -- the modes that write no file: -t decodes fully and discards
// the output, -l reads only the headers and the check trailers of the members,
// --detect asks the engine for the kind.
#include "read_actions.h"

#include "interrupt_cleanup.h"
#include "messages.h"
#include "progress.h"

namespace {

// Where -t, -l and --detect print their lines: stdout, or stderr when stdout
// carries the engine's diagnostics.
std::FILE* report_stream(const cli_options& options) {
    return options.diagnostics ? stderr : stdout;
}

// Status words of -t and -l. A code beside the word says which engine answer it is.
std::string status_word(int result) {
    // clang-format off
    switch (result) {
    case RESULT_OK:                   return "ok";
    case RESULT_DECOMPRESS_TRUNCATED: return "truncated(205)";
    case RESULT_DECOMPRESS_DAMAGED:   return "damaged(204)";
    }
    // clang-format on
    return "failed(" + std::to_string(result) + ")";
}

int test_opened(const input_file& input, const cli_options& options) {
    operation_report report = {};
    engine_run run = {};
    int result = run_with_progress(input, options, OP_HUFFMAN_DECOMPRESS,
                                   {"", nullptr, /* discard */ true, &report}, 0, &run);
    if (result != RESULT_OK) {
        int refused = report_streamed_refusal(input, result, report.members, report.system_error);
        return refused != 0 ? refused : report_result(input.name, result);
    }
    if (options.verbose) {
        double restored = static_cast<double>(run.done);
        double compressed = static_cast<double>(report.input_bytes);
        print_text(report_stream(options), "%s: ok (%.0f -> %.0f bytes (%.1f%%), %.1f MB/s)\n",
                   input.name.c_str(), compressed, restored,
                   restored > 0 ? 100.0 * compressed / restored : 0.0,
                   run.seconds > 0 ? restored / run.seconds / 1e6 : 0.0);
    } else if (!options.quiet) {
        print_text(report_stream(options), "%s: ok\n", input.name.c_str());
    }
    // The data passed every check; what lies around it may still tell of damage.
    int status = EXIT_STATUS_OK;
    if (report.fill_bits_nonzero) {
        status = report_warning(input.name, "the fill bits after the last code are not 0");
    }
    if (report.ignored_bytes > 0) {
        status = report_ignored_bytes(input.name, report.ignored_bytes, options.quiet);
    }
    return status;
}

void print_list_heading(const cli_options& options) {
    static bool printed = false;
    if (!printed && !options.quiet) {
        print_text(report_stream(options), "%12s %12s %7s %6s %7s %5s  %-14s %s\n", "compressed",
                   "uncompressed", "saved", "values", "members", "check", "status", "name");
    }
    printed = true;
}

// Space saved in percent of the uncompressed size, as gzip -l shows it: negative
// when the eon file is the larger one; "-" with nothing to measure against.
void format_saved(std::int64_t compressed, std::int64_t uncompressed, char* text,
                  std::size_t size) {
    if (uncompressed <= 0) {
        std::snprintf(text, size, "-");
        return;
    }
    double saved = 100.0 -
                   100.0 * static_cast<double>(compressed) / static_cast<double>(uncompressed);
    std::snprintf(text, size, "%.1f%%", saved);
}

}  // namespace

// The rows of -l so far, for the totals line.
struct list_totals_state {
    int rows;
    std::int64_t compressed;    // of the rows whose header was read, so that both
    std::int64_t uncompressed;  // sizes are known
    std::int64_t members;
};
namespace {

list_totals_state totals = {};

int list_opened(const input_file& input, const cli_options& options) {
    eon_header_info info = {};
    int system_error = 0;
    int result = read_header_info(input, &info, &system_error);
    if (result == RESULT_DECOMPRESS_OPEN_FAILED) {
        return report_input_failure(input, result, system_error);
    }
    int refused = report_streamed_refusal(input, result, info.members, system_error);
    if (refused != 0) return refused;
    print_list_heading(options);
    std::FILE* out = report_stream(options);
    if (info.members > 0) {
        // Headers were read, so their fields are known (also when a stream is short or
        // a later member is damaged): the sums over the members read.
        char saved[24];
        format_saved(info.file_bytes, info.uncompressed_size, saved, sizeof saved);
        // A file that fails somewhere has no check to show as a whole.
        const char* check = result != RESULT_OK        ? "-"
                            : info.has_check           ? "yes"
                            : info.checked_members > 0 ? "some"
                                                       : "no";
        print_text(out, "%12lld %12lld %7s %6d %7lld %5s  %-14s %s\n",
                   static_cast<long long>(info.file_bytes),
                   static_cast<long long>(info.uncompressed_size), saved, info.distinct_values,
                   static_cast<long long>(info.members), check, status_word(result).c_str(),
                   input.name.c_str());
        totals.compressed += info.file_bytes;
        totals.uncompressed += info.uncompressed_size;
        totals.members += info.members;
    } else {
        print_text(out, "%12lld %12s %7s %6s %7s %5s  %-14s %s\n",
                   static_cast<long long>(info.file_bytes), "-", "-", "-", "-", "-",
                   status_word(result).c_str(), input.name.c_str());
    }
    ++totals.rows;
    // The row says what is wrong; the status says that something is.
    return result == RESULT_OK ? EXIT_STATUS_OK : EXIT_STATUS_ERROR;
}

int detect_opened(const input_file& input, const cli_options& options) {
    detection found = detect_kind(input, options);
    const char* name = kind_name(found.kind);
    if (name == nullptr) return report_input_failure(input, found.kind, found.system_error);
    print_text(report_stream(options), "%s: %s\n", input.name.c_str(), name);
    return EXIT_STATUS_OK;
}

}  // namespace

void list_totals(const cli_options& options) {
    // As gzip -l: a heading and a totals line are for reading, and -q is for scripts.
    if (totals.rows < 2 || options.quiet) return;
    char saved[24];
    format_saved(totals.compressed, totals.uncompressed, saved, sizeof saved);
    print_text(report_stream(options), "%12lld %12lld %7s %6s %7lld %5s  %-14s %s\n",
               static_cast<long long>(totals.compressed),
               static_cast<long long>(totals.uncompressed), saved, "-",
               static_cast<long long>(totals.members), "-", "-", "(totals)");
}

int test_file(const file_argument& argument, const cli_options& options) {
    return with_input(argument, options, /* eon_only */ true, test_opened);
}

int list_file(const file_argument& argument, const cli_options& options) {
    return with_input(argument, options, /* eon_only */ true, list_opened);
}

int detect_file(const file_argument& argument, const cli_options& options) {
    return with_input(argument, options, /* eon_only */ false, detect_opened);
}
