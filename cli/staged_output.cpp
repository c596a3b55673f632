// staged_output.cpp -- staging an output in a private folder beside its target,
// and the commit: attributes, optional flush, a rename that keeps an existing file.
#include "staged_output.h"

#include "interrupt_cleanup.h"
#include "output_names.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>

int begin_staged_output(const std::string& target_folder, staged_output* staged) {
    // A hidden, short name: the engine takes paths of limited length.
    int status = make_temp_folder(target_folder, STAGING_PREFIX, &staged->temp_folder);
    if (status == 0) {
        staged->temp_path = staged->temp_folder + "/out";
    }
    return status;
}

void discard_staged_output(staged_output* staged) {
    if (!staged->temp_folder.empty()) {
        remove_temp_folder(staged->temp_folder);
        staged->temp_folder.clear();
    }
}

// Flushes the folder that now holds path, so that the rename survives a crash. A
// folder we may write but not read (mode 333) cannot be opened for that: the file
// system of the output (file_fd) is then flushed as a whole. Answers 0 or errno.
static int flush_folder_entry(const std::string& path, int file_fd) {
    int fd = open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        int status = fsync(fd) == 0 ? 0 : errno;
        close(fd);
        return status;
    }
    return syncfs(file_fd) == 0 ? 0 : errno;
}

static int copy_attributes(const std::string& path, const struct stat* source) {
    // Root's output belongs to the input's owner and group, not to root. Where
    // owners cannot be set (a FAT file system) it stays root's: complete and usable
    // all the same, so that is no failure.
    if (geteuid() == 0) {
        int ignored = lchown(path.c_str(), source->st_uid, source->st_gid);
        (void)ignored;
    }
    // Permission bits only: set-id bits copied onto a file we own would grant what
    // the input's owner granted.
    if (chmod(path.c_str(), source->st_mode & 0777) != 0) {
        return errno;
    }
    const timespec times[2] = {source->st_atim, source->st_mtim};
    return utimensat(AT_FDCWD, path.c_str(), times, 0) == 0 ? 0 : errno;
}

static int rename_into_place(const std::string& from, const std::string& to, bool replace) {
    if (replace) {
        return rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
    }
    // Without -f an output that appeared since the check must still survive.
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return errno;
    }
    // A file system without RENAME_NOREPLACE: link fails just as atomically on EEXIST.
    return link(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int commit_staged_output(staged_output* staged, const std::string& final_path,
                         const struct stat* source, bool replace, bool sync, bool* entry_flushed) {
    int status = 0;
    int fd = -1;
    *entry_flushed = !sync;
    if (sync) {
        fd = open(staged->temp_path.c_str(), O_RDONLY);
        status = fd < 0 ? errno : fsync(fd) == 0 ? 0 : errno;
    }
    if (status == 0 && source != nullptr) {
        status = copy_attributes(staged->temp_path, source);
    }
    // The last point where an interrupt leaves nothing behind (the flush above may
    // take a while); once the output is in place, the run finishes.
    if (status == 0) {
        exit_if_interrupted();
        status = rename_into_place(staged->temp_path, final_path, replace);
    }
    if (status == 0 && sync) {
        *entry_flushed = flush_folder_entry(final_path, fd) == 0;
    }
    if (fd >= 0) {
        close(fd);
    }
    discard_staged_output(staged);
    return status;
}
