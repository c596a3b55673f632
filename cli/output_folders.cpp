// output_folders.cpp -- output folders for a walk, and the messages that say why
// an output folder or an output could not be written.
#include "output_folders.h"

#include "exit_status.h"
#include "messages.h"
#include "output_names.h"
#include "translation.h"

#include "platform.h"

#include <cerrno>

// Builds the chain of folders an output needs and turns failures to write there into messages.
// make_output_folders answers an errno together with the folder at fault, the pair that
// report_output_folder_failure takes, and fills the list that remove_made_folders takes to undo
// the work. On failure that list still holds the folders made before the failing one. The two
// reporting functions print and answer an exit status, while write_failure_cause only builds text
// for its caller to use.
int make_output_folders(const std::string& base, const std::string& relative,
                        std::string* failed_folder, std::vector<std::string>* made) {
    file_info info;
    int status = file_status(base, /* follow_links */ true, &info);
    if (status != 0) {
        *failed_folder = base;
        return status;
    }
    if (info.kind != file_kind::folder) {
        *failed_folder = base;
        return ENOTDIR;
    }
    std::string parent = base;
    std::string::size_type start = 0;
    while (start < relative.size()) {
        std::string::size_type slash = relative.find(PATH_SEPARATOR, start);
        // The last component has no separator after it, so it runs to the end. For "a/b", start
        // goes 0, 2, 4 and the folders are base/a and base/a/b; an empty relative skips the loop
        // and only base is checked.
        if (slash == std::string::npos) slash = relative.size();
        std::string folder = join_path(parent, relative.substr(start, slash - start));
        int error_number = make_folder(folder);
        if (error_number != 0) {
            if (error_number != EEXIST) {
                // The folder that refused is the one it was to be made in.
                *failed_folder = parent;
                return error_number;
            }
            // EEXIST says only that the name is taken. A folder, or a link that leads to one, is
            // used as it is; a plain file or a dangling link ends the walk with ENOTDIR.
            if (file_status(folder, /* follow_links */ true, &info) != 0 ||
                info.kind != file_kind::folder) {
                *failed_folder = folder;
                return ENOTDIR;
            }
        } else {
            // Only folders made by this call are recorded, so undoing never tries one that was
            // there before.
            made->push_back(folder);
        }
        parent = folder;
        start = slash + 1;
    }
    return 0;
}

void remove_made_folders(const std::vector<std::string>& made) {
    // The result is ignored on purpose of the undo: a folder that has gained other content refuses
    // removal and stays.
    for (std::size_t i = made.size(); i-- > 0;) remove_folder(made[i]);
}

int report_output_folder_failure(const std::string& folder, int error_number) {
    // One line says it for every file of the run: a long list of the same line
    // hides the other messages.
    static std::vector<std::string> reported;
    for (const std::string& known : reported) {
        // Silent, but still an error, so the file counts as failed.
        if (known == folder) return EXIT_STATUS_ERROR;
    }
    reported.push_back(folder);
    switch (error_number) {
    case ENOENT: return report_error(folder, translate("the output folder does not exist"));
    case ENOTDIR: return report_error(folder, translate("the output folder is not a folder"));
    case EACCES:
    case EPERM:
    case EROFS:
        return report_errno(folder, translate("the output folder is not writable"), error_number);
    }
    return report_errno(folder, translate("cannot write into the output folder"), error_number);
}

int refuse_unusable_output_name(const std::string& path) {
    unusable_name why = unusable_file_name(file_name_of(path));
    const char* detail = why.detail.c_str();
    // clang-format off
    switch (why.fault) {
    case name_fault::usable:
        return 0;
    case name_fault::control_character:
        return report_error(path, translate("not a file name Windows can hold: it holds a control character"));
    case name_fault::reserved_character:
        return report_error(path, formatted(translate("not a file name Windows can hold: it holds '%s'"), detail));
    case name_fault::dropped_end:
        return report_error(path, formatted(translate("not a file name Windows can hold: it ends in '%s'"), detail));
    case name_fault::device:
        return report_error(path, formatted(translate("not a file name Windows can hold: %s is a device"), detail));
    }
    // clang-format on
    return 0;
}

std::string write_failure_cause(const std::string& output_shown, int system_error) {
    std::int64_t limit = file_size_limit();
    // With no known limit (-1) EFBIG falls through to the system's words below.
    if (system_error == EFBIG && limit >= 0) {
        return formatted(translate("%s reached the file-size limit of %lld bytes (ulimit -f)"),
                         output_shown.c_str(), static_cast<long long>(limit));
    }
    if (system_error == ENOSPC) {
        return formatted(translate("the disk holding %s is full"), output_shown.c_str());
    }
    if (system_error != 0) return output_shown + ": " + system_error_text(system_error);
    return output_shown;
}
