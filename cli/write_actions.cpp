// write_actions.cpp -- compressing and restoring one file: choosing the output,
// refusing what must not be replaced, running the engine into a staged output,
// and putting the result in place (or on standard output).
#include "actions.h"

#include "messages.h"
#include "output_files.h"
#include "progress.h"

#include <unistd.h>
#include <cerrno>

// Standard input goes to standard output unless -o names a file.
static bool output_is_stdout(const input_file& input, const cli_options& options) {
    return options.to_stdout || (input.from_stdin && options.output_path == nullptr);
}

static std::string output_folder_for(const input_file& input, const cli_options& options) {
    return options.output_dir != nullptr ? options.output_dir : folder_of(input.path);
}

// Refuses an output that names the input (same_file_result: the engine's code for
// that case), a folder or device in the way, and any existing file without -f.
static int check_existing_output(const input_file& input, const std::string& final_path, bool force,
                                 int same_file_result) {
    struct stat existing;
    if (lstat(final_path.c_str(), &existing) != 0) {
        return errno == ENOENT ? 0 : report_errno(final_path, "cannot check the output", errno);
    }
    struct stat target;
    if (!input.from_stdin && stat(final_path.c_str(), &target) == 0 &&
        target.st_dev == input.info.st_dev && target.st_ino == input.info.st_ino) {
        return report_result(input.name, same_file_result);
    }
    if (S_ISDIR(existing.st_mode)) {
        return report_warning(final_path, "is a directory; not overwritten");
    }
    if (!force) {
        return report_warning(final_path, "already exists; not overwritten");
    }
    if (!S_ISREG(existing.st_mode) && !S_ISLNK(existing.st_mode)) {
        return report_warning(final_path, "is not a regular file; not overwritten");
    }
    return 0;
}

static void print_summary(const input_file& input, const std::string& output_name,
                          double input_bytes, double output_bytes, double seconds,
                          bool compressing) {
    double uncompressed = compressing ? input_bytes : output_bytes;
    double compressed = compressing ? output_bytes : input_bytes;
    double ratio = uncompressed > 0 ? 100.0 * compressed / uncompressed : 0;
    double rate = seconds > 0 ? uncompressed / seconds / 1e6 : 0;
    std::fprintf(stderr, "%s: %.0f -> %.0f bytes (%.1f%%), %.1f MB/s -> %s\n", input.name.c_str(),
                 input_bytes, output_bytes, ratio, rate, output_name.c_str());
}

// Runs one compression or restoration into a staged output and puts it in place.
// final_path empty: the output goes to standard output. shown_total: see
// progress_begin.
static int write_output(const input_file& input, const cli_options& options, int operation,
                        const std::string& final_path, std::int64_t shown_total) {
    bool compressing = operation == OP_HUFFMAN_COMPRESS;
    std::string folder = final_path.empty() ? session_temp_folder() : folder_of(final_path);
    if (folder.empty()) {
        return report_errno(input.name, "cannot make a temporary folder", errno);
    }
    staged_output staged;
    int error_number = begin_staged_output(folder, &staged);
    if (error_number != 0) {
        return report_errno(input.name, "cannot make a temporary folder in " + folder,
                            error_number);
    }

    progress_line line;
    bool show = progress_wanted(options.progress == progress_choice::forced,
                                options.progress == progress_choice::off, options.quiet);
    progress_begin(&line, show, input.name, shown_total);
    operation_options engine = engine_options(options, &line);
    operation_report report = {};
    engine.report = &report;
    int result = run_operation_ex(input.path.c_str(), staged.temp_path.c_str(), operation, &engine);
    double seconds = monotonic_seconds() - line.started;
    progress_end(&line);
    exit_if_interrupted();
    if (result != RESULT_OK) {
        discard_staged_output(&staged);
        return report_result(input.name, result);
    }

    struct stat written = {};
    stat(staged.temp_path.c_str(), &written);
    std::string output_name = final_path.empty() ? "(stdout)" : final_path;
    if (final_path.empty()) {
        error_number = copy_file_to_stdout(staged.temp_path);
        discard_staged_output(&staged);
        if (error_number != 0) {
            return report_errno(input.name, "cannot write to standard output", error_number);
        }
    } else {
        const struct stat* source = input.from_stdin ? nullptr : &input.info;
        error_number = commit_staged_output(&staged, final_path, source, options.force,
                                            /* sync */ options.remove_input);
        if (error_number == EEXIST) {
            return report_warning(final_path, "already exists; not overwritten");
        }
        if (error_number != 0) {
            return report_errno(final_path, "cannot put the output in place", error_number);
        }
    }
    if (options.verbose) {
        print_summary(input, output_name, static_cast<double>(input.info.st_size),
                      static_cast<double>(written.st_size), seconds, compressing);
    }
    // Bytes after the compressed data were not restored: the input keeps them.
    if (report.ignored_bytes > 0) {
        return report_ignored_bytes(input.name, report.ignored_bytes, options.quiet);
    }
    if (options.remove_input && !input.from_stdin && unlink(input.path.c_str()) != 0) {
        return report_errno(input.name, "output complete, but the input cannot be removed", errno);
    }
    return EXIT_STATUS_OK;
}

static int compress_opened(const input_file& input, const cli_options& options) {
    int kind = detect_kind(input, options);
    if ((kind == KIND_EON || kind == KIND_0E2) && !options.force) {
        const char* what = kind == KIND_EON ? "already an eon file" : "already a 0e2 file";
        return report_warning(input.name,
                              std::string(what) + "; not compressed again (-f does it)");
    }
    if (kind == RESULT_DETECT_OPEN_FAILED) {
        return report_result(input.name, kind);
    }
    // An empty file (501) goes on: the compressor itself answers why it refuses it.
    std::string final_path;
    if (options.output_path != nullptr) {
        final_path = options.output_path;
    } else if (!output_is_stdout(input, options)) {
        final_path = join_path(output_folder_for(input, options),
                               compressed_name(file_name_of(input.path)));
    }
    if (!final_path.empty()) {
        int status = check_existing_output(input, final_path, options.force,
                                           RESULT_COMPRESS_SAME_FILE);
        if (status != 0) {
            return status;
        }
    }
    // Compression reads its input twice: show the work as bytes of the input.
    return write_output(input, options, OP_HUFFMAN_COMPRESS, final_path, input.info.st_size);
}

int restore_0e2(const input_file& input, const cli_options& options) {
    operation_options engine = engine_options(options, nullptr);
    engine.progress = nullptr;
    engine.discard_output = true;
    int result = run_operation_ex(input.path.c_str(), "", OP_LZ77_DECOMPRESS, &engine);
    return result == RESULT_OK ? EXIT_STATUS_OK : report_result(input.name, result);
}

static int restore_opened(const input_file& input, const cli_options& options) {
    int kind = detect_kind(input, options);
    if (kind == KIND_PLAIN) {
        return report_error(input.name, "not an eon file");
    }
    if (kind == KIND_0E2) {
        return restore_0e2(input, options);
    }
    if (kind != KIND_EON) {
        return report_result(input.name, kind);
    }
    std::string final_path;
    if (options.output_path != nullptr) {
        final_path = options.output_path;
    } else if (!output_is_stdout(input, options)) {
        std::string name;
        if (!restored_name(file_name_of(input.path), &name)) {
            return report_warning(input.name,
                                  "has no extension to cut off for the output name; use -o");
        }
        final_path = join_path(output_folder_for(input, options), name);
    }
    if (!final_path.empty()) {
        int status = check_existing_output(input, final_path, options.force,
                                           RESULT_DECOMPRESS_SAME_FILE);
        if (status != 0) {
            return status;
        }
    }
    return write_output(input, options, OP_HUFFMAN_DECOMPRESS, final_path, 0);
}

int compress_file(const char* argument, const cli_options& options) {
    input_file input;
    int status = open_input(argument, &input);
    if (status == 0) {
        status = compress_opened(input, options);
    }
    close_input(&input);
    return status;
}

int restore_file(const char* argument, const cli_options& options) {
    input_file input;
    int status = open_input(argument, &input);
    if (status == 0) {
        status = restore_opened(input, options);
    }
    close_input(&input);
    return status;
}
