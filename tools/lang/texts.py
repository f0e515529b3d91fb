#!/usr/bin/env python3
"""The user-visible English texts of the firmware and the language files that
translate them.

    texts.py                     list every text that passes through _tr
    texts.py --missing FILE      the texts FILE does not translate yet
    texts.py --unused FILE       the entries of FILE no firmware text uses
    texts.py --check             check every bundled language file (CTest);
                                 untranslated texts are only warned about
    texts.py --strict            the same, untranslated texts are faults too

A text passes through _tr (or _tr_format) as literals in its argument, _tr("...") or
_tr(c ? "a" : "b"), or from a table, _tr(names[i]...): then every string of
that table's initializer in the same file is taken.

The check, for each filesystem/devo12e/language/lang* file: it translates every
text, holds no more entries than the reader takes (429) and fits its pool (8192
bytes), each translation keeps the printf conversions of its English text in
the same order, and no two firmware texts of different translation share the
16-bit hash the lookup finds them by.
"""
import glob
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
MAX_ENTRIES = 429
POOL = 8192
LITERAL = r'"(?:[^"\\\n]|\\.)*"'
ESCAPES = {'n': '\n', 't': '\t', '\\': '\\', '"': '"', "'": "'", '0': '\0', 'r': '\r'}


def unescape(lit):
    body = lit[1:-1]
    return re.sub(r'\\(x[0-9a-fA-F]{2}|.)',
                  lambda m: chr(int(m.group(1)[1:], 16)) if m.group(1)[0] == 'x' else ESCAPES.get(m.group(1), m.group(1)),
                  body)


def strip_comments(src):
    out, i, n = [], 0, len(src)
    while i < n:
        if src.startswith('//', i):
            j = src.find('\n', i)
            i = n if j < 0 else j
        elif src.startswith('/*', i):
            j = src.find('*/', i + 2)
            i = n if j < 0 else j + 2
        elif src[i] in '"\'':
            q = src[i]
            j = i + 1
            while j < n and src[j] != q:
                j += 2 if src[j] == '\\' else 1
            out.append(src[i:j + 1])
            i = j + 1
        else:
            out.append(src[i])
            i += 1
    return ''.join(out)


def table_strings(src, name):
    m = re.search(r'\b' + re.escape(name) + r'\s*\[[^\]]*\]\s*=\s*\{', src)
    if not m:
        return []
    depth, i = 1, m.end()
    while i < len(src) and depth:
        if src[i] == '"':
            j = i + 1
            while src[j] != '"':
                j += 2 if src[j] == '\\' else 1
            i = j
        elif src[i] == '{':
            depth += 1
        elif src[i] == '}':
            depth -= 1
        i += 1
    return [unescape(s) for s in re.findall(LITERAL, src[m.end():i])]


def firmware_texts():
    texts = {}
    for path in sorted(glob.glob(os.path.join(ROOT, 'src', '**', '*.cpp'), recursive=True)):
        if os.sep + 'config' + os.sep + 'language' in path:
            continue
        src = strip_comments(open(path, encoding='utf-8').read())
        rel = os.path.relpath(path, ROOT)
        for arg in call_arguments(src, '_tr') + call_arguments(src, '_tr_format'):
            lits = re.findall(LITERAL, arg)
            table = re.match(r'\s*([A-Za-z_]\w*)\s*\[', arg)
            if lits:  # _tr("text"), _tr(cond ? "a" : "b")
                for lit in lits:
                    texts.setdefault(unescape(lit), rel)
            elif table:  # _tr(names[i]...)
                for t in table_strings(src, table.group(1)):
                    if t:
                        texts.setdefault(t, rel)
    return texts


def call_arguments(src, func):
    """The argument text of every call of func, parentheses balanced."""
    args = []
    for m in re.finditer(r'\b' + func + r'\(', src):
        depth, i = 1, m.end()
        while i < len(src) and depth:
            if src[i] == '"':
                j = i + 1
                while j < len(src) and src[j] != '"':
                    j += 2 if src[j] == '\\' else 1
                i = j
            elif src[i] == '(':
                depth += 1
            elif src[i] == ')':
                depth -= 1
            i += 1
        args.append(src[m.end():i - 1])
    return args


def fnv16(text):
    h = 0x811C9DC5
    for c in text.encode('utf-8'):
        h = (h * 16777619) & 0xFFFFFFFF
        h ^= c
    return ((h >> 16) ^ h) & 0xFFFF


def fix(line):
    line = re.split(r'[\r\n]', line, maxsplit=1)[0]
    return line.replace('\\n', '\n').replace('\\t', '\t')


def read_language(path):
    """(display name, [(english, translation)], texts kept in English) as the
    firmware's reader sees it; a line "=text" (ignored by the reader) names a
    text that stays English on purpose."""
    lines = open(path, encoding='utf-8').read().split('\n')
    pairs, same, i = [], set(), 0
    while i < len(lines):
        if lines[i].startswith(':') and i + 1 < len(lines):
            pairs.append((fix(lines[i][1:]), fix(lines[i + 1])))
            i += 2
        else:
            if lines[i].startswith('='):
                same.add(fix(lines[i][1:]))
            i += 1
    return lines[0].lstrip('\ufeff'), pairs, same


def conversions(text):
    return re.findall(r'%[-0 ]*\d*(?:l)?[a-zA-Z%]', text)


def check_file(path, texts, strict=True):
    """Faults of one language file; a text not translated yet is a fault
    only when strict (others add texts all the time)."""
    errors, warnings = [], []
    name, pairs, same = read_language(path)
    table = dict(pairs)
    if not name or name.startswith(':'):
        errors.append('first line must be the language name')
    if len(pairs) > MAX_ENTRIES:
        errors.append('%d entries, the reader takes %d' % (len(pairs), MAX_ENTRIES))
    pool = sum(len(t.encode('utf-8')) + 1 for _, t in pairs)
    if pool > POOL:
        errors.append('translations need %d bytes, the pool has %d' % (pool, POOL))
    for line in open(path, encoding='utf-8').read().split('\n'):
        # the reader takes 299 bytes a line, the line end included
        if len(line.encode('utf-8')) > 298:
            errors.append('line longer than 298 bytes: %s...' % line[:40])
    for text, where in sorted(texts.items()):
        if text not in table and text not in same:
            (errors if strict else warnings).append('missing: %r (%s)' % (text, where))
    for eng, tr in pairs:
        if conversions(eng) != conversions(tr):
            errors.append('conversions differ: %r -> %r' % (eng, tr))
        if not tr.strip():
            errors.append('empty translation of %r' % eng)
    # the first loaded entry of a hash answers for every text with that hash
    first = {}
    for eng, tr in pairs:
        first.setdefault(fnv16(eng), (eng, tr))
    for text in texts:
        if text in table:
            eng, tr = first[fnv16(text)]
            if eng != text and tr != table[text]:
                errors.append('hash of %r collides with %r' % (text, eng))
    for w in warnings:
        print('%s: warning: %s' % (os.path.relpath(path, ROOT), w))
    return errors


def main(argv):
    texts = firmware_texts()
    if len(argv) > 2 and argv[1] in ('--missing', '--unused'):
        _, pairs, same = read_language(argv[2])
        known = set(dict(pairs)) | same
        if argv[1] == '--missing':
            listed = [t for t in sorted(texts) if t not in known]
        else:
            listed = [t for t in sorted(known) if t not in texts]
        for text in listed:
            print(':' + text.replace('\n', '\\n').replace('\t', '\\t'))
        return 0
    if len(argv) > 1 and argv[1] in ('--check', '--strict'):
        files = sorted(glob.glob(os.path.join(ROOT, 'filesystem', 'devo12e', 'language', 'lang*')))
        failed = 0
        if not files:
            print('no language files')
            failed += 1
        for path in files:
            errors = check_file(path, texts, argv[1] == '--strict')
            for e in errors:
                print('%s: %s' % (os.path.relpath(path, ROOT), e))
            failed += 1 if errors else 0
        print('%d texts; %d passed, %d failed' % (len(texts), len(files) - failed if files else 0, failed))
        return 1 if failed else 0
    for text in sorted(texts):
        print(text.replace('\n', '\\n').replace('\t', '\\t'))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
