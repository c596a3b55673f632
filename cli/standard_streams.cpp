// standard_streams.cpp -- the held descriptors, the session folder, the stdin spool
// and the copy to stdout, with copy loops that stop for an interrupt.
#include "standard_streams.h"

#include "interrupt_cleanup.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

void hold_standard_descriptors() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) {
            continue;
        }
        // Opened the other way round (input for writing, outputs for reading), so that
        // using the stream still fails as on the closed descriptor (EBADF) instead of
        // data vanishing silently into the null device. The lowest free descriptor is
        // this one, since those below it are open.
        int opened = open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
        if (opened >= 0 && opened != fd) {
            close(opened);
        }
    }
}

std::string temp_parent_folder() {
    const char* tmpdir = std::getenv("TMPDIR");
    return tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp";
}

const std::string& session_temp_folder() {
    static std::string folder;
    if (folder.empty()) {
        int status = make_temp_folder(temp_parent_folder(), "eon-", &folder);
        errno = status;
    }
    return folder;
}

// Whether the file system of fd has room for bytes more, as an ordinary user counts
// it: the blocks kept for root are not ours to fill, even when we run as root.
static bool has_room(int fd, std::int64_t bytes) {
    struct statvfs room;
    if (fstatvfs(fd, &room) != 0) {
        return true;  // no answer: the write itself will tell
    }
    return static_cast<std::int64_t>(room.f_bavail) * static_cast<std::int64_t>(room.f_frsize) >=
           bytes;
}

// Copies everything from one descriptor to another, stopping for an interrupt.
// Answers COPY_TOO_LARGE once the copy would reach limit bytes, COPY_NO_ROOM when
// watch_room is set and the target's file system is full (or about to be), 0 at the
// end of the input, or errno.
static int copy_descriptor(int from, int to, std::int64_t limit, bool watch_room) {
    char buffer[1 << 16];
    std::int64_t copied = 0;
    for (;;) {
        exit_if_interrupted();
        ssize_t got = read(from, buffer, sizeof buffer);
        if (got == 0) {
            return 0;
        }
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        copied += got;
        if (copied >= limit) {
            return COPY_TOO_LARGE;
        }
        if (watch_room && !has_room(to, got)) {
            return COPY_NO_ROOM;
        }
        for (ssize_t sent = 0; sent < got;) {
            ssize_t wrote = write(to, buffer + sent, static_cast<std::size_t>(got - sent));
            if (wrote < 0) {
                if (errno == EINTR) {
                    exit_if_interrupted();
                    continue;
                }
                if (watch_room && (errno == ENOSPC || errno == EDQUOT)) {
                    return COPY_NO_ROOM;
                }
                return errno;
            }
            sent += wrote;
        }
    }
}

int spool_stdin(std::string* spool_path, std::int64_t limit) {
    const std::string& folder = session_temp_folder();
    if (folder.empty()) {
        return errno;
    }
    // A name of its own per spool: "-" may be given more than once.
    std::string pattern = folder + "/stdin-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    int fd = mkstemp(buffer.data());
    if (fd < 0) {
        return errno;
    }
    *spool_path = buffer.data();
    int status = copy_descriptor(STDIN_FILENO, fd, limit, /* watch_room */ true);
    if (close(fd) != 0 && status == 0) {
        status = errno == ENOSPC || errno == EDQUOT ? COPY_NO_ROOM : errno;
    }
    return status;
}

int copy_file_to_stdout(const std::string& path) {
    std::fflush(stdout);  // keep whatever stdio already holds in front
    int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) {
        return errno;
    }
    int status = copy_descriptor(fd, STDOUT_FILENO, INT64_MAX, /* watch_room */ false);
    close(fd);
    return status;
}
