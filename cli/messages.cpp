// messages.cpp -- result-code words and the error line format.
//
// The table is checked line by line against the result codes of engine.h; no two
// codes share their words, so a message alone tells which code it was. The engine
// keeps its own texts for its diagnostics stream; these are the tool's.
#include "messages.h"

#include "engine.h"
#include "exit_status.h"
#include "platform.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

struct result_text {
    int result;
    const char* message;
};

namespace {

const result_text RESULT_TEXTS[] = {
    {RESULT_OK, "done"},
    {KIND_PLAIN, "a plain file"},
    {KIND_EON, "an eon file"},
    {KIND_0E2, "a 0e2 file"},
    {RESULT_COMPRESS_OPEN_FAILED, "cannot open the file to compress it"},
    {RESULT_COMPRESS_TOO_FEW_VALUES,
     "cannot be compressed: an eon file needs at least two different byte values"},
    {RESULT_COMPRESS_NO_CODE, "a byte value got no code (internal error)"},
    {RESULT_COMPRESS_WRITE_FAILED, "writing the compressed file failed"},
    {RESULT_COMPRESS_CREATE_FAILED, "cannot create the compressed file"},
    {RESULT_COMPRESS_READ_FAILED, "read error, or the input changed while being compressed"},
    {RESULT_COMPRESS_SAME_FILE, "the compressed file would replace the input itself"},
    {RESULT_COMPRESS_OUT_OF_MEMORY, "not enough memory to compress"},
    {RESULT_COMPRESS_RUN_TOO_LONG,
     "cannot be compressed: a run of one byte value longer than any member can hold"},
    {RESULT_DECOMPRESS_OPEN_FAILED, "cannot open the eon file"},
    {RESULT_DECOMPRESS_NO_LIST, "no frequency list to rebuild the code tree from (internal error)"},
    {RESULT_DECOMPRESS_NO_ROOT, "no code tree to decode with (internal error)"},
    {RESULT_DECOMPRESS_CREATE_FAILED, "cannot create the restored file"},
    {RESULT_DECOMPRESS_DAMAGED, "damaged: the header or its check trailer is not valid"},
    {RESULT_DECOMPRESS_TRUNCATED, "truncated: the bit stream ends too early"},
    {RESULT_DECOMPRESS_WRITE_FAILED, "writing the restored file failed"},
    {RESULT_DECOMPRESS_SAME_FILE, "the restored file would replace the eon file itself"},
    {RESULT_DECOMPRESS_CHECK_FAILED,
     "check failed: the restored data does not match the file's check"},
    {RESULT_DECOMPRESS_OUT_OF_MEMORY, "not enough memory to restore"},
    {RESULT_DETECT_OPEN_FAILED, "cannot open the file to tell its kind"},
    {RESULT_DETECT_EMPTY, "the file is empty (or could not be read)"},
    {RESULT_NOT_AVAILABLE, "not available: 0e2 files (the LZ77 method) cannot be restored"},
};

}  // namespace

const char* result_message(int result) {
    for (const result_text& entry : RESULT_TEXTS) {
        if (entry.result == result) return entry.message;
    }
    return "unexpected answer from the engine";
}

const char* kind_name(int kind) {
    // clang-format off
    switch (kind) {
    case KIND_PLAIN: return "plain";
    case KIND_EON:   return "eon";
    case KIND_0E2:   return "0e2";
    }
    // clang-format on
    return nullptr;
}

namespace {

bool is_control(unsigned char c) {
    return c < 0x20 || c == 0x7f;
}

}  // namespace

std::string printable_name(const std::string& name) {
    bool plain = true;
    for (unsigned char c : name) plain = plain && !is_control(c);
    if (plain) return name;
    std::string quoted = "$'";
    for (unsigned char c : name) {
        // clang-format off
        switch (c) {
        case '\a': quoted += "\\a"; break;
        case '\b': quoted += "\\b"; break;
        case '\t': quoted += "\\t"; break;
        case '\n': quoted += "\\n"; break;
        case '\v': quoted += "\\v"; break;
        case '\f': quoted += "\\f"; break;
        case '\r': quoted += "\\r"; break;
        case '\'': quoted += "\\'"; break;
        case '\\': quoted += "\\\\"; break;
        // clang-format on
        default:
            if (is_control(c)) {
                char octal[8];
                std::snprintf(octal, sizeof octal, "\\%03o", c);
                quoted += octal;
            } else {
                quoted += static_cast<char>(c);
            }
        }
    }
    return quoted + "'";
}

void print_text(std::FILE* stream, const char* format, ...) {
    char small[512];
    std::va_list arguments;
    va_start(arguments, format);
    int length = std::vsnprintf(small, sizeof small, format, arguments);
    va_end(arguments);
    if (length < 0) return;
    if (static_cast<std::size_t>(length) < sizeof small) {
        write_text(stream, std::string(small, static_cast<std::size_t>(length)));
        return;
    }
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    va_start(arguments, format);
    std::vsnprintf(&text[0], text.size(), format, arguments);
    va_end(arguments);
    text.resize(static_cast<std::size_t>(length));
    write_text(stream, text);
}

int report_result(const std::string& file, int result) {
    print_text(stderr, "eon: %s: %s (result %d)\n", printable_name(file).c_str(),
               result_message(result), result);
    return EXIT_STATUS_ERROR;
}

int report_result(const std::string& file, int result, const std::string& cause) {
    print_text(stderr, "eon: %s: %s: %s (result %d)\n", file.c_str(), result_message(result),
               cause.c_str(), result);
    return EXIT_STATUS_ERROR;
}

int report_error(const std::string& file, const std::string& message) {
    print_text(stderr, "eon: %s: %s\n", printable_name(file).c_str(), message.c_str());
    return EXIT_STATUS_ERROR;
}

int report_errno(const std::string& file, const std::string& what, int error_number) {
    return report_error(file, what + ": " + std::strerror(error_number));
}

int report_warning(const std::string& file, const std::string& message) {
    print_text(stderr, "eon: %s: %s\n", printable_name(file).c_str(), message.c_str());
    return EXIT_STATUS_WARNING;
}

int report_ignored_bytes(const std::string& file, long long count, bool quiet) {
    if (quiet) return EXIT_STATUS_WARNING;
    return report_warning(file, std::to_string(count) + (count == 1 ? " byte" : " bytes") +
                                    " after the compressed data ignored");
}
