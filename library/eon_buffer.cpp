// eon_buffer.cpp -- the one-shot calls, memory to memory, and what every call shares:
// the options, the progress that may stop a call, the codes and their words.
#include "eon.h"

#include "check_trailer.h"
#include "encoder.h"
#include "engine_internal.h"
#include "eon_format.h"
#include "library_call.h"

#include <cerrno>
#include <climits>

// Checks the caller's pointers, turns public options into an engine context and runs the engine
// straight between two memory blocks. begin_call fills the library_call that a run shares with its
// progress callback and its report; in_memory then runs the coder over a fixed sink, and
// told_from_memory rewords write failures before the result goes back. Engine codes are returned
// as public ones without a mapping, so the build must stop if the two numberings ever differ.
static_assert(EON_OK == RESULT_OK && EON_IGNORED_BYTES == RESULT_IGNORED_BYTES &&
                  EON_COMPRESS_OUTPUT_FULL == RESULT_COMPRESS_OUTPUT_FULL &&
                  EON_COMPRESS_CANCELLED == RESULT_COMPRESS_CANCELLED &&
                  EON_DECOMPRESS_OUTPUT_FULL == RESULT_DECOMPRESS_OUTPUT_FULL &&
                  EON_DECOMPRESS_CANCELLED == RESULT_DECOMPRESS_CANCELLED &&
                  EON_DECOMPRESS_DAMAGED == RESULT_DECOMPRESS_DAMAGED &&
                  EON_BAD_ARGUMENT == RESULT_BAD_ARGUMENT &&
                  EON_CONTEXT_MISUSE == RESULT_CONTEXT_MISUSE,
              "eon.h numbers its codes as engine.h does");

namespace {

// The engine asks after each progress report whether to stop: the caller's answer.
bool caller_stops(void* context, std::int64_t done, std::int64_t total) {
    library_call* call = static_cast<library_call*>(context);
    // progress is not null here, since begin_call installs this function only when the caller gave
    // a callback; any nonzero answer means stop.
    return call->progress(call->progress_user, static_cast<unsigned long long>(done),
                          static_cast<unsigned long long>(total)) != 0;
}

// The size of a caller's buffer as the engine counts bytes.
std::int64_t engine_size(std::size_t bytes) {
    // A plain cast would turn SIZE_MAX on a 64-bit system into -1, so larger sizes are held at
    // INT64_MAX.
    return bytes > static_cast<std::size_t>(INT64_MAX) ? INT64_MAX
                                                       : static_cast<std::int64_t>(bytes);
}

}  // namespace

// Fills *call in place. The context keeps pointers to call->report and, with progress, to call
// itself, so the library_call must stay at its address until the run is over. After a bad argument
// the context is not made and must not be used.
int begin_call(library_call* call, const eon_options* o) {
    call->report = {};
    eon_options defaults;
    eon_options_init(&defaults);
    if (o == nullptr) o = &defaults;
    // Compared while still unsigned: a huge member_size is refused here, before the cast to a
    // signed number below could make it negative. Zero passes.
    if (o->threads < 0 || o->member_size > static_cast<unsigned long long>(MAX_UNCOMPRESSED_SIZE)) {
        return RESULT_BAD_ARGUMENT;
    }
    operation_options options = default_operation_options();
    options.diagnostics = nullptr;  // the library writes no texts
    options.utf8_paths = true;
    options.threads = o->threads;
    options.write_check = o->check != 0;
    options.member_size = static_cast<std::int64_t>(o->member_size);
    options.report = &call->report;
    call->progress = o->progress;
    call->progress_user = o->progress_user;
    if (o->progress != nullptr) {
        options.stop_requested = caller_stops;
        options.progress_context = call;
    }
    call->context = make_operation_context(&options);
    return RESULT_OK;
}

// A write failure into memory has two causes, told apart by the system error in the report: ENOSPC
// means the sink had no room left, anything else that memory ran out. Other codes pass through
// unchanged, so a cancelled run stays cancelled.
int told_from_memory(int result, const library_call& call) {
    bool no_room = call.report.system_error == ENOSPC;
    if (result == RESULT_COMPRESS_WRITE_FAILED) {
        return no_room ? RESULT_COMPRESS_OUTPUT_FULL : RESULT_COMPRESS_OUT_OF_MEMORY;
    }
    if (result == RESULT_DECOMPRESS_WRITE_FAILED) {
        return no_room ? RESULT_DECOMPRESS_OUTPUT_FULL : RESULT_DECOMPRESS_OUT_OF_MEMORY;
    }
    return result;
}

void eon_options_init(eon_options* o) {
    if (o == nullptr) return;
    *o = {};
    o->threads = 0;
    o->check = 1;
}

std::size_t eon_compress_bound(std::size_t src_size) {
    // Counted with the check included, as the caller's options are not known here.
    std::int64_t bound = eon_bytes_bound(engine_size(src_size), FILE_MEMBER_BYTES,
                                         MAX_UNCOMPRESSED_SIZE, /* check */ true,
                                         CHECK_CHUNK_BYTES);
    // A negative bound, or one that size_t cannot hold, becomes SIZE_MAX: with a 32-bit size_t, a
    // bound of 5,000,000,000 does not wrap to a small size that looks usable.
    return bound < 0 || static_cast<unsigned long long>(bound) > SIZE_MAX
               ? SIZE_MAX
               : static_cast<std::size_t>(bound);
}

namespace {

// A one-shot call: the caller's buffers checked, the options taken, run(src, size,
// sink, context) from src into dst (written at offsets by the workers where they
// code: no copy), and *dst_size set where it answered 0.
template <typename run_fn>
int in_memory(void* dst, std::size_t dst_capacity, const void* src, std::size_t src_size,
              std::size_t* dst_size, const eon_options* o, run_fn run) {
    // A null buffer is accepted only with size 0. *dst_size is left untouched on this return;
    // after it, every failure leaves it at 0.
    if (dst_size == nullptr || (dst == nullptr && dst_capacity > 0) ||
        (src == nullptr && src_size > 0)) {
        return RESULT_BAD_ARGUMENT;
    }
    *dst_size = 0;
    library_call call;
    int status = begin_call(&call, o);
    if (status != 0) return status;
    // The sink may not grow, so output beyond dst_capacity fails instead of moving to another
    // block.
    output_sink sink = memory_sink(static_cast<unsigned char*>(dst), engine_size(dst_capacity),
                                   /* grows */ false);
    status = told_from_memory(
        run(static_cast<const unsigned char*>(src), engine_size(src_size), &sink, &call.context),
        call);
    // Must come before the status changes below: ignored bytes still mean a full restore, and the
    // caller needs its size.
    if (status == 0) *dst_size = static_cast<std::size_t>(sink.offset);
    // Bytes after the compressed data: restored, and told apart from a plain success.
    if (status == 0 && call.report.ignored_bytes > 0) status = RESULT_IGNORED_BYTES;
    return status;
}

}  // namespace

int eon_compress(void* dst, std::size_t dst_capacity, const void* src, std::size_t src_size,
                 std::size_t* dst_size, const eon_options* o) {
    return in_memory(dst, dst_capacity, src, src_size, dst_size, o,
                     [](const unsigned char* bytes, std::int64_t size, output_sink* sink,
                        operation_context* context) {
                         // Empty input is answered here, without calling compress_memory: it
                         // cannot hold two different values.
                         return size == 0 ? RESULT_COMPRESS_TOO_FEW_VALUES
                                          : compress_memory(bytes, size, sink, context);
                     });
}

int eon_decompress(void* dst, std::size_t dst_capacity, const void* src, std::size_t src_size,
                   std::size_t* dst_size, const eon_options* o) {
    return in_memory(dst, dst_capacity, src, src_size, dst_size, o, decompress_memory);
}

int eon_decompressed_size(const void* src, std::size_t src_size, unsigned long long* size) {
    if (size == nullptr || (src == nullptr && src_size > 0)) return RESULT_BAD_ARGUMENT;
    eon_header_info info;
    // Reads the headers only, so a size answered here does not show that the data will decode. On
    // failure *size becomes 0.
    int status = read_memory_header_info(static_cast<const unsigned char*>(src),
                                         engine_size(src_size), &info);
    *size = status == 0 ? static_cast<unsigned long long>(info.uncompressed_size) : 0;
    return status;
}

const char* eon_version(void) {
    return EON_VERSION_STRING;
}
