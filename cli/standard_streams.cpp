// standard_streams.cpp -- the held descriptors, the session folder and the stdin
// spool, with a copy loop that stops for an interrupt.
#include "standard_streams.h"

#include "interrupt_cleanup.h"
#include "output_names.h"

#include "platform.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>

void hold_standard_descriptors() {
    hold_standard_streams();
}

const std::string& session_temp_folder() {
    static std::string folder;
    if (folder.empty()) {
        int status = make_temp_folder(temp_parent_folder(), "eon-", &folder);
        errno = status;
    }
    return folder;
}

namespace {

// Whether the file system of path has room for bytes more, as an ordinary user
// counts it: the blocks kept for root are not ours to fill, even when we run as root.
bool has_room(const std::string& path, std::int64_t bytes) {
    std::int64_t room = free_space_for_user(path);
    return room < 0 || room >= bytes;  // no answer: the write itself will tell
}

// Copies everything from one descriptor to another (to_path names the target),
// stopping for an interrupt. Answers COPY_TOO_LARGE once the copy would reach limit
// bytes, COPY_NO_ROOM when the target's file system is full (or about to be), 0 at
// the end of the input, or errno.
int copy_descriptor(int from, int to, const std::string& to_path, std::int64_t limit) {
    char buffer[1 << 16];
    std::int64_t copied = 0;
    for (;;) {
        exit_if_interrupted();
        long got = read_descriptor(from, buffer, sizeof buffer);
        if (got == 0) return 0;
        if (got < 0) {
            // A read that an interrupt cut short ends the run here, whatever its errno
            // says (Windows cancels a blocked read instead of giving EINTR).
            exit_if_interrupted();
            if (errno == EINTR) continue;
            return errno;
        }
        copied += got;
        if (copied >= limit) return COPY_TOO_LARGE;
        if (!has_room(to_path, got)) return COPY_NO_ROOM;
        for (long sent = 0; sent < got;) {
            long wrote = write_descriptor(to, buffer + sent, static_cast<std::size_t>(got - sent));
            if (wrote < 0) {
                if (errno == EINTR) {
                    exit_if_interrupted();
                    continue;
                }
                if (errno == ENOSPC || errno == QUOTA_ERRNO) return COPY_NO_ROOM;
                return errno;
            }
            sent += wrote;
        }
    }
}

}  // namespace

int spool_stdin(std::string* spool_path, std::int64_t limit) {
    const std::string& folder = session_temp_folder();
    if (folder.empty()) return errno;
    // A name of its own per spool: "-" may be given more than once.
    int fd = -1;
    int status = create_unique_file(join_path(folder, "stdin-"), spool_path, &fd);
    if (status != 0) return status;
    status = copy_descriptor(STANDARD_INPUT_DESCRIPTOR, fd, *spool_path, limit);
    int closed = close_descriptor(fd);
    if (closed != 0 && status == 0) {
        status = closed == ENOSPC || closed == QUOTA_ERRNO ? COPY_NO_ROOM : closed;
    }
    return status;
}
