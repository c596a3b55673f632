// output_names.cpp -- output names and path pieces, on strings only (no file is
// touched here). The separators and roots are the system's (platform.h).
#include "output_names.h"

#include "platform.h"

std::string compressed_name(const std::string& file_name) {
    return file_name + ".eon";
}

bool restored_name(const std::string& file_name, std::string* result) {
    std::string::size_type dot = file_name.rfind('.');
    if (dot == std::string::npos || dot == 0) return false;
    *result = file_name.substr(0, dot);
    return true;
}

namespace {

// Where the last component of path begins: after its last separator, or after its
// root ("C:name" on Windows).
std::string::size_type name_start(const std::string& path) {
    std::string::size_type start = path_root_length(path);
    for (std::string::size_type i = start; i < path.size(); ++i) {
        if (is_path_separator(path[i])) start = i + 1;
    }
    return start;
}

}  // namespace

std::string file_name_of(const std::string& path) {
    return path.substr(name_start(path));
}

std::string folder_of(const std::string& path) {
    std::string::size_type root = path_root_length(path);
    std::string::size_type start = name_start(path);
    if (start == 0) return ".";
    // The root is a folder of its own ("/", "C:\"); any other folder loses the
    // separator before the name.
    return start <= root ? path.substr(0, root) : path.substr(0, start - 1);
}

std::string join_path(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder == ".") return name;
    bool ends_open = is_path_separator(folder.back()) || path_root_length(folder) == folder.size();
    return ends_open ? folder + name : folder + PATH_SEPARATOR + name;
}
