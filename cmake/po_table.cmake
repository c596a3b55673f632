# po_table.cmake -- turns a message catalogue (a gettext .po file: msgid the tool's
# English text, msgstr its translation, both UTF-8) into a C++ source that holds the
# translations as a table, so that the tool needs no gettext library at run time.
#
#   cmake -DPO=po/ja.po -DOUTPUT=japanese_texts.cpp -DTABLE=JAPANESE_TEXTS -P po_table.cmake
#
# The strings keep the .po's own escapes, which are C's (\n, \", \\). The
# translations become u8"" literals: UTF-8 whatever character set the compiler
# turns ordinary literals into (code page 932 here). Entries that msgfmt would leave
# out are left out: the header (msgid ""), untranslated ones (msgstr "") and fuzzy
# ones; the tool shows the English text for them. What this reader does not know
# (msgctxt, plural forms) stops the build, naming the line.
cmake_minimum_required(VERSION 3.20)
foreach(variable PO OUTPUT TABLE)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "po_table.cmake needs -D${variable}=...")
    endif()
endforeach()

file(READ "${PO}" content)
# To CMake a semicolon separates list items and square brackets group them: stand-ins
# keep them out of the way while the text is cut into lines, and are put back into
# the strings written.
string(ASCII 1 SEMICOLON)
string(ASCII 2 OPEN_BRACKET)
string(ASCII 3 CLOSE_BRACKET)
string(REPLACE ";" "${SEMICOLON}" content "${content}")
string(REPLACE "[" "${OPEN_BRACKET}" content "${content}")
string(REPLACE "]" "${CLOSE_BRACKET}" content "${content}")
string(REPLACE "\r" "" content "${content}")
string(REPLACE "\n" ";" lines "${content}")
list(APPEND lines "")  # a last blank line ends the last entry

set(rows "")
set(count 0)
set(line_number 0)
set(field "")      # msgid or msgstr: which one a continuation line adds to
set(msgid "")
set(msgstr "")
set(fuzzy FALSE)
set(in_entry FALSE)

# Ends the entry read so far: a row of the table when it has a translation.
macro(end_entry)
    if(in_entry AND NOT msgid STREQUAL "" AND NOT msgstr STREQUAL "" AND NOT fuzzy)
        string(APPEND rows "    {${msgid},\n     ${msgstr}},\n")
        math(EXPR count "${count} + 1")
    endif()
    set(field "")
    set(msgid "")
    set(msgstr "")
    set(fuzzy FALSE)
    set(in_entry FALSE)
endmacro()

foreach(line IN LISTS lines)
    math(EXPR line_number "${line_number} + 1")
    string(STRIP "${line}" line)
    if(line STREQUAL "")
        end_entry()
    elseif(line MATCHES "^#,.*fuzzy")
        set(fuzzy TRUE)
    elseif(line MATCHES "^#")
        # a comment: for the translator
    elseif(line MATCHES "^msgid \"(.*)\"$")
        if(in_entry)
            end_entry()
        endif()
        set(in_entry TRUE)
        set(field msgid)
        if(NOT "${CMAKE_MATCH_1}" STREQUAL "")
            set(msgid "\"${CMAKE_MATCH_1}\"")
        endif()
    elseif(line MATCHES "^msgstr \"(.*)\"$")
        set(field msgstr)
        if(NOT "${CMAKE_MATCH_1}" STREQUAL "")
            set(msgstr "u8\"${CMAKE_MATCH_1}\"")
        endif()
    elseif(line MATCHES "^\"(.*)\"$" AND field STREQUAL "msgid")
        if(NOT "${CMAKE_MATCH_1}" STREQUAL "")
            string(APPEND msgid " \"${CMAKE_MATCH_1}\"")
        endif()
    elseif(line MATCHES "^\"(.*)\"$" AND field STREQUAL "msgstr")
        if(NOT "${CMAKE_MATCH_1}" STREQUAL "")
            string(APPEND msgstr " u8\"${CMAKE_MATCH_1}\"")
        endif()
    else()
        message(FATAL_ERROR "${PO}:${line_number}: not a line this reader knows (msgid, "
                            "msgstr, a continued string, a comment or a blank line)")
    endif()
endforeach()

string(REPLACE "${SEMICOLON}" ";" rows "${rows}")
string(REPLACE "${OPEN_BRACKET}" "[" rows "${rows}")
string(REPLACE "${CLOSE_BRACKET}" "]" rows "${rows}")
get_filename_component(po_path "${PO}" ABSOLUTE)
file(RELATIVE_PATH shown_po "${CMAKE_CURRENT_LIST_DIR}/.." "${po_path}")
set(text "// Made from ${shown_po} by cmake/po_table.cmake: edit the catalogue, not this file.
#include \"translation.h\"

const translation ${TABLE}[] = {
${rows}    {nullptr, nullptr},  // ends the table, which may be empty
};
const std::size_t ${TABLE}_COUNT = ${count};
")
# Written only when it changes, so that an unchanged catalogue compiles nothing again.
if(EXISTS "${OUTPUT}")
    file(READ "${OUTPUT}" previous)
else()
    set(previous "")
endif()
if(NOT previous STREQUAL text)
    file(WRITE "${OUTPUT}" "${text}")
endif()
