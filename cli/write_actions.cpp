// write_actions.cpp -- compressing and restoring one file: choosing the output,
// refusing what must not be replaced, running the engine into a staged output,
// and putting the result in place (or on standard output).
#include "write_actions.h"

#include "interrupt_cleanup.h"
#include "messages.h"
#include "output_folders.h"
#include "output_names.h"
#include "progress.h"
#include "staged_output.h"
#include "standard_streams.h"

#include "platform.h"

#include <cerrno>
#include <cstring>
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
        return report_errno(final_path, "cannot check the output", error_number);
    }
    file_info target;
    if (!input.from_stdin && file_status(final_path, /* follow_links */ true, &target) == 0 &&
        same_file(target, input.info)) {
        return report_result(input.name, same_file_result);
    }
    if (existing.kind == file_kind::folder) {
        return report_warning(final_path, "is a directory; not overwritten");
    }
    if (!force) {
        return report_warning(final_path, "already exists; not overwritten (-f replaces it)");
    }
    if (existing.kind != file_kind::regular && existing.kind != file_kind::link) {
        return report_warning(final_path, "is not a regular file; not overwritten");
    }
    return 0;
}

// True when the input's path still names the file that was read: the same file
// (device and inode), unchanged (size and modification time). An editor or a
// download may have renamed a new file over it meanwhile, which was never read.
bool input_unchanged(const input_file& input) {
    file_info now;
    return file_status(input.path, /* follow_links */ true, &now) == 0 &&
           same_file(now, input.info) && now.size == input.info.size &&
           now.modified.seconds == input.info.modified.seconds &&
           now.modified.nanoseconds == input.info.modified.nanoseconds;
}

void print_summary(const input_file& input, const std::string& output_name, double input_bytes,
                   double output_bytes, double seconds, bool compressing) {
    double uncompressed = compressing ? input_bytes : output_bytes;
    double compressed = compressing ? output_bytes : input_bytes;
    double ratio = uncompressed > 0 ? 100.0 * compressed / uncompressed : 0;
    double rate = seconds > 0 ? uncompressed / seconds / 1e6 : 0;
    print_text(stderr, "%s: %.0f -> %.0f bytes (%.1f%%), %.1f MB/s -> %s\n", input.name.c_str(),
               input_bytes, output_bytes, ratio, rate, printable_name(output_name).c_str());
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
            return report_warning(input.name,
                                  "has no extension to cut off for the output name; use -o");
        }
        *final_path = join_path(output_folder_for(input, options), name);
    }
    if (final_path->empty()) return 0;
    int same_file_result = compressing ? RESULT_COMPRESS_SAME_FILE : RESULT_DECOMPRESS_SAME_FILE;
    return check_existing_output(input, *final_path, options.force, same_file_result);
}

// Reports a failed engine run, with the system's reason where the engine gave one.
int report_failed_run(const input_file& input, int result, const operation_report& report,
                      const std::string& final_path) {
    if (result == RESULT_COMPRESS_TOO_FEW_VALUES) {
        // Not an error: the format has no way to hold such a file, so it is
        // skipped like any other file the tool cannot take.
        std::int64_t size = input.streamed ? report.input_bytes : input.info.size;
        const char* why = size == 0 ? "the file is empty" : "the file holds only one byte value";
        return report_warning(input.name, std::string(result_message(result)) + "; " + why +
                                              " (result " + std::to_string(result) + ")");
    }
    if (result == RESULT_COMPRESS_OPEN_FAILED || result == RESULT_DECOMPRESS_OPEN_FAILED) {
        return report_input_failure(input, result, report.system_error);
    }
    if (result == RESULT_COMPRESS_WRITE_FAILED || result == RESULT_DECOMPRESS_WRITE_FAILED) {
        return report_result(input.name, result,
                             write_failure_cause(final_path, report.system_error));
    }
    if (result == RESULT_COMPRESS_READ_FAILED && report.system_error != 0) {
        return report_result(input.name, result, std::strerror(report.system_error));
    }
    return report_result(input.name, result);
}

// Compresses or restores (operation) to standard output as the data is coded: the
// engine writes each member, or the restored data block by block after checking the
// header and the length, with no file in between. What went out before a failure
// cannot be taken back, but the failure still answers its code.
int write_to_stdout(const input_file& input, const cli_options& options, int operation) {
    bool compressing = operation == OP_HUFFMAN_COMPRESS;
    operation_report report = {};
    double seconds = 0;
    // Compression reads a file twice: show the work as bytes of the input.
    std::int64_t shown_total = compressing && !input.streamed ? input.info.size : 0;
    int result = run_with_progress(input, options, operation,
                                   {"", stdout, /* discard */ false, &report}, shown_total,
                                   &seconds);
    bool write_failed = result == RESULT_COMPRESS_WRITE_FAILED ||
                        result == RESULT_DECOMPRESS_WRITE_FAILED;
    if (write_failed && std::ferror(stdout)) {
        int error_number = write_failure_errno(STANDARD_OUTPUT_DESCRIPTOR, report.system_error);
        exit_if_reader_gone(error_number);
        // Dropped, so that the end of the run does not report the same failure again.
        discard_buffered_output(stdout);
        return report_error(input.name, std::string("cannot write to standard output: ") +
                                            std::strerror(error_number) + " (result " +
                                            std::to_string(result) + ")");
    }
    if (write_failed) return report_result(input.name, result);
    if (result != RESULT_OK) return report_failed_run(input, result, report, "");
    if (options.verbose && compressing) {
        print_summary(input, "(stdout)", static_cast<double>(report.input_bytes),
                      static_cast<double>(report.output_bytes), seconds, true);
    } else if (options.verbose) {
        eon_header_info info = {};
        read_header_info(input, &info);
        print_summary(input, "(stdout)", static_cast<double>(input.info.size),
                      static_cast<double>(info.uncompressed_size), seconds, false);
    }
    if (report.ignored_bytes > 0) {
        return report_ignored_bytes(input.name, report.ignored_bytes, options.quiet);
    }
    return EXIT_STATUS_OK;
}

// Runs one compression or restoration (operation) into a staged output in folder
// and puts it in place at final_path.
int write_staged(const input_file& input, const cli_options& options, int operation,
                 const std::string& final_path, const std::string& folder) {
    bool compressing = operation == OP_HUFFMAN_COMPRESS;
    // Compression reads a file twice: show the work as bytes of the input.
    std::int64_t shown_total = compressing && !input.streamed ? input.info.size : 0;
    staged_output staged;
    int error_number = begin_staged_output(folder, &staged);
    if (error_number != 0) return report_output_folder_failure(folder, error_number);

    operation_report report = {};
    double seconds = 0;
    int result = run_with_progress(
        input, options, operation,
        {staged.temp_path.c_str(), nullptr, /* discard */ false, &report}, shown_total, &seconds);
    if (result != RESULT_OK) {
        discard_staged_output(&staged);
        return report_failed_run(input, result, report, final_path);
    }

    bool entry_flushed = true;
    file_info written = {};
    file_status(staged.temp_path, /* follow_links */ true, &written);
    const file_info* source = input.from_stdin ? nullptr : &input.info;
    error_number = commit_staged_output(&staged, final_path, source, options.force,
                                        /* sync */ options.remove_input, &entry_flushed);
    if (error_number == EEXIST) {
        return report_warning(final_path, "already exists; not overwritten (-f replaces it)");
    }
    if (error_number != 0) {
        return report_errno(final_path, "cannot put the output in place", error_number);
    }
    if (options.verbose) {
        double input_bytes = static_cast<double>(input.streamed ? report.input_bytes
                                                                : input.info.size);
        print_summary(input, final_path, input_bytes, static_cast<double>(written.size), seconds,
                      compressing);
    }
    // Bytes after the compressed data were not restored: the input keeps them.
    if (report.ignored_bytes > 0) {
        return report_ignored_bytes(input.name, report.ignored_bytes, options.quiet);
    }
    if (!options.remove_input || input.from_stdin) return EXIT_STATUS_OK;
    if (!entry_flushed) {
        // The output is in place, but a crash now might still lose its name.
        return report_warning(final_path,
                              "in place, but not known to be on disk; the input is kept");
    }
    if (!input_unchanged(input)) {
        return report_warning(
            input.name, "changed or replaced while eon worked; kept (the output is complete)");
    }
    error_number = remove_file(input.path);
    if (error_number != 0) {
        return report_errno(input.name, "output complete, but the input cannot be removed",
                            error_number);
    }
    return EXIT_STATUS_OK;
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
    detection found = detect_kind(input, options);
    int kind = found.kind;
    // In a walk -f only replaces outputs: running "eon -rf" twice must not compress
    // the first run's outputs.
    if ((kind == KIND_EON || kind == KIND_0E2) && (input.walked || !options.force)) {
        std::string what = kind == KIND_EON ? "already an eon file" : "already a 0e2 file";
        return report_warning(
            input.name,
            what + (input.walked ? "; skipped" : "; not compressed again (-f does it)"));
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
