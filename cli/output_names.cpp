// output_names.cpp -- output names and path pieces, on strings only (no file is
// touched here).
#include "output_names.h"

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
