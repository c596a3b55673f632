// system_files_posix.cpp -- system_files.h on POSIX systems: paths are the bytes as
// given, files are opened through stdio and open(2), positional I/O is pread and
// pwrite.
#include "system_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// The most one system call moves: Linux moves no more than about 2 GiB at once.
constexpr std::size_t IO_CALL_MAX = std::size_t(1) << 30;

// stat of a path that may name no file; 0 or -1 with errno set.
int stat_path(const system_path& path, struct stat* st) {
    if (!path_usable(path)) return -1;
    return stat(path.name, st);
}

// Moves n bytes between bytes and the file at offset in calls of at most IO_CALL_MAX:
// pread when reading (the bytes read, fewer only at the end of the file), pwrite
// otherwise (all n, or -1 where no byte more went out). -1 on an error, errno set.
std::int64_t move_at(int fd, std::int64_t offset, unsigned char* bytes, std::size_t n,
                     bool reading) {
    std::int64_t done = 0;
    while (n > 0) {
        std::size_t want = n < IO_CALL_MAX ? n : IO_CALL_MAX;
        off_t at = static_cast<off_t>(offset + done);
        ssize_t moved = reading ? pread(fd, bytes + done, want, at)
                                : pwrite(fd, bytes + done, want, at);
        if (moved < 0 && errno == EINTR) continue;
        if (moved < 0) return -1;
        if (moved == 0 && reading) break;
        if (moved == 0) {
            errno = EIO;  // no byte went out, and the system gave no reason
            return -1;
        }
        done += moved;
        n -= static_cast<std::size_t>(moved);
    }
    return done;
}

}  // namespace

void spell_path(const char* path, bool, system_path* spelled) {
    std::size_t length = path != nullptr ? std::strlen(path) : 0;
    spelled->name[0] = '\0';
    spelled->error = path == nullptr ? ENOENT : length >= SYSTEM_PATH_CHARS ? ENAMETOOLONG : 0;
    if (spelled->error == 0) std::memcpy(spelled->name, path, length + 1);
}

std::FILE* open_file(const system_path& path, const char* mode) {
    if (!path_usable(path)) return nullptr;
    return std::fopen(path.name, mode);
}

int paths_name_same_file(const system_path& a, const system_path& b) {
    struct stat sa, sb;
    if (stat_path(a, &sa) != 0 || stat_path(b, &sb) != 0) return 0;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

int path_is_special_file(const system_path& path) {
    struct stat st;
    if (stat_path(path, &st) != 0) return 0;
    return !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

int replace_file(const system_path& temp, const system_path& target) {
    if (!path_usable(temp) || !path_usable(target)) return -1;
    return std::rename(temp.name, target.name) == 0 ? 0 : -1;
}

void remove_file(const system_path& path) {
    if (path_usable(path)) std::remove(path.name);
}

int path_folder_length(const system_char* name) {
    int folder_end = 0;
    for (int i = 0; name[i] != '\0'; ++i) {
        if (name[i] == '/') folder_end = i + 1;
    }
    return folder_end;
}

int create_new_file(const system_path& path) {
    return open(path.name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

std::FILE* stream_of(int descriptor) {
    std::FILE* stream = fdopen(descriptor, "wb");
    if (stream == nullptr) close(descriptor);
    return stream;
}

std::int64_t stream_file_size(std::FILE* stream) {
    struct stat st;
    if (fstat(fileno(stream), &st) != 0) return -1;
    return static_cast<std::int64_t>(st.st_size);
}

std::int64_t stream_position(std::FILE* stream) {
    return static_cast<std::int64_t>(ftello(stream));
}

int seek_stream(std::FILE* stream, std::int64_t offset) {
    return fseeko(stream, static_cast<off_t>(offset), SEEK_SET) == 0 ? 0 : -1;
}

int stream_is_regular_file(std::FILE* stream) {
    struct stat st;
    return fstat(fileno(stream), &st) == 0 && S_ISREG(st.st_mode);
}

void widen_pipe(std::FILE* stream) {
#if defined(__linux__)
    // Measured: cat of 1 GB into a reader of 64 KiB reads, pipe of 64 KiB -> 1 MiB:
    //   1.48 -> 0.42 s (this machine's most for a user: /proc/sys/fs/pipe-max-size).
    struct stat st;
    int fd = fileno(stream);
    if (fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode)) fcntl(fd, F_SETPIPE_SZ, 1 << 20);
#else
    (void)stream;
#endif
}

std::int64_t read_at(std::FILE* stream, std::int64_t offset, void* buffer, std::size_t n) {
    return move_at(fileno(stream), offset, static_cast<unsigned char*>(buffer), n, true);
}

int write_at(std::FILE* stream, std::int64_t offset, const void* buffer, std::size_t n) {
    // move_at only reads from the buffer when it writes.
    unsigned char* from = static_cast<unsigned char*>(const_cast<void*>(buffer));
    return move_at(fileno(stream), offset, from, n, false) == static_cast<std::int64_t>(n) ? 0 : -1;
}
