// folder_walk.cpp -- -r: every entry below a folder given as FILE, depth first and
// in byte order of the names at each level, so that a run over the same tree
// always takes its files in the same order.
//
// The whole tree is listed before the first file is worked on: outputs made in it
// are not met again. Folders are entered through lstat, so a symbolic link is
// never followed; it is handed to the action as it is, which skips it.
#include "actions.h"

#include "interrupt_cleanup.h"
#include "messages.h"
#include "output_names.h"
#include "staged_output.h"

#include <dirent.h>
#include <sys/stat.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

// Appends the entries of folder (relative: its path below the folder given) and of
// the folders below it to files. Answers the status of what was reported.
static int list_tree(const std::string& folder, const std::string& relative,
                     std::vector<file_argument>* files) {
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) {
        return report_errno(folder, "cannot read the folder", errno);
    }
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            names.push_back(entry->d_name);
        }
    }
    closedir(dir);
    std::sort(names.begin(), names.end());

    int status = EXIT_STATUS_OK;
    for (const std::string& name : names) {
        exit_if_interrupted();
        std::string path = join_path(folder, name);
        struct stat info;
        bool is_folder = lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
        if (!is_folder) {
            files->push_back({path, relative, /* walked */ true});
        } else if (name.compare(0, std::strlen(STAGING_PREFIX), STAGING_PREFIX) != 0) {
            // Not another eon's unfinished output: that one is its own business.
            std::string below = relative.empty() ? name : relative + "/" + name;
            status = worse_status(status, list_tree(path, below, files));
        }
    }
    return status;
}

// A folder to walk: a folder, or with -f a symbolic link to one.
static bool names_folder(const char* argument, bool force) {
    struct stat info;
    if (std::strcmp(argument, "-") == 0 || lstat(argument, &info) != 0) {
        return false;
    }
    if (S_ISLNK(info.st_mode) && force && stat(argument, &info) != 0) {
        return false;
    }
    return S_ISDIR(info.st_mode);
}

int for_each_file(const char* argument, const cli_options& options, file_action action) {
    if (!options.recursive || !names_folder(argument, options.force)) {
        return action({argument, "", /* walked */ false}, options);
    }
    std::vector<file_argument> files;
    int status = list_tree(argument, "", &files);
    for (const file_argument& file : files) {
        status = worse_status(status, action(file, options));
        exit_if_interrupted();
    }
    return status;
}
