// messages.h -- the words for every engine result code, and the one format of the
// tool's error and warning lines: "eon: FILE: message (result NNN)".
#ifndef EON_CLI_MESSAGES_H
#define EON_CLI_MESSAGES_H

#include <cstdio>
#include <string>

// A short message for every code of the engine's table; unknown codes get a
// message of their own, so a new code never passes silently.
const char* result_message(int result);

// "plain", "eon", "0e2" for KIND_*, nullptr for anything else.
const char* kind_name(int kind);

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

// The reporters below print FILE through printable_name.
// Writes "eon: FILE: message (result NNN)" to stderr; answers EXIT_STATUS_ERROR.
int report_result(const std::string& file, int result);

// The same with what caused it: "eon: FILE: message: cause (result NNN)".
int report_result(const std::string& file, int result, const std::string& cause);

// Writes "eon: FILE: message" to stderr; answers EXIT_STATUS_ERROR.
int report_error(const std::string& file, const std::string& message);

// The same for an errno value: "eon: FILE: what: strerror".
int report_errno(const std::string& file, const std::string& what, int error_number);

// Writes "eon: FILE: message" to stderr; answers EXIT_STATUS_WARNING.
int report_warning(const std::string& file, const std::string& message);

// "eon: FILE: N bytes after the compressed data ignored", unless quiet (-q); answers
// EXIT_STATUS_WARNING either way, as gzip does for trailing garbage.
int report_ignored_bytes(const std::string& file, long long count, bool quiet);

#endif  // EON_CLI_MESSAGES_H
