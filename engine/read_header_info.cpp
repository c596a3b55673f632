// read_header_info.cpp -- what an eon file's headers say, and whether check trailers
// follow its streams, for listing without decoding: the member reader passing over
// every stream (a file's at once, a stream's by reading it through).
#include "allocation.h"
#include "member_reader.h"
#include "system_files.h"

namespace {

// The listing of the input (a stream, or memory) into info, cleared by the caller.
int list_members(std::FILE* input, memory_input* memory, eon_header_info* info,
                 operation_context* context) {
    member_reader* reader = static_cast<member_reader*>(engine_alloc(sizeof(member_reader)));
    int status = reader != nullptr
                     ? begin_reader_over(reader, input, memory, /* listing */ true, context)
                     : RESULT_DECOMPRESS_OUT_OF_MEMORY;
    if (status == 0) status = read_from_input(reader);
    if (reader != nullptr) {
        const member_totals& t = reader->totals;
        info->uncompressed_size = t.uncompressed_bytes;
        info->header_bytes = t.header_bytes;
        info->stream_bytes = t.stream_bytes;
        info->file_bytes = reader->positional ? reader->input_size
                                              : offset_in(reader->window, reader->window.data_end);
        for (bool value : t.values) info->distinct_values += value ? 1 : 0;
        info->members = t.members;
        info->checked_members = t.checked_members;
        info->has_check = t.members > 0 && t.checked_members == t.members;
        info->check_bytes = t.check_bytes;
        info->ignored_bytes = t.ignored_bytes;
        release_reader(reader);
        engine_free(reader);
    }
    return status;
}

}  // namespace

int read_eon_header_info(const char* input_path, eon_header_info* info) {
    return read_eon_header_info_ex(input_path, info, nullptr);
}

int read_eon_header_info_ex(const char* input_path, eon_header_info* info,
                            const operation_options* options) {
    // Only the input, the paths' spelling and the report matter here (engine.h).
    operation_context context = {};
    context.options.utf8_paths = options != nullptr && options->utf8_paths;
    context.options.report = options != nullptr ? options->report : nullptr;
    std::FILE* given = options != nullptr ? options->input_stream : nullptr;
    operation_report unused;
    begin_report(&context, &unused);  // the caller's report, if any, starts clear
    *info = {};
    std::FILE* input = given;
    if (input == nullptr) {
        system_path path;
        spell_path(input_path, context.options.utf8_paths, &path);
        input = open_file(path, "rb");
        if (input == nullptr) return system_failure(&context, RESULT_DECOMPRESS_OPEN_FAILED);
    }
    int status = list_members(input, nullptr, info, &context);
    if (given == nullptr) std::fclose(input);
    return status;
}

int read_memory_header_info(const unsigned char* bytes, std::int64_t size, eon_header_info* info) {
    operation_context context = {};
    *info = {};
    memory_input memory = {bytes, size, 0};
    return list_members(nullptr, &memory, info, &context);
}
