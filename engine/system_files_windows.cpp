// system_files_windows.cpp -- system_files.h on Windows: every path is spelled once as
// its wide name (from UTF-8, or from the ANSI code page as the ...A functions would
// read it) and reaches the ...W functions and the C runtime's _w calls; a failed
// system call's GetLastError becomes errno here, through errno_of
// (common/windows_files.h), which the command-line tool uses as well.
#include "system_files.h"

#include "windows_files.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>

namespace {

// The most one system call moves: ReadFile and WriteFile count in DWORDs.
constexpr std::size_t IO_CALL_MAX = std::size_t(1) << 30;

HANDLE handle_of(std::FILE* stream) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
}

// errno from the system's error of the call that has just failed.
void set_errno_from_system() {
    errno = errno_of(GetLastError());
}

// Moves n bytes between bytes and the file at offset in calls of at most IO_CALL_MAX:
// ReadFile when reading (the bytes read, fewer only at the end of the file),
// WriteFile otherwise (all n). -1 on an error, errno set.
std::int64_t move_at(HANDLE h, std::int64_t offset, unsigned char* bytes, std::size_t n,
                     bool reading) {
    std::int64_t done = 0;
    while (n > 0) {
        DWORD want = static_cast<DWORD>(n < IO_CALL_MAX ? n : IO_CALL_MAX);
        OVERLAPPED at = {};
        std::uint64_t where = static_cast<std::uint64_t>(offset + done);
        at.Offset = static_cast<DWORD>(where);
        at.OffsetHigh = static_cast<DWORD>(where >> 32);
        DWORD moved = 0;
        BOOL ok = reading ? ReadFile(h, bytes + done, want, &moved, &at)
                          : WriteFile(h, bytes + done, want, &moved, &at);
        if (!ok && reading && GetLastError() == ERROR_HANDLE_EOF) break;
        if (!ok) {
            set_errno_from_system();
            return -1;
        }
        if (moved == 0 && reading) break;
        if (moved == 0) {
            errno = EIO;  // no byte went out, and the system gave no reason
            return -1;
        }
        done += moved;
        n -= moved;
    }
    return done;
}

}  // namespace

void spell_path(const char* path, bool utf8, system_path* spelled) {
    spelled->error = 0;
    if (path == nullptr) {
        spelled->error = ENOENT;
    } else if (utf8) {
        if (widen_utf8(path, -1, spelled->name, SYSTEM_PATH_CHARS, /* strict */ true) == 0) {
            spelled->error = GetLastError() == ERROR_INSUFFICIENT_BUFFER ? ENAMETOOLONG : ENOENT;
        }
    } else if (MultiByteToWideChar(CP_ACP, 0, path, -1, spelled->name, SYSTEM_PATH_CHARS) == 0) {
        spelled->error = ENAMETOOLONG;  // the code page maps every byte: only room is short
    }
    if (spelled->error != 0) spelled->name[0] = L'\0';
}

std::FILE* open_file(const system_path& path, const char* mode) {
    if (!path_usable(path)) return nullptr;
    wchar_t wide_mode[4] = {0, 0, 0, 0};
    for (int i = 0; i < 3 && mode[i] != '\0'; ++i) wide_mode[i] = mode[i];
    return _wfopen(path.name, wide_mode);
}

int paths_name_same_file(const system_path& a, const system_path& b) {
    BY_HANDLE_FILE_INFORMATION info[2];
    const system_path* paths[2] = {&a, &b};
    constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    for (int i = 0; i < 2; ++i) {
        if (!path_usable(*paths[i])) return 0;
        HANDLE h = CreateFileW(paths[i]->name, 0, SHARE_ALL, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (h == INVALID_HANDLE_VALUE) return 0;
        BOOL ok = GetFileInformationByHandle(h, &info[i]);
        CloseHandle(h);
        if (!ok) return 0;
    }
    return info[0].dwVolumeSerialNumber == info[1].dwVolumeSerialNumber &&
           info[0].nFileIndexHigh == info[1].nFileIndexHigh &&
           info[0].nFileIndexLow == info[1].nFileIndexLow;
}

int path_is_special_file(const system_path&) {
    return 0;  // device names are not renamed over on Windows: MoveFileEx refuses them
}

int replace_file(const system_path& temp, const system_path& target) {
    if (!path_usable(temp) || !path_usable(target)) return -1;
    DWORD attributes = GetFileAttributesW(target.name);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        errno = EISDIR;
        return -1;
    }
    for (int attempt = 0; attempt < BUSY_RETRIES; ++attempt) {
        if (MoveFileExW(temp.name, target.name, MOVEFILE_REPLACE_EXISTING)) return 0;
        if (!briefly_busy(GetLastError())) break;
        Sleep(BUSY_WAIT_MS);
    }
    set_errno_from_system();
    return -1;
}

void remove_file(const system_path& path) {
    if (!path_usable(path)) return;
    for (int attempt = 0; attempt < BUSY_RETRIES; ++attempt) {
        if (DeleteFileW(path.name) || !briefly_busy(GetLastError())) return;
        Sleep(BUSY_WAIT_MS);
    }
}

int path_folder_length(const system_char* name) {
    int folder_end = 0;
    for (int i = 0; name[i] != L'\0'; ++i) {
        if (name[i] == L'\\' || name[i] == L'/' || name[i] == L':') folder_end = i + 1;
    }
    return folder_end;
}

int create_new_file(const system_path& path) {
    return _wopen(path.name, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
}

std::FILE* stream_of(int descriptor) {
    std::FILE* stream = _fdopen(descriptor, "wb");
    if (stream == nullptr) _close(descriptor);
    return stream;
}

std::int64_t stream_file_size(std::FILE* stream) {
    return _filelengthi64(_fileno(stream));
}

std::int64_t stream_position(std::FILE* stream) {
    return _ftelli64(stream);
}

int seek_stream(std::FILE* stream, std::int64_t offset) {
    return _fseeki64(stream, offset, SEEK_SET) == 0 ? 0 : -1;
}

int stream_is_regular_file(std::FILE* stream) {
    HANDLE h = handle_of(stream);
    return h != INVALID_HANDLE_VALUE && GetFileType(h) == FILE_TYPE_DISK;
}

void widen_pipe(std::FILE*) {}  // a pipe's size is set by its maker on Windows

std::int64_t read_at(std::FILE* stream, std::int64_t offset, void* buffer, std::size_t n) {
    return move_at(handle_of(stream), offset, static_cast<unsigned char*>(buffer), n, true);
}

int write_at(std::FILE* stream, std::int64_t offset, const void* buffer, std::size_t n) {
    // move_at only reads from the buffer when it writes.
    unsigned char* from = static_cast<unsigned char*>(const_cast<void*>(buffer));
    std::int64_t put = move_at(handle_of(stream), offset, from, n, false);
    return put == static_cast<std::int64_t>(n) ? 0 : -1;
}
