// interrupt_cleanup.cpp -- the list of this run's named temporary files and their
// removal at an interrupt. The interrupts themselves are watched by the platform
// (platform.h); on POSIX its signal handler calls remove_and_end at once.
#include "interrupt_cleanup.h"

#include <vector>

namespace {

// The names of this run's temporary files that still exist. Changed only with
// interrupts held back, so that the signal handler, which reads it, never sees it
// half changed.
std::vector<std::string> temp_names;

void forget_name(const std::string& path) {
    for (std::size_t i = temp_names.size(); i-- > 0;) {
        if (temp_names[i] == path) {
            temp_names.erase(temp_names.begin() + static_cast<long>(i));
            return;
        }
    }
}

}  // namespace

int make_temp_file(const std::string& folder, const std::string& stem, temp_use use,
                   temp_file* file) {
    hold_interrupts();
    int status = create_temp_file(folder, stem, use, file);
    if (status == 0 && !file->path.empty()) temp_names.push_back(file->path);
    release_interrupts();
    exit_if_interrupted();
    return status;
}

int discard_temp_file(temp_file* file) {
    hold_interrupts();
    int status = close_temp_file(file);
    if (!file->path.empty()) {
        remove_file(file->path);
        forget_name(file->path);
        file->path.clear();
    }
    release_interrupts();
    return status;
}

int put_temp_file_in_place(temp_file* file, const std::string& final_path, const std::string& stem,
                           bool replace, bool write_through) {
    std::string named = file->path;
    int status = name_temp_file(file, final_path, stem, replace, write_through);
    if (status == 0 && !named.empty()) forget_name(named);
    return status;
}

// Removes every named temporary file and ends the process as the interrupt asks, so
// that the caller's shell sees what happened. Called from a signal handler too:
// unlink is all it asks of the system there (release_open_files does nothing on
// POSIX), and nothing is allocated.
[[noreturn]] static void remove_and_end(int interrupt) {
    release_open_files();
    for (const std::string& path : temp_names) remove_file(path);
    end_by_interrupt(interrupt);
}

namespace {

void act_at_once(int interrupt) {
    remove_and_end(interrupt);
}

}  // namespace

void install_interrupt_handlers() {
    watch_interrupts(act_at_once);
}

bool interrupt_requested() {
    return pending_interrupt() != 0;
}

void exit_if_interrupted() {
    int interrupt = pending_interrupt();
    if (interrupt != 0) remove_and_end(interrupt);
}

void exit_if_reader_gone(int error_number) {
    int interrupt = reader_gone_interrupt(error_number);
    if (interrupt != 0) remove_and_end(interrupt);
}
