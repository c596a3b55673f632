// translation.cpp -- the language of the tool's texts, and the lookup of a text in
// the catalogue's table.
#include "translation.h"

#include "platform.h"

#include <cstdlib>
#include <cstring>

namespace {

message_language chosen = message_language::english;

// A locale name as POSIX spells it, language[_territory][.codeset][@modifier], whose
// language is Japanese.
bool names_japanese(const char* locale) {
    if (std::strncmp(locale, "ja", 2) != 0) return false;
    char next = locale[2];
    return next == '\0' || next == '_' || next == '.' || next == '@';
}

}  // namespace

void set_message_language(message_language language) {
    chosen = language;
}

message_language user_message_language() {
    // As POSIX has it: the first of the three that is set and not empty decides.
    const char* locale = std::getenv("LC_ALL");
    if (locale == nullptr || *locale == '\0') locale = std::getenv("LC_MESSAGES");
    if (locale == nullptr || *locale == '\0') locale = std::getenv("LANG");
    if (locale != nullptr && *locale != '\0') {
        return names_japanese(locale) ? message_language::japanese : message_language::english;
    }
    return system_language_is_japanese() ? message_language::japanese : message_language::english;
}

const char* translate(const char* english) {
    if (chosen == message_language::english) return english;
    // A few hundred entries, looked up only when a text is written: a plain search.
    for (std::size_t i = 0; i < JAPANESE_TEXTS_COUNT; ++i) {
        if (std::strcmp(JAPANESE_TEXTS[i].english, english) == 0) {
            return JAPANESE_TEXTS[i].translated;
        }
    }
    return english;
}
