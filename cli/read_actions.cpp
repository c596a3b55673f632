// read_actions.cpp -- the modes that write no file: -t decodes fully and discards
// the output, -l reads only the headers and the check trailers of the members,
// --detect asks the engine for the kind.
#include "read_actions.h"

#include "interrupt_cleanup.h"
#include "messages.h"
#include "progress.h"
#include "translation.h"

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
    eon_file_report report = {};
    engine_run run = {};
    int result = run_with_progress(input, options, OP_HUFFMAN_DECOMPRESS,
                                   {nullptr, /* discard */ true, &report}, 0, &run);
    if (result != RESULT_OK) {
        int refused = report_streamed_refusal(
            input, result, static_cast<std::int64_t>(report.members), report.system_error);
        return refused != 0 ? refused : report_result(input.name, result);
    }
    if (options.verbose) {
        std::int64_t restored = run.done;
        std::int64_t compressed = static_cast<std::int64_t>(report.input_bytes);
        double rate = run.seconds > 0 ? static_cast<double>(restored) / run.seconds / 1e6 : 0.0;
        // "ok" is the word scripts look for, in every language; the figures are -v's.
        print_text(
            report_stream(options), translate("%s: ok (%lld -> %lld bytes, %s saved, %.1f MB/s)\n"),
            input.name.c_str(), static_cast<long long>(compressed),
            static_cast<long long>(restored), saved_percent(compressed, restored).c_str(), rate);
    } else if (!options.quiet) {
        print_text(report_stream(options), "%s: ok\n", input.name.c_str());
    }
    // The data passed every check; what lies around it may still tell of damage.
    int status = EXIT_STATUS_OK;
    if (report.fill_bits_nonzero) {
        status = report_warning(input.name,
                                translate("the fill bits after the last code are not 0"));
    }
    if (report.ignored_bytes > 0) {
        status = report_ignored_bytes(input.name, static_cast<long long>(report.ignored_bytes),
                                      report.ignored_unread != 0);
    }
    return status;
}

// The heading of -l, for reading: in the user's language, each word padded to its
// column's width as a terminal shows it (a Japanese character takes two columns).
void print_list_heading(const cli_options& options) {
    static bool printed = false;
    if (!printed && !options.quiet) {
        // clang-format off
        std::string heading =
            padded(translate("compressed"),   12, true) + " " +
            padded(translate("uncompressed"), 12, true) + " " +
            padded(translate("saved"),         7, true) + " " +
            padded(translate("values"),        6, true) + " " +
            padded(translate("members"),       7, true) + " " +
            padded(translate("check"),         5, true) + "  " +
            padded(translate("status"),       14, false) + " " + translate("name");
        // clang-format on
        print_text(report_stream(options), "%s\n", heading.c_str());
    }
    printed = true;
}

// The rows of -l so far, for the totals line.
struct list_totals_state {
    int rows;
    std::int64_t compressed;    // of the rows whose header was read, so that both
    std::int64_t uncompressed;  // sizes are known
    std::int64_t members;
};

list_totals_state totals = {};

int list_opened(const input_file& input, const cli_options& options) {
    eon_info info = {};
    int result = read_header_info(input, &info);
    if (result == RESULT_DECOMPRESS_OPEN_FAILED) {
        return report_input_failure(input, result, info.system_error);
    }
    int refused = report_streamed_refusal(input, result, static_cast<std::int64_t>(info.members),
                                          info.system_error);
    if (refused != 0) return refused;
    print_list_heading(options);
    std::FILE* out = report_stream(options);
    if (info.members > 0) {
        // Headers were read, so their fields are known (also when a stream is short or
        // a later member is damaged): the sums over the members read.
        std::int64_t compressed = static_cast<std::int64_t>(info.total_bytes);
        std::int64_t uncompressed = static_cast<std::int64_t>(info.uncompressed_size);
        std::string saved = saved_percent(compressed, uncompressed);
        // A file that fails somewhere has no check to show as a whole.
        const char* check = result != RESULT_OK        ? "-"
                            : info.has_check           ? "yes"
                            : info.checked_members > 0 ? "some"
                                                       : "no";
        print_text(out, "%12lld %12lld %7s %6d %7lld %5s  %-14s %s\n",
                   static_cast<long long>(compressed), static_cast<long long>(uncompressed),
                   saved.c_str(), info.distinct_values, static_cast<long long>(info.members), check,
                   status_word(result).c_str(), input.name.c_str());
        totals.compressed += compressed;
        totals.uncompressed += uncompressed;
        totals.members += static_cast<std::int64_t>(info.members);
    } else {
        print_text(out, "%12lld %12s %7s %6s %7s %5s  %-14s %s\n",
                   static_cast<long long>(info.total_bytes), "-", "-", "-", "-", "-",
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
    std::string saved = saved_percent(totals.compressed, totals.uncompressed);
    print_text(report_stream(options), "%12lld %12lld %7s %6s %7lld %5s  %-14s %s\n",
               static_cast<long long>(totals.compressed),
               static_cast<long long>(totals.uncompressed), saved.c_str(), "-",
               static_cast<long long>(totals.members), "-", "-", translate("(totals)"));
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
