#!/usr/bin/env python3
"""catalogue.py SOURCE_DIR -- holds the Japanese catalogue po/ja.po to the tool's
sources (cli/*.cpp, cli/*.h, and the result codes' words in
library/eon_result_text.cpp, which the tool shows):

- every text the sources mark (translate("..."), for_translation("...")) has an
  entry with a translation: not empty, not fuzzy;
- every translation keeps its English text's printf placeholders (%s, %d, %lld,
  %.1f, %%, ...), the same ones in the same order;
- every entry translates a text that the sources still mark, once;
- no message function (print_text, formatted, report_*, usage_error) is handed an
  English text that is not marked: it would stay English in every language.

Each failure names the text and where it is, and says what to do; the last line says
how many texts were checked. Exit status 0 when all holds, 1 otherwise.
"""
import glob
import os
import re
import sys

MARKS = ("translate", "for_translation")
# The functions that write a text, or build one, whose literal arguments a user reads.
MESSAGE_FUNCTIONS = ("print_text", "formatted", "report_error", "report_warning",
                     "report_errno", "report_note", "report_result", "usage_error")
PLACEHOLDER = re.compile(
    r"%(?:\d+\$)?[-+ #0']*(?:\*|\d+)?(?:\.(?:\*|\d+))?(?:hh|h|ll|l|L|z|j|t)?[diouxXeEfFgGaAcspn%]")
# A literal with a word of two letters or more is a text for people, but for the
# words that are the same in every language: the program's name, the ok of -t that
# scripts look for, and the names of the standard streams, "(stdin)" and "(stdout)".
# Options (--output-dir) are no words.
WORD = re.compile(r"[A-Za-z]{2,}")
OPTION = re.compile(r"(?<![A-Za-z])--?[A-Za-z][A-Za-z-]*")
UNTRANSLATED_WORDS = {"eon", "ok", "stdin", "stdout"}


def unescape(text):
    """A C string literal's (or a .po string's) contents as the bytes they stand for,
    decoded as UTF-8."""
    out = bytearray()
    i = 0
    raw = text.encode("utf-8")
    simple = {ord("n"): 10, ord("t"): 9, ord("r"): 13, ord("a"): 7, ord("b"): 8, ord("f"): 12,
              ord("v"): 11, ord("\\"): 92, ord('"'): 34, ord("'"): 39, ord("?"): 63}
    while i < len(raw):
        c = raw[i]
        if c != ord("\\") or i + 1 == len(raw):
            out.append(c)
            i += 1
            continue
        e = raw[i + 1]
        if e in simple:
            out.append(simple[e])
            i += 2
        elif ord("0") <= e <= ord("7"):
            j = i + 1
            while j < len(raw) and j < i + 4 and ord("0") <= raw[j] <= ord("7"):
                j += 1
            out.append(int(raw[i + 1:j], 8) & 0xFF)
            i = j
        elif e == ord("x"):
            j = i + 2
            while j < len(raw) and chr(raw[j]) in "0123456789abcdefABCDEF":
                j += 1
            out.append(int(raw[i + 2:j], 16) & 0xFF)
            i = j
        else:
            out.append(e)
            i += 2
    return out.decode("utf-8", "replace")


def tokens(source):
    """The source's string literals and words, comments left out: (kind, text, line)
    with kind "string" (the contents between the quotes, still escaped), "char",
    "word" or "punct"."""
    i, line, n = 0, 1, len(source)
    while i < n:
        c = source[i]
        if c == "\n":
            line += 1
            i += 1
        elif source.startswith("//", i):
            i = source.find("\n", i)
            i = n if i < 0 else i
        elif source.startswith("/*", i):
            end = source.find("*/", i + 2)
            end = n if end < 0 else end + 2
            line += source.count("\n", i, end)
            i = end
        elif c in "\"'":
            j = i + 1
            while j < n and source[j] != c:
                j += 2 if source[j] == "\\" else 1
            yield ("string" if c == '"' else "char", source[i + 1:j], line)
            i = j + 1
        elif c.isalnum() or c == "_":
            j = i
            while j < n and (source[j].isalnum() or source[j] == "_"):
                j += 1
            word = source[i:j]
            # An encoding prefix belongs to the literal that follows it.
            if word in ("u8", "u", "U", "L") and j < n and source[j] == '"':
                i = j
                continue
            yield ("word", word, line)
            i = j
        elif c.isspace():
            i += 1
        else:
            yield ("punct", c, line)
            i += 1


def scan(path):
    """The texts path marks, as (text, line), and the English literals it hands to a
    message function unmarked, as (text, line)."""
    with open(path, encoding="utf-8") as f:
        source = f.read()
    # Preprocessor lines hold no messages (and #include's names are no texts).
    source = re.sub(r"(?m)^[ \t]*#[ \t]*(include|define|if|ifdef|ifndef|endif|else)\b.*$", "",
                    source)
    items = list(tokens(source))
    marked, unmarked = [], []
    # The open calls around each position: [function name, depth of parentheses].
    calls = []
    k = 0
    while k < len(items):
        kind, text, line = items[k]
        if kind == "word" and k + 1 < len(items) and items[k + 1][1] == "(":
            calls.append(text)
            k += 2
            if text in MARKS:
                pieces = []
                while k < len(items) and items[k][0] == "string":
                    pieces.append(items[k][1])
                    k += 1
                if pieces:
                    marked.append((unescape("".join(pieces)), line))
            continue
        if kind == "punct" and text == "(":
            calls.append(None)
        elif kind == "punct" and text == ")":
            if calls:
                calls.pop()
        elif kind == "string":
            pieces = [text]
            while k + 1 < len(items) and items[k + 1][0] == "string":
                k += 1
                pieces.append(items[k][1])
            literal = unescape("".join(pieces))
            inside = [c for c in calls if c is not None]
            handed = bool(inside) and inside[-1] in MESSAGE_FUNCTIONS
            bare = OPTION.sub("", PLACEHOLDER.sub("", literal))
            words = [w for w in WORD.findall(bare) if w not in UNTRANSLATED_WORDS]
            if handed and words:
                unmarked.append((literal, line))
        k += 1
    return marked, unmarked


class Entry:
    def __init__(self, line):
        self.line = line
        self.msgid = None
        self.msgstr = None
        self.fuzzy = False


def read_po(path):
    """The entries of a .po file, in order; each string unescaped."""
    entries, entry, field = [], None, None
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    pending_fuzzy = False
    for number, raw in enumerate(lines, 1):
        line = raw.strip()
        if line.startswith("#,") and "fuzzy" in line:
            pending_fuzzy = True
        elif line.startswith("#") or not line:
            if not line:
                pending_fuzzy = False
        elif line.startswith("msgid "):
            entry = Entry(number)
            entry.fuzzy = pending_fuzzy
            pending_fuzzy = False
            entry.msgid = unescape(line[len("msgid "):].strip()[1:-1])
            field = "msgid"
            entries.append(entry)
        elif line.startswith("msgstr ") and entry is not None:
            entry.msgstr = unescape(line[len("msgstr "):].strip()[1:-1])
            field = "msgstr"
        elif line.startswith('"') and entry is not None and field:
            setattr(entry, field, getattr(entry, field) + unescape(line[1:-1]))
        else:
            sys.exit("%s:%d: not a line of a .po file this check reads: %s" % (path, number, raw))
    return [e for e in entries if e.msgid != ""]


def quoted(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n") + '"'


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")
    po_path = os.path.join(root, "po", "ja.po")
    failures = []
    where = {}  # text -> the first place that marks it
    for path in sorted(glob.glob(os.path.join(root, "cli", "*.cpp")) +
                       glob.glob(os.path.join(root, "cli", "*.h")) +
                       [os.path.join(root, "library", "eon_result_text.cpp")]):
        shown = os.path.relpath(path, root)
        marked, unmarked = scan(path)
        for text, line in marked:
            where.setdefault(text, "%s:%d" % (shown, line))
        for text, line in unmarked:
            failures.append("%s:%d: the message %s is not marked for translation: write "
                            "translate(...) around it and give it an entry in po/ja.po"
                            % (shown, line, quoted(text)))
    if not where:
        failures.append("no marked text found in cli/: the scan is broken")

    entries = read_po(po_path)
    by_msgid = {}
    for entry in entries:
        if entry.msgid in by_msgid:
            failures.append("po/ja.po:%d: a second entry for %s (the first is at line %d)"
                            % (entry.line, quoted(entry.msgid), by_msgid[entry.msgid].line))
        by_msgid.setdefault(entry.msgid, entry)

    for text, place in sorted(where.items(), key=lambda item: item[1]):
        entry = by_msgid.get(text)
        if entry is None:
            failures.append("%s: po/ja.po has no entry for msgid %s; add one:\n"
                            "    msgid %s\n    msgstr \"(the Japanese text)\""
                            % (place, quoted(text), quoted(text)))
        elif not entry.msgstr:
            failures.append("po/ja.po:%d: msgid %s (%s) has an empty msgstr"
                            % (entry.line, quoted(text), place))
        elif entry.fuzzy:
            failures.append("po/ja.po:%d: msgid %s (%s) is marked fuzzy: check the "
                            "translation and remove the flag" % (entry.line, quoted(text), place))

    for entry in entries:
        if entry.msgid not in where:
            failures.append("po/ja.po:%d: msgid %s is a text the tool no longer has: remove "
                            "the entry (or mark the text in cli/)" % (entry.line, quoted(entry.msgid)))
        if entry.msgstr:
            english = PLACEHOLDER.findall(entry.msgid)
            japanese = PLACEHOLDER.findall(entry.msgstr)
            if english != japanese:
                failures.append("po/ja.po:%d: msgid %s has the placeholders %s, its msgstr %s: "
                                "the same ones, in the same order"
                                % (entry.line, quoted(entry.msgid), " ".join(english) or "(none)",
                                   " ".join(japanese) or "(none)"))

    for failure in failures:
        print("FAIL: " + failure)
    print("%d text(s) of the tool, %d entr%s of po/ja.po: %s" % (
        len(where), len(entries), "y" if len(entries) == 1 else "ies",
        "%d failure(s)" % len(failures) if failures else "every text translated, placeholders kept"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
