// decompression_huffman.cpp -- the decompression driver: the input (a file by path,
// or the caller's stream), the output (a temporary file beside the output path, which
// takes its place only once every member has been restored and has passed every
// check; the caller's stream, a device or a pipe written in place; or nowhere), and
// the member reader (member_reader.h) run over the input to its end.
#include "allocation.h"
#include "member_reader.h"
#include "system_files.h"

namespace {

// The output of a restore, opened once the first member's header (and, from a file,
// its length and trailer) have been checked: before that a refused file has made
// nothing.
struct restore_output {
    bool writing;       // not a check that discards the bytes
    std::FILE* stream;  // the caller's, or nullptr
    std::FILE* opened;  // what this restore opened: the temporary, or a device
    bool in_place;      // the caller's stream, a device or a pipe
    system_path temp;
};

int open_output(restore_output* out, const system_path& output, operation_context* context) {
    if (!out->writing) return 0;
    // The caller's stream, a device or a pipe is written in place; a file gets a
    // temporary beside it.
    out->in_place = out->stream != nullptr || path_is_special_file(output);
    if (out->stream == nullptr) {
        out->opened = out->in_place ? open_file(output, "wb")
                                    : create_temp_beside(output, &out->temp);
        if (out->opened == nullptr) return system_failure(context, RESULT_DECOMPRESS_CREATE_FAILED);
    }
    return 0;
}

// Flushes or closes the output and, for a temporary, puts it in place when status is
// 0 or removes it. Answers status, or the failure to finish.
int finish_output(restore_output* out, const system_path& output, operation_context* context,
                  int status) {
    if (out->stream != nullptr && out->writing) {
        // The caller's stream stays open: only what stdio still holds must reach it.
        if (std::fflush(out->stream) != 0 && status == 0) {
            status = system_failure(context, RESULT_DECOMPRESS_WRITE_FAILED);
        }
        return status;
    }
    if (out->opened == nullptr) return status;
    if (std::fclose(out->opened) != 0 && status == 0) {
        status = system_failure(context, RESULT_DECOMPRESS_WRITE_FAILED);
    }
    if (!out->in_place && status == 0 && replace_file(out->temp, output) != 0) {
        status = system_failure(context, RESULT_DECOMPRESS_CREATE_FAILED);
    }
    if (!out->in_place && status != 0) remove_file(out->temp);
    return status;
}

}  // namespace

void tell_totals(const member_reader* reader, int status, operation_report* report) {
    const member_totals& t = reader->totals;
    report->members = t.members;
    report->check_present = t.members > 0 && t.checked_members == t.members;
    report->check_verified = status == 0 && report->check_present &&
                             t.verified_members == t.members;
    report->ignored_bytes = t.ignored_bytes;
    report->ignored_unread = t.ignored_unread;
    report->fill_bits_nonzero = t.fill_bits_nonzero;
    report->input_bytes = reader->positional ? reader->input_size
                                             : offset_in(reader->window, reader->window.data_end);
}

int decompression_huffman(const char* input_path, const char* output_path,
                          operation_context* context) {
    operation_report own;
    operation_report* report = begin_report(context, &own);
    restore_output out = {!context->options.discard_output, nullptr, nullptr, false, {}};
    out.stream = out.writing ? context->options.output_stream : nullptr;
    operation_paths paths;
    spell_operation_paths(input_path, output_path, context, &paths);
    std::FILE* given = context->options.input_stream;
    // Replacing the output would destroy the input when both are one file.
    if (given == nullptr && out.writing && out.stream == nullptr &&
        paths_name_same_file(paths.input, paths.output)) {
        return RESULT_DECOMPRESS_SAME_FILE;
    }
    std::FILE* input = given != nullptr ? given : open_operation_input(paths.input, context);
    if (input == nullptr) return RESULT_DECOMPRESS_OPEN_FAILED;

    member_reader* reader = static_cast<member_reader*>(engine_alloc(sizeof(member_reader)));
    output_sink sink = stream_sink(nullptr);
    int status = reader != nullptr ? begin_reader(reader, input, /* listing */ false, context)
                                   : RESULT_DECOMPRESS_OUT_OF_MEMORY;
    while (status == 0) {
        status = read_from_input(reader);
        if (status != READ_NEEDS_OUTPUT) break;
        status = open_output(&out, paths.output, context);
        sink = stream_sink(out.stream != nullptr ? out.stream : out.opened);
        attach_output(reader, out.writing ? &sink : nullptr, out.in_place);
    }
    status = finish_output(&out, paths.output, context, status);
    if (reader != nullptr) {
        tell_totals(reader, status, report);
        release_reader(reader);
        engine_free(reader);
    }
    if (given == nullptr) std::fclose(input);
    return status;
}

int decompress_memory(const unsigned char* bytes, std::int64_t size, output_sink* sink,
                      operation_context* context) {
    operation_report own;
    operation_report* report = begin_report(context, &own);
    memory_input memory = {bytes, size, 0};
    member_reader* reader = static_cast<member_reader*>(engine_alloc(sizeof(member_reader)));
    int status = reader != nullptr ? begin_reader_over(reader, nullptr, &memory, false, context)
                                   : RESULT_DECOMPRESS_OUT_OF_MEMORY;
    while (status == 0) {
        status = read_from_input(reader);
        if (status != READ_NEEDS_OUTPUT) break;
        attach_output(reader, sink, /* in_place */ true);
        status = 0;
    }
    if (reader != nullptr) {
        tell_totals(reader, status, report);
        release_reader(reader);
        engine_free(reader);
    }
    return status;
}

int restore_memory(const unsigned char* bytes, std::int64_t size, operation_context* context) {
    member_reader* reader = static_cast<member_reader*>(engine_alloc(sizeof(member_reader)));
    if (reader == nullptr) return RESULT_DECOMPRESS_OUT_OF_MEMORY;
    int status = begin_memory_reader(reader, bytes, size, context);
    while (status == 0) {
        status = read_from_input(reader);
        if (status != READ_NEEDS_OUTPUT) break;
        attach_output(reader, nullptr, /* in_place */ false);
        status = 0;
    }
    release_reader(reader);
    engine_free(reader);
    return status;
}
