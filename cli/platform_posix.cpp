// platform_posix.cpp -- platform.h on POSIX systems (Linux): stat and friends, files
// without a name (O_TMPFILE) and linkat, renameat2, fsync, signals, isatty. Paths are
// bytes here, so UTF-8 needs nothing.
#include "platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdio_ext.h>
#include <stdlib.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <clocale>
#include <cstring>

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

unusable_name unusable_file_name(const std::string& name) {
    (void)name;  // any bytes but "/" and NUL, which no last component holds
    return {name_fault::usable, std::string()};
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

// The names need not be secret: each is made exclusively, and a taken one is tried
// again.
std::string new_letters() {
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char bytes[6];
    if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        unsigned long mixed = static_cast<unsigned long>(now.tv_nsec) * 2654435761u ^
                              static_cast<unsigned long>(getpid()) << 16 ^
                              static_cast<unsigned long>(now.tv_sec);
        for (unsigned char& b : bytes) {
            b = static_cast<unsigned char>(mixed);
            mixed = mixed * 6364136223846793005u + 1442695040888963407u;
        }
    }
    std::string letters;
    for (unsigned char b : bytes) letters += alphabet[b % (sizeof alphabet - 1)];
    return letters;
}

constexpr int UNIQUE_ATTEMPTS = 100;

namespace {

std::string descriptor_path(int descriptor) {
    return "/proc/self/fd/" + std::to_string(descriptor);
}

// The folder may refuse a file without a name: a file system that has none
// (EOPNOTSUPP), or a kernel older than 3.11, which takes the flag for O_DIRECTORY
// (EISDIR) or not at all (EINVAL).
bool unnamed_files_refused(int error_number) {
    return error_number == EOPNOTSUPP || error_number == EISDIR || error_number == EINVAL;
}

}  // namespace

int create_temp_file(const std::string& folder, const std::string& stem, temp_use use,
                     temp_file* file) {
    *file = {nullptr, -1, std::string(), false, false};
    int reach = use == temp_use::output ? O_WRONLY : O_RDWR;
    int fd = open(folder.c_str(), O_TMPFILE | reach | O_CLOEXEC, 0600);
    // A file without a name is given one, or opened again, through /proc: without it
    // the file gets a name of its own from the start.
    if (fd >= 0 && access(descriptor_path(fd).c_str(), F_OK) != 0) {
        close(fd);
        fd = -1;
        errno = EOPNOTSUPP;
    }
    if (fd < 0 && !unnamed_files_refused(errno)) return errno;
    for (int attempt = 0; fd < 0 && attempt < UNIQUE_ATTEMPTS; ++attempt) {
        std::string candidate = stem + new_letters();
        fd = open(candidate.c_str(), O_CREAT | O_EXCL | reach | O_CLOEXEC, 0600);
        if (fd >= 0) {
            file->path = candidate;
        } else if (errno != EEXIST) {
            return errno;
        }
    }
    if (fd < 0) return EEXIST;
    file->descriptor = fd;
    if (use != temp_use::reopened) {
        file->stream = fdopen(fd, use == temp_use::output ? "wb" : "w+b");
        if (file->stream == nullptr) {
            int error_number = errno;
            close(fd);
            if (!file->path.empty()) unlink(file->path.c_str());
            *file = {nullptr, -1, std::string(), false, false};
            return error_number;
        }
    }
    return 0;
}

std::string reading_path(const temp_file& file) {
    return file.path.empty() ? descriptor_path(file.descriptor) : file.path;
}

int flush_temp_file(const temp_file& file) {
    if (file.stream != nullptr && std::fflush(file.stream) != 0) return errno;
    return fsync(file.descriptor) == 0 ? 0 : errno;
}

int copy_file_attributes(temp_file* file, const file_info* source) {
    if (source == nullptr) {
        mode_t mask = umask(0);
        umask(mask);
        return fchmod(file->descriptor, 0666 & ~mask) == 0 ? 0 : errno;
    }
    // Root's output belongs to the input's owner and group, not to root. Where
    // owners cannot be set (a FAT file system) it stays root's: complete and usable
    // all the same, so that is no failure.
    if (geteuid() == 0) {
        int ignored = fchown(file->descriptor, source->owner, source->group);
        (void)ignored;
    }
    // Permission bits only: set-id bits copied onto a file we own would grant what
    // the input's owner granted.
    if (fchmod(file->descriptor, source->permissions & 0777) != 0) return errno;
    const timespec times[2] = {
        {static_cast<time_t>(source->accessed.seconds), source->accessed.nanoseconds},
        {static_cast<time_t>(source->modified.seconds), source->modified.nanoseconds}};
    return futimens(file->descriptor, times) == 0 ? 0 : errno;
}

int name_temp_file(temp_file* file, const std::string& final_path, const std::string& stem,
                   bool replace, bool write_through) {
    if (!file->path.empty()) {
        int status = move_into_place(file->path, final_path, replace, write_through);
        if (status == 0) file->path.clear();
        return status;
    }
    // A link never replaces: without -f an output that appeared since the check
    // survives. With -f the file is linked in under a name of its own first, then
    // renamed over the target in one step.
    std::string from = descriptor_path(file->descriptor);
    if (!replace) {
        return linkat(AT_FDCWD, from.c_str(), AT_FDCWD, final_path.c_str(), AT_SYMLINK_FOLLOW) == 0
                   ? 0
                   : errno;
    }
    for (int attempt = 0; attempt < UNIQUE_ATTEMPTS; ++attempt) {
        std::string named = stem + new_letters();
        if (linkat(AT_FDCWD, from.c_str(), AT_FDCWD, named.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            if (rename(named.c_str(), final_path.c_str()) == 0) return 0;
            int error_number = errno;
            unlink(named.c_str());
            return error_number;
        }
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

// A folder we may write but not read (mode 333) cannot be opened to flush it: the
// file system of the output is then flushed as a whole.
int flush_folder_entry(const std::string& folder, const temp_file& file) {
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        int status = fsync(fd) == 0 ? 0 : errno;
        close(fd);
        return status;
    }
    return syncfs(file.descriptor) == 0 ? 0 : errno;
}

int close_temp_file(temp_file* file) {
    int status = 0;
    if (file->stream != nullptr) {
        status = std::fclose(file->stream) == 0 ? 0 : errno;
    } else if (file->descriptor >= 0) {
        status = close(file->descriptor) == 0 ? 0 : errno;
    }
    file->stream = nullptr;
    file->descriptor = -1;
    return status;
}

int move_into_place(const std::string& from, const std::string& to, bool replace,
                    bool write_through) {
    (void)write_through;  // flush_folder_entry does it here
    if (replace) return rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
    // Without -f an output that appeared since the check must still survive.
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system without RENAME_NOREPLACE: link fails just as atomically on EEXIST,
    // and the old name, which only this run uses, goes after it.
    if (link(from.c_str(), to.c_str()) != 0) return errno;
    unlink(from.c_str());
    return 0;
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

bool system_language_is_japanese() {
    return false;
}

void use_system_language_for_errors() {
    std::setlocale(LC_MESSAGES, "");
    // glibc converts its translations to LC_CTYPE's character set, which the C locale
    // has as ASCII (every Japanese character a "?"); the tool writes UTF-8 whatever
    // the environment says.
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) std::setlocale(LC_CTYPE, "");
}

std::string system_error_text(int error_number) {
    return std::strerror(error_number);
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

void release_open_files() {}

namespace {

// Set by the signal handler when the tool holds interrupts back, read in ordinary
// code at its next safe point.
volatile sig_atomic_t pending_signal = 0;

// How deep the tool holds interrupts back (hold_interrupts), and what the handler
// does otherwise. A signal may come on any thread: the count is atomic.
std::atomic<int> hold_depth(0);
void (*act_at_once)(int interrupt) = nullptr;

}  // namespace

// Whether SIGPIPE was ignored when the tool started (see reader_gone_interrupt).
bool pipe_signal_ignored_at_start = false;

namespace {

void on_signal(int signal_number) {
    pending_signal = signal_number;
    if (hold_depth.load() == 0 && act_at_once != nullptr) act_at_once(signal_number);
}

}  // namespace

bool ignored_at_start(int signal_number) {
    struct sigaction current;
    return sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

void watch_interrupts(void (*at_once)(int interrupt)) {
    static const int INTERRUPTS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXCPU};
    act_at_once = at_once;
    struct sigaction action = {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    // While one interrupt is being acted on, the others wait: one ending is enough.
    for (int signal_number : INTERRUPTS) sigaddset(&action.sa_mask, signal_number);
    action.sa_flags = 0;  // no SA_RESTART: a call held back returns EINTR and we look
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

void hold_interrupts() {
    ++hold_depth;
}

void release_interrupts() {
    --hold_depth;
}

int pending_interrupt() {
    return pending_signal;
}

void end_by_interrupt(int interrupt) {
    // Async-signal-safe throughout: this also runs in the handler, where the signal
    // is blocked until it returns.
    signal(interrupt, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, interrupt);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(interrupt);
    _exit(128 + interrupt);
}

int reader_gone_interrupt(int error_number) {
    return error_number == EPIPE && !pipe_signal_ignored_at_start ? SIGPIPE : 0;
}
