// fs_helper.cpp -- operating-system file services for the engine: the only file of
// the engine that includes system headers beyond the C++ standard library
// (<windows.h> and <io.h> on Windows, <sys/stat.h> and <fcntl.h> elsewhere). On
// Windows a UTF-8 path is opened through the wide-character functions, an ANSI one
// through the ...A functions and the C runtime as before.
#include "fs_helper.h"

#include <cerrno>
#include <cstring>
#include <ctime>

#ifdef _WIN32
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

constexpr int TEMP_NAME_MAX = 12;  // "~" and up to 11 random characters
constexpr int TEMP_ATTEMPTS = 64;

#ifdef _WIN32
// Room for the wide form of any path the engine is given: the "\\?\" paths of long
// names may pass MAX_PATH, and no caller's buffer exceeds 4096 bytes.
constexpr int WIDE_PATH_CHARS = 4096;

// The wide form of a UTF-8 path; false when the bytes are not UTF-8 or too many, and
// the file is then not found.
bool widen(const char* path, wchar_t wide[WIDE_PATH_CHARS]) {
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, wide, WIDE_PATH_CHARS) > 0;
}
#endif

// Length of the folder part of path, separator included. A code page 932 path is
// walked forward so that a double-byte character whose trail byte is 0x5C is never
// taken for "\"; no UTF-8 sequence holds that byte.
int folder_length(const char* path, bool utf8_path) {
    int folder_end = 0;
    for (int i = 0; path[i] != '\0'; ++i) {
#ifdef _WIN32
        unsigned char c = static_cast<unsigned char>(path[i]);
        bool lead = !utf8_path && ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC));
        if (lead && path[i + 1] != '\0') {
            ++i;
            continue;
        }
        if (c == '\\' || c == '/' || c == ':') folder_end = i + 1;
#else
        (void)utf8_path;
        if (path[i] == '/') folder_end = i + 1;
#endif
    }
    return folder_end;
}

unsigned next_random(unsigned* state) {
    unsigned x = *state;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    *state = x;
    return x;
}

int open_exclusive(const char* path, bool utf8_path) {
#ifdef _WIN32
    constexpr int FLAGS = _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY;
    if (!utf8_path) return _open(path, FLAGS, _S_IREAD | _S_IWRITE);
    wchar_t wide[WIDE_PATH_CHARS];
    if (!widen(path, wide)) {
        errno = ENOENT;
        return -1;
    }
    return _wopen(wide, FLAGS, _S_IREAD | _S_IWRITE);
#else
    (void)utf8_path;
    return open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
#endif
}

}  // namespace

std::FILE* open_file(const char* path, const char* mode, bool utf8_path) {
#ifdef _WIN32
    if (utf8_path) {
        wchar_t wide[WIDE_PATH_CHARS];
        wchar_t wide_mode[4] = {0, 0, 0, 0};
        for (int i = 0; i < 3 && mode[i] != '\0'; ++i) wide_mode[i] = mode[i];
        if (!widen(path, wide)) {
            errno = ENOENT;
            return nullptr;
        }
        return _wfopen(wide, wide_mode);
    }
#else
    (void)utf8_path;
#endif
    return std::fopen(path, mode);
}

std::int64_t stream_file_size(std::FILE* stream) {
#ifdef _WIN32
    return _filelengthi64(_fileno(stream));
#else
    struct stat st;
    if (fstat(fileno(stream), &st) != 0) return -1;
    return static_cast<std::int64_t>(st.st_size);
#endif
}

int seek_stream(std::FILE* stream, std::int64_t offset) {
#ifdef _WIN32
    return _fseeki64(stream, offset, SEEK_SET) == 0 ? 0 : -1;
#else
    return fseeko(stream, static_cast<off_t>(offset), SEEK_SET) == 0 ? 0 : -1;
#endif
}

int paths_name_same_file(const char* path_a, const char* path_b, bool utf8_paths) {
#ifdef _WIN32
    BY_HANDLE_FILE_INFORMATION info[2];
    const char* paths[2] = {path_a, path_b};
    constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    for (int i = 0; i < 2; ++i) {
        HANDLE h = INVALID_HANDLE_VALUE;
        wchar_t wide[WIDE_PATH_CHARS];
        if (!utf8_paths) {
            h = CreateFileA(paths[i], 0, SHARE_ALL, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        } else if (widen(paths[i], wide)) {
            h = CreateFileW(wide, 0, SHARE_ALL, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                            nullptr);
        }
        if (h == INVALID_HANDLE_VALUE) return 0;
        BOOL ok = GetFileInformationByHandle(h, &info[i]);
        CloseHandle(h);
        if (!ok) return 0;
    }
    return info[0].dwVolumeSerialNumber == info[1].dwVolumeSerialNumber &&
           info[0].nFileIndexHigh == info[1].nFileIndexHigh &&
           info[0].nFileIndexLow == info[1].nFileIndexLow;
#else
    (void)utf8_paths;
    struct stat a, b;
    if (stat(path_a, &a) != 0 || stat(path_b, &b) != 0) return 0;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
#endif
}

int path_is_special_file(const char* path, bool utf8_path) {
    (void)utf8_path;
#ifdef _WIN32
    (void)path;
    return 0;  // device names are not renamed over on Windows: MoveFileEx refuses them
#else
    struct stat st;
    if (stat(path, &st) != 0) return 0;
    return !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
#endif
}

std::FILE* create_temp_beside(const char* target_path, char* temp_path, int temp_capacity,
                              bool utf8_paths) {
    int folder = folder_length(target_path, utf8_paths);
    int name_length = static_cast<int>(std::strlen(target_path)) - folder;
    // The temporary name is no longer than the target's own name (when that is short),
    // so a target path that fits the platform's path limit gives a temporary that fits.
    if (name_length > TEMP_NAME_MAX) name_length = TEMP_NAME_MAX;
    if (name_length < 1) name_length = 1;
    if (folder + name_length + 1 > temp_capacity) return nullptr;

    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    static unsigned calls = 0;
    unsigned state = static_cast<unsigned>(std::time(nullptr)) ^
                     static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(temp_path)) ^
                     (++calls * 2654435761u) ^ static_cast<unsigned>(std::clock());
    if (state == 0) state = 1;

    std::memcpy(temp_path, target_path, folder);
    for (int attempt = 0; attempt < TEMP_ATTEMPTS; ++attempt) {
        temp_path[folder] = '~';
        for (int i = 1; i < name_length; ++i) {
            temp_path[folder + i] = alphabet[next_random(&state) % (sizeof alphabet - 1)];
        }
        temp_path[folder + name_length] = '\0';
        int fd = open_exclusive(temp_path, utf8_paths);
        if (fd < 0) {
            if (errno != EEXIST) return nullptr;
            continue;
        }
#ifdef _WIN32
        std::FILE* stream = _fdopen(fd, "wb");
        if (stream == nullptr) _close(fd);
#else
        std::FILE* stream = fdopen(fd, "wb");
        if (stream == nullptr) close(fd);
#endif
        if (stream == nullptr) remove_file(temp_path, utf8_paths);
        return stream;
    }
    return nullptr;
}

#ifdef _WIN32
namespace {

// Another process may hold a file that has just been written for a moment (the
// shell watching the desktop, an indexer, a virus scanner): a rename or delete then
// fails with a sharing or access error that goes away by itself.
constexpr int BUSY_RETRIES = 40;
constexpr DWORD BUSY_WAIT_MS = 25;

bool file_briefly_busy() {
    DWORD error = GetLastError();
    return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ||
           error == ERROR_LOCK_VIOLATION;
}

}  // namespace
#endif

int replace_file(const char* temp_path, const char* target_path, bool utf8_paths) {
#ifdef _WIN32
    wchar_t wide_temp[WIDE_PATH_CHARS];
    wchar_t wide_target[WIDE_PATH_CHARS];
    if (utf8_paths && (!widen(temp_path, wide_temp) || !widen(target_path, wide_target))) {
        return -1;
    }
    DWORD target = utf8_paths ? GetFileAttributesW(wide_target) : GetFileAttributesA(target_path);
    if (target != INVALID_FILE_ATTRIBUTES && (target & FILE_ATTRIBUTE_DIRECTORY)) return -1;
    for (int attempt = 0; attempt < BUSY_RETRIES; ++attempt) {
        BOOL moved = utf8_paths ? MoveFileExW(wide_temp, wide_target, MOVEFILE_REPLACE_EXISTING)
                                : MoveFileExA(temp_path, target_path, MOVEFILE_REPLACE_EXISTING);
        if (moved) return 0;
        if (!file_briefly_busy()) return -1;
        Sleep(BUSY_WAIT_MS);
    }
    return -1;
#else
    (void)utf8_paths;
    return std::rename(temp_path, target_path) == 0 ? 0 : -1;
#endif
}

void remove_file(const char* path, bool utf8_path) {
#ifdef _WIN32
    wchar_t wide[WIDE_PATH_CHARS];
    if (utf8_path && !widen(path, wide)) return;
    for (int attempt = 0; attempt < BUSY_RETRIES; ++attempt) {
        BOOL removed = utf8_path ? DeleteFileW(wide) : DeleteFileA(path);
        if (removed || !file_briefly_busy()) return;
        Sleep(BUSY_WAIT_MS);
    }
#else
    (void)utf8_path;
    std::remove(path);
#endif
}

int usable_processors() {
#ifdef _WIN32
    DWORD_PTR process_mask = 0, system_mask = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask)) return 1;
    int count = 0;
    for (; process_mask != 0; process_mask &= process_mask - 1) ++count;
    return count > 0 ? count : 1;
#elif defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    int count = CPU_COUNT(&set);
    return count > 0 ? count : 1;
#else
    long count = sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? static_cast<int>(count) : 1;
#endif
}

namespace {

#ifdef _WIN32
unsigned __stdcall thread_entry(void* record) {
    thread_handle* handle = static_cast<thread_handle*>(record);
    handle->run(handle->argument);
    return 0;
}
#else
void* thread_entry(void* record) {
    thread_handle* handle = static_cast<thread_handle*>(record);
    handle->run(handle->argument);
    return nullptr;
}
static_assert(sizeof(pthread_t) <= sizeof(std::uintptr_t), "a thread's id fits its record");
#endif

}  // namespace

bool start_thread(thread_handle* handle, void (*run)(void* argument), void* argument) {
    handle->run = run;
    handle->argument = argument;
#ifdef _WIN32
    // _beginthreadex rather than CreateThread: the C runtime sets up its own state
    // for the thread (errno, stdio locks).
    std::uintptr_t started = _beginthreadex(nullptr, 0, thread_entry, handle, 0, nullptr);
    handle->id = started;
    return started != 0;
#else
    pthread_t thread;
    if (pthread_create(&thread, nullptr, thread_entry, handle) != 0) return false;
    handle->id = static_cast<std::uintptr_t>(thread);
    return true;
#endif
}

void join_thread(thread_handle* handle) {
#ifdef _WIN32
    HANDLE thread = reinterpret_cast<HANDLE>(handle->id);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
#else
    pthread_join(static_cast<pthread_t>(handle->id), nullptr);
#endif
}

int stream_is_regular_file(std::FILE* stream) {
#ifdef _WIN32
    HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    return h != INVALID_HANDLE_VALUE && GetFileType(h) == FILE_TYPE_DISK;
#else
    struct stat st;
    return fstat(fileno(stream), &st) == 0 && S_ISREG(st.st_mode);
#endif
}

namespace {

// The most one system call moves: DWORD counts on Windows, and Linux moves no more
// than about 2 GiB at once anyway.
constexpr std::size_t IO_CALL_MAX = std::size_t(1) << 30;

}  // namespace

std::int64_t read_at(std::FILE* stream, std::int64_t offset, void* buffer, std::size_t n) {
    unsigned char* into = static_cast<unsigned char*>(buffer);
    std::int64_t done = 0;
#ifdef _WIN32
    HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    while (n > 0) {
        DWORD want = static_cast<DWORD>(n < IO_CALL_MAX ? n : IO_CALL_MAX);
        OVERLAPPED at = {};
        std::uint64_t where = static_cast<std::uint64_t>(offset + done);
        at.Offset = static_cast<DWORD>(where);
        at.OffsetHigh = static_cast<DWORD>(where >> 32);
        DWORD got = 0;
        if (!ReadFile(h, into + done, want, &got, &at)) {
            if (GetLastError() == ERROR_HANDLE_EOF) break;
            return -1;
        }
        if (got == 0) break;
        done += got;
        n -= got;
    }
#else
    int fd = fileno(stream);
    while (n > 0) {
        std::size_t want = n < IO_CALL_MAX ? n : IO_CALL_MAX;
        ssize_t got = pread(fd, into + done, want, static_cast<off_t>(offset + done));
        if (got < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (got == 0) break;
        done += got;
        n -= static_cast<std::size_t>(got);
    }
#endif
    return done;
}

int write_at(std::FILE* stream, std::int64_t offset, const void* buffer, std::size_t n) {
    const unsigned char* from = static_cast<const unsigned char*>(buffer);
    std::int64_t done = 0;
#ifdef _WIN32
    HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    while (n > 0) {
        DWORD want = static_cast<DWORD>(n < IO_CALL_MAX ? n : IO_CALL_MAX);
        OVERLAPPED at = {};
        std::uint64_t where = static_cast<std::uint64_t>(offset + done);
        at.Offset = static_cast<DWORD>(where);
        at.OffsetHigh = static_cast<DWORD>(where >> 32);
        DWORD put = 0;
        if (!WriteFile(h, from + done, want, &put, &at) || put == 0) return -1;
        done += put;
        n -= put;
    }
#else
    int fd = fileno(stream);
    while (n > 0) {
        std::size_t want = n < IO_CALL_MAX ? n : IO_CALL_MAX;
        ssize_t put = pwrite(fd, from + done, want, static_cast<off_t>(offset + done));
        if (put < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (put == 0) return -1;
        done += put;
        n -= static_cast<std::size_t>(put);
    }
#endif
    return 0;
}
