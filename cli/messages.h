// messages.h -- the words for every engine result code, the one format of the
// tool's error and warning lines, "eon: FILE: message (result NNN)", and the
// figures as the tool shows them. Every text is in the user's language
// (translation.h); the numbers of result codes and exit statuses are the same in
// every language.
#ifndef EON_CLI_MESSAGES_H
#define EON_CLI_MESSAGES_H

#include <cstdint>
#include <cstdio>
#include <string>

// A short message for every code of the engine's table, translated; unknown codes get
// a message of their own, so a new code never passes silently.
const char* result_message(int result);

// "plain", "eon", "0e2" for KIND_*, nullptr for anything else: data, the same in
// every language.
const char* kind_name(int kind);

// The space saved, in percent of the uncompressed size, as gzip -l shows it: "57.4%",
// negative when the compressed form is the larger; "-" with nothing to measure. The
// one percentage the tool shows, in -l and in -v alike.
std::string saved_percent(std::int64_t compressed, std::int64_t uncompressed);

// The columns a text takes on a terminal: two for a wide character (CJK, full-width
// forms), one for any other UTF-8 character.
std::size_t display_width(const std::string& text);

// text padded with spaces to width columns (display_width), on the left (numbers,
// right-aligned) or on the right.
std::string padded(const std::string& text, std::size_t width, bool align_right);

// A file name as messages print it: as it is, unless it holds control characters (a
// newline would break the line, an escape sequence steer the terminal); then in the
// shell's $'...' form, as coreutils prints it: $'a\nb', $'\033[1m'. Printing the
// answer again changes nothing.
std::string printable_name(const std::string& name);

// The compiler checks the arguments against the format: gcc as GNU printf, clang,
// which knows no gnu_printf, as printf.
#if defined(__clang__)
#define EON_PRINTF_LIKE(format_at, first_argument) \
    __attribute__((format(printf, format_at, first_argument)))
#else
#define EON_PRINTF_LIKE(format_at, first_argument) \
    __attribute__((format(gnu_printf, format_at, first_argument)))
#endif

// Formats as printf does and writes the text to stream (stdout or stderr) through
// write_text (platform.h), so that the names in it reach a Windows console as the
// characters they are. Every text the tool itself writes goes through here; data and
// the engine's diagnostics do not.
void print_text(std::FILE* stream, const char* format, ...) EON_PRINTF_LIKE(2, 3);

// Formats as printf does, into a string.
std::string formatted(const char* format, ...) EON_PRINTF_LIKE(1, 2);

// -q: from now on warnings are not written (as gzip -q); they still answer
// EXIT_STATUS_WARNING, so the exit status tells of them. Errors are always written.
void silence_warnings();

// The reporters below print FILE through printable_name; messages come translated.
// Writes "eon: FILE: message (result NNN)" to stderr; answers EXIT_STATUS_ERROR.
int report_result(const std::string& file, int result);

// The same with what caused it: "eon: FILE: message: cause (result NNN)".
int report_result(const std::string& file, int result, const std::string& cause);

// " (result NNN)" in the user's language, as the lines above end.
std::string result_suffix(int result);

// Writes "eon: FILE: message" to stderr; answers EXIT_STATUS_ERROR.
int report_error(const std::string& file, const std::string& message);

// The same for an errno value: "eon: FILE: what: the system's words for it"
// (system_error_text).
int report_errno(const std::string& file, const std::string& what, int error_number);

// Writes "eon: FILE: message" to stderr, unless warnings are silenced; answers
// EXIT_STATUS_WARNING.
int report_warning(const std::string& file, const std::string& message);

// The same for the run as a whole: "eon: message".
int report_warning(const std::string& message);

// Writes "eon: FILE: message" to stderr as a note of -v, with no status of its own.
void report_note(const std::string& file, const std::string& message);

// The warning "eon: FILE: N bytes after the compressed data ignored"; answers
// EXIT_STATUS_WARNING, as gzip does for trailing garbage.
int report_ignored_bytes(const std::string& file, long long count, bool more_unread = false);

#endif  // EON_CLI_MESSAGES_H
