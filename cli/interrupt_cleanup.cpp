// interrupt_cleanup.cpp -- the list of temporary folders and their removal, at an
// interrupt or at the end of the run, and the removal of the folders that runs
// which could not clean up (SIGKILL) left behind. The interrupts themselves are
// noted by the platform (platform.h).
#include "interrupt_cleanup.h"

#include "output_names.h"
#include "platform.h"

#include <cstring>
#include <vector>

namespace {

// Temporary folders not yet removed, innermost last: the session folder may hold
// staged folders of its own.
std::vector<std::string> temp_folders;

// Folders (with the prefix looked for) already searched for stale folders this run.
std::vector<std::string> searched_folders;

}  // namespace

// A staged folder holds plain files, the session folder also staged folders: deeper
// than this, nothing of ours can be.
constexpr int MAX_FOLDER_DEPTH = 2;

namespace {

// Empties and removes one of our own folders: our staged output and whatever
// temporary file the engine made beside it, the spool, and (in the session folder)
// staged folders. Symbolic links are removed, never followed.
void remove_folder_tree(const std::string& folder, int depth) {
    std::vector<std::string> names;
    list_folder(folder, &names);
    for (const std::string& name : names) {
        std::string path = join_path(folder, name);
        file_info info;
        if (depth < MAX_FOLDER_DEPTH && file_status(path, /* follow_links */ false, &info) == 0 &&
            info.kind == file_kind::folder) {
            remove_folder_tree(path, depth + 1);
        } else {
            remove_file(path);
        }
    }
    remove_folder(folder);
}

void forget_temp_folder(const std::string& folder) {
    for (std::size_t i = temp_folders.size(); i-- > 0;) {
        if (temp_folders[i] == folder) {
            temp_folders.erase(temp_folders.begin() + static_cast<long>(i));
            return;
        }
    }
}

// The process id in a name that make_temp_folder gives: prefix, decimal id, "-" and
// make_unique_folder's six letters or digits, nothing else. Answers 0 for any other name.
long owner_of_name(const std::string& name, const char* prefix) {
    std::size_t prefix_length = std::strlen(prefix);
    if (name.compare(0, prefix_length, prefix) != 0) return 0;
    std::size_t dash = name.find('-', prefix_length);
    if (dash == std::string::npos || dash == prefix_length || dash - prefix_length > 9 ||
        name.size() != dash + 7) {
        return 0;
    }
    long pid = 0;
    for (std::size_t i = prefix_length; i < dash; ++i) {
        if (name[i] < '0' || name[i] > '9') return 0;
        pid = pid * 10 + (name[i] - '0');
    }
    for (std::size_t i = dash + 1; i < name.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        bool letter_or_digit = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
                               (c >= 'a' && c <= 'z');
        if (!letter_or_digit) return 0;
    }
    return pid;
}

// Removes the folders in parent that an earlier run made with this prefix and could
// not remove: folders of ours (this user's) whose process no longer exists. A folder
// whose process id is in use, by that run or another process, stays. Each folder is
// searched once per run.
void remove_stale_folders(const std::string& parent, const char* prefix) {
    std::string key = join_path(parent, prefix);
    for (const std::string& searched : searched_folders) {
        if (searched == key) return;
    }
    searched_folders.push_back(key);
    std::vector<std::string> names;
    if (list_folder(parent, &names) != 0) {
        return;  // a folder we may write but not read (mode 333) is not searched
    }
    for (const std::string& name : names) {
        long pid = owner_of_name(name, prefix);
        if (pid <= 0 || pid == current_process_id()) continue;
        std::string path = join_path(parent, name);
        file_info info;
        if (file_status(path, /* follow_links */ false, &info) != 0 ||
            info.kind != file_kind::folder || !owned_by_this_user(info)) {
            continue;
        }
        if (process_is_gone(pid)) remove_folder_tree(path, 1);
    }
}

}  // namespace

int make_temp_folder(const std::string& parent, const char* prefix, std::string* folder) {
    remove_stale_folders(parent, prefix);
    // The process id in the name tells a later run whether this folder's owner is gone.
    std::string stem = join_path(parent, prefix + std::to_string(current_process_id()) + "-");
    int status = make_unique_folder(stem, folder);
    if (status == 0) temp_folders.push_back(*folder);
    return status;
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

void install_interrupt_handlers() {
    watch_interrupts();
}

bool interrupt_requested() {
    return pending_interrupt() != 0;
}

// Removes every temporary folder and ends the process as the interrupt asks, so
// that the caller's shell sees what happened.
[[noreturn]] static void exit_by_interrupt(int interrupt) {
    release_open_files();
    remove_all_temp_folders();
    end_by_interrupt(interrupt);
}

void exit_if_interrupted() {
    int interrupt = pending_interrupt();
    if (interrupt != 0) exit_by_interrupt(interrupt);
}

void exit_if_reader_gone(int error_number) {
    int interrupt = reader_gone_interrupt(error_number);
    if (interrupt != 0) exit_by_interrupt(interrupt);
}
