// translation.h -- the tool's texts in the user's language: English as the sources
// write it, or Japanese from the catalogue po/ja.po, which the build turns into the
// table JAPANESE_TEXTS (cmake/po_table.cmake; msgid the English text, msgstr the
// Japanese, in UTF-8).
//
// Every text the tool writes for people goes through translate, or is marked with
// for_translation where a table holds it and translate meets it later; a format's
// placeholders stay the same, in the same order, in every language. Data stays as it
// is in every language: the kinds of --detect, the ok of -t, the rows of -l but their
// heading, the numbers of result codes and exit statuses. tests/cli/catalogue.py
// holds the catalogue to the sources: every marked text translated, the
// placeholders kept, no entry for a text the tool no longer has.
#ifndef EON_CLI_TRANSLATION_H
#define EON_CLI_TRANSLATION_H

#include <cstddef>

struct translation {
    const char* english;     // the msgid: as the sources write it
    const char* translated;  // the msgstr, UTF-8
};

// The catalogue's table, made at build time from po/ja.po.
extern const translation JAPANESE_TEXTS[];
extern const std::size_t JAPANESE_TEXTS_COUNT;

enum class message_language { english, japanese };

// Chooses the language of every text from now on (English until then).
void set_message_language(message_language language);

// The user's language: the first of LC_ALL, LC_MESSAGES and LANG that is set and not
// empty, Japanese when it names Japanese (ja, ja_JP, ja_JP.UTF-8, ja_JP.UTF-8@variant);
// without one, what the system says (system_language_is_japanese in platform.h;
// English on POSIX).
message_language user_message_language();

// english in the chosen language: its translation, or english itself when the
// catalogue has none. The compiler checks a format passed through here against the
// arguments as it checks the English literal itself.
const char* translate(const char* english) __attribute__((format_arg(1)));

// Marks a text that a table holds for translate to meet later; answers it as it is.
constexpr const char* for_translation(const char* english) {
    return english;
}

#endif  // EON_CLI_TRANSLATION_H
