#!/usr/bin/env python3
"""Builds the .fon bitmap fonts of the data directory from BDF sources.

.fon layout (little-endian): height byte; u16 (first, last) code-point ranges
ending with (0, 0); one 24-bit absolute offset per glyph of all ranges plus one
for the end of the last glyph; glyph data column by column, (height-1)//8+1
bytes per column, bit 0 of each byte the upper row.

    build_fonts.py            write filesystem/devo12e/media/<name>.fon
    build_fonts.py --check    rebuild in memory and compare with the committed files

src/glyphs.txt holds glyphs drawn here that replace a source font's own, or a
built font's glyph as it stands (see its header).
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
OUT_DIR = os.path.join(ROOT, "filesystem", "devo12e", "media")
sys.path.insert(0, os.path.dirname(HERE))
from generated import write_or_check  # noqa: E402

RANGES = [(0x20, 0x7E), (0xA0, 0xFF)]

GLYPH_FIXES = os.path.join(HERE, "src", "glyphs.txt")

# name: (source BDF, thicken by one column, blank rows added below the cell)
# The normal and bold fonts are the ones titles and sections use with an
# underline, which the label draws on the last row of the text: their 5x8
# descenders reach the cell's last row, so a blank row below keeps them off it.
FONTS = {
    "micro": ("4x6.bdf", False, 0),
    "small": ("5x7.bdf", False, 0),
    "normal": ("5x8.bdf", False, 1),
    "bold": ("5x8.bdf", True, 1),
    "big": ("6x13B.bdf", False, 0),
}


def read_glyph_fixes(path):
    """{source stem: {code point: set of (x, y)}} from the glyph-fix file."""
    fixes = {}
    with open(path, encoding="utf-8") as fh:
        lines = fh.read().splitlines()
    i = 0
    while i < len(lines):
        line = lines[i]
        i += 1
        if not line.strip() or line.startswith("#"):
            continue
        words = line.split()
        if len(words) != 2:
            raise SystemExit("%s:%d: expected '<source> <character>'" % (path, i))
        stem, char = words
        code = int(char[2:], 16) if char.upper().startswith("U+") else ord(char)
        rows = []
        while i < len(lines) and lines[i] and set(lines[i]) <= set(".#"):
            rows.append(lines[i])
            i += 1
        pixels = {(x, y) for y, row in enumerate(rows) for x, ch in enumerate(row) if ch == "#"}
        fixes.setdefault(stem, {})[code] = (len(rows), pixels)
    return fixes


class BdfFont:
    def __init__(self, path, fixes=None):
        self.ascent = self.descent = None
        self.cell_width = 0
        self.glyphs = {}  # code point -> (dwidth, set of (x, y) in cell coordinates)
        with open(path) as fh:
            lines = fh.read().splitlines()
        i = 0
        while i < len(lines):
            words = lines[i].split()
            if not words:
                i += 1
                continue
            key = words[0]
            if key == "FONT_ASCENT":
                self.ascent = int(words[1])
            elif key == "FONT_DESCENT":
                self.descent = int(words[1])
            elif key == "FONTBOUNDINGBOX":
                self.cell_width = int(words[1])
            elif key == "STARTCHAR":
                i = self._read_char(lines, i + 1)
                continue
            i += 1
        if self.ascent is None or self.descent is None:
            raise SystemExit("%s: no FONT_ASCENT/FONT_DESCENT" % path)
        for code, (rows, pixels) in (fixes or {}).items():
            if rows != self.height:
                raise SystemExit("%s: U+%04X has %d rows, the font %d" % (GLYPH_FIXES, code, rows, self.height))
            width = max(x for x, _ in pixels) + 1 if pixels else self.cell_width
            self.glyphs[code] = (max(width, self.cell_width), pixels)

    def _read_char(self, lines, i):
        code = dwidth = None
        bbx = None
        while not lines[i].startswith("BITMAP"):
            words = lines[i].split()
            if words[0] == "ENCODING":
                code = int(words[1])
            elif words[0] == "DWIDTH":
                dwidth = int(words[1])
            elif words[0] == "BBX":
                bbx = [int(v) for v in words[1:5]]
            i += 1
        i += 1
        rows = []
        while lines[i] != "ENDCHAR":
            rows.append(int(lines[i], 16))
            i += 1
        w, h, xoff, yoff = bbx
        nbits = ((w + 7) // 8) * 8
        pixels = set()
        top = self.ascent - (yoff + h)  # cell row of the bitmap's first row
        for r, bits in enumerate(rows):
            for c in range(w):
                if bits & (1 << (nbits - 1 - c)):
                    pixels.add((xoff + c, top + r))
        if code is not None and code >= 0:
            self.glyphs[code] = (dwidth if dwidth is not None else w, pixels)
        return i + 1

    @property
    def height(self):
        return self.ascent + self.descent


def longest_run(bits):
    run = best = 0
    while bits:
        run = run + 1 if bits & 1 else 0
        best = max(best, run)
        bits >>= 1
    return best


def embolden(cols):
    """Thickens every stroke by one column to the right.

    Smearing alone fills a one-column gap between two strokes ("0", "e", "w"
    would become solid blocks), so first every column that is such a gap in
    some row is doubled, leaving a gap two columns wide of which one survives.
    A column that is itself a stem (three rows or more) is not doubled, as
    that would make the stem three columns thick; the small notch beside it
    (between the arches of "m") is filled instead."""
    cols = list(cols)
    x = 0
    while x + 2 < len(cols):
        if cols[x] & ~cols[x + 1] & cols[x + 2] and longest_run(cols[x + 1]) < 3:
            cols.insert(x + 1, cols[x + 1])
            x += 1
        x += 1
    out = cols + [0]
    for x, bits in enumerate(cols):
        out[x + 1] |= bits
    return out


def pixel_columns(pixels):
    """Columns from the leftmost to the rightmost set pixel, as row bits."""
    left = min(x for x, _ in pixels)
    right = max(x for x, _ in pixels)
    cols = [0] * (right - left + 1)
    for (x, y) in pixels:
        cols[x - left] |= 1 << y
    return cols


def glyph_columns(font, code, bold, final):
    """Columns of one glyph as lists of row bits, blank sides cut off.

    final: glyphs drawn for this output font itself, used as they stand."""
    if code in final:
        return pixel_columns(final[code][1])
    height = font.height
    dwidth, pixels = font.glyphs.get(code, (font.cell_width, set()))
    pixels = {(x, y) for (x, y) in pixels if 0 <= y < height and x >= 0}
    if not pixels:
        width = max(1, dwidth // 2)
        return [0] * width
    cols = pixel_columns(pixels)
    return embolden(cols) if bold else cols


def build_font(name, bdf_path, bold, pad, fixes):
    stem = os.path.splitext(os.path.basename(bdf_path))[0]
    font = BdfFont(bdf_path, fixes.get(stem))
    final = fixes.get(name, {})
    for code, (rows, pixels) in final.items():
        if rows != font.height or not pixels:
            raise SystemExit("%s: %s U+%04X needs %d rows and a pixel" % (GLYPH_FIXES, name, code, font.height))
    height = font.height + pad
    per_col = (height - 1) // 8 + 1
    glyph_data = []
    for first, last in RANGES:
        for code in range(first, last + 1):
            data = bytearray()
            for bits in glyph_columns(font, code, bold, final):
                for k in range(per_col):
                    data.append((bits >> (8 * k)) & 0xFF)
            glyph_data.append(bytes(data))
    out = bytearray([height])
    for first, last in RANGES:
        out += first.to_bytes(2, "little") + last.to_bytes(2, "little")
    out += bytes(4)
    offset = len(out) + 3 * (len(glyph_data) + 1)
    for data in glyph_data:
        out += offset.to_bytes(3, "little")
        offset += len(data)
    out += offset.to_bytes(3, "little")
    for data in glyph_data:
        out += data
    return bytes(out)


# The firmware carries a copy of this font, drawn when a font file cannot be
# used (missing, cut short, or no font named by the theme).
BUILTIN = "normal"
BUILTIN_HEADER = os.path.join(ROOT, "src", "screen", "128x64x1", "font_builtin.h")


def builtin_header(data):
    lines = ["/* Generated by tools/fonts/build_fonts.py: the bytes of media/%s.fon, the" % BUILTIN,
             " * font drawn in place of a font file that cannot be used. Do not edit. */",
             "#pragma once",
             "#include \"common.h\"",
             "",
             "static const u8 builtin_font[%d] = {" % len(data)]
    for i in range(0, len(data), 16):
        lines.append("    " + " ".join("0x%02x," % b for b in data[i:i + 16]))
    lines.append("};")
    return ("\n".join(lines) + "\n").encode()


def main(argv):
    fixes = read_glyph_fixes(GLYPH_FIXES)
    fonts = {name: build_font(name, os.path.join(HERE, "src", src), bold, pad, fixes)
             for name, (src, bold, pad) in FONTS.items()}
    outputs = [(os.path.join(OUT_DIR, name + ".fon"), data) for name, data in sorted(fonts.items())]
    outputs.append((BUILTIN_HEADER, builtin_header(fonts[BUILTIN])))
    return write_or_check(outputs, ROOT, "--check" in argv)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
