// messages.cpp -- result-code words, the error line format, and the figures and
// padding of what the tool prints.
//
// The words of each code are the library's (eon_result_text), translated here. The
// engine keeps its own texts for its diagnostics stream.
#include "messages.h"

#include "engine.h"
#include "eon.h"
#include "exit_status.h"
#include "platform.h"
#include "translation.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {}  // namespace

// The library's words for every code (library/eon_result_text.cpp), translated: the
// catalogue holds them beside the tool's own texts.
const char* result_message(int result) {
    return translate(eon_result_text(result));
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

std::string saved_percent(std::int64_t compressed, std::int64_t uncompressed) {
    if (uncompressed <= 0) return "-";
    double saved = 100.0 -
                   100.0 * static_cast<double>(compressed) / static_cast<double>(uncompressed);
    return formatted("%.1f%%", saved);
}

namespace {

// Whether the character U+code takes two columns: the East Asian wide and full-width
// ranges (Unicode's EastAsianWidth W and F) that Japanese text uses, and the emoji.
bool is_wide(std::uint32_t code) {
    // clang-format off
    return (code >= 0x1100 && code <= 0x115F) ||    // Hangul initial consonants
           (code >= 0x2E80 && code <= 0x303E) ||    // CJK radicals, punctuation
           (code >= 0x3041 && code <= 0x33FF) ||    // kana, CJK symbols
           (code >= 0x3400 && code <= 0x4DBF) ||    // CJK extension A
           (code >= 0x4E00 && code <= 0x9FFF) ||    // CJK ideographs
           (code >= 0xA000 && code <= 0xA4CF) ||    // Yi
           (code >= 0xAC00 && code <= 0xD7A3) ||    // Hangul syllables
           (code >= 0xF900 && code <= 0xFAFF) ||    // CJK compatibility ideographs
           (code >= 0xFE30 && code <= 0xFE4F) ||    // CJK compatibility forms
           (code >= 0xFF00 && code <= 0xFF60) ||    // full-width forms
           (code >= 0xFFE0 && code <= 0xFFE6) ||    // full-width signs
           (code >= 0x1F300 && code <= 0x1F64F) ||  // pictographs, emoticons
           (code >= 0x1F900 && code <= 0x1F9FF) ||  // supplemental pictographs
           (code >= 0x20000 && code <= 0x3FFFD);    // CJK extensions B and later
    // clang-format on
}

}  // namespace

std::size_t display_width(const std::string& text) {
    std::size_t width = 0;
    for (std::size_t i = 0; i < text.size();) {
        unsigned char lead = static_cast<unsigned char>(text[i]);
        int length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        std::uint32_t code = length == 1 ? lead : lead & (0x3F >> (length - 1));
        for (int k = 1; k < length && i + k < text.size(); ++k) {
            code = code << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        width += is_wide(code) ? 2 : 1;
        i += static_cast<std::size_t>(length);
    }
    return width;
}

std::string padded(const std::string& text, std::size_t width, bool align_right) {
    std::size_t shown = display_width(text);
    std::string spaces(shown < width ? width - shown : 0, ' ');
    return align_right ? spaces + text : text + spaces;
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

namespace {

// vsnprintf into a string, whatever its length.
std::string format_list(const char* format, std::va_list arguments) EON_PRINTF_LIKE(1, 0);

std::string format_list(const char* format, std::va_list arguments) {
    char small[512];
    std::va_list again;
    va_copy(again, arguments);
    int length = std::vsnprintf(small, sizeof small, format, arguments);
    std::string text;
    if (length >= 0 && static_cast<std::size_t>(length) < sizeof small) {
        text.assign(small, static_cast<std::size_t>(length));
    } else if (length >= 0) {
        text.assign(static_cast<std::size_t>(length) + 1, '\0');
        std::vsnprintf(&text[0], text.size(), format, again);
        text.resize(static_cast<std::size_t>(length));
    }
    va_end(again);
    return text;
}

bool warnings_silenced = false;

}  // namespace

void print_text(std::FILE* stream, const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    std::string text = format_list(format, arguments);
    va_end(arguments);
    write_text(stream, text);
}

std::string formatted(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    std::string text = format_list(format, arguments);
    va_end(arguments);
    return text;
}

void silence_warnings() {
    warnings_silenced = true;
}

std::string result_suffix(int result) {
    return formatted(translate(" (result %d)"), result);
}

int report_result(const std::string& file, int result) {
    print_text(stderr, "eon: %s: %s%s\n", printable_name(file).c_str(), result_message(result),
               result_suffix(result).c_str());
    return EXIT_STATUS_ERROR;
}

int report_result(const std::string& file, int result, const std::string& cause) {
    print_text(stderr, "eon: %s: %s: %s%s\n", file.c_str(), result_message(result), cause.c_str(),
               result_suffix(result).c_str());
    return EXIT_STATUS_ERROR;
}

int report_error(const std::string& file, const std::string& message) {
    print_text(stderr, "eon: %s: %s\n", printable_name(file).c_str(), message.c_str());
    return EXIT_STATUS_ERROR;
}

int report_errno(const std::string& file, const std::string& what, int error_number) {
    return report_error(file, what + ": " + system_error_text(error_number));
}

int report_warning(const std::string& file, const std::string& message) {
    if (!warnings_silenced) {
        print_text(stderr, "eon: %s: %s\n", printable_name(file).c_str(), message.c_str());
    }
    return EXIT_STATUS_WARNING;
}

int report_warning(const std::string& message) {
    if (!warnings_silenced) print_text(stderr, "eon: %s\n", message.c_str());
    return EXIT_STATUS_WARNING;
}

void report_note(const std::string& file, const std::string& message) {
    print_text(stderr, "eon: %s: %s\n", printable_name(file).c_str(), message.c_str());
}

int report_ignored_bytes(const std::string& file, long long count, bool more_unread) {
    if (more_unread) {
        return report_warning(file, translate("bytes after the compressed data ignored; the rest "
                                              "is not read"));
    }
    return report_warning(
        file, count == 1
                  ? formatted(translate("%lld byte after the compressed data ignored"), count)
                  : formatted(translate("%lld bytes after the compressed data ignored"), count));
}
