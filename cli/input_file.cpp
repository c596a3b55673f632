// input_file.cpp -- the input side every action shares: resolving an argument,
// spooling standard input, detection, and the engine options of the run.
#include "actions.h"

#include "messages.h"
#include "output_files.h"
#include "progress.h"

#include <unistd.h>
#include <cerrno>
#include <cstring>

int open_input(const char* argument, input_file* input) {
    input->from_stdin = std::strcmp(argument, "-") == 0;
    if (input->from_stdin) {
        // The engine reads its input twice (and by name), so a pipe is copied first.
        input->name = "(stdin)";
        int error_number = spool_stdin(&input->path);
        if (error_number != 0) {
            return report_errno(input->name, "cannot keep a copy of standard input", error_number);
        }
    } else {
        input->name = argument;
        input->path = argument;
    }
    if (stat(input->path.c_str(), &input->info) != 0) {
        int status = report_error(input->name, std::strerror(errno));
        close_input(input);
        return status;
    }
    if (S_ISDIR(input->info.st_mode)) {
        return report_warning(input->name, "is a directory; skipped");
    }
    if (!S_ISREG(input->info.st_mode)) {
        return report_warning(input->name, "is not a regular file; skipped");
    }
    return 0;
}

void close_input(input_file* input) {
    if (input->from_stdin && !input->path.empty()) {
        unlink(input->path.c_str());
        input->path.clear();
    }
}

operation_options engine_options(const cli_options& options, void* progress_context) {
    operation_options engine = default_operation_options();
    engine.diagnostics = options.diagnostics ? stdout : nullptr;
    // The callback is installed even without a visible line: it is where an
    // interrupt during a long engine call is noticed.
    engine.progress = progress_report;
    engine.progress_context = progress_context;
    engine.discard_output = false;
    engine.write_check = options.write_check;
    return engine;
}

int detect_kind(const input_file& input, const cli_options& options) {
    operation_options engine = engine_options(options, nullptr);
    engine.progress = nullptr;
    int kind = run_operation_ex(input.path.c_str(), "", OP_DETECT, &engine);
    exit_if_interrupted();  // detection reports no progress: look once it is done
    return kind;
}

std::FILE* report_stream(const cli_options& options) {
    return options.diagnostics ? stderr : stdout;
}
