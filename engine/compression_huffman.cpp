// compression_huffman.cpp -- the compression driver: opens the input and the output (or
// takes the caller's streams), cuts the input into members where it must be
// (member_bounds.h), codes each member on the calling thread (make_tree,
// make_code_table, write_huffman_file) or on several (compress_chunks), stops at the
// first stage that fails and passes its code on.
#include "check_trailer.h"
#include "encoder.h"
#include "member_bounds.h"
#include "stream_members.h"
#include "system_files.h"
#include "work_threads.h"

#include "allocation.h"

#include <cassert>

namespace {

// Leaves the output file empty after a failure, so that no partial eon file remains.
void empty_output(const system_path& output) {
    std::FILE* again = open_file(output, "wb");
    if (again != nullptr) std::fclose(again);
}

// Where the members come from: a file's bytes by positional reads, cut by the planner
// here, or a stream's, read and cut by stream_members.
struct member_supply {
    stream_members* stream;  // nullptr: a file
    member_planner planner;
    file_scan scan;
};

int take_member(member_supply* supply, planned_member* member, member_source* source) {
    if (supply->stream != nullptr) return take_stream_member(supply->stream, member, source);
    int status = next_member(&supply->planner, member);
    if (status != 0) return status;
    std::int64_t size = planned_size(*member);
    *source = supply->scan.file != nullptr
                  ? file_member(supply->scan.file, member->start, size)
                  : memory_member(supply->scan.memory + member->start, size);
    return 0;
}

void give_back(member_supply* supply, const planned_member& member) {
    if (supply->stream != nullptr) give_back_stream_member(supply->stream, member);
}

// Codes one member into sink: on the coder's workers where it has two chunks or more
// and there are workers, on the calling thread otherwise.
int code_member(const member_source& source, output_sink* sink, chunk_coder* coder,
                operation_context* context) {
    encode_node huffman_tree[TREE_NODES];
    code_entry code_table[SYMBOL_COUNT];
    for (encode_node& node : huffman_tree) {
        node.symbol = 0;
        node.weight = 0;
        node.parent = NO_NODE;
        node.child1 = NO_NODE;
        node.child0 = NO_NODE;
    }
    for (code_entry& entry : code_table) {
        entry.symbol = 0;
        entry.frequency = 0;
        entry.code_length = 0;
    }
    if (coder != nullptr && member_size(source) > context->check_chunk_bytes) {
        return compress_chunks(coder, source, sink, huffman_tree, code_table, context);
    }
    int status = make_tree(huffman_tree, source, context);
    if (status == 0) status = make_code_table(code_table, huffman_tree);
    if (status == 0) status = write_huffman_file(code_table, source, sink, context);
    return status;
}

std::int64_t chunks_of(std::int64_t bytes, const operation_context* context) {
    return (bytes + context->check_chunk_bytes - 1) / context->check_chunk_bytes;
}

// Codes the input's members one after another into sink; the members and the input's
// bytes are counted into report. A file has `size` bytes (-1: the input is a stream);
// input nullptr: the size bytes are at memory. Answers 0 or the first code of a stage.
int code_members(std::FILE* input, const unsigned char* memory, std::int64_t size,
                 output_sink* sink, operation_context* context, operation_report* report) {
    // One member holds a whole file that it can, unless tests ask for smaller ones;
    // a larger file is cut into members of whole check chunks.
    std::int64_t largest = context->largest_member;
    std::int64_t member_bytes = context->options.member_size > 0 ? context->options.member_size
                                : size < 0                       ? STREAM_MEMBER_BYTES
                                : size <= largest                ? largest
                                                                 : FILE_MEMBER_BYTES;
    if (member_bytes > largest) member_bytes = largest;
    bool one_member = size >= 0 && size <= member_bytes;
    std::int64_t max_chunks = chunks_of(one_member ? size : largest, context);
    work_plan plan = plan_work(context->options.threads, max_chunks);
    // Where the output takes positional writes, every worker writes; elsewhere the
    // calling thread writes every byte, in order.
    sink->positional = plan.workers > 1 &&
                       (sink->stream == nullptr ? !sink->grows
                                                : stream_is_regular_file(sink->stream));
    // An input of several members has no earlier bytes to keep: the wizard's gets the
    // check (run_operation).
    if (!one_member && context->check_members) context->options.write_check = true;

    member_supply supply = {};
    chunk_coder* coder = nullptr;
    unsigned char* scan_block = nullptr;
    int status = 0;
    if (plan.workers > 1) {
        coder = begin_chunk_coder(plan, max_chunks, !sink->positional, context);
        if (coder == nullptr) return RESULT_COMPRESS_OUT_OF_MEMORY;
    }
    if (one_member) {
        member_source whole = input != nullptr ? file_member(input, 0, size)
                                               : memory_member(memory, size);
        status = code_member(whole, sink, coder, context);
        if (status == 0) {
            report->input_bytes = size;
            report->members = 1;
        }
        goto release;
    }
    if (size < 0) {
        supply.stream = begin_stream_members(input, member_bytes, largest, plan.workers > 1,
                                             context);
        if (supply.stream == nullptr) {
            status = RESULT_COMPRESS_OUT_OF_MEMORY;
            goto release;
        }
    } else {
        scan_block = static_cast<unsigned char*>(engine_alloc(IO_BLOCK_BYTES));
        if (scan_block == nullptr) {
            status = RESULT_COMPRESS_OUT_OF_MEMORY;
            goto release;
        }
        supply.scan = {input, size, 0, scan_block, memory};
        begin_member_planner(&supply.planner, scan_of_file(&supply.scan), member_bytes, largest);
    }
    for (;;) {
        planned_member member;
        member_source source;
        status = take_member(&supply, &member, &source);
        if (status != 0) {
            if (status == MEMBERS_END) status = 0;
            break;
        }
        status = code_member(source, sink, coder, context);
        give_back(&supply, member);
        if (status == 0 && sink->stream != nullptr && !sink->positional &&
            std::fflush(sink->stream) != 0) {
            status = system_failure(context, RESULT_COMPRESS_WRITE_FAILED);
        }
        if (status != 0) break;
        report->input_bytes += planned_size(member);
        ++report->members;
    }
release:
    // A stream's bytes as read, also where they made no member (fewer than two values).
    if (supply.stream != nullptr) report->input_bytes = end_stream_members(supply.stream);
    engine_free(scan_block);
    end_chunk_coder(coder);
    return status;
}

}  // namespace

int compression_huffman(const char* input_path, const char* output_path,
                        operation_context* context) {
    operation_report own;
    operation_report* report = begin_report(context, &own);
    std::FILE* given_input = context->options.input_stream;
    std::FILE* given_output = context->options.output_stream;
    operation_paths paths;
    spell_operation_paths(given_input != nullptr ? nullptr : input_path,
                          given_output != nullptr ? nullptr : output_path, context, &paths);
    // Opening the output for writing would destroy the input when both are one file.
    if (given_input == nullptr && given_output == nullptr &&
        paths_name_same_file(paths.input, paths.output)) {
        return RESULT_COMPRESS_SAME_FILE;
    }

    std::FILE* output = given_output != nullptr ? given_output : open_file(paths.output, "wb");
    if (output == nullptr) return system_failure(context, RESULT_COMPRESS_CREATE_FAILED);
    std::FILE* input = given_input != nullptr ? given_input
                                              : open_operation_input(paths.input, context);
    if (input == nullptr) {
        if (given_output == nullptr) std::fclose(output);
        return RESULT_COMPRESS_OPEN_FAILED;
    }

    // A regular file named by its path is read by positional reads, twice; anything
    // else (the caller's stream, a pipe, a device) once, in order, from where it
    // stands, into memory a member at a time.
    bool regular = given_input == nullptr && stream_is_regular_file(input);
    std::int64_t size = regular ? stream_file_size(input) : -1;
    context->work_total = size > 0 ? 2 * size : 0;  // both passes read the whole input
    output_sink sink = stream_sink(output);
    if (given_output != nullptr) widen_pipe(output);
    int status = regular && size < 0 ? RESULT_COMPRESS_READ_FAILED
                                     : code_members(input, nullptr, size, &sink, context, report);
    // A file must end where it ended when the coding began.
    unsigned char probe;
    if (status == 0 && size >= 0 &&
        (read_at(input, size, &probe, 1) != 0 || stream_file_size(input) != size)) {
        status = RESULT_COMPRESS_READ_FAILED;
    }
    report->output_bytes = sink.offset;

    if (given_input == nullptr) std::fclose(input);
    // The caller's stream stays open: only what stdio still holds must reach it.
    int closed = given_output != nullptr ? std::fflush(output) : std::fclose(output);
    if (status == 0 && closed != 0) status = system_failure(context, RESULT_COMPRESS_WRITE_FAILED);
    // A stop that the caller asked for leaves no output at all; any other failure an
    // empty one.
    if (status == RESULT_COMPRESS_CANCELLED && given_output == nullptr) {
        remove_file(paths.output);
    } else if (status != 0 && given_output == nullptr) {
        empty_output(paths.output);
    }
    report->check_present = status == 0 && context->options.write_check;
    return status;
}

int compress_memory(const unsigned char* memory, std::int64_t size, output_sink* sink,
                    operation_context* context) {
    operation_report own;
    operation_report* report = begin_report(context, &own);
    context->work_total = 2 * size;  // both passes read the whole input
    int status = code_members(nullptr, memory, size, sink, context, report);
    report->output_bytes = sink->offset;
    report->check_present = status == 0 && context->options.write_check;
    return status;
}

int begin_member_coder(member_coder* coder, std::int64_t largest, operation_context* context) {
    coder->coder = nullptr;
    work_plan plan = plan_work(context->options.threads, chunks_of(largest, context));
    if (plan.workers <= 1) return 0;
    coder->coder = begin_chunk_coder(plan, chunks_of(largest, context), /* stream_sink */ true,
                                     context);
    return coder->coder != nullptr ? 0 : RESULT_COMPRESS_OUT_OF_MEMORY;
}

void end_member_coder(member_coder* coder) {
    end_chunk_coder(coder->coder);
    coder->coder = nullptr;
}

int code_one_member(member_coder* coder, const member_source& source, output_sink* sink,
                    operation_context* context) {
    return code_member(source, sink, coder->coder, context);
}

std::int64_t eon_bytes_bound(std::int64_t size, std::int64_t member_bytes, std::int64_t largest,
                             bool check, std::uint32_t chunk_bytes) {
    std::int64_t members = size <= largest ? 1 : (size + member_bytes - 1) / member_bytes + 1;
    std::int64_t chunks = (size + chunk_bytes - 1) / chunk_bytes + members;
    std::int64_t trailers = check ? members * check_trailer_bytes(0) + chunks * CHECK_ENTRY_BYTES
                                  : 0;
    return members * MAX_HEADER_BYTES + size + trailers;
}
