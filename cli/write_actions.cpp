// write_actions.cpp -- compressing and restoring one file: choosing the output,
// refusing what must not be replaced, running the engine into a staged output and
// putting the result in place, or into standard output as it is coded, and removing
// the input (--rm).
#include "write_actions.h"

#include "interrupt_cleanup.h"
#include "messages.h"
#include "output_folders.h"
#include "output_names.h"
#include "progress.h"
#include "staged_output.h"
#include "standard_streams.h"
#include "translation.h"

#include "platform.h"

#include <cerrno>
#include <vector>

namespace {

// Standard input goes to standard output unless -o names a file.
bool output_is_stdout(const input_file& input, const cli_options& options) {
    return options.to_stdout || (input.from_stdin && options.output_path == nullptr);
}

// Beside the input, or in --output-dir, where a walk keeps the layout below the
// folder it was given.
std::string output_folder_for(const input_file& input, const cli_options& options) {
    if (options.output_dir == nullptr) return folder_of(input.path);
    return input.relative_folder.empty() ? options.output_dir
                                         : join_path(options.output_dir, input.relative_folder);
}

int report_already_exists(const std::string& final_path) {
    return report_warning(final_path,
                          translate("already exists; not overwritten (-f replaces it)"));
}

// Refuses an output that names the input (same_file_result: the engine's code for
// that case), a folder or device in the way, and any existing file without -f.
int check_existing_output(const input_file& input, const std::string& final_path, bool force,
                          int same_file_result) {
    file_info existing;
    int error_number = file_status(final_path, /* follow_links */ false, &existing);
    if (error_number != 0) {
        if (error_number == ENOENT) {
            return 0;  // a missing folder is told when the output is staged there
        }
        if (error_number == ENOTDIR) {
            return report_output_folder_failure(folder_of(final_path), error_number);
        }
        return report_errno(final_path, translate("cannot check the output"), error_number);
    }
    file_info target;
    if (!input.from_stdin && file_status(final_path, /* follow_links */ true, &target) == 0 &&
        same_file(target, input.info)) {
        return report_result(input.name, same_file_result);
    }
    if (existing.kind == file_kind::folder) {
        return report_warning(final_path, translate("is a directory; not overwritten"));
    }
    if (!force) return report_already_exists(final_path);
    if (existing.kind != file_kind::regular && existing.kind != file_kind::link) {
        return report_warning(final_path, translate("is not a regular file; not overwritten"));
    }
    return 0;
}

// True when the file described by now is the one that was read: the same file
// (device and inode), unchanged (size and modification time).
bool same_as_read(const file_info& now, const input_file& input) {
    return same_file(now, input.info) && now.size == input.info.size &&
           now.modified.seconds == input.info.modified.seconds &&
           now.modified.nanoseconds == input.info.modified.nanoseconds;
}

// Removes the input once its output is complete, only while its path still names
// the file that was read: an editor or a download may have renamed a new file over
// it meanwhile, which was never read. The file at the path is first moved to a name
// of eon's own beside it, never replacing anything, then compared and removed there,
// so that nothing renamed over the input at that moment can be what goes; a file that
// is not the one read goes back to its name, again replacing nothing.
int remove_read_input(const input_file& input) {
    constexpr int ATTEMPTS = 100;  // names taken already are tried again
    std::string aside;
    int error_number = EEXIST;
    for (int attempt = 0; attempt < ATTEMPTS && error_number == EEXIST; ++attempt) {
        aside = temp_stem(input.path, ".eon-removing-") + new_letters();
        error_number = move_into_place(input.path, aside, /* replace */ false, false);
    }
    const char* changed = translate(
        "changed or replaced while eon worked; kept (the output is complete)");
    if (error_number == ENOENT) return report_warning(input.name, changed);
    if (error_number != 0) {
        return report_errno(input.name,
                            translate("output complete, but the input cannot be removed"),
                            error_number);
    }
    file_info now;
    bool same = file_status(aside, /* follow_links */ true, &now) == 0 && same_as_read(now, input);
    error_number = same ? remove_file(aside) : 0;
    if (same && error_number == 0) return EXIT_STATUS_OK;
    int status = 0;
    if (move_into_place(aside, input.path, /* replace */ false, false) != 0) {
        // A file took the name meanwhile: the input stays where it is, and is named.
        status = report_warning(
            input.name,
            formatted(translate("changed or replaced while eon worked; kept as %s (the output "
                                "is complete)"),
                      printable_name(aside).c_str()));
    } else if (!same) {
        status = report_warning(input.name, changed);
    }
    if (same) {
        status = report_errno(input.name,
                              translate("output complete, but the input cannot be removed"),
                              error_number);
    }
    return status;
}

// -v: "FILE: IN -> OUT bytes, SAVED% saved, RATE MB/s -> OUTPUT", the space saved as
// -l shows it.
void print_summary(const input_file& input, const std::string& output_name,
                   std::int64_t input_bytes, std::int64_t output_bytes, double seconds,
                   bool compressing) {
    std::int64_t uncompressed = compressing ? input_bytes : output_bytes;
    std::int64_t compressed = compressing ? output_bytes : input_bytes;
    double rate = seconds > 0 ? static_cast<double>(uncompressed) / seconds / 1e6 : 0;
    print_text(stderr, translate("%s: %lld -> %lld bytes, %s saved, %.1f MB/s -> %s\n"),
               input.name.c_str(), static_cast<long long>(input_bytes),
               static_cast<long long>(output_bytes),
               saved_percent(compressed, uncompressed).c_str(), rate,
               printable_name(output_name).c_str());
}

// Where the output goes: the path -o names, an empty string for standard output, or
// the name the operation gives to the input's name, in the output folder. Refuses
// (answering the status reported) a restore whose input has no extension to cut
// off and any output that check_existing_output refuses.
int choose_output_path(const input_file& input, const cli_options& options, bool compressing,
                       std::string* final_path) {
    final_path->clear();
    if (options.output_path != nullptr) {
        *final_path = options.output_path;
    } else if (!output_is_stdout(input, options)) {
        std::string name;
        if (compressing) {
            name = compressed_name(file_name_of(input.path));
        } else if (!restored_name(file_name_of(input.path), &name)) {
            return report_warning(
                input.name, translate("has no extension to cut off for the output name; use -o"));
        }
        *final_path = join_path(output_folder_for(input, options), name);
    }
    if (final_path->empty()) return 0;
    if (refuse_unusable_output_name(*final_path) != 0) return EXIT_STATUS_ERROR;
    int same_file_result = compressing ? RESULT_COMPRESS_SAME_FILE : RESULT_DECOMPRESS_SAME_FILE;
    return check_existing_output(input, *final_path, options.force, same_file_result);
}

// The bytes of the input: a file's size, or what the engine read of standard input.
std::int64_t input_bytes(const input_file& input, const eon_file_report& report) {
    return input.streamed ? static_cast<std::int64_t>(report.input_bytes) : input.info.size;
}

// Reports a failed engine run, with the system's reason where the engine gave one.
int report_failed_run(const input_file& input, int result, const eon_file_report& report,
                      const std::string& final_path) {
    int system_error = report.system_error;
    int refused = report_streamed_refusal(input, result, static_cast<std::int64_t>(report.members),
                                          system_error);
    if (refused != 0) return refused;
    if (result == RESULT_COMPRESS_TOO_FEW_VALUES) {
        // Not an error: the format has no way to hold such a file, so it is
        // skipped like any other file the tool cannot take.
        const char* why = input_bytes(input, report) == 0
                              ? translate("the file is empty")
                              : translate("the file holds only one byte value");
        return report_warning(
            input.name,
            formatted(translate("%s; %s"), result_message(result), why) + result_suffix(result));
    }
    if (result == RESULT_COMPRESS_OPEN_FAILED || result == RESULT_DECOMPRESS_OPEN_FAILED) {
        return report_input_failure(input, result, system_error);
    }
    if (result == RESULT_COMPRESS_WRITE_FAILED || result == RESULT_DECOMPRESS_WRITE_FAILED) {
        return report_result(input.name, result, write_failure_cause(final_path, system_error));
    }
    if (result == RESULT_COMPRESS_READ_FAILED && system_error != 0) {
        return report_result(input.name, result, system_error_text(system_error));
    }
    return report_result(input.name, result);
}

// Compresses or restores (operation) to standard output as the data is coded: the
// engine writes each member, or the restored data block by block after checking the
// header and the length, with no file in between. What went out before a failure
// cannot be taken back, but the failure still answers its code.
int write_to_stdout(const input_file& input, const cli_options& options, int operation) {
    bool compressing = operation == OP_HUFFMAN_COMPRESS;
    eon_file_report report = {};
    engine_run run = {};
    // Compression reads a file twice: show the work as bytes of the input.
    std::int64_t shown_total = compressing && !input.streamed ? input.info.size : 0;
    int result = run_with_progress(input, options, operation,
                                   {stdout, /* discard */ false, &report}, shown_total, &run);
    bool write_failed = result == RESULT_COMPRESS_WRITE_FAILED ||
                        result == RESULT_DECOMPRESS_WRITE_FAILED;
    if (write_failed && std::ferror(stdout)) {
        int error_number = write_failure_errno(STANDARD_OUTPUT_DESCRIPTOR, report.system_error);
        exit_if_reader_gone(error_number);
        // Dropped, so that the end of the run does not report the same failure again.
        discard_buffered_output(stdout);
        return report_error(input.name, formatted(translate("cannot write to standard output: %s"),
                                                  system_error_text(error_number).c_str()) +
                                            result_suffix(result));
    }
    if (write_failed) return report_result(input.name, result);
    if (result != RESULT_OK) return report_failed_run(input, result, report, "");
    if (options.verbose && compressing) {
        print_summary(input, "(stdout)", input_bytes(input, report),
                      static_cast<std::int64_t>(report.output_bytes), run.seconds, true);
    } else if (options.verbose) {
        print_summary(input, "(stdout)", input_bytes(input, report), run.done, run.seconds, false);
    }
    if (report.ignored_bytes > 0) {
        return report_ignored_bytes(input.name, static_cast<long long>(report.ignored_bytes),
                                    report.ignored_unread != 0);
    }
    return EXIT_STATUS_OK;
}

// What follows a complete output: the summary (-v), the warning for bytes after the
// compressed data (which keeps the input), and with --rm the removal of the input.
// entry_flushed: the output's name is known to be on disk. Answers the status.
int finish_file(const input_file& input, const cli_options& options, const eon_file_report& report,
                const std::string& output_name, std::int64_t written, double seconds,
                bool compressing, bool entry_flushed) {
    if (options.verbose) {
        print_summary(input, output_name, input_bytes(input, report), written, seconds,
                      compressing);
    }
    // Bytes after the compressed data were not restored: the input keeps them.
    if (report.ignored_bytes > 0) {
        return report_ignored_bytes(input.name, static_cast<long long>(report.ignored_bytes),
                                    report.ignored_unread != 0);
    }
    if (!options.remove_input || input.from_stdin) return EXIT_STATUS_OK;
    if (!entry_flushed) {
        // The output is in place, but a crash now might still lose its name.
        return report_warning(
            output_name, translate("in place, but not known to be on disk; the input is kept"));
    }
    return remove_read_input(input);
}

// Runs one compression or restoration (operation) into a staged output for
// final_path, in folder, and puts it in place.
int write_staged(const input_file& input, const cli_options& options, int operation,
                 const std::string& final_path, const std::string& folder) {
    bool compressing = operation == OP_HUFFMAN_COMPRESS;
    // Compression reads a file twice: show the work as bytes of the input.
    std::int64_t shown_total = compressing && !input.streamed ? input.info.size : 0;
    staged_output staged;
    int error_number = begin_staged_output(final_path, &staged);
    if (error_number != 0) return report_output_folder_failure(folder, error_number);

    eon_file_report report = {};
    engine_run run = {};
    int result = run_with_progress(input, options, operation,
                                   {staged.file.stream, /* discard */ false, &report}, shown_total,
                                   &run);
    if (result != RESULT_OK) {
        discard_staged_output(&staged);
        return report_failed_run(input, result, report, final_path);
    }

    bool sync = options.remove_input;
    error_number = finish_staged_output(&staged, input.from_stdin ? nullptr : &input.info, sync);
    if (error_number != 0) {
        discard_staged_output(&staged);
        return report_errno(final_path, translate("cannot put the output in place"), error_number);
    }
    // The last point where an interrupt leaves nothing behind (the flush above may
    // take a while); once the output has its name, the run finishes this file, and
    // an interrupt meanwhile is acted on before the next one.
    exit_if_interrupted();
    hold_interrupts();
    bool entry_flushed = true;
    error_number = commit_staged_output(&staged, final_path, options.force, sync, &entry_flushed);
    int status = EXIT_STATUS_OK;
    if (error_number == EEXIST) {
        status = report_already_exists(final_path);
    } else if (error_number != 0) {
        status = report_errno(final_path, translate("cannot put the output in place"),
                              error_number);
    } else {
        file_info placed = {};
        file_status(final_path, /* follow_links */ false, &placed);
        status = finish_file(input, options, report, final_path, placed.size, run.seconds,
                             compressing, entry_flushed);
    }
    release_interrupts();
    return status;
}

// Chooses the output, makes the folders a walk into --output-dir needs, and writes.
int write_output(const input_file& input, const cli_options& options, int operation) {
    bool compressing = operation == OP_HUFFMAN_COMPRESS;
    std::string final_path;
    int status = choose_output_path(input, options, compressing, &final_path);
    if (status != 0) return status;
    if (final_path.empty()) return write_to_stdout(input, options, operation);
    std::string folder = folder_of(final_path);
    std::vector<std::string> made;
    if (!final_path.empty() && options.output_dir != nullptr && !input.relative_folder.empty()) {
        std::string failed_folder;
        int error_number = make_output_folders(options.output_dir, input.relative_folder,
                                               &failed_folder, &made);
        if (error_number != 0) {
            remove_made_folders(made);
            return report_output_folder_failure(failed_folder, error_number);
        }
    }
    status = write_staged(input, options, operation, final_path, folder);
    if (status != EXIT_STATUS_OK) {
        // A folder made for an output that did not come would be an empty trace.
        remove_made_folders(made);
    }
    return status;
}

int compress_opened(const input_file& input, const cli_options& options) {
    // Standard input is compressed whatever it holds: what it holds is read once.
    if (input.streamed) return write_output(input, options, OP_HUFFMAN_COMPRESS);
    detection found = eon_kind(input, options);
    int kind = found.kind;
    // In a walk -f only replaces outputs: running "eon -rf" twice must not compress
    // the first run's outputs.
    if ((kind == KIND_EON || kind == KIND_0E2) && (input.walked || !options.force)) {
        const char* what;
        if (kind == KIND_EON) {
            what = input.walked
                       ? translate("already an eon file; skipped")
                       : translate("already an eon file; not compressed again (-f does it)");
        } else {
            what = input.walked
                       ? translate("already a 0e2 file; skipped")
                       : translate("already a 0e2 file; not compressed again (-f does it)");
        }
        return report_warning(input.name, what);
    }
    if (kind == RESULT_DETECT_OPEN_FAILED) {
        return report_input_failure(input, kind, found.system_error);
    }
    // An empty file (501) goes on: the compressor itself answers why it refuses it.
    return write_output(input, options, OP_HUFFMAN_COMPRESS);
}

int restore_opened(const input_file& input, const cli_options& options) {
    return write_output(input, options, OP_HUFFMAN_DECOMPRESS);
}

}  // namespace

int compress_file(const file_argument& argument, const cli_options& options) {
    return with_input(argument, options, /* eon_only */ false, compress_opened);
}

int restore_file(const file_argument& argument, const cli_options& options) {
    return with_input(argument, options, /* eon_only */ true, restore_opened);
}
