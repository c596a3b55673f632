// platform_posix.cpp -- platform.h on POSIX systems (Linux): stat and friends, mkdtemp,
// renameat2, fsync, signals, isatty. Paths are bytes here, so UTF-8 needs nothing.
#include "platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio_ext.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>
#include <cerrno>

int main(int argc, char** argv) {
    return tool_main(argc, argv);
}

bool is_path_separator(char c) {
    return c == '/';
}

std::size_t path_root_length(const std::string& path) {
    return !path.empty() && path[0] == '/' ? 1 : 0;
}

std::string system_path(const std::string& path) {
    return path;
}

void expand_wildcards(std::vector<std::string>* files) {
    (void)files;  // the shell has done it
}

namespace {

file_time time_of(const timespec& t) {
    return {static_cast<std::int64_t>(t.tv_sec), static_cast<long>(t.tv_nsec)};
}

}  // namespace

int file_status(const std::string& path, bool follow_links, file_info* info) {
    struct stat st;
    if ((follow_links ? stat(path.c_str(), &st) : lstat(path.c_str(), &st)) != 0) return errno;
    info->kind = S_ISREG(st.st_mode)   ? file_kind::regular
                 : S_ISDIR(st.st_mode) ? file_kind::folder
                 : S_ISLNK(st.st_mode) ? file_kind::link
                                       : file_kind::other;
    info->size = static_cast<std::int64_t>(st.st_size);
    info->volume = static_cast<std::uint64_t>(st.st_dev);
    info->file_id = static_cast<std::uint64_t>(st.st_ino);
    info->accessed = time_of(st.st_atim);
    info->modified = time_of(st.st_mtim);
    info->permissions = st.st_mode & 07777;
    info->owner = st.st_uid;
    info->group = st.st_gid;
    return 0;
}

bool same_file(const file_info& a, const file_info& b) {
    return a.volume == b.volume && a.file_id == b.file_id;
}

int remove_file(const std::string& path) {
    return unlink(path.c_str()) == 0 ? 0 : errno;
}

int make_folder(const std::string& path) {
    return mkdir(path.c_str(), 0777) == 0 ? 0 : errno;
}

int remove_folder(const std::string& path) {
    return rmdir(path.c_str()) == 0 ? 0 : errno;
}

int list_folder(const std::string& path, std::vector<std::string>* names) {
    DIR* dir = opendir(path.c_str());
    if (dir == nullptr) return errno;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") names->push_back(name);
    }
    closedir(dir);
    return 0;
}

int make_unique_folder(const std::string& stem, std::string* folder) {
    std::vector<char> buffer(stem.begin(), stem.end());
    const std::string letters = "XXXXXX";
    buffer.insert(buffer.end(), letters.begin(), letters.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) return errno;
    *folder = buffer.data();
    return 0;
}

int create_unique_file(const std::string& stem, std::string* path, int* descriptor) {
    std::vector<char> buffer(stem.begin(), stem.end());
    const std::string letters = "XXXXXX";
    buffer.insert(buffer.end(), letters.begin(), letters.end());
    buffer.push_back('\0');
    int fd = mkstemp(buffer.data());
    if (fd < 0) return errno;
    *path = buffer.data();
    *descriptor = fd;
    return 0;
}

int copy_file_attributes(const std::string& path, const file_info& source) {
    // Root's output belongs to the input's owner and group, not to root. Where
    // owners cannot be set (a FAT file system) it stays root's: complete and usable
    // all the same, so that is no failure.
    if (geteuid() == 0) {
        int ignored = lchown(path.c_str(), source.owner, source.group);
        (void)ignored;
    }
    // Permission bits only: set-id bits copied onto a file we own would grant what
    // the input's owner granted.
    if (chmod(path.c_str(), source.permissions & 0777) != 0) return errno;
    const timespec times[2] = {
        {static_cast<time_t>(source.accessed.seconds), source.accessed.nanoseconds},
        {static_cast<time_t>(source.modified.seconds), source.modified.nanoseconds}};
    return utimensat(AT_FDCWD, path.c_str(), times, 0) == 0 ? 0 : errno;
}

int flush_to_disk(const std::string& path, int* kept) {
    *kept = open(path.c_str(), O_RDONLY);
    if (*kept < 0) return errno;
    return fsync(*kept) == 0 ? 0 : errno;
}

// A folder we may write but not read (mode 333) cannot be opened to flush it: the
// file system of the output (kept) is then flushed as a whole.
int flush_folder_entry(const std::string& folder, int kept) {
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        int status = fsync(fd) == 0 ? 0 : errno;
        close(fd);
        return status;
    }
    return kept >= 0 && syncfs(kept) == 0 ? 0 : errno;
}

int move_into_place(const std::string& from, const std::string& to, bool replace,
                    bool write_through) {
    (void)write_through;  // flush_folder_entry does it here
    if (replace) return rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
    // Without -f an output that appeared since the check must still survive.
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system without RENAME_NOREPLACE: link fails just as atomically on EEXIST.
    return link(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

std::int64_t free_space_for_user(const std::string& path) {
    struct statvfs fs;
    if (statvfs(path.c_str(), &fs) != 0) return -1;
    return static_cast<std::int64_t>(fs.f_bavail) * static_cast<std::int64_t>(fs.f_frsize);
}

std::int64_t file_size_limit() {
    struct rlimit limit;
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return -1;
    return static_cast<std::int64_t>(limit.rlim_cur);
}

int open_for_reading(const std::string& path, int* descriptor) {
    *descriptor = open(path.c_str(), O_RDONLY);
    return *descriptor < 0 ? errno : 0;
}

long read_descriptor(int descriptor, void* buffer, std::size_t bytes) {
    return static_cast<long>(read(descriptor, buffer, bytes));
}

long write_descriptor(int descriptor, const void* buffer, std::size_t bytes) {
    return static_cast<long>(write(descriptor, buffer, bytes));
}

int write_failure_errno(int descriptor, int error_number) {
    (void)descriptor;
    return error_number;
}

int close_descriptor(int descriptor) {
    return close(descriptor) == 0 ? 0 : errno;
}

void hold_standard_streams() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // Opened the other way round (input for writing, outputs for reading), so that
        // using the stream still fails as on the closed descriptor (EBADF) instead of
        // data vanishing silently into the null device. The lowest free descriptor is
        // this one, since those below it are open.
        int opened = open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
        if (opened >= 0 && opened != fd) close(opened);
    }
}

void widen_standard_pipes() {
#ifdef F_SETPIPE_SZ
    // Why: a pipe of 64 KiB makes the programs on either end take turns every 64 KiB.
    // Measured: 1 GB through two pipes (cat | copy | cat > tmpfs), 64 KiB -> 1 MiB
    //   pipes: 1.68 -> 0.94 s.
    for (int fd : {STDIN_FILENO, STDOUT_FILENO}) {
        struct stat st;
        if (fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode)) fcntl(fd, F_SETPIPE_SZ, 1 << 20);
    }
#endif
}

bool is_terminal(standard_stream stream) {
    // clang-format off
    switch (stream) {
    case standard_stream::input:  return isatty(STDIN_FILENO) != 0;
    case standard_stream::output: return isatty(STDOUT_FILENO) != 0;
    case standard_stream::error:  return isatty(STDERR_FILENO) != 0;
    }
    // clang-format on
    return false;
}

void write_text(std::FILE* stream, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stream);
}

void discard_buffered_output(std::FILE* stream) {
    __fpurge(stream);
    std::clearerr(stream);
}

std::string temp_parent_folder() {
    const char* tmpdir = getenv("TMPDIR");
    return tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp";
}

double monotonic_seconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

long current_process_id() {
    return static_cast<long>(getpid());
}

bool process_is_gone(long process_id) {
    return kill(static_cast<pid_t>(process_id), 0) != 0 && errno == ESRCH;
}

bool owned_by_this_user(const file_info& info) {
    return info.owner == geteuid();
}

void release_open_files() {}

namespace {

// Set by the signal handler, read in ordinary code: the engine cannot be stopped
// from inside a handler, so the handler only notes the signal and the tool acts on
// it at the next safe point.
volatile sig_atomic_t pending_signal = 0;

// Whether SIGPIPE was ignored when the tool started (see reader_gone_interrupt).
bool pipe_signal_ignored_at_start = false;

void note_signal(int signal_number) {
    pending_signal = signal_number;
}

bool ignored_at_start(int signal_number) {
    struct sigaction current;
    return sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

}  // namespace

void watch_interrupts() {
    static const int INTERRUPTS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXCPU};
    struct sigaction action = {};
    action.sa_handler = note_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a blocked read returns EINTR and we look
    for (int signal_number : INTERRUPTS) {
        // Ignored at start (nohup, a script's background job): whoever started us
        // asked that this signal should not stop us.
        if (!ignored_at_start(signal_number)) sigaction(signal_number, &action, nullptr);
    }
    // Ignored all the same: a closed pipe must not end the run before its temporary
    // files are removed (the tool ends by SIGPIPE afterwards).
    pipe_signal_ignored_at_start = ignored_at_start(SIGPIPE);
    signal(SIGPIPE, SIG_IGN);
    // Beyond a file-size limit a write then fails (EFBIG) and the output is cleaned
    // up like any failed write, instead of the process dying with its temporary.
    signal(SIGXFSZ, SIG_IGN);
}

int pending_interrupt() {
    return pending_signal;
}

void end_by_interrupt(int interrupt) {
    signal(interrupt, SIG_DFL);
    raise(interrupt);
    _exit(128 + interrupt);
}

int reader_gone_interrupt(int error_number) {
    return error_number == EPIPE && !pipe_signal_ignored_at_start ? SIGPIPE : 0;
}
