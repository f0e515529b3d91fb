"""The window's read-outs show their whole values: "-100.00%" in a channel or
raw-input field ends before the field's right edge instead of being cut."""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from harness import Checks, Emulator  # noqa: E402

binary, srcdir = sys.argv[1], sys.argv[2]
t = Checks()

# Fields at their places in the window (left, top); each is 15 pixels high.
FIELDS = {"ch3": (316, 283), "raw2": (366, 25)}


def text_margin(grab, left, top):
    """Clear columns between the text's last dark pixel and the field's inner
    right edge, and the count of dark pixels of the text."""
    w, h, rgb = grab

    def px(x, y):
        i = (y * w + x) * 3
        return rgb[i] + rgb[i + 1] + rgb[i + 2]

    # the row just inside the top border holds no text: white up to the edge
    x = left + 3
    while x < w and px(x, top + 2) > 3 * 0xE0:
        x += 1
    inner_right = x - 1
    last, dark = -1, 0
    for y in range(top + 3, top + 13):
        for x in range(left + 2, inner_right + 1):
            if px(x, y) < 3 * 0x80:
                dark += 1
                last = max(last, x)
    return inner_right - last, dark


with Emulator(binary, srcdir, probe=True) as emu:
    # the bundled heli at start-up: throttle stick low, Ch3 at -100 %
    t.check(emu.wait_readout("raw2", "-100.00%"), "raw input 2 shows -100.00%")
    t.check(emu.wait_readout("ch3", "-100.00%"), "channel 3 shows -100.00%")
    grab = emu.grab()
    for name, (left, top) in FIELDS.items():
        margin, dark = text_margin(grab, left, top)
        t.check(dark > 20, "%s: its text is drawn" % name)
        t.check(margin >= 2, "%s: -100.00%% ends %d columns before the field's edge" % (name, margin))
    emu.power_off()
    t.check(emu.wait_exit() == 0, "power-off exits 0")
t.done()
