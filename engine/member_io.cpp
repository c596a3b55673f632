// member_io.cpp -- a member's bytes from where they are (a file, memory, a stretch of
// one value).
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
