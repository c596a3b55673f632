// staged_output.cpp -- staging an output in a private folder beside its target,
// and the commit: attributes, optional flush, a move that keeps an existing file.
#include "staged_output.h"

#include "interrupt_cleanup.h"
#include "output_names.h"

#include <cerrno>

int begin_staged_output(const std::string& target_folder, staged_output* staged) {
    // A hidden, short name: the engine takes paths of limited length.
    int status = make_temp_folder(target_folder, STAGING_PREFIX, &staged->temp_folder);
    if (status == 0) staged->temp_path = join_path(staged->temp_folder, "out");
    return status;
}

void discard_staged_output(staged_output* staged) {
    if (!staged->temp_folder.empty()) {
        remove_temp_folder(staged->temp_folder);
        staged->temp_folder.clear();
    }
}

int commit_staged_output(staged_output* staged, const std::string& final_path,
                         const file_info* source, bool replace, bool sync, bool* entry_flushed) {
    int status = 0;
    int kept = -1;
    *entry_flushed = !sync;
    if (sync) status = flush_to_disk(staged->temp_path, &kept);
    if (status == 0 && source != nullptr) status = copy_file_attributes(staged->temp_path, *source);
    // The last point where an interrupt leaves nothing behind (the flush above may
    // take a while); once the output is in place, the run finishes.
    if (status == 0) {
        exit_if_interrupted();
        status = move_into_place(staged->temp_path, final_path, replace, /* write_through */ sync);
    }
    if (status == 0 && sync) *entry_flushed = flush_folder_entry(folder_of(final_path), kept) == 0;
    if (kept >= 0) close_descriptor(kept);
    discard_staged_output(staged);
    return status;
}
