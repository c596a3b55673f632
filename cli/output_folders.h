// output_folders.h -- the folders outputs go into: making the ones a walk with
// --output-dir needs, and saying why an output could not be written there (a
// missing or read-only folder, a name the system cannot hold, a full disk, a
// file-size limit).
#ifndef EON_CLI_OUTPUT_FOLDERS_H
#define EON_CLI_OUTPUT_FOLDERS_H

#include <cstdint>
#include <string>
#include <vector>

// Makes base/relative one folder after another, as mkdir -p would, but only below
// base, which must exist, and appends each folder it made to made (outermost
// first). Answers 0, or errno with failed_folder set to the folder the failure is
// about (the one that is missing, not writable, or not a folder).
int make_output_folders(const std::string& base, const std::string& relative,
                        std::string* failed_folder, std::vector<std::string>* made);

// Removes the folders make_output_folders made, innermost first, where still empty.
void remove_made_folders(const std::vector<std::string>& made);

// Reports that no output can be written in folder (error_number from making the
// output's temporary file there or make_output_folders): it does not exist, is not
// a folder, is not writable, or the system's reason. Each folder is reported once per run; the
// other files bound for it fail without another line. Answers EXIT_STATUS_ERROR.
int report_output_folder_failure(const std::string& folder, int error_number);

// Reports an output whose name (its last component) the system cannot give a file,
// with the reason (unusable_file_name in platform.h). Answers 0 when the name is
// usable, otherwise EXIT_STATUS_ERROR.
int refuse_unusable_output_name(const std::string& path);

// Why writing an output failed, for the engine's write-failure codes, from the
// system's reason the engine gave (system_error; 0: none, and the text names the
// output alone): a full disk, the process's file-size limit, or the system's words.
// output_shown names the output in the text.
std::string write_failure_cause(const std::string& output_shown, int system_error);

#endif  // EON_CLI_OUTPUT_FOLDERS_H
