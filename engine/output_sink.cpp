// output_sink.cpp -- bytes into their sink: a stream in order, a file at offsets, or
// memory (the library's caller's buffer, or its own that grows).
#include "allocation.h"
#include "engine_internal.h"
#include "system_files.h"

#include <cerrno>
#include <cstring>

namespace {

// Makes room for n more bytes after offset in a growing memory sink. 0, or -1 with errno.
int grow_sink(output_sink* sink, std::size_t n) {
    std::int64_t needed = sink->offset + static_cast<std::int64_t>(n);
    std::int64_t capacity = sink->capacity > 0 ? sink->capacity : IO_BLOCK_BYTES;
    while (capacity < needed) capacity *= 2;
    unsigned char* larger = static_cast<unsigned char*>(
        engine_alloc(static_cast<std::size_t>(capacity)));
    if (larger == nullptr) {
        errno = ENOMEM;
        return -1;
    }
    if (sink->offset > 0) std::memcpy(larger, sink->memory, static_cast<std::size_t>(sink->offset));
    engine_free(sink->memory);
    sink->memory = larger;
    sink->capacity = capacity;
    return 0;
}

}  // namespace

int sink_write_at(const output_sink* sink, std::int64_t offset, const void* bytes, std::size_t n) {
    if (sink->stream != nullptr) return write_at(sink->stream, offset, bytes, n);
    if (offset + static_cast<std::int64_t>(n) > sink->capacity) {
        errno = ENOSPC;
        return -1;
    }
    if (n > 0) std::memcpy(sink->memory + offset, bytes, n);
    return 0;
}

int sink_write(output_sink* sink, const void* bytes, std::size_t n) {
    if (n == 0) return 0;
    int status = 0;
    if (sink->stream == nullptr) {
        if (sink->grows && sink->offset + static_cast<std::int64_t>(n) > sink->capacity) {
            status = grow_sink(sink, n);
        }
        if (status == 0) status = sink_write_at(sink, sink->offset, bytes, n);
    } else {
        status = sink->positional ? write_at(sink->stream, sink->offset, bytes, n)
                 : std::fwrite(bytes, 1, n, sink->stream) == n ? 0
                                                               : -1;
    }
    if (status == 0) sink->offset += static_cast<std::int64_t>(n);
    return status;
}
