#!/usr/bin/env python3
"""Faults the language-file check must catch, each shown by a small fixture."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import texts  # noqa: E402


def check(content, firmware, strict=True):
    with tempfile.NamedTemporaryFile('w', suffix='.lang', delete=False, encoding='utf-8') as f:
        f.write(content)
    try:
        return texts.check_file(f.name, firmware, strict)
    finally:
        os.unlink(f.name)


class CheckFile(unittest.TestCase):
    def test_complete_file_passes(self):
        self.assertEqual([], check('Deutsch\n:Channel\nKanal\n=AIL\n:%d left\nnoch %d\n',
                                   {'Channel': 'a', 'AIL': 'b', '%d left': 'c'}))

    def test_faults(self):
        cases = [
            ('Deutsch\n:Channel\nKanal\n', {'Mixer': 'x'}, 'missing'),
            ('Deutsch\n:%d of %s\n%s von %d\n', {}, 'conversions differ'),
            ('Deutsch\n:%d%%\n%d\n', {}, 'conversions differ'),
            ('Deutsch\n:Channel\n \n', {}, 'empty translation'),
            (':Channel\nKanal\n', {}, 'first line'),
            ('Many\n' + ''.join(':t%d\nT\n' % i for i in range(430)), {}, 'entries'),
            ('Big\n' + ''.join(':b%d\n%s\n' % (i, 'x' * 290) for i in range(29)), {}, 'pool'),
            ('Long\n:a\n' + 'y' * 299 + '\n', {}, 'longer than 298'),
            ('Long\n:' + 'e' * 298 + '\nLang\n', {}, 'longer than 298'),
        ]
        for content, firmware, fault in cases:
            errors = check(content, firmware)
            self.assertTrue(any(fault in e for e in errors), (fault, errors))

    def test_untranslated_text_fails_only_when_strict(self):
        self.assertEqual([], check('Deutsch\n:Channel\nKanal\n', {'Mixer': 'x'}, strict=False))
        self.assertEqual(1, len(check('Deutsch\n:Channel\nKanal\n', {'Mixer': 'x'}, strict=True)))

    def test_hash_collision_is_reported(self):
        # find two short texts with one 16-bit hash
        seen = {}
        for i in range(200000):
            t = 'T%d' % i
            h = texts.fnv16(t)
            if h in seen:
                a, b = seen[h], t
                break
            seen[h] = t
        errors = check('X\n:%s\nEins\n:%s\nZwei\n' % (a, b), {a: 'f', b: 'g'})
        self.assertTrue(any('collides' in e for e in errors), errors)

    def test_escapes_and_tables_are_extracted(self):
        src = texts.strip_comments('x = _tr("A\\nB"); /* _tr("gone") */ static const char *n[] = {"P", "Q"};'
                                   ' y = _tr(n[i]);')
        self.assertEqual(['P', 'Q'], texts.table_strings(src, 'n'))
        self.assertNotIn('gone', src)
        self.assertEqual('A\nB', texts.unescape('"A\\nB"'))

    def test_call_arguments_find_every_literal(self):
        src = texts.strip_comments('a = _tr(s ? "Volt" : "TelemV"); b = _tr(f(x), "no"); c = LCD_tr("not");'
                                   ' d = _tr("a)b");')
        self.assertEqual(['s ? "Volt" : "TelemV"', 'f(x), "no"', '"a)b"'], texts.call_arguments(src, '_tr'))

    def test_fnv16_matches_the_firmware_rule(self):
        self.assertEqual(0x811C ^ 0x9DC5, texts.fnv16(''))


if __name__ == '__main__':
    unittest.main()
