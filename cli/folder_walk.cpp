// folder_walk.cpp -- -r: every entry below a folder given as FILE, depth first and
// in byte order of the names at each level, so that a run over the same tree
// always takes its files in the same order.
//
// The whole tree is listed before the first file is worked on: outputs made in it
// are not met again. Folders are entered only as what they are themselves (not
// through links), so a symbolic link is never followed; it is handed to the action
// as it is, which skips it.
#include "folder_walk.h"

#include "interrupt_cleanup.h"
#include "messages.h"
#include "output_names.h"
#include "translation.h"

#include "platform.h"

#include <algorithm>
#include <vector>

namespace {

// Appends the entries of folder (relative: its path below the folder given) and of
// the folders below it to files. Answers the status of what was reported.
int list_tree(const std::string& folder, const std::string& relative,
              std::vector<file_argument>* files) {
    std::vector<std::string> names;
    int error_number = list_folder(folder, &names);
    if (error_number != 0) {
        return report_errno(folder, translate("cannot read the folder"), error_number);
    }
    std::sort(names.begin(), names.end());

    int status = EXIT_STATUS_OK;
    for (const std::string& name : names) {
        exit_if_interrupted();
        std::string path = join_path(folder, name);
        file_info info;
        bool is_folder = file_status(path, /* follow_links */ false, &info) == 0 &&
                         info.kind == file_kind::folder;
        if (!is_folder) {
            files->push_back({path, relative, /* walked */ true});
        } else {
            std::string below = relative.empty() ? name : relative + PATH_SEPARATOR + name;
            status = worse_status(status, list_tree(path, below, files));
        }
    }
    return status;
}

// A folder to walk: a folder, or with -f a symbolic link to one.
bool names_folder(const std::string& argument, bool force) {
    file_info info;
    if (argument == "-" || file_status(argument, /* follow_links */ false, &info) != 0) {
        return false;
    }
    if (info.kind == file_kind::link && force &&
        file_status(argument, /* follow_links */ true, &info) != 0) {
        return false;
    }
    return info.kind == file_kind::folder;
}

}  // namespace

int for_each_file(const std::string& argument, const cli_options& options, file_action action) {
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
