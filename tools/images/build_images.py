#!/usr/bin/env python3
"""Builds the 16-bit BMP images of the data directory, and the USB picture's
run-length data, from text pictures in src/.

Text picture: a first line "kind opaque" or "kind transparent", optionally
followed by "strip" (the picture is given as blocks separated by blank lines,
placed side by side left to right, as in the toggle icon strips); then one line
per pixel row:
    '#'  pixel lit on the display
    '.'  pixel cleared
    '-'  pixel left as it was (transparent pictures only)

src/<dir>/<name>.txt becomes filesystem/devo12e/<dir>/<name>.bmp.
src/usblogo.txt becomes src/screen/128x64x1/usblogo_data.h.

    build_images.py            write the outputs
    build_images.py --check    rebuild in memory and compare with the committed files
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
SRC = os.path.join(HERE, "src")
DATA = os.path.join(ROOT, "filesystem", "devo12e")
USB_OUT = os.path.join(ROOT, "src", "screen", "128x64x1", "usblogo_data.h")
USB_RUNS = 179
sys.path.insert(0, os.path.dirname(HERE))
from generated import write_or_check  # noqa: E402

# Opaque pictures are 5-6-5: a pixel with the top bit of every colour set is
# light (cleared on the display), black is dark (lit).
OPAQUE = {"#": 0x0000, ".": 0xFFFF}
# Transparent pictures are 1-5-5-5 with the top bit meaning "drawn"; the
# drawn colour is written as it is, so white lights a pixel, black clears it.
TRANSPARENT = {"#": 0xFFFF, ".": 0x8000, "-": 0x0000}


def read_picture(path):
    with open(path) as fh:
        lines = fh.read().split("\n")
    head = lines[0].split()
    if len(head) < 2 or head[0] != "kind" or head[1] not in ("opaque", "transparent"):
        raise SystemExit("%s: first line must be 'kind opaque' or 'kind transparent'" % path)
    kind = head[1]
    strip = "strip" in head[2:]
    body = lines[1:]
    while body and body[-1] == "":
        body.pop()
    if strip:
        blocks, cur = [], []
        for line in body + [""]:
            if line == "":
                if cur:
                    blocks.append(cur)
                cur = []
            else:
                cur.append(line)
        height = len(blocks[0])
        for n, b in enumerate(blocks):
            if len(b) != height:
                raise SystemExit("%s: block %d has %d rows, not %d" % (path, n, len(b), height))
        rows = ["".join(b[r] for b in blocks) for r in range(height)]
    else:
        rows = body
    width = len(rows[0])
    allowed = OPAQUE if kind == "opaque" else TRANSPARENT
    for n, row in enumerate(rows):
        if len(row) != width:
            raise SystemExit("%s: row %d is %d wide, not %d" % (path, n, len(row), width))
        for ch in row:
            if ch not in allowed:
                raise SystemExit("%s: row %d: character %r not allowed in a %s picture" % (path, n, ch, kind))
    return kind, rows


def bmp_bytes(kind, rows):
    """A BITMAPV4 file with bit-field masks, 16 bits per pixel, bottom-up rows."""
    height, width = len(rows), len(rows[0])
    table = OPAQUE if kind == "opaque" else TRANSPARENT
    if kind == "opaque":
        masks = (0xF800, 0x07E0, 0x001F, 0x0000)
    else:
        masks = (0x7C00, 0x03E0, 0x001F, 0x8000)
    row_len = 2 * width + (2 if width & 1 else 0)
    pixels = bytearray()
    for row in reversed(rows):
        for ch in row:
            pixels += table[ch].to_bytes(2, "little")
        pixels += bytes(row_len - 2 * width)
    header_len = 14 + 108

    def u16(v):
        return v.to_bytes(2, "little")

    def u32(v):
        return v.to_bytes(4, "little", signed=v < 0)

    out = bytearray(b"BM")
    out += u32(header_len + len(pixels)) + u16(0) + u16(0) + u32(header_len)
    out += u32(108) + u32(width) + u32(height) + u16(1) + u16(16) + u32(3)
    out += u32(len(pixels)) + u32(2835) + u32(2835) + u32(0) + u32(0)
    for m in masks:
        out += u32(m)
    out += b"BGRs"  # colour space: sRGB
    out += bytes(36 + 12)  # end points and gamma, unused with sRGB
    assert len(out) == header_len
    return bytes(out + pixels)


def rle_runs(rows):
    """Run bytes of the picture in cursor order; long runs are split until the
    fixed count is reached, the earliest of the longest first."""
    flat = [1 if ch == "#" else 0 for row in rows for ch in row]
    runs = []
    for p in flat:
        if runs and runs[-1][0] == p and runs[-1][1] < 127:
            runs[-1][1] += 1
        else:
            runs.append([p, 1])
    if len(runs) > USB_RUNS:
        raise SystemExit("usblogo.txt needs %d runs, more than %d" % (len(runs), USB_RUNS))
    while len(runs) < USB_RUNS:
        i = max(range(len(runs)), key=lambda k: (runs[k][1], -k))
        p, n = runs[i]
        runs[i:i + 1] = [[p, n - n // 2], [p, n // 2]]
    return bytes((0x80 if p else 0) | n for p, n in runs)


def usb_header(rows):
    runs = rle_runs(rows)
    w, h = len(rows[0]), len(rows)
    data = bytes([w >> 8, w & 0xFF, h >> 8, h & 0xFF, len(runs) >> 8, len(runs) & 0xFF]) + runs
    lines = ["/* Generated by tools/images/build_images.py from tools/images/src/usblogo.txt. */",
             "static const u8 usb_logo[%d] = {" % len(data)]
    for i in range(0, len(data), 12):
        lines.append("    " + " ".join("0x%02x," % b for b in data[i:i + 12]))
    lines.append("};")
    return ("\n".join(lines) + "\n").encode()


def outputs():
    result = []
    for dirpath, _, files in sorted(os.walk(SRC)):
        for name in sorted(files):
            if not name.endswith(".txt"):
                continue
            path = os.path.join(dirpath, name)
            rel = os.path.relpath(path, SRC)
            kind, rows = read_picture(path)
            if rel == "usblogo.txt":
                result.append((USB_OUT, usb_header(rows)))
            else:
                result.append((os.path.join(DATA, rel[:-4] + ".bmp"), bmp_bytes(kind, rows)))
    return result


def main(argv):
    return write_or_check(outputs(), ROOT, "--check" in argv)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
