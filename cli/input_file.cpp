// input_file.cpp -- the input side every action shares: resolving an argument and
// releasing it after the action, copying standard input, the library's calls with the
// run's options, and detection.
#include "input_file.h"

#include "interrupt_cleanup.h"
#include "messages.h"
#include "progress.h"
#include "standard_streams.h"
#include "translation.h"

#include "platform.h"

#include <cerrno>
#include <cstdint>

namespace {

// A link given as FILE may point anywhere (gzip and zstd skip it too); one met in a
// walk could lead out of the tree or round in a circle.
int refuse_link(const file_argument& argument, bool force, const std::string& name) {
    file_info link;
    if (file_status(argument.path, /* follow_links */ false, &link) != 0 ||
        link.kind != file_kind::link) {
        return 0;
    }
    if (argument.walked) return report_warning(name, translate("is a symbolic link; not followed"));
    return force ? 0
                 : report_warning(name, translate("is a symbolic link; skipped (-f follows it)"));
}

}  // namespace

namespace {

// What of standard input --detect looks at, the one mode that reads a copy of it (the
// others hand it to the engine as it comes): a kind is told by the first bytes
// ("eon;", digits and ";"), and more digits than any size field holds make no eon file.
constexpr std::int64_t DETECT_BYTES = 4096;

// Copies the first bytes of standard input for detection, which the engine does by
// name. Answers 0, or the status reported.
int copy_input(input_file* input) {
    int status = begin_stdin_copy(&input->stdin_copy);
    if (status != 0) {
        return report_errno(input->name, translate("cannot keep a copy of standard input"), status);
    }
    input->path = reading_path(input->stdin_copy);
    std::int64_t copied = 0;
    status = copy_stdin(input->stdin_copy, DETECT_BYTES, INT64_MAX, &copied);
    if (status == 0 || status == COPY_ENDED) return 0;
    if (status == COPY_NO_ROOM) {
        return report_error(input->name,
                            formatted(translate("cannot keep a copy of standard input: no room "
                                                "left in %s (TMPDIR can name a folder with more "
                                                "room)"),
                                      printable_name(temp_parent_folder()).c_str()));
    }
    return report_errno(input->name, translate("cannot keep a copy of standard input"), status);
}

}  // namespace

int open_input(const file_argument& argument, const cli_options& options, input_file* input) {
    input->from_stdin = argument.path == "-" && !argument.walked;
    input->streamed = input->from_stdin && options.mode != cli_mode::detect;
    input->walked = argument.walked;
    input->relative_folder = argument.relative_folder;
    input->stdin_copy = {nullptr, -1, std::string(), false, false};
    input->info = {};
    if (input->streamed) {
        input->name = "(stdin)";
        input->info.kind = file_kind::regular;
        return 0;
    }
    if (input->from_stdin) {
        input->name = "(stdin)";
        int status = copy_input(input);
        if (status != 0) {
            close_input(input);
            return status;
        }
    } else {
        input->name = printable_name(argument.path);
        input->path = argument.path;
        int status = refuse_link(argument, options.force, input->name);
        if (status != 0) return status;
    }
    int error_number = file_status(input->path, /* follow_links */ true, &input->info);
    if (error_number != 0) {
        int status = report_error(input->name, system_error_text(error_number));
        close_input(input);
        return status;
    }
    if (input->info.kind == file_kind::folder) {
        return report_warning(input->name, translate("is a directory; skipped"));
    }
    if (input->info.kind != file_kind::regular) {
        return report_warning(input->name, translate("is not a regular file; skipped"));
    }
    return 0;
}

void close_input(input_file* input) {
    if (input->from_stdin && input->stdin_copy.descriptor >= 0) {
        discard_temp_file(&input->stdin_copy);
        input->path.clear();
    }
}

int with_input(const file_argument& argument, const cli_options& options, bool eon_only,
               int (*action)(const input_file&, const cli_options&)) {
    input_file input;
    int status = open_input(argument, options, &input);
    // A streamed input is looked at first by the engine, which says what it is.
    if (status == 0 && eon_only && !input.streamed) {
        status = refuse_unless_eon(input, eon_kind(input, options), options.verbose);
    }
    if (status == PASSED_OVER) {
        status = EXIT_STATUS_OK;
    } else if (status == ANSWER_BY_ENGINE) {
        status = restore_0e2(input, options);
    } else if (status == 0) {
        status = action(input, options);
    }
    close_input(&input);
    return status;
}

namespace {

// The library's progress callback over the line's: it never asks to stop, since the
// line's own callback ends the run where an interrupt arrived.
int report_to_line(void* line, unsigned long long done, unsigned long long total) {
    progress_report(line, static_cast<std::int64_t>(done), static_cast<std::int64_t>(total));
    return 0;
}

// The options every library call of this run gets: diagnostics to stdout only with
// --diagnostics, and progress reports into line. The callback is installed even
// without a visible line: it is where an interrupt during a long call is noticed.
eon_stream_options library_options(const cli_options& options, progress_line* line) {
    eon_stream_options o;
    eon_stream_options_init(&o);
    o.options.threads = options.threads;
    o.options.check = options.write_check ? 1 : 0;
    o.options.progress = report_to_line;
    o.options.progress_user = line;
    o.diagnostics = options.diagnostics ? stdout : nullptr;
    return o;
}

// The options of the engine's own entry, for the wizard's formats (detection, 0e2):
// as the library's, without progress (detection reports none).
operation_options wizard_format_options(const cli_options& options) {
    operation_options engine = default_operation_options();
    engine.diagnostics = options.diagnostics ? stdout : nullptr;
    engine.progress = nullptr;
    engine.utf8_paths = true;
    engine.write_check = options.write_check;
    engine.threads = options.threads;
    return engine;
}

// The library's answer as the tool words it: bytes after the data are the report's.
int without_ignored_bytes(int result) {
    return result == EON_IGNORED_BYTES ? RESULT_OK : result;
}

}  // namespace

int run_with_progress(const input_file& input, const cli_options& options, int operation,
                      const engine_output& output, std::int64_t shown_total, engine_run* run) {
    progress_line line;
    bool show = progress_wanted(options.progress == progress_choice::forced,
                                options.progress == progress_choice::off, options.quiet);
    progress_begin(&line, show, input.name, shown_total);
    eon_stream_options o = library_options(options, &line);
    std::string input_path = system_path(input.path);
    if (!input.streamed) o.input_path = input_path.c_str();
    std::FILE* in = input.streamed ? stdin : nullptr;
    std::FILE* out = output.discard ? nullptr : output.stream;
    int result = operation == OP_HUFFMAN_COMPRESS
                     ? eon_compress_stream(in, out, &o, output.report)
                     : eon_decompress_stream(in, out, &o, output.report);
    run->seconds = monotonic_seconds() - line.started;
    run->done = line.done;
    progress_end(&line);
    exit_if_interrupted();
    return without_ignored_bytes(result);
}

int read_header_info(const input_file& input, eon_info* info) {
    int result = input.streamed ? eon_stream_info(stdin, info)
                                : eon_file_info(system_path(input.path).c_str(), info);
    return without_ignored_bytes(result);
}

detection detect_kind(const input_file& input, const cli_options& options) {
    operation_options engine = wizard_format_options(options);
    operation_report report = {};
    engine.report = &report;
    int kind = run_operation_ex(system_path(input.path).c_str(), "", OP_DETECT, &engine);
    exit_if_interrupted();  // detection reports no progress: look once it is done
    return {kind, report.system_error};
}

detection eon_kind(const input_file& input, const cli_options& options) {
    detection found = detect_kind(input, options);
    eon_info info = {};
    if (found.kind == KIND_EON && read_header_info(input, &info) == EON_DECOMPRESS_DAMAGED &&
        info.members == 0) {
        found.kind = KIND_PLAIN;
    }
    return found;
}

int report_input_failure(const input_file& input, int result, int system_error) {
    if (system_error == 0) return report_result(input.name, result);
    return report_result(input.name, result, system_error_text(system_error));
}

int report_streamed_refusal(const input_file& input, int result, std::int64_t members,
                            int system_error) {
    bool refused = result == RESULT_DECOMPRESS_DAMAGED || result == RESULT_DECOMPRESS_TRUNCATED;
    if (!input.streamed || !refused) return 0;
    if (system_error != 0) {
        return report_error(input.name, formatted(translate("cannot read standard input: %s"),
                                                  system_error_text(system_error).c_str()));
    }
    if (result == RESULT_DECOMPRESS_DAMAGED && members == 0) {
        return report_error(input.name, translate("not an eon file"));
    }
    return 0;
}

int refuse_unless_eon(const input_file& input, const detection& found, bool verbose) {
    int kind = found.kind;
    if (kind == KIND_EON) return 0;
    // An empty file is no eon file, and telling so is all a walk needs.
    bool plain = kind == KIND_PLAIN || (kind == RESULT_DETECT_EMPTY && input.info.size == 0);
    // A walk over a tree meets the originals beside their eon files (eon -r, then
    // eon -dr): passed over as gzip -dr does, named with -v.
    if (input.walked && (plain || kind == KIND_0E2)) {
        if (verbose) report_note(input.name, translate("not an eon file; skipped"));
        return PASSED_OVER;
    }
    if (kind == KIND_PLAIN) return report_error(input.name, translate("not an eon file"));
    if (kind == KIND_0E2) return ANSWER_BY_ENGINE;
    return report_input_failure(input, kind, found.system_error);
}

int restore_0e2(const input_file& input, const cli_options& options) {
    operation_options engine = wizard_format_options(options);
    engine.discard_output = true;
    int result = run_operation_ex(system_path(input.path).c_str(), "", OP_LZ77_DECOMPRESS, &engine);
    return result == RESULT_OK ? EXIT_STATUS_OK : report_result(input.name, result);
}
