// interrupt_cleanup.cpp -- the signal handlers, the list of temporary folders and
// their removal, at an interrupt or at the end of the run, and the removal of the
// folders that runs which could not clean up (SIGKILL) left behind.
#include "interrupt_cleanup.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

// Set by the signal handler, read in ordinary code: the engine cannot be stopped
// from inside a handler, so the handler only notes the signal and the tool acts on
// it at the next safe point (exit_if_interrupted).
static volatile sig_atomic_t pending_signal = 0;

// Whether SIGPIPE was ignored when the tool started (see exit_if_reader_gone).
static bool pipe_signal_ignored_at_start = false;

// Temporary folders not yet removed, innermost last: the session folder may hold
// staged folders of its own.
static std::vector<std::string> temp_folders;

// Folders (with the prefix looked for) already searched for stale folders this run.
static std::vector<std::string> searched_folders;

// A staged folder holds plain files, the session folder also staged folders: deeper
// than this, nothing of ours can be.
constexpr int MAX_FOLDER_DEPTH = 2;

// Empties and removes one of our own folders: our staged output and whatever
// temporary file the engine made beside it, the spool, and (in the session folder)
// staged folders. Symbolic links are removed, never followed.
static void remove_folder_tree(const std::string& folder, int depth) {
    DIR* dir = opendir(folder.c_str());
    if (dir != nullptr) {
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name == "." || name == "..") {
                continue;
            }
            std::string path = folder + "/" + name;
            struct stat info;
            if (depth < MAX_FOLDER_DEPTH && lstat(path.c_str(), &info) == 0 &&
                S_ISDIR(info.st_mode)) {
                remove_folder_tree(path, depth + 1);
            } else {
                unlink(path.c_str());
            }
        }
        closedir(dir);
    }
    rmdir(folder.c_str());
}

static void forget_temp_folder(const std::string& folder) {
    for (std::size_t i = temp_folders.size(); i-- > 0;) {
        if (temp_folders[i] == folder) {
            temp_folders.erase(temp_folders.begin() + static_cast<long>(i));
            return;
        }
    }
}

// The process id in a name that make_temp_folder gives: prefix, decimal id, "-" and
// mkdtemp's six letters or digits, nothing else. Answers 0 for any other name.
static pid_t owner_of_name(const std::string& name, const char* prefix) {
    std::size_t prefix_length = std::strlen(prefix);
    if (name.compare(0, prefix_length, prefix) != 0) {
        return 0;
    }
    std::size_t dash = name.find('-', prefix_length);
    if (dash == std::string::npos || dash == prefix_length || dash - prefix_length > 9 ||
        name.size() != dash + 7) {
        return 0;
    }
    long pid = 0;
    for (std::size_t i = prefix_length; i < dash; ++i) {
        if (name[i] < '0' || name[i] > '9') {
            return 0;
        }
        pid = pid * 10 + (name[i] - '0');
    }
    for (std::size_t i = dash + 1; i < name.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        bool letter_or_digit = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
                               (c >= 'a' && c <= 'z');
        if (!letter_or_digit) {
            return 0;
        }
    }
    return static_cast<pid_t>(pid);
}

// Removes the folders in parent that an earlier run made with this prefix and could
// not remove: folders of ours (this user's) whose process no longer exists. A folder
// whose process id is in use, by that run or another process, stays. Each folder is
// searched once per run.
static void remove_stale_folders(const std::string& parent, const char* prefix) {
    std::string key = parent + "/" + prefix;
    for (const std::string& searched : searched_folders) {
        if (searched == key) {
            return;
        }
    }
    searched_folders.push_back(key);
    DIR* dir = opendir(parent.c_str());
    if (dir == nullptr) {
        return;  // a folder we may write but not read (mode 333) is not searched
    }
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        pid_t pid = owner_of_name(name, prefix);
        if (pid <= 0 || pid == getpid()) {
            continue;
        }
        std::string path = (parent == "/" ? "" : parent) + "/" + name;
        struct stat info;
        if (lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid()) {
            continue;
        }
        if (kill(pid, 0) != 0 && errno == ESRCH) {
            remove_folder_tree(path, 1);
        }
    }
    closedir(dir);
}

int make_temp_folder(const std::string& parent, const char* prefix, std::string* folder) {
    remove_stale_folders(parent, prefix);
    // The process id in the name tells a later run whether this folder's owner is gone.
    std::string pattern = (parent == "/" ? "" : parent) + "/" + prefix +
                          std::to_string(static_cast<long>(getpid())) + "-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) {
        return errno;
    }
    *folder = buffer.data();
    temp_folders.push_back(*folder);
    return 0;
}

void remove_temp_folder(const std::string& folder) {
    remove_folder_tree(folder, 1);
    forget_temp_folder(folder);
}

void remove_all_temp_folders() {
    while (!temp_folders.empty()) {
        remove_folder_tree(temp_folders.back(), 1);
        temp_folders.pop_back();
    }
}

static void note_signal(int signal_number) {
    pending_signal = signal_number;
}

static bool ignored_at_start(int signal_number) {
    struct sigaction current;
    return sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

void install_interrupt_handlers() {
    static const int INTERRUPTS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXCPU};
    struct sigaction action = {};
    action.sa_handler = note_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a blocked read returns EINTR and we look
    for (int signal_number : INTERRUPTS) {
        // Ignored at start (nohup, a script's background job): whoever started us
        // asked that this signal should not stop us.
        if (!ignored_at_start(signal_number)) {
            sigaction(signal_number, &action, nullptr);
        }
    }
    // Ignored all the same: a closed pipe must not end the run before its temporary
    // files are removed (exit_if_reader_gone ends it by SIGPIPE afterwards).
    pipe_signal_ignored_at_start = ignored_at_start(SIGPIPE);
    signal(SIGPIPE, SIG_IGN);
    // Beyond a file-size limit a write then fails (EFBIG) and the output is cleaned
    // up like any failed write, instead of the process dying with its temporary.
    signal(SIGXFSZ, SIG_IGN);
}

bool interrupt_requested() {
    return pending_signal != 0;
}

// Removes every temporary folder and ends the process by signal_number, so that the
// caller's shell sees what happened.
[[noreturn]] static void exit_by_signal(int signal_number) {
    remove_all_temp_folders();
    signal(signal_number, SIG_DFL);
    raise(signal_number);
    _exit(128 + signal_number);
}

void exit_if_interrupted() {
    int signal_number = pending_signal;
    if (signal_number != 0) {
        exit_by_signal(signal_number);
    }
}

void exit_if_reader_gone(int error_number) {
    if (error_number == EPIPE && !pipe_signal_ignored_at_start) {
        exit_by_signal(SIGPIPE);
    }
}
