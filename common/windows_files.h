// windows_files.h -- what the engine's and the command-line tool's Windows layers do
// alike with files: UTF-8 names turned into the UTF-16 names of the ...W functions,
// the system's error codes as errno values, and the wait for a file that another
// program holds for a moment. Header-only; it includes <windows.h>, so only the
// Windows system-layer files include it (engine/system_files_windows.cpp,
// cli/platform_windows.cpp).
#ifndef EON_WINDOWS_FILES_H
#define EON_WINDOWS_FILES_H

#include <windows.h>

#include <cerrno>

// Another process may hold a file for a moment (the shell watching the folder, an
// indexer, a virus scanner): a move or delete then fails with a sharing or access
// error that goes away by itself. Such a call is tried BUSY_RETRIES times,
// BUSY_WAIT_MS apart (a second in all).
constexpr int BUSY_RETRIES = 40;
constexpr DWORD BUSY_WAIT_MS = 25;

// True for the errors of a file that another program holds for a moment.
inline bool briefly_busy(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ||
           error == ERROR_LOCK_VIOLATION;
}

// The UTF-16 form of the UTF-8 text[0 .. bytes) (bytes -1: through its terminator)
// in wide[0 .. capacity); capacity 0 only counts. Answers the UTF-16 units, or 0
// when they do not fit, or when strict and the bytes are not UTF-8 (otherwise such
// bytes become U+FFFD).
inline int widen_utf8(const char* text, int bytes, wchar_t* wide, int capacity, bool strict) {
    return MultiByteToWideChar(CP_UTF8, strict ? MB_ERR_INVALID_CHARS : 0, text, bytes, wide,
                               capacity);
}

// The errno value of a system error code (GetLastError), so that a failure reads the
// same on every system; EIO for a code without a closer one.
inline int errno_of(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:  // a name no file can have, such as a pattern left as given
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_NETWORK_ACCESS_DENIED: return EACCES;
    case ERROR_WRITE_PROTECT: return EROFS;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_DIRECTORY: return ENOTDIR;
    case ERROR_DIR_NOT_EMPTY: return ENOTEMPTY;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return ENOMEM;
    case ERROR_BROKEN_PIPE:
    case ERROR_PIPE_NOT_CONNECTED:
    case ERROR_NO_DATA: return EPIPE;
    case ERROR_INVALID_HANDLE: return EBADF;
    case ERROR_NOT_SAME_DEVICE: return EXDEV;
    case ERROR_OPERATION_ABORTED: return EINTR;  // a read the interrupt handler cancelled
    }
    return EIO;
}

// A system error code for an errno value, the way back from errno_of, so that the
// system can word an error in its own language (FormatMessageW); 0 for a value with
// no one code behind it (EIO, which stands for every code without a closer one).
inline DWORD windows_error_of(int error_number) {
    // clang-format off
    switch (error_number) {
    case ENOENT:       return ERROR_FILE_NOT_FOUND;
    case EACCES:       return ERROR_ACCESS_DENIED;
    case EROFS:        return ERROR_WRITE_PROTECT;
    case EEXIST:       return ERROR_FILE_EXISTS;
    case ENOSPC:       return ERROR_DISK_FULL;
    case ENOTDIR:      return ERROR_DIRECTORY;
    case ENOTEMPTY:    return ERROR_DIR_NOT_EMPTY;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case ENOMEM:       return ERROR_NOT_ENOUGH_MEMORY;
    case EPIPE:        return ERROR_BROKEN_PIPE;
    case EBADF:        return ERROR_INVALID_HANDLE;
    case EXDEV:        return ERROR_NOT_SAME_DEVICE;
    case EINTR:        return ERROR_OPERATION_ABORTED;
    }
    // clang-format on
    return 0;
}

#endif  // EON_WINDOWS_FILES_H
