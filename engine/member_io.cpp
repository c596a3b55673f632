// member_io.cpp -- a member's bytes from where they are (a file, memory, a stretch of
// one value) and the eon bytes into their sink (a stream in order, or a file at
// offsets).
#include "encoder.h"
#include "system_files.h"

#include <cassert>
#include <cerrno>
#include <cstring>

std::int64_t member_bytes(const member_source& source, std::int64_t at, std::int64_t n,
                          unsigned char* block, const unsigned char** bytes) {
    assert(at >= 0 && n >= 0 && n <= IO_BLOCK_BYTES);
    std::int64_t held_end = source.lead + source.held;
    std::int64_t end = held_end + source.trail;
    if (at >= end) return 0;
    // What is left of the part that `at` lies in.
    std::int64_t part_end = at < source.lead ? source.lead : at < held_end ? held_end : end;
    if (n > part_end - at) n = part_end - at;
    if (at < source.lead || at >= held_end) {
        std::memset(block, at < source.lead ? source.lead_value : source.trail_value,
                    static_cast<std::size_t>(n));
        *bytes = block;
        return n;
    }
    std::int64_t offset = at - source.lead;
    if (source.file == nullptr) {
        *bytes = source.memory + offset;
        return n;
    }
    *bytes = block;
    return read_at(source.file, source.file_offset + offset, block, static_cast<std::size_t>(n)) ==
                   n
               ? n
               : -1;
}

int sink_write_at(const output_sink* sink, std::int64_t at, const void* bytes, std::size_t n) {
    if (sink->stream != nullptr) return write_at(sink->stream, at, bytes, n);
    if (at + static_cast<std::int64_t>(n) > sink->room && sink->memory != nullptr) {
        errno = ENOSPC;
        return -1;
    }
    if (sink->memory != nullptr) std::memcpy(sink->memory + at, bytes, n);
    return 0;
}

int sink_write(output_sink* sink, const void* bytes, std::size_t n) {
    if (n == 0) return 0;
    int status = sink->positional || sink->stream == nullptr
                     ? sink_write_at(sink, sink->offset, bytes, n)
                 : std::fwrite(bytes, 1, n, sink->stream) == n ? 0
                                                               : -1;
    if (status == 0) sink->offset += static_cast<std::int64_t>(n);
    return status;
}
