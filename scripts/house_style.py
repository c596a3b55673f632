#!/usr/bin/env python3
"""house_style.py [--check] -- rewrites the C++ sources that git knows into the house
rule for braces, file-local linkage and constant names (HACKING, "Style check and
CI"); make format then lays them out. --check changes nothing and names the files
that do not follow the rule (exit status 1).

  braces     the body of an if, for or while without an else that is one simple
             statement (not a macro call) stands on the line of its condition,
             without braces, where the whole fits in 100 columns; every other body
             has braces
  linkage    what a file keeps to itself (functions, variables, types) stands in an
             anonymous namespace, never `static` at file scope
  constants  constants (constexpr, or const at namespace scope) are UPPER_CASE;
             no kName

Lines between "// clang-format off" and "// clang-format on" are left as they are.
"""
import os
import re
import subprocess
import sys

COLUMNS = 100
CONTROL = re.compile(r'^(\s*)(if|for|while) \(')
# Not one simple statement: control statements, blocks, preprocessor lines, comments,
# and macro calls (EXPECT_EQ and the like may stand for an if and an else of their own).
SIMPLE_BODY_REFUSED = re.compile(
    r'^(if|else|for|while|do|switch|case|default|try)\b|^[{}#]|^//|^[A-Z][A-Z0-9_]*\s*\(')


def code_of(line):
    """The line with string and character literals blanked and a // comment cut."""
    out, i, quote = [], 0, None
    while i < len(line):
        c = line[i]
        if quote:
            if c == '\\':
                out.append('  ')
                i += 2
                continue
            if c == quote:
                quote = None
            out.append(c if quote is None else ' ')
        elif c in '"\'':
            quote = c
            out.append(c)
        elif line.startswith('//', i):
            break
        else:
            out.append(c)
        i += 1
    return ''.join(out)


def depth_change(line, opening, closing):
    code = code_of(line)
    return code.count(opening) - code.count(closing)


def formatted_regions(lines):
    """For each line, whether clang-format lays it out (not between off and on)."""
    on, result = True, []
    for line in lines:
        if line.strip() == '// clang-format off':
            on = False
        result.append(on)
        if line.strip() == '// clang-format on':
            on = True
    return result


# ---- Constants -------------------------------------------------------------------

def upper_snake(camel):
    return re.sub(r'(?<=[a-z0-9])(?=[A-Z])', '_', camel).upper()


def constant_renames(files, texts):
    """Tree-wide renames (kName, and lower-case constants declared in headers) and
    per-file renames (lower-case constants of one file, the locals among them with
    the lines of their block)."""
    tree = {}
    per_file = {f: [] for f in files}
    # kName constants of these sources (another library's, such as benchmark::kSecond,
    # are left alone: only names declared here are renamed, and never after "::").
    k_declaration = re.compile(r'\b(?:constexpr|const)\b[^=;(]*?\bk([A-Z][A-Za-z0-9]*)\s*[\[=;{]')
    for f in files:
        for name in set(k_declaration.findall(texts[f])):
            tree['k' + name] = upper_snake(name)
    declaration = re.compile(
        r'^(\s*)(?:static |inline |extern )*(constexpr|const) [A-Za-z_:<>0-9]+\s*\*?\s*'
        r'(?:const\s+)?([a-z][a-z0-9_]*)\s*(\[[^\]]*\])?\s*[=;{]')
    for f in files:
        lines = texts[f].split('\n')
        for n, line in enumerate(lines):
            m = declaration.match(line)
            if not m or '(' in line.split('=')[0]:
                continue
            indent, kind, name = m.group(1), m.group(2), m.group(3)
            if indent == '' and (f.endswith('.h') or re.search(r'\bextern\b', line)):
                tree[name] = name.upper()  # seen by other files
            elif indent == '':
                per_file[f].append((name, name.upper(), 0, len(lines)))
            elif kind == 'constexpr':  # a local: to the end of its block
                depth, end = 0, len(lines)
                for k in range(n, len(lines)):
                    depth += depth_change(lines[k], '{', '}')
                    if depth < 0:
                        end = k + 1
                        break
                per_file[f].append((name, name.upper(), n, end))
    return tree, per_file


def rename(text, old, new):
    return re.sub(r'(?<!::)\b%s\b' % re.escape(old), new, text)


def apply_constants(files, texts):
    tree, per_file = constant_renames(files, texts)
    for f in files:
        text = texts[f]
        for old, new in tree.items():
            text = rename(text, old, new)
        for old, new, first, end in per_file[f]:
            lines = text.split('\n')
            lines[first:end] = rename('\n'.join(lines[first:end]), old, new).split('\n')
            text = '\n'.join(lines)
        texts[f] = text


# ---- Linkage ---------------------------------------------------------------------

def top_level_items(lines):
    """(first, last) line indexes of each declaration at file scope, its comments
    above it included, and whether it is `static`."""
    items, depth, n = [], 0, 0
    while n < len(lines):
        stripped = lines[n].strip()
        if depth != 0 or stripped == '' or stripped.startswith('#'):
            depth += depth_change(lines[n], '{', '}')
            n += 1
            continue
        first = n
        while stripped.startswith('//'):  # comments belong to what follows them
            n += 1
            if n == len(lines):
                return items
            stripped = lines[n].strip()
            if stripped == '' or stripped.startswith('#'):
                break
        if stripped == '' or stripped.startswith('#'):
            continue
        is_static = lines[n].startswith('static ')
        start, parens = n, 0
        while n < len(lines):
            depth += depth_change(lines[n], '{', '}')
            parens += depth_change(lines[n], '(', ')')
            code = code_of(lines[n]).rstrip()
            if depth == 0 and parens == 0 and (code.endswith(';') or code.endswith('}')):
                break
            n += 1
        items.append((first, start, n, is_static))
        n += 1
    return items


def apply_linkage(text):
    lines = text.split('\n')
    items = top_level_items(lines)
    runs, run = [], []
    for item in items:
        if item[3]:
            run.append(item)
        elif run:
            runs.append(run)
            run = []
    if run:
        runs.append(run)
    for run in reversed(runs):
        first, last = run[0][0], run[-1][2]
        for _, start, _, _ in run:
            lines[start] = lines[start][len('static '):]
        lines[last + 1:last + 1] = ['', '}  // namespace']
        lines[first:first] = ['namespace {', '']
    return '\n'.join(lines)


# ---- Braces ----------------------------------------------------------------------

def header_end(lines, n):
    """Where the parenthesis that opens the control header on line n closes: the
    line and the code after it there; None when it does not close within 8 lines."""
    parens, opened = 0, False
    for k in range(n, min(n + 8, len(lines))):
        code = code_of(lines[k])
        for i, c in enumerate(code):
            if c == '(':
                parens += 1
                opened = True
            elif c == ')':
                parens -= 1
                if opened and parens == 0:
                    return k, code[i + 1:].strip()
    return None


def statement_end(lines, n):
    """The line where the statement starting at line n ends (its ';' outside
    parentheses and braces)."""
    parens = braces = 0
    for k in range(n, min(n + 12, len(lines))):
        parens += depth_change(lines[k], '(', ')')
        braces += depth_change(lines[k], '{', '}')
        if parens == 0 and braces == 0 and code_of(lines[k]).rstrip().endswith(';'):
            return k
    return None


def apply_braces(text):
    lines = text.split('\n')
    formatted = formatted_regions(lines)
    out, n = [], 0
    while n < len(lines):
        line = lines[n]
        m = CONTROL.match(line)
        found = header_end(lines, n) if m and formatted[n] else None
        if not found:
            out.append(line)
            n += 1
            continue
        indent = m.group(1)
        end, after = found
        # A braced body of one simple statement, with no else: onto the header's line.
        if after == '{' and end == n and n + 2 < len(lines):
            body, close = lines[n + 1], lines[n + 2]
            joined = line.rstrip()[:-1].rstrip() + ' ' + body.strip()
            simple = (body.startswith(indent + '    ') and not body.startswith(indent + '     ')
                      and not SIMPLE_BODY_REFUSED.match(body.strip())
                      and code_of(body).rstrip().endswith(';')
                      and statement_end(lines, n + 1) == n + 1)
            if (simple and close == indent + '}' and len(joined) <= COLUMNS
                    and all(formatted[n:n + 3])):
                out.append(joined)
                n += 3
                continue
        # A body on the next line without braces: braces around it.
        if after == '' and end + 1 < len(lines) and lines[end + 1].strip() != '{':
            body_end = statement_end(lines, end + 1)
            next_line = lines[body_end + 1].strip() if body_end is not None and \
                body_end + 1 < len(lines) else ''
            if (body_end is not None and not SIMPLE_BODY_REFUSED.match(lines[end + 1].strip())
                    and not next_line.startswith('else')):
                out.extend(lines[n:end])
                out.append(lines[end].rstrip() + ' {')
                out.extend(lines[end + 1:body_end + 1])
                out.append(indent + '}')
                n = body_end + 1
                continue
        out.append(line)
        n += 1
    return '\n'.join(out)


def main():
    check = sys.argv[1:] == ['--check']
    if sys.argv[1:] not in ([], ['--check']):
        sys.exit(__doc__)
    os.chdir(subprocess.check_output(['git', 'rev-parse', '--show-toplevel'], text=True).strip())
    files = [f for f in subprocess.check_output(['git', 'ls-files'], text=True).split()
             if re.search(r'\.(cpp|h)$', f)]
    texts = {f: open(f, encoding='utf-8').read() for f in files}
    before = dict(texts)
    apply_constants(files, texts)
    for f in files:
        texts[f] = apply_braces(apply_linkage(texts[f]))
    changed = [f for f in files if texts[f] != before[f]]
    if check:
        for f in changed:
            print('house_style: %s does not follow the rule' % f)
        sys.exit(1 if changed else 0)
    for f in changed:
        with open(f, 'w', encoding='utf-8') as out:
            out.write(texts[f])
    print('house_style: %d files rewritten' % len(changed))


if __name__ == '__main__':
    main()
