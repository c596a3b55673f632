// platform_windows.cpp -- platform.h on Windows: the tool's UTF-8 paths become wide
// names for the ...W functions (the "\\?\" form when they are long), files are moved
// into place with MoveFileExW, the console's control events stand for signals, and
// text reaches a console through WriteConsoleW.
#include "platform.h"

#include "windows_files.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace {

// How long the tool waits for a read of a pipe before it looks for an interrupt again.
constexpr DWORD PIPE_WAIT_MS = 20;

// Paths from this length on get the "\\?\" form: CreateDirectoryW refuses 248
// characters and more (room for an 8.3 name), the other calls MAX_PATH (260).
constexpr std::size_t LONG_PATH_CHARS = 248;

// The interrupts as the signals of the same meaning, whose numbers the exit status
// carries (128 + number, as a POSIX shell shows a signal).
// clang-format off
constexpr int INTERRUPT_HANGUP = 1;  // the console closed, the user logged off (SIGHUP)
constexpr int INTERRUPT_CTRL_C = 2;  // SIGINT
constexpr int INTERRUPT_BREAK  = 3;  // Ctrl-Break, the Unix quit key's place (SIGQUIT)
// clang-format on

// Windows ends a process 5 s after it has been told that its console closes, once
// the handler returns: the handler waits this long for the tool to clean up.
constexpr DWORD CLOSE_GRACE_MS = 4500;

std::wstring widen(const std::string& text) {
    if (text.empty()) return std::wstring();
    int bytes = static_cast<int>(text.size());
    int length = widen_utf8(text.data(), bytes, nullptr, 0, /* strict */ false);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    widen_utf8(text.data(), bytes, &wide[0], length, /* strict */ false);
    return wide;
}

// Characters the code page lacks become "?", never a look-alike ("e" for "é"): a name
// must not seem to be another file's.
std::string narrow(const wchar_t* wide, std::size_t count, UINT code_page) {
    if (count == 0) return std::string();
    DWORD flags = code_page == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
    int length = WideCharToMultiByte(code_page, flags, wide, static_cast<int>(count), nullptr, 0,
                                     nullptr, nullptr);
    std::string text(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(code_page, flags, wide, static_cast<int>(count), &text[0], length, nullptr,
                        nullptr);
    return text;
}

std::string narrow(const std::wstring& wide) {
    return narrow(wide.data(), wide.size(), CP_UTF8);
}

bool starts_with(const std::wstring& text, const wchar_t* prefix) {
    return text.compare(0, std::wcslen(prefix), prefix) == 0;
}

// The wide name the ...W functions are given. A long path turns into its "\\?\"
// form, which the system takes as it is: absolute, with "\" separators only, so
// GetFullPathNameW makes it that first.
std::wstring wide_path(const std::string& path) {
    std::wstring wide = widen(path);
    if (wide.size() < LONG_PATH_CHARS || starts_with(wide, L"\\\\?\\") ||
        starts_with(wide, L"\\\\.\\")) {
        return wide;
    }
    DWORD length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (length == 0) return wide;
    std::wstring full(length, L'\0');
    length = GetFullPathNameW(wide.c_str(), length, &full[0], nullptr);
    full.resize(length);
    if (starts_with(full, L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

int last_errno() {
    return errno_of(GetLastError());
}

// errno for a failed call on path. Windows says "path not found" where a folder of
// the path is a file; POSIX says ENOTDIR, and so the tool's messages do.
int path_errno(const std::string& path) {
    DWORD error = GetLastError();
    if (error != ERROR_PATH_NOT_FOUND && error != ERROR_DIRECTORY) return errno_of(error);
    std::size_t root = path_root_length(path);
    for (std::size_t end = path.size(); end > root;) {
        while (end > root && !is_path_separator(path[end - 1])) --end;  // drop a name
        while (end > root && is_path_separator(path[end - 1])) --end;   // and its separator
        if (end <= root) break;
        DWORD attributes = GetFileAttributesW(wide_path(path.substr(0, end)).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES) {
            return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? errno_of(error) : ENOTDIR;
        }
    }
    return errno_of(error);
}

file_time time_of(const FILETIME& t) {
    // 100-ns intervals since 1601-01-01 UTC.
    constexpr std::int64_t EPOCH_1970 = 116444736000000000LL;
    std::int64_t ticks = (static_cast<std::int64_t>(t.dwHighDateTime) << 32 | t.dwLowDateTime) -
                         EPOCH_1970;
    std::int64_t seconds = ticks / 10000000;
    std::int64_t rest = ticks % 10000000;
    if (rest < 0) {
        rest += 10000000;
        --seconds;
    }
    return {seconds, static_cast<long>(rest * 100)};
}

FILETIME filetime_of(const file_time& t) {
    constexpr std::int64_t EPOCH_1970 = 116444736000000000LL;
    std::int64_t ticks = t.seconds * 10000000 + t.nanoseconds / 100 + EPOCH_1970;
    FILETIME result;
    result.dwLowDateTime = static_cast<DWORD>(ticks);
    result.dwHighDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(ticks) >> 32);
    return result;
}

// Six letters or digits that are new each time (the names need not be secret: the
// folder or file is made exclusively, and taken names are tried again).
std::wstring random_letters() {
    static const wchar_t alphabet[] =
        L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static unsigned state = 0;
    if (state == 0) {
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        state = static_cast<unsigned>(now.QuadPart) ^ (GetCurrentProcessId() * 2654435761u);
        if (state == 0) state = 1;
    }
    std::wstring letters;
    for (int i = 0; i < 6; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        letters += alphabet[state % (sizeof alphabet / sizeof alphabet[0] - 1)];
    }
    return letters;
}

constexpr int UNIQUE_ATTEMPTS = 100;

// Descriptors the tool opened and has not closed: an interrupt closes them before it
// removes the files (release_open_files).
std::vector<int> open_descriptors;

void forget_descriptor(int descriptor) {
    auto found = std::find(open_descriptors.begin(), open_descriptors.end(), descriptor);
    if (found != open_descriptors.end()) open_descriptors.erase(found);
}

HANDLE handle_of(standard_stream stream) {
    // clang-format off
    switch (stream) {
    case standard_stream::input:  return reinterpret_cast<HANDLE>(_get_osfhandle(0));
    case standard_stream::output: return reinterpret_cast<HANDLE>(_get_osfhandle(1));
    case standard_stream::error:  return reinterpret_cast<HANDLE>(_get_osfhandle(2));
    }
    // clang-format on
    return INVALID_HANDLE_VALUE;
}

bool is_console(HANDLE handle) {
    DWORD mode;
    return handle != INVALID_HANDLE_VALUE && handle != nullptr &&
           GetFileType(handle) == FILE_TYPE_CHAR && GetConsoleMode(handle, &mode);
}

}  // namespace

// The arguments as the system holds them (UTF-16), whatever the code pages say.
int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.push_back(narrow(argv[i], std::wcslen(argv[i]), CP_UTF8));
    }
    std::vector<char*> pointers;
    for (std::string& argument : arguments) pointers.push_back(&argument[0]);
    pointers.push_back(nullptr);
    return tool_main(argc, pointers.data());
}

bool is_path_separator(char c) {
    return c == '\\' || c == '/';
}

std::size_t path_root_length(const std::string& path) {
    std::size_t n = path.size();
    auto separator_at = [&](std::size_t i) { return i < n && is_path_separator(path[i]); };
    auto drive_at = [&](std::size_t i) {
        return i + 1 < n && path[i + 1] == ':' &&
               ((path[i] >= 'A' && path[i] <= 'Z') || (path[i] >= 'a' && path[i] <= 'z'));
    };
    // "\\?\C:\", "\\.\C:\", "\\?\UNC\server\share\"
    if (n >= 4 && separator_at(0) && separator_at(1) && (path[2] == '?' || path[2] == '.') &&
        separator_at(3)) {
        if (drive_at(4)) return separator_at(6) ? 7 : 6;
        std::size_t start = 4;
        if (path.compare(4, 4, "UNC\\") == 0) start = 8;
        std::size_t end = start;
        for (int parts = 0; parts < 2 && end < n; ++parts) {
            while (end < n && !separator_at(end)) ++end;
            if (end < n) ++end;
        }
        return end;
    }
    // "\\server\share\"
    if (separator_at(0) && separator_at(1)) {
        std::size_t end = 2;
        for (int parts = 0; parts < 2 && end < n; ++parts) {
            while (end < n && !separator_at(end)) ++end;
            if (end < n) ++end;
        }
        return end;
    }
    if (drive_at(0)) return separator_at(2) ? 3 : 2;
    return separator_at(0) ? 1 : 0;
}

std::string system_path(const std::string& path) {
    return narrow(wide_path(path));
}

unusable_name unusable_file_name(const std::string& name) {
    for (unsigned char c : name) {
        if (c < 0x20) return {name_fault::control_character, std::string()};
        if (std::strchr("<>:\"|?*", c) != nullptr) {
            return {name_fault::reserved_character, std::string(1, static_cast<char>(c))};
        }
    }
    // "a." and "a " are "a" to Windows: the output would get another name.
    if (!name.empty() && (name.back() == '.' || name.back() == ' ')) {
        return {name_fault::dropped_end, std::string(1, name.back())};
    }
    // A device's name stands for the device whatever extension follows it.
    std::string base = name.substr(0, name.find('.'));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    std::string upper = base;
    for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    bool numbered = upper.size() == 4 && upper[3] >= '1' && upper[3] <= '9' &&
                    (upper.compare(0, 3, "COM") == 0 || upper.compare(0, 3, "LPT") == 0);
    if (numbered || upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL" ||
        upper == "CONIN$" || upper == "CONOUT$") {
        return {name_fault::device, base};
    }
    return {name_fault::usable, std::string()};
}

void expand_wildcards(std::vector<std::string>* files) {
    std::vector<std::string> expanded;
    for (const std::string& file : *files) {
        std::size_t name = path_root_length(file);
        for (std::size_t i = name; i < file.size(); ++i) {
            if (is_path_separator(file[i])) name = i + 1;
        }
        if (file.find_first_of("*?", name) == std::string::npos) {
            expanded.push_back(file);
            continue;
        }
        std::vector<std::string> matches;
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileW(wide_path(file).c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                std::string match = narrow(found.cFileName, std::wcslen(found.cFileName), CP_UTF8);
                if (match != "." && match != "..") matches.push_back(file.substr(0, name) + match);
            } while (FindNextFileW(search, &found));
            FindClose(search);
        }
        if (matches.empty()) {
            expanded.push_back(file);  // fails later as the missing file it names
            continue;
        }
        std::sort(matches.begin(), matches.end());
        expanded.insert(expanded.end(), matches.begin(), matches.end());
    }
    files->swap(expanded);
}

int file_status(const std::string& path, bool follow_links, file_info* info) {
    DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow_links ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    HANDLE h = CreateFileW(wide_path(path).c_str(), FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, flags, nullptr);
    if (h == INVALID_HANDLE_VALUE) return path_errno(path);
    *info = {};
    info->kind = file_kind::other;
    info->permissions = 0666;
    if (GetFileType(h) != FILE_TYPE_DISK) {
        CloseHandle(h);  // a device (NUL, CON) or a pipe
        return 0;
    }
    BY_HANDLE_FILE_INFORMATION data;
    BOOL ok = GetFileInformationByHandle(h, &data);
    int error_number = ok ? 0 : last_errno();
    CloseHandle(h);
    if (!ok) return error_number;
    DWORD attributes = data.dwFileAttributes;
    if (!follow_links && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        info->kind = file_kind::link;
    } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        info->kind = file_kind::folder;
    } else {
        info->kind = file_kind::regular;
    }
    info->size = static_cast<std::int64_t>(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
    info->volume = data.dwVolumeSerialNumber;
    info->file_id = static_cast<std::uint64_t>(data.nFileIndexHigh) << 32 | data.nFileIndexLow;
    info->accessed = time_of(data.ftLastAccessTime);
    info->modified = time_of(data.ftLastWriteTime);
    info->permissions = (attributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
    return 0;
}

bool same_file(const file_info& a, const file_info& b) {
    return a.volume == b.volume && a.file_id == b.file_id;
}

int remove_file(const std::string& path) {
    std::wstring wide = wide_path(path);
    // POSIX removes a file whatever its own permissions say; Windows refuses a
    // read-only one until the attribute is gone.
    DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
        SetFileAttributesW(wide.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    }
    DWORD error = ERROR_SUCCESS;
    for (int attempt = 0; attempt < BUSY_RETRIES; ++attempt) {
        if (DeleteFileW(wide.c_str())) return 0;
        error = GetLastError();
        if (!briefly_busy(error)) break;
        Sleep(BUSY_WAIT_MS);
    }
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
        SetFileAttributesW(wide.c_str(), attributes);
    }
    return errno_of(error);
}

int make_folder(const std::string& path) {
    return CreateDirectoryW(wide_path(path).c_str(), nullptr) ? 0 : path_errno(path);
}

int remove_folder(const std::string& path) {
    return RemoveDirectoryW(wide_path(path).c_str()) ? 0 : last_errno();
}

int list_folder(const std::string& path, std::vector<std::string>* names) {
    std::string pattern = path.empty() || is_path_separator(path.back()) ||
                                  path_root_length(path) == path.size()
                              ? path + "*"
                              : path + "\\*";
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(wide_path(pattern).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        if (GetLastError() == ERROR_FILE_NOT_FOUND) return 0;  // an empty root
        return path_errno(pattern);
    }
    do {
        std::string name = narrow(found.cFileName, std::wcslen(found.cFileName), CP_UTF8);
        if (name != "." && name != "..") names->push_back(name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return 0;
}

namespace {

HANDLE handle_of_descriptor(int descriptor) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
}

// Where the last component of path begins.
std::size_t name_start(const std::string& path) {
    std::size_t start = path_root_length(path);
    for (std::size_t i = start; i < path.size(); ++i) {
        if (is_path_separator(path[i])) start = i + 1;
    }
    return start;
}

}  // namespace

int create_temp_file(const std::string& folder, const std::string& stem, temp_use use,
                     temp_file* file) {
    (void)folder;  // every file has a name here: stem's, in that folder
    *file = {nullptr, -1, std::string(), false, false};
    std::size_t name = name_start(stem);
    DWORD flags = name < stem.size() && stem[name] == '.' ? FILE_ATTRIBUTE_HIDDEN
                                                          : FILE_ATTRIBUTE_NORMAL;
    // A file that is opened again by name (the copy of standard input, which the
    // engine reads) is shared for that, and neither marked for deletion (Windows
    // refuses to open a file so marked) nor held with the right to delete it (which
    // an open that does not share deletion, as the C runtime's, is refused beside).
    bool reopened = use == temp_use::reopened;
    DWORD access = GENERIC_WRITE | (reopened ? 0 : DELETE) |
                   (use == temp_use::output ? 0 : GENERIC_READ);
    DWORD share = FILE_SHARE_READ | FILE_SHARE_DELETE | (reopened ? FILE_SHARE_WRITE : 0);
    HANDLE h = INVALID_HANDLE_VALUE;
    std::string candidate;
    for (int attempt = 0; h == INVALID_HANDLE_VALUE && attempt < UNIQUE_ATTEMPTS; ++attempt) {
        candidate = stem + narrow(random_letters());
        h = CreateFileW(wide_path(candidate).c_str(), access, share, nullptr, CREATE_NEW, flags,
                        nullptr);
        DWORD error = GetLastError();
        if (h == INVALID_HANDLE_VALUE && error != ERROR_FILE_EXISTS &&
            error != ERROR_ALREADY_EXISTS) {
            return path_errno(candidate);
        }
    }
    if (h == INVALID_HANDLE_VALUE) return EEXIST;
    // Deleted by the system when its last handle closes, also when the process is
    // killed, until name_temp_file takes the mark away. Where the file system refuses
    // the mark, the run removes the file itself on every path it controls.
    if (!reopened) {
        FILE_DISPOSITION_INFO mark = {TRUE};
        file->delete_marked = SetFileInformationByHandle(h, FileDispositionInfo, &mark,
                                                         sizeof mark) != 0;
    }
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_BINARY);
    if (fd < 0) {
        CloseHandle(h);
        remove_file(candidate);
        return EMFILE;
    }
    file->descriptor = fd;
    file->path = candidate;
    if (reopened) {
        open_descriptors.push_back(fd);
        return 0;
    }
    file->stream = _fdopen(fd, use == temp_use::output ? "wb" : "w+b");
    if (file->stream == nullptr) {
        int error_number = errno;
        _close(fd);
        remove_file(candidate);
        *file = {nullptr, -1, std::string(), false, false};
        return error_number;
    }
    return 0;
}

std::string reading_path(const temp_file& file) {
    return file.path;
}

int flush_temp_file(const temp_file& file) {
    if (file.stream != nullptr && std::fflush(file.stream) != 0) return errno;
    return FlushFileBuffers(handle_of_descriptor(file.descriptor)) ? 0 : last_errno();
}

int copy_file_attributes(temp_file* file, const file_info* source) {
    if (source == nullptr) return 0;  // a new file's attributes
    FILETIME accessed = filetime_of(source->accessed);
    FILETIME modified = filetime_of(source->modified);
    if (!SetFileTime(handle_of_descriptor(file->descriptor), nullptr, &accessed, &modified)) {
        return last_errno();
    }
    // The read-only attribute is Windows' permission bits: a read-only input gives a
    // read-only output, once it has its name (name_temp_file).
    file->read_only = (source->permissions & 0222) == 0;
    return 0;
}

int name_temp_file(temp_file* file, const std::string& final_path, const std::string& stem,
                   bool replace, bool write_through) {
    (void)stem;  // the file has had its own name all along
    HANDLE h = handle_of_descriptor(file->descriptor);
    if (file->delete_marked) {
        FILE_DISPOSITION_INFO keep = {FALSE};
        if (!SetFileInformationByHandle(h, FileDispositionInfo, &keep, sizeof keep)) {
            return last_errno();
        }
        file->delete_marked = false;
    }
    // The output shows as a hidden file no longer, and read-only when asked.
    FILE_BASIC_INFO basic;
    if (!GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic)) return last_errno();
    DWORD attributes = (basic.FileAttributes & ~FILE_ATTRIBUTE_HIDDEN) |
                       (file->read_only ? FILE_ATTRIBUTE_READONLY : 0);
    FILE_BASIC_INFO changed = {};  // times of 0 stay as they are
    changed.FileAttributes = attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL;
    if (!SetFileInformationByHandle(h, FileBasicInfo, &changed, sizeof changed)) {
        return last_errno();
    }
    int status = move_into_place(file->path, final_path, replace, write_through);
    if (status == 0) file->path.clear();
    return status;
}

int flush_folder_entry(const std::string& folder, const temp_file& file) {
    (void)folder;
    (void)file;
    return 0;  // MOVEFILE_WRITE_THROUGH returned only once the move was on disk
}

int close_temp_file(temp_file* file) {
    int status = 0;
    if (file->stream != nullptr) {
        status = std::fclose(file->stream) == 0 ? 0 : errno;
    } else if (file->descriptor >= 0) {
        status = close_descriptor(file->descriptor);
    }
    file->stream = nullptr;
    file->descriptor = -1;
    return status;
}

std::string new_letters() {
    return narrow(random_letters());
}

int move_into_place(const std::string& from, const std::string& to, bool replace,
                    bool write_through) {
    std::wstring wide_from = wide_path(from);
    std::wstring wide_to = wide_path(to);
    DWORD flags = (replace ? MOVEFILE_REPLACE_EXISTING : 0) |
                  (write_through ? MOVEFILE_WRITE_THROUGH : 0);
    // With -f a read-only target is replaced, as a rename replaces it on POSIX; it keeps
    // its attribute when the move fails after all.
    DWORD target = replace ? GetFileAttributesW(wide_to.c_str()) : INVALID_FILE_ATTRIBUTES;
    bool read_only = target != INVALID_FILE_ATTRIBUTES && !(target & FILE_ATTRIBUTE_DIRECTORY) &&
                     (target & FILE_ATTRIBUTE_READONLY);
    if (read_only) SetFileAttributesW(wide_to.c_str(), target & ~FILE_ATTRIBUTE_READONLY);
    DWORD error = ERROR_SUCCESS;
    for (int attempt = 0; attempt < BUSY_RETRIES; ++attempt) {
        if (MoveFileExW(wide_from.c_str(), wide_to.c_str(), flags)) return 0;
        error = GetLastError();
        if (!briefly_busy(error)) break;
        Sleep(BUSY_WAIT_MS);
    }
    if (read_only) SetFileAttributesW(wide_to.c_str(), target);
    return errno_of(error);
}

// The free bytes this user may fill on the volume of path (a folder, or a file whose
// folder is asked instead).
std::int64_t free_space_for_user(const std::string& path) {
    ULARGE_INTEGER available;
    if (GetDiskFreeSpaceExW(wide_path(path).c_str(), &available, nullptr, nullptr)) {
        return static_cast<std::int64_t>(available.QuadPart);
    }
    std::size_t cut = path.find_last_of("\\/");
    if (cut == std::string::npos || cut < path_root_length(path)) return -1;
    std::string folder = path.substr(0, cut == 0 ? 1 : cut);
    if (!GetDiskFreeSpaceExW(wide_path(folder).c_str(), &available, nullptr, nullptr)) return -1;
    return static_cast<std::int64_t>(available.QuadPart);
}

std::int64_t file_size_limit() {
    return -1;
}

int open_for_reading(const std::string& path, int* descriptor) {
    *descriptor = _wopen(wide_path(path).c_str(), _O_RDONLY | _O_BINARY);
    if (*descriptor < 0) return errno;
    open_descriptors.push_back(*descriptor);
    return 0;
}

namespace {

// Reads of pipes happen on a thread of their own. A read of an empty pipe blocks
// until its writer sends data, and it cannot always be cancelled from the console's
// handler (Wine cancels no blocked pipe read, nor answers PeekNamedPipe for a Linux
// pipe): the tool's thread waits for the reader in short steps and looks for an
// interrupt between them. A read left blocked ends with the process.
struct pipe_reader {
    HANDLE thread;
    HANDLE wanted;     // set by the tool: descriptor, buffer and bytes are filled in
    HANDLE done;       // set by the reader: got and error are filled in
    bool outstanding;  // a read was asked for and its answer not yet taken
    int descriptor;
    void* buffer;
    unsigned bytes;
    long got;
    int error;
};
pipe_reader reader = {};

DWORD WINAPI read_pipes(void* unused) {
    (void)unused;
    for (;;) {
        WaitForSingleObject(reader.wanted, INFINITE);
        reader.got = _read(reader.descriptor, reader.buffer, reader.bytes);
        reader.error = errno;
        SetEvent(reader.done);
    }
}

bool is_pipe(int descriptor) {
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
    return handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_PIPE;
}

}  // namespace

long read_descriptor(int descriptor, void* buffer, std::size_t bytes) {
    if (!is_pipe(descriptor)) return _read(descriptor, buffer, static_cast<unsigned>(bytes));
    if (reader.thread == nullptr) {
        if (reader.wanted == nullptr) reader.wanted = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        if (reader.done == nullptr) reader.done = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        if (reader.wanted != nullptr && reader.done != nullptr) {
            reader.thread = CreateThread(nullptr, 0, read_pipes, nullptr, 0, nullptr);
        }
        // Without the thread the read blocks as it always did.
        if (reader.thread == nullptr) {
            return _read(descriptor, buffer, static_cast<unsigned>(bytes));
        }
    }
    // The reader's buffer is its own, so that an answer that comes after an
    // interrupt has been reported lands nowhere that the tool still uses.
    static char pipe_buffer[1 << 16];
    if (!reader.outstanding) {
        reader.descriptor = descriptor;
        reader.buffer = pipe_buffer;
        reader.bytes = static_cast<unsigned>(std::min(bytes, sizeof pipe_buffer));
        reader.outstanding = true;
        SetEvent(reader.wanted);
    }
    while (WaitForSingleObject(reader.done, PIPE_WAIT_MS) == WAIT_TIMEOUT) {
        if (pending_interrupt() != 0) {
            errno = EINTR;
            return -1;
        }
    }
    reader.outstanding = false;
    if (reader.got > 0) std::memcpy(buffer, pipe_buffer, static_cast<std::size_t>(reader.got));
    errno = reader.error;
    return reader.got;
}

long write_descriptor(int descriptor, const void* buffer, std::size_t bytes) {
    long wrote = _write(descriptor, buffer, static_cast<unsigned>(bytes));
    if (wrote < 0) errno = write_failure_errno(descriptor, errno);
    return wrote;
}

int write_failure_errno(int descriptor, int error_number) {
    // The C runtime says EINVAL for a pipe whose reader has gone (Windows' own
    // ERROR_NO_DATA or ERROR_PIPE_NOT_CONNECTED). That answer may be overwritten by now
    // (the engine closes its files after a failed write): on a pipe, EINVAL is taken
    // for the reader's leaving.
    if (error_number != EINVAL) return error_number;
    DWORD error = GetLastError();
    if (error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA || error == ERROR_PIPE_NOT_CONNECTED) {
        return EPIPE;
    }
    return is_pipe(descriptor) ? EPIPE : error_number;
}

int close_descriptor(int descriptor) {
    forget_descriptor(descriptor);
    return _close(descriptor) == 0 ? 0 : errno;
}

void hold_standard_streams() {
    for (int fd = 0; fd <= 2; ++fd) {
        // -1: not open; -2: open, but with no stream behind it (no console).
        if (_get_osfhandle(fd) < 0) {
            // Opened the other way round, so that using the stream fails (EBADF) as on
            // the closed one instead of data vanishing into the null device.
            int opened = _wopen(L"NUL", fd == 0 ? _O_WRONLY : _O_RDONLY);
            if (opened >= 0 && opened != fd) {
                _dup2(opened, fd);
                _close(opened);
            }
        }
        // Data passes unchanged, and text lines end in LF as on other systems.
        _setmode(fd, _O_BINARY);
    }
}

void widen_standard_pipes() {
    // A Windows pipe keeps the size its maker gave it.
}

bool is_terminal(standard_stream stream) {
    return is_console(handle_of(stream));
}

void write_text(std::FILE* stream, const std::string& text) {
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    std::wstring wide = widen(text);
    if (is_console(handle)) {
        std::fflush(stream);  // what stdio holds comes first
        // In pieces: older consoles refuse one write of 64 KiB and more.
        constexpr std::size_t PIECE = 8192;
        for (std::size_t done = 0; done < wide.size(); done += PIECE) {
            DWORD written = 0;
            DWORD count = static_cast<DWORD>(std::min(PIECE, wide.size() - done));
            WriteConsoleW(handle, wide.data() + done, count, &written, nullptr);
        }
        return;
    }
    UINT code_page = GetConsoleOutputCP();
    if (code_page == 0) code_page = GetACP();  // no console: the ANSI code page
    std::string bytes = code_page == CP_UTF8 ? text : narrow(wide.data(), wide.size(), code_page);
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
}

void discard_buffered_output(std::FILE* stream) {
    // The C runtime empties the buffer of a stream whose flush fails.
    std::fflush(stream);
    std::clearerr(stream);
}

bool system_language_is_japanese() {
    return GetConsoleOutputCP() == 932 ||
           PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE;
}

namespace {

bool system_words = false;  // set by use_system_language_for_errors

}  // namespace

void use_system_language_for_errors() {
    system_words = true;
}

std::string system_error_text(int error_number) {
    DWORD code = system_words ? windows_error_of(error_number) : 0;
    wchar_t* text = nullptr;
    DWORD length = 0;
    if (code != 0) {
        // The system's language (0): the user's, as far as the system has texts in it.
        length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                    FORMAT_MESSAGE_IGNORE_INSERTS,
                                nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    }
    if (length == 0) return std::strerror(error_number);
    // A sentence of its own ends in a full stop (U+3002 in Japanese) and a line end:
    // the message's line ends here instead.
    constexpr wchar_t IDEOGRAPHIC_FULL_STOP = 0x3002;
    while (length > 0 &&
           (text[length - 1] == L'\r' || text[length - 1] == L'\n' || text[length - 1] == L' ' ||
            text[length - 1] == L'.' || text[length - 1] == IDEOGRAPHIC_FULL_STOP)) {
        --length;
    }
    std::string words = narrow(text, length, CP_UTF8);
    LocalFree(text);
    return words;
}

std::string temp_parent_folder() {
    const wchar_t* tmpdir = _wgetenv(L"TMPDIR");
    if (tmpdir != nullptr && *tmpdir != L'\0') return narrow(tmpdir, std::wcslen(tmpdir), CP_UTF8);
    wchar_t folder[MAX_PATH + 1];
    DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH) return ".";
    std::string path = narrow(folder, length, CP_UTF8);
    if (path.size() > path_root_length(path) && is_path_separator(path.back())) path.pop_back();
    return path;
}

double monotonic_seconds() {
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

void release_open_files() {
    while (!open_descriptors.empty()) close_descriptor(open_descriptors.back());
    _fcloseall();  // the engine's streams; not stdin, stdout and stderr
}

namespace {

// Set by the console's handler thread, read by the tool at its safe points.
volatile LONG noted_interrupt = 0;

// The tool's thread, whose blocked read of standard input the handler cancels.
HANDLE main_thread = nullptr;

BOOL WINAPI note_console_event(DWORD event) {
    LONG interrupt = 0;
    // clang-format off
    switch (event) {
    case CTRL_C_EVENT:        interrupt = INTERRUPT_CTRL_C; break;
    case CTRL_BREAK_EVENT:    interrupt = INTERRUPT_BREAK; break;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT: interrupt = INTERRUPT_HANGUP; break;
    default:                  return FALSE;
    }
    // clang-format on
    InterlockedCompareExchange(&noted_interrupt, interrupt, 0);
    // A read of a pipe or the console holds the tool until data comes; cancelled, it
    // fails and the tool looks at once.
    if (main_thread != nullptr) CancelSynchronousIo(main_thread);
    // The process ends as soon as this returns after a close: the tool, which acts at
    // its next safe point, removes its files and exits meanwhile.
    if (interrupt == INTERRUPT_HANGUP) Sleep(CLOSE_GRACE_MS);
    return TRUE;
}

}  // namespace

void watch_interrupts(void (*at_once)(int interrupt)) {
    // The console's handler runs on a thread of its own while the tool's goes on:
    // the interrupt is noted, and the tool acts at its next safe point.
    (void)at_once;
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &main_thread, 0,
                    FALSE, DUPLICATE_SAME_ACCESS);
    // A process started with Ctrl-C ignored (a new process group, start /b) gets no
    // Ctrl-C events here: the interrupt stays ignored, as an ignored signal does.
    SetConsoleCtrlHandler(note_console_event, TRUE);
}

void hold_interrupts() {}

void release_interrupts() {}

int pending_interrupt() {
    return static_cast<int>(noted_interrupt);
}

void end_by_interrupt(int interrupt) {
    std::fflush(stderr);
    ExitProcess(static_cast<UINT>(128 + interrupt));
}

int reader_gone_interrupt(int error_number) {
    (void)error_number;
    return 0;
}
