// output_names.h -- the names outputs get and the path pieces that build them:
// FILE.eon when compressing, FILE without its last extension when restoring.
#ifndef EON_CLI_OUTPUT_NAMES_H
#define EON_CLI_OUTPUT_NAMES_H

#include <string>

// The name compression gives: the file name plus ".eon".
std::string compressed_name(const std::string& file_name);

// The name restoring gives: the file name without its last extension. Answers
// false when the name has no "." or nothing is left before it.
bool restored_name(const std::string& file_name, std::string* result);

// The last component of a path, and the folder that holds it ("." when none).
std::string file_name_of(const std::string& path);
std::string folder_of(const std::string& path);

// folder + "/" + name, but name alone for "." so that messages show the name as
// the user would type it.
std::string join_path(const std::string& folder, const std::string& name);

#endif  // EON_CLI_OUTPUT_NAMES_H
