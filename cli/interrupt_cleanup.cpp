// interrupt_cleanup.cpp -- the signal handlers, the list of temporary folders and
// their removal, at an interrupt or at the end of the run.
#include "interrupt_cleanup.h"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <vector>

// Set by the signal handler, read in ordinary code: the engine cannot be stopped
// from inside a handler, so the handler only notes the signal and the tool acts on
// it at the next safe point (exit_if_interrupted).
static volatile sig_atomic_t pending_signal = 0;

// Temporary folders not yet removed, innermost last: the session folder may hold
// staged folders of its own.
static std::vector<std::string> temp_folders;

// Empties and removes one of our own folders. It only ever holds plain files: our
// staged output and whatever temporary file the engine made beside it.
static void remove_folder_tree(const std::string& folder) {
    DIR* dir = opendir(folder.c_str());
    if (dir != nullptr) {
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..") {
                unlink((folder + "/" + name).c_str());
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

int make_temp_folder(const std::string& parent, const char* prefix, std::string* folder) {
    std::string pattern = (parent == "/" ? "" : parent) + "/" + prefix + "XXXXXX";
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
    remove_folder_tree(folder);
    forget_temp_folder(folder);
}

void remove_all_temp_folders() {
    while (!temp_folders.empty()) {
        remove_folder_tree(temp_folders.back());
        temp_folders.pop_back();
    }
}

static void note_signal(int signal_number) {
    pending_signal = signal_number;
}

void install_interrupt_handlers() {
    struct sigaction action = {};
    action.sa_handler = note_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a blocked read returns EINTR and we look
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);
    // Beyond a file-size limit a write then fails (EFBIG) and the output is cleaned
    // up like any failed write, instead of the process dying with its temporary.
    signal(SIGXFSZ, SIG_IGN);
}

bool interrupt_requested() {
    return pending_signal != 0;
}

void exit_if_interrupted() {
    int signal_number = pending_signal;
    if (signal_number == 0) {
        return;
    }
    remove_all_temp_folders();
    // Die by the same signal, so that the caller's shell sees what happened.
    signal(signal_number, SIG_DFL);
    raise(signal_number);
    _exit(128 + signal_number);
}
