// output_folders.cpp -- output folders for a walk, and the messages that say why
// an output folder or an output could not be written.
#include "output_folders.h"

#include "messages.h"
#include "options.h"
#include "output_names.h"

#include "platform.h"

#include <cerrno>
#include <cstring>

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
        if (slash == std::string::npos) {
            slash = relative.size();
        }
        std::string folder = join_path(parent, relative.substr(start, slash - start));
        int error_number = make_folder(folder);
        if (error_number != 0) {
            if (error_number != EEXIST) {
                // The folder that refused is the one it was to be made in.
                *failed_folder = parent;
                return error_number;
            }
            if (file_status(folder, /* follow_links */ true, &info) != 0 ||
                info.kind != file_kind::folder) {
                *failed_folder = folder;
                return ENOTDIR;
            }
        } else {
            made->push_back(folder);
        }
        parent = folder;
        start = slash + 1;
    }
    return 0;
}

void remove_made_folders(const std::vector<std::string>& made) {
    for (std::size_t i = made.size(); i-- > 0;) {
        remove_folder(made[i]);
    }
}

int report_output_folder_failure(const std::string& folder, int error_number) {
    // One line says it for every file of the run: a long list of the same line
    // hides the other messages.
    static std::vector<std::string> reported;
    for (const std::string& known : reported) {
        if (known == folder) {
            return EXIT_STATUS_ERROR;
        }
    }
    reported.push_back(folder);
    switch (error_number) {
    case ENOENT: return report_error(folder, "the output folder does not exist");
    case ENOTDIR: return report_error(folder, "the output folder is not a folder");
    case EACCES:
    case EPERM:
    case EROFS: return report_errno(folder, "the output folder is not writable", error_number);
    }
    return report_errno(folder, "cannot write into the output folder", error_number);
}

int refuse_unusable_output_name(const std::string& path) {
    std::string why = unusable_file_name(file_name_of(path));
    return why.empty() ? 0 : report_error(path, why);
}

std::string write_failure_cause(const std::string& folder, const std::string& output_shown,
                                int error_number, std::int64_t expected_bytes) {
    std::int64_t limit = file_size_limit();
    std::string limit_text = output_shown + " reached the file-size limit of " +
                             std::to_string(limit) + " bytes (ulimit -f)";
    std::string full_text = "the disk holding " + output_shown + " is full";
    // errno still holds the failed write's reason unless the engine's cleanup
    // overwrote it; only the reasons a write gives are trusted.
    if (error_number == EFBIG && limit >= 0) {
        return limit_text;
    }
    if (error_number == ENOSPC) {
        return full_text;
    }
    if (error_number == EFBIG || error_number == QUOTA_ERRNO || error_number == EIO) {
        return output_shown + ": " + std::strerror(error_number);
    }
    // The failed output is gone by now, so its space is free again: what counts is
    // whether the output would have fitted at all.
    if (limit >= 0 && limit < expected_bytes) {
        return limit_text;
    }
    std::int64_t space = free_space_for_writer(folder);
    if (space >= 0 && space < expected_bytes) {
        return full_text;
    }
    return output_shown;
}
