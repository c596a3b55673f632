// eon_files.cpp -- file to file, and a file or an open stream into an open stream,
// through the engine's extended entry: the same bytes and the same output rules as the
// tool (a restore's temporary put in place only when every member passed its check).
#include "eon.h"

#include "engine_internal.h"
#include "library_call.h"

namespace {

// Where one call reads and writes: the input by its path or an open stream, the
// output by its path, an open stream, or nowhere (a restore's verification alone).
struct call_ends {
    const char* input_path;
    std::FILE* input_stream;
    const char* output_path;
    std::FILE* output_stream;
    bool discard_output;
};

void tell_report(const operation_report& r, eon_file_report* report) {
    if (report == nullptr) return;
    report->input_bytes = static_cast<unsigned long long>(r.input_bytes);
    report->output_bytes = static_cast<unsigned long long>(r.output_bytes);
    report->members = static_cast<unsigned long long>(r.members);
    report->ignored_bytes = static_cast<unsigned long long>(r.ignored_bytes);
    report->check_present = r.check_present ? 1 : 0;
    report->check_verified = r.check_verified ? 1 : 0;
    report->system_error = r.system_error;
    report->ignored_unread = r.ignored_unread ? 1 : 0;
    report->fill_bits_nonzero = r.fill_bits_nonzero ? 1 : 0;
}

int run_between(const call_ends& ends, int type, const eon_options* o, std::FILE* diagnostics,
                eon_file_report* report) {
    library_call call;
    int status = begin_call(&call, o);
    if (status != 0) return status;
    operation_options& options = call.context.options;
    options.input_stream = ends.input_stream;
    options.output_stream = ends.output_stream;
    options.discard_output = ends.discard_output;
    options.diagnostics = diagnostics;
    status = run_operation_ex(ends.input_path, ends.output_path, type, &options);
    tell_report(call.report, report);
    if (status == 0 && type == OP_HUFFMAN_DECOMPRESS && call.report.ignored_bytes > 0) {
        status = RESULT_IGNORED_BYTES;
    }
    return status;
}

int run_on_files(const char* input_path, const char* output_path, int type, const eon_options* o,
                 eon_file_report* report) {
    if (input_path == nullptr || output_path == nullptr) return RESULT_BAD_ARGUMENT;
    return run_between({input_path, nullptr, output_path, nullptr, false}, type, o, nullptr,
                       report);
}

// A stream call: the input is in or o->input_path, exactly one of them; out NULL is a
// restore that writes nothing.
int run_on_streams(std::FILE* in, std::FILE* out, int type, const eon_stream_options* o,
                   eon_file_report* report) {
    eon_stream_options defaults;
    eon_stream_options_init(&defaults);
    if (o == nullptr) o = &defaults;
    bool by_path = o->input_path != nullptr;
    if (by_path == (in != nullptr)) return RESULT_BAD_ARGUMENT;
    if (out == nullptr && type != OP_HUFFMAN_DECOMPRESS) return RESULT_BAD_ARGUMENT;
    call_ends ends = {by_path ? o->input_path : "", in, "", out, out == nullptr};
    return run_between(ends, type, &o->options, o->diagnostics, report);
}

}  // namespace

int eon_compress_file(const char* input_path, const char* output_path, const eon_options* o,
                      eon_file_report* report) {
    return run_on_files(input_path, output_path, OP_HUFFMAN_COMPRESS, o, report);
}

int eon_decompress_file(const char* input_path, const char* output_path, const eon_options* o,
                        eon_file_report* report) {
    return run_on_files(input_path, output_path, OP_HUFFMAN_DECOMPRESS, o, report);
}

void eon_stream_options_init(eon_stream_options* o) {
    if (o == nullptr) return;
    *o = {};
    eon_options_init(&o->options);
    o->input_path = nullptr;
    o->diagnostics = nullptr;
}

int eon_compress_stream(std::FILE* in, std::FILE* out, const eon_stream_options* o,
                        eon_file_report* report) {
    return run_on_streams(in, out, OP_HUFFMAN_COMPRESS, o, report);
}

int eon_decompress_stream(std::FILE* in, std::FILE* out, const eon_stream_options* o,
                          eon_file_report* report) {
    return run_on_streams(in, out, OP_HUFFMAN_DECOMPRESS, o, report);
}
