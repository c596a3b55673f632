// eon_files.cpp -- file to file, through the engine's extended entry: the same bytes
// and the same output rules as the tool (a restore's temporary put in place only when
// every member passed its check).
#include "eon.h"

#include "engine_internal.h"
#include "library_call.h"

namespace {

int run_on_files(const char* input_path, const char* output_path, int type, const eon_options* o,
                 eon_file_report* report) {
    if (input_path == nullptr || output_path == nullptr) return RESULT_BAD_ARGUMENT;
    library_call call;
    int status = begin_call(&call, o);
    if (status != 0) return status;
    status = run_operation_ex(input_path, output_path, type, &call.context.options);
    const operation_report& r = call.report;
    if (report != nullptr) {
        report->input_bytes = static_cast<unsigned long long>(r.input_bytes);
        report->output_bytes = static_cast<unsigned long long>(r.output_bytes);
        report->members = static_cast<unsigned long long>(r.members);
        report->ignored_bytes = static_cast<unsigned long long>(r.ignored_bytes);
        report->check_present = r.check_present ? 1 : 0;
        report->check_verified = r.check_verified ? 1 : 0;
        report->system_error = r.system_error;
    }
    if (status == 0 && type == OP_HUFFMAN_DECOMPRESS && r.ignored_bytes > 0) {
        status = RESULT_IGNORED_BYTES;
    }
    return status;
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
