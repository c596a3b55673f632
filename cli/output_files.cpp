// output_files.cpp -- output names, private temporary folders, commit by rename,
// stdin spooling and the cleanup on failure or interrupt.
#include "output_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

// Set by the signal handler, read in ordinary code: the engine cannot be stopped
// from inside a handler, so the handler only notes the signal and the tool acts on
// it at the next safe point (exit_if_interrupted).
static volatile sig_atomic_t pending_signal = 0;

// Temporary folders not yet removed, innermost last: the session folder may hold
// staged folders of its own.
static std::vector<std::string> temp_folders;

std::string compressed_name(const std::string& file_name) {
    return file_name + ".eon";
}

bool restored_name(const std::string& file_name, std::string* result) {
    std::string::size_type dot = file_name.rfind('.');
    if (dot == std::string::npos || dot == 0) {
        return false;
    }
    *result = file_name.substr(0, dot);
    return true;
}

std::string file_name_of(const std::string& path) {
    std::string::size_type slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string folder_of(const std::string& path) {
    std::string::size_type slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string join_path(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder == ".") {
        return name;
    }
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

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

static int make_temp_folder(const std::string& parent, const char* prefix, std::string* folder) {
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

int begin_staged_output(const std::string& target_folder, staged_output* staged) {
    // A hidden, short name: the engine takes paths of limited length.
    int status = make_temp_folder(target_folder, ".eon-", &staged->temp_folder);
    if (status == 0) {
        staged->temp_path = staged->temp_folder + "/out";
    }
    return status;
}

void discard_staged_output(staged_output* staged) {
    if (!staged->temp_folder.empty()) {
        remove_folder_tree(staged->temp_folder);
        forget_temp_folder(staged->temp_folder);
        staged->temp_folder.clear();
    }
}

static int sync_path(const std::string& path, int flags) {
    int fd = open(path.c_str(), flags);
    if (fd < 0) {
        return errno;
    }
    int status = fsync(fd) == 0 ? 0 : errno;
    close(fd);
    return status;
}

static int copy_attributes(const std::string& path, const struct stat* source) {
    // Permission bits only: set-id bits copied onto a file we own would grant what
    // the input's owner granted.
    if (chmod(path.c_str(), source->st_mode & 0777) != 0) {
        return errno;
    }
    const timespec times[2] = {source->st_atim, source->st_mtim};
    return utimensat(AT_FDCWD, path.c_str(), times, 0) == 0 ? 0 : errno;
}

static int rename_into_place(const std::string& from, const std::string& to, bool replace) {
    if (replace) {
        return rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
    }
    // Without -f an output that appeared since the check must still survive.
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return errno;
    }
    // A file system without RENAME_NOREPLACE: link fails just as atomically on EEXIST.
    return link(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int commit_staged_output(staged_output* staged, const std::string& final_path,
                         const struct stat* source, bool replace, bool sync) {
    int status = 0;
    if (sync) {
        status = sync_path(staged->temp_path, O_RDONLY);
    }
    if (status == 0 && source != nullptr) {
        status = copy_attributes(staged->temp_path, source);
    }
    if (status == 0) {
        status = rename_into_place(staged->temp_path, final_path, replace);
    }
    if (status == 0 && sync) {
        status = sync_path(folder_of(final_path), O_RDONLY | O_DIRECTORY);
    }
    discard_staged_output(staged);
    return status;
}

const std::string& session_temp_folder() {
    static std::string folder;
    if (folder.empty()) {
        const char* tmpdir = std::getenv("TMPDIR");
        std::string parent = tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp";
        int status = make_temp_folder(parent, "eon-", &folder);
        errno = status;
    }
    return folder;
}

// Copies everything from one descriptor to another, stopping for an interrupt.
static int copy_descriptor(int from, int to) {
    char buffer[1 << 16];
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
        for (ssize_t sent = 0; sent < got;) {
            ssize_t wrote = write(to, buffer + sent, static_cast<std::size_t>(got - sent));
            if (wrote < 0) {
                if (errno == EINTR) {
                    exit_if_interrupted();
                    continue;
                }
                return errno;
            }
            sent += wrote;
        }
    }
}

int spool_stdin(std::string* spool_path) {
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
    int status = copy_descriptor(STDIN_FILENO, fd);
    if (close(fd) != 0 && status == 0) {
        status = errno;
    }
    return status;
}

int copy_file_to_stdout(const std::string& path) {
    std::fflush(stdout);  // keep whatever stdio already holds in front
    int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) {
        return errno;
    }
    int status = copy_descriptor(fd, STDOUT_FILENO);
    close(fd);
    return status;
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

void remove_all_temp_folders() {
    while (!temp_folders.empty()) {
        remove_folder_tree(temp_folders.back());
        temp_folders.pop_back();
    }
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
