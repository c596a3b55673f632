// staged_output.cpp -- an output in a temporary file of its own, and the commit:
// attributes, optional flush, a name that keeps an existing file.
#include "staged_output.h"

#include "interrupt_cleanup.h"
#include "output_names.h"
#include "standard_streams.h"

#include <cerrno>

// The longest name most file systems take (NAME_MAX, and Windows' 255 characters,
// which 255 bytes of UTF-8 never exceed), and the six letters after a stem.
constexpr std::size_t NAME_BYTES = 255;
constexpr std::size_t LETTERS = 6;

std::string temp_stem(const std::string& path, const std::string& tag) {
    std::string name = file_name_of(path);
    std::size_t room = NAME_BYTES - LETTERS - tag.size() - 1;
    if (name.size() > room) {
        // Cut before a UTF-8 continuation byte never: a name stays whole characters.
        std::size_t cut = room;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
        name.resize(cut);
    }
    return join_path(folder_of(path), "." + name + tag);
}

int begin_staged_output(const std::string& final_path, staged_output* staged) {
    staged->stem = temp_stem(final_path, ".eon-unfinished-");
    return make_temp_file(folder_of(final_path), staged->stem, temp_use::output, &staged->file);
}

void discard_staged_output(staged_output* staged) {
    discard_temp_file(&staged->file);
}

int finish_staged_output(staged_output* staged, const file_info* source, bool sync) {
    int status = sync ? flush_temp_file(staged->file) : 0;
    if (status == 0) status = copy_file_attributes(&staged->file, source);
    return status;
}

int commit_staged_output(staged_output* staged, const std::string& final_path, bool replace,
                         bool sync, bool* entry_flushed) {
    *entry_flushed = !sync;
    int status = put_temp_file_in_place(&staged->file, final_path, staged->stem, replace,
                                        /* write_through */ sync);
    if (status == 0 && sync) {
        *entry_flushed = flush_folder_entry(folder_of(final_path), staged->file) == 0;
    }
    discard_staged_output(staged);  // closes a file in place; removes one that is not
    return status;
}
