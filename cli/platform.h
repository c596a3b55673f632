// platform.h -- the operating system as the tool sees it: path syntax, file status
// and file operations, folders, processes, interrupts, terminals and the text the
// tool writes. platform_posix.cpp and platform_windows.cpp implement it; no other
// file of the tool includes a system header but options.cpp its <getopt.h>, which
// the C libraries of both systems have (the ctest include_rule holds this).
//
// Paths are UTF-8 byte strings everywhere in the tool (Windows converts them to its
// wide names at the system call). Failures answer errno values (Windows maps its own
// codes onto them), so that a message reads the same on every system.
#ifndef EON_CLI_PLATFORM_H
#define EON_CLI_PLATFORM_H

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// The tool itself (main.cpp). The system's entry point calls it with the arguments
// as UTF-8 strings and exits with its answer.
int tool_main(int argc, char** argv);

// The errno value of an exceeded disk quota, where the system has one (EDQUOT); a
// value no call answers elsewhere.
#ifdef EDQUOT
constexpr int QUOTA_ERRNO = EDQUOT;
#else
constexpr int QUOTA_ERRNO = -1;
#endif

// ---- Paths -------------------------------------------------------------------------

// The separator the tool puts between a folder and a name it joins.
#ifdef _WIN32
constexpr char PATH_SEPARATOR = '\\';
#else
constexpr char PATH_SEPARATOR = '/';
#endif

// "/" everywhere; on Windows "\" as well.
bool is_path_separator(char c);

// The bytes of path's root, which no folder is cut from: "/" on POSIX; on Windows
// "C:", "C:\", "\", "\\server\share\" and "\\?\C:\". 0 for a relative path.
std::size_t path_root_length(const std::string& path);

// The spelling of path that the engine and the system calls are given. On Windows a
// long path becomes its "\\?\" form, which has no length limit of 260 characters;
// elsewhere the path is returned as it is.
std::string system_path(const std::string& path);

// Why the system cannot give a file the name name (a last component, not a path):
// on Windows it holds one of <>:"|?* or a control character, it is a device's name
// (CON, NUL.txt, COM1 ...), or it ends in "." or " ", which Windows drops. detail is
// the character or the device's name. usable when it can, as it always can on POSIX.
enum class name_fault { usable, control_character, reserved_character, dropped_end, device };
struct unusable_name {
    name_fault fault;
    std::string detail;
};
unusable_name unusable_file_name(const std::string& name);

// Replaces each FILE argument whose last component holds * or ? by the names it
// matches, in byte order (Windows, whose shells leave patterns to the program); a
// pattern that matches nothing stays as given. Does nothing where the shell expands.
void expand_wildcards(std::vector<std::string>* files);

// ---- Files and folders -------------------------------------------------------------

enum class file_kind { regular, folder, link, other };

struct file_time {
    std::int64_t seconds;  // since 1970-01-01 UTC
    long nanoseconds;
};

struct file_info {
    file_kind kind;
    std::int64_t size;
    std::uint64_t volume;   // with file_id: which file this is (device and inode, or the
    std::uint64_t file_id;  // volume serial number and file index)
    file_time accessed;
    file_time modified;
    unsigned permissions;  // permission bits; on Windows 0444 for a read-only file, else 0666
    unsigned owner;        // user and group ids (0 on Windows)
    unsigned group;
};

// Fills info for path; follow_links false describes a symbolic link (or another
// reparse point) itself. Answers 0 or errno.
int file_status(const std::string& path, bool follow_links, file_info* info);

// Whether two records describe the same file.
bool same_file(const file_info& a, const file_info& b);

// Removes a file (on Windows a read-only one too, as POSIX permits). 0 or errno.
int remove_file(const std::string& path);

// Makes one folder; removes one empty folder. 0 or errno.
int make_folder(const std::string& path);
int remove_folder(const std::string& path);

// The names in a folder, "." and ".." left out, in the system's order. 0 or errno.
int list_folder(const std::string& path, std::vector<std::string>* names);

// ---- Temporary files ---------------------------------------------------------------
//
// Every file the tool writes starts as a temporary file of its own. Where the system
// allows, it has no name until it is complete (Linux: O_TMPFILE), so that a run
// killed outright leaves nothing of it; on Windows it is marked for deletion until
// then, so that the system deletes it with the process. Otherwise it has a name of
// its own (stem followed by six letters or digits, made exclusively; hidden on
// Windows too when it begins with "."), which this run removes on every path it
// controls and no other run touches.

// What a temporary file is for.
enum class temp_use {
    output,    // written through stream, then given its name (name_temp_file)
    reopened,  // written through descriptor, then opened again by its reading_path
};

struct temp_file {
    std::FILE* stream;   // output: what the engine writes; else nullptr
    int descriptor;      // the file's descriptor (the stream's, when there is one)
    std::string path;    // its name while it has one of its own; empty while it has none
    bool read_only;      // Windows: the read-only attribute to give it with its name
    bool delete_marked;  // Windows: marked for deletion (until name_temp_file)
};

// Creates a temporary file in folder for use (see temp_file) and fills file. Answers
// 0, or errno: the folder's, as making any file there would.
int create_temp_file(const std::string& folder, const std::string& stem, temp_use use,
                     temp_file* file);

// The path that opens a reopened file again: its name, or on Linux the
// /proc/self/fd/N of one without a name.
std::string reading_path(const temp_file& file);

// Flushes the stream and the file to disk. 0 or errno.
int flush_temp_file(const temp_file& file);

// Gives the file source's times and permission bits (read-only attribute), and when
// running as root its owner and group; without a source (an output made from
// standard input), the permissions of any new file (0666 less the umask). 0 or
// errno.
int copy_file_attributes(temp_file* file, const file_info* source);

// Gives the file the name final_path: replacing an existing file only when replace
// is set (EEXIST otherwise, also when final_path appeared just now), on disk before
// this returns when write_through is set. A file without a name is linked in (under
// a name of stem's shape first, which is then renamed over the target, when
// replacing). A target that another program holds open for a moment is tried again
// for a moment. On success path is cleared; the file stays open. Answers 0 or errno.
int name_temp_file(temp_file* file, const std::string& final_path, const std::string& stem,
                   bool replace, bool write_through);

// Flushes folder, which has just got file's new entry, to disk. Answers 0 or errno.
int flush_folder_entry(const std::string& folder, const temp_file& file);

// Closes the file (its stream, or its descriptor). Answers 0 or errno (a write that
// only now failed, on some file systems).
int close_temp_file(temp_file* file);

// Six letters or digits, new each time: what makes a temporary name of a stem.
std::string new_letters();

// Moves the file from into place at to in one step: replacing an existing file only
// when replace is set (EEXIST otherwise, also when to appeared just now), on disk
// before this returns when write_through is set. A target that another program holds
// open for a moment is tried again for a moment. Answers 0 or errno.
int move_into_place(const std::string& from, const std::string& to, bool replace,
                    bool write_through);

// Free bytes of the file system holding path for any user (never the blocks kept
// for root); -1 when unknown.
std::int64_t free_space_for_user(const std::string& path);

// The process's file-size limit in bytes, or -1 when there is none.
std::int64_t file_size_limit();

// ---- Descriptors -------------------------------------------------------------------

constexpr int STANDARD_INPUT_DESCRIPTOR = 0;
constexpr int STANDARD_OUTPUT_DESCRIPTOR = 1;

// Binary reads and writes on descriptors; they answer the bytes moved (0 at the end
// of input) or -1 with errno set.
int open_for_reading(const std::string& path, int* descriptor);  // 0 or errno
long read_descriptor(int descriptor, void* buffer, std::size_t bytes);
long write_descriptor(int descriptor, const void* buffer, std::size_t bytes);
int close_descriptor(int descriptor);  // 0 or errno

// The errno of a write to descriptor (or a stream on it) that has just failed with
// error_number: as given on POSIX; on Windows EPIPE where the reader of a pipe has
// gone, for which the C runtime says EINVAL.
int write_failure_errno(int descriptor, int error_number);

// ---- The process and its streams ----------------------------------------------------

enum class standard_stream { input, output, error };

// Gives each standard stream that is closed at start the null device, so that no file
// opened later takes its place and receives what is meant for that stream (such as
// the progress line); on Windows also puts all three into binary mode, since they
// carry data. Called first thing.
void hold_standard_streams();

// Where standard input or output is a pipe, asks the system for a larger buffer in it
// (on Linux 1 MiB, F_SETPIPE_SZ, as far as it allows; elsewhere nothing), so that
// data crosses in fewer turns of the programs at either end.
void widen_standard_pipes();

// Whether the stream is a terminal (a console on Windows).
bool is_terminal(standard_stream stream);

// Writes UTF-8 text to stdout or stderr as the reader's terminal shows it: as it is
// on POSIX; on Windows through the console's wide-character output when the stream is
// a console, otherwise in the console's output code page (the ANSI code page without
// a console), as other Windows programs write redirected text.
void write_text(std::FILE* stream, const std::string& text);

// Drops what stdio still holds for a stream whose writes failed, so that the end of
// the run does not report the same failure again.
void discard_buffered_output(std::FILE* stream);

// ---- Language -------------------------------------------------------------------

// Whether the system says the user reads Japanese, where no locale variable names a
// language (translation.h): on Windows when the console's output code page is 932 or
// the user interface language is Japanese; never on POSIX, whose default (the C
// locale) is English.
bool system_language_is_japanese();

// From now on system_error_text answers in the system's own language where it has
// one: on POSIX strerror once setlocale has set LC_MESSAGES from the environment
// (glibc's translations, where they are installed) and LC_CTYPE to UTF-8, the
// tool's output; on Windows FormatMessageW's text. Before that call the answers are
// the C library's English ones, the same words on every system.
void use_system_language_for_errors();

// The system's words for an errno value, as the line of a message ends.
std::string system_error_text(int error_number);

// $TMPDIR when set; otherwise /tmp, or on Windows the system's temporary folder.
std::string temp_parent_folder();

// Seconds on a monotonic clock.
double monotonic_seconds();

// Closes every file that the tool and the engine still hold open, before an
// interrupted run removes its temporary files: Windows cannot remove an open file.
// Nothing to do on POSIX.
void release_open_files();

// ---- Interrupts ----------------------------------------------------------------------

// Starts watching interrupts: SIGINT, SIGTERM, SIGHUP, SIGQUIT and SIGXCPU on POSIX
// (except those ignored at start, which stay ignored), with SIGPIPE and SIGXFSZ
// ignored so that their causes become write errors; Ctrl-C, Ctrl-Break and the
// closing of the console on Windows. On POSIX an interrupt that arrives while the
// tool does not hold interrupts back (hold_interrupts) calls at_once(interrupt) from
// the signal handler, whatever the tool is blocked in: at_once may make only
// async-signal-safe calls and ends the process (end_by_interrupt). Otherwise, and
// always on Windows, the interrupt is only noted (pending_interrupt), and the tool
// acts on it at its next safe point; on Windows a read of a pipe or the console that
// holds the tool is given up then.
void watch_interrupts(void (*at_once)(int interrupt));

// Holds interrupts back until the matching release_interrupts (they nest): one that
// arrives meanwhile is only noted. For the steps that must not be cut short: the
// list of temporary files changing, an output being put in place.
void hold_interrupts();
void release_interrupts();

// The interrupt noted (a signal number; on Windows the signal of the same meaning),
// or 0.
int pending_interrupt();

// Ends the process the way the interrupt asks (the caller has cleaned up): by the
// signal itself on POSIX, so that the shell sees it (also from within its handler);
// with status 128 + the signal number on Windows.
[[noreturn]] void end_by_interrupt(int interrupt);

// When a write failed with error_number because the reader of standard output has
// gone (EPIPE) and SIGPIPE was not ignored at start: answers the interrupt to end by
// (SIGPIPE). Otherwise 0: the closed pipe is an ordinary write error (always so on
// Windows, which has no SIGPIPE).
int reader_gone_interrupt(int error_number);

#endif  // EON_CLI_PLATFORM_H
