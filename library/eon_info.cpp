// eon_info.cpp -- what the headers of eon data say, from memory, a file or an open
// stream, without decoding the streams.
#include "eon.h"

#include "engine_internal.h"
#include "library_call.h"

namespace {

// The engine's sums as the library tells them; answers status, or EON_IGNORED_BYTES
// where bytes followed the last member of data otherwise read whole.
int told_info(const eon_header_info& from, int status, int system_error, eon_info* info) {
    info->uncompressed_size = static_cast<unsigned long long>(from.uncompressed_size);
    info->members = static_cast<unsigned long long>(from.members);
    info->checked_members = static_cast<unsigned long long>(from.checked_members);
    info->header_bytes = static_cast<unsigned long long>(from.header_bytes);
    info->stream_bytes = static_cast<unsigned long long>(from.stream_bytes);
    info->check_bytes = static_cast<unsigned long long>(from.check_bytes);
    info->total_bytes = static_cast<unsigned long long>(from.file_bytes);
    info->ignored_bytes = static_cast<unsigned long long>(from.ignored_bytes);
    info->distinct_values = from.distinct_values;
    info->has_check = from.has_check ? 1 : 0;
    info->system_error = system_error;
    return status == 0 && from.ignored_bytes > 0 ? RESULT_IGNORED_BYTES : status;
}

}  // namespace

int eon_buffer_info(const void* src, std::size_t src_size, eon_info* info) {
    if (info == nullptr || (src == nullptr && src_size > 0)) return RESULT_BAD_ARGUMENT;
    eon_header_info found;
    int status = read_memory_header_info(static_cast<const unsigned char*>(src),
                                         static_cast<std::int64_t>(src_size), &found);
    return told_info(found, status, 0, info);
}

namespace {

// The headers of the file at path, or of in where path is "".
int info_of(const char* path, std::FILE* in, eon_info* info) {
    operation_options options = default_operation_options();
    operation_report report = {};
    options.utf8_paths = true;
    options.diagnostics = nullptr;
    options.input_stream = in;
    options.report = &report;
    eon_header_info found;
    int status = read_eon_header_info_ex(path, &found, &options);
    return told_info(found, status, report.system_error, info);
}

}  // namespace

int eon_file_info(const char* path, eon_info* info) {
    if (path == nullptr || info == nullptr) return RESULT_BAD_ARGUMENT;
    return info_of(path, nullptr, info);
}

int eon_stream_info(std::FILE* in, eon_info* info) {
    if (in == nullptr || info == nullptr) return RESULT_BAD_ARGUMENT;
    return info_of("", in, info);
}
