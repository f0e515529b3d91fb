#!/usr/bin/env python3
"""Builds the .fon bitmap fonts of the data directory from BDF sources.

.fon layout (little-endian): height byte; u16 (first, last) code-point ranges
ending with (0, 0); one 24-bit absolute offset per glyph of all ranges plus one
for the end of the last glyph; glyph data column by column, (height-1)//8+1
bytes per column, bit 0 of each byte the upper row.

    build_fonts.py            write filesystem/devo12e/media/<name>.fon
    build_fonts.py --check    rebuild in memory and compare with the committed files
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
OUT_DIR = os.path.join(ROOT, "filesystem", "devo12e", "media")
sys.path.insert(0, os.path.dirname(HERE))
from generated import write_or_check  # noqa: E402

RANGES = [(0x20, 0x7E), (0xA0, 0xFF)]

# name: (source BDF, thicken by one column)
FONTS = {
    "micro": ("4x6.bdf", False),
    "small": ("5x7.bdf", False),
    "normal": ("5x8.bdf", False),
    "bold": ("5x8.bdf", True),
    "big": ("6x13B.bdf", False),
}


class BdfFont:
    def __init__(self, path):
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


def glyph_columns(font, code, bold):
    """Columns of one glyph as lists of row bits, blank sides cut off."""
    height = font.height
    dwidth, pixels = font.glyphs.get(code, (font.cell_width, set()))
    pixels = {(x, y) for (x, y) in pixels if 0 <= y < height and x >= 0}
    if bold:
        pixels |= {(x + 1, y) for (x, y) in pixels}
    if not pixels:
        width = max(1, dwidth // 2)
        return [0] * width
    left = min(x for x, _ in pixels)
    right = max(x for x, _ in pixels)
    cols = []
    for x in range(left, right + 1):
        bits = 0
        for (px, py) in pixels:
            if px == x:
                bits |= 1 << py
        cols.append(bits)
    return cols


def build_font(bdf_path, bold):
    font = BdfFont(bdf_path)
    height = font.height
    per_col = (height - 1) // 8 + 1
    glyph_data = []
    for first, last in RANGES:
        for code in range(first, last + 1):
            data = bytearray()
            for bits in glyph_columns(font, code, bold):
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


def main(argv):
    outputs = [(os.path.join(OUT_DIR, name + ".fon"), build_font(os.path.join(HERE, "src", src), bold))
               for name, (src, bold) in sorted(FONTS.items())]
    return write_or_check(outputs, ROOT, "--check" in argv)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
