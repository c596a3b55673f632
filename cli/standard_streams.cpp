// standard_streams.cpp -- the held descriptors and the copy of standard input, with a
// copy loop that stops for an interrupt.
#include "standard_streams.h"

#include "interrupt_cleanup.h"
#include "output_names.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>

void hold_standard_descriptors() {
    hold_standard_streams();
}

namespace {

// Whether the file system of folder has room for bytes more, as an ordinary user
// counts it: the blocks kept for root are not ours to fill, even when we run as root.
bool has_room(const std::string& folder, std::int64_t bytes) {
    std::int64_t room = free_space_for_user(folder);
    return room < 0 || room >= bytes;  // no answer: the write itself will tell
}

// Copies from one descriptor to another (room_folder, when not empty, is the target's
// folder, whose room is watched), stopping for an interrupt, until the input ends
// (COPY_ENDED) or *copied reaches until (0). Answers COPY_TOO_LARGE once the copy
// would reach limit bytes, COPY_NO_ROOM when the target's file system is full (or
// about to be), or errno.
int copy_descriptor(int from, int to, const std::string& room_folder, std::int64_t until,
                    std::int64_t limit, std::int64_t* copied) {
    char buffer[1 << 16];
    while (*copied < until) {
        exit_if_interrupted();
        std::int64_t wanted = until - *copied;
        long got = read_descriptor(from, buffer,
                                   wanted < static_cast<std::int64_t>(sizeof buffer)
                                       ? static_cast<std::size_t>(wanted)
                                       : sizeof buffer);
        if (got == 0) return COPY_ENDED;
        if (got < 0) {
            // A read that an interrupt cut short ends the run here, whatever its errno
            // says (Windows cancels a blocked read instead of giving EINTR).
            exit_if_interrupted();
            if (errno == EINTR) continue;
            return errno;
        }
        *copied += got;
        if (*copied >= limit) return COPY_TOO_LARGE;
        if (!room_folder.empty() && !has_room(room_folder, got)) return COPY_NO_ROOM;
        for (long sent = 0; sent < got;) {
            long wrote = write_descriptor(to, buffer + sent, static_cast<std::size_t>(got - sent));
            if (wrote < 0) {
                if (errno == EINTR) {
                    exit_if_interrupted();
                    continue;
                }
                if (!room_folder.empty() && (errno == ENOSPC || errno == QUOTA_ERRNO)) {
                    return COPY_NO_ROOM;
                }
                return errno;
            }
            sent += wrote;
        }
    }
    return 0;
}

}  // namespace

int begin_stdin_copy(temp_file* copy) {
    std::string folder = temp_parent_folder();
    return make_temp_file(folder, join_path(folder, "eon-stdin-"), temp_use::reopened, copy);
}

int copy_stdin(const temp_file& copy, std::int64_t until, std::int64_t limit,
               std::int64_t* copied) {
    return copy_descriptor(STANDARD_INPUT_DESCRIPTOR, copy.descriptor, temp_parent_folder(), until,
                           limit, copied);
}
