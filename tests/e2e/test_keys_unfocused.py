"""Keys reach the emulator whatever has the focus: sent to its window while
no widget of it is focused, every key of the map still acts, and Escape is
EXIT, never FLTK's close request (which opened the close dialog)."""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
from harness import Checks, Emulator  # noqa: E402

binary, srcdir = sys.argv[1], sys.argv[2]
t = Checks()


def saw_buttons(emu, bits, timeout=10):
    want = "buttons %05x" % bits
    end = time.time() + timeout
    while want not in emu.stdout() and time.time() < end:
        time.sleep(0.05)
    return want in emu.stdout()


with Emulator(binary, srcdir, probe=True) as emu:
    t.check(emu.wait_readout("raw1", "0.00%"), "started, sticks placed")
    for name, bits in (("Escape", 0x20000), ("Left", 0x01000), ("Right", 0x02000), ("Down", 0x04000),
                       ("Up", 0x08000), ("shift+a", 0x00001)):
        emu.hold_unfocused(name, 150)
        t.check(saw_buttons(emu, bits), "%s reaches the key handler (buttons %05x)" % (name, bits))
    t.check(emu.wait_new_window(1) is None, "Escape opened no close dialog")
    emu.key_unfocused("f", "f")
    t.check(emu.wait_readout("raw1", "-40.00%"), "stick keys move the sticks")
    emu.key_unfocused("x")
    t.check(emu.wait_readout("raw10", "100.00%"), "switch keys move the switches")
    # the window is gone before xdotool's key release: its status is not checked
    subprocess.run(["xdotool", "key", "--window", emu.win, "apostrophe"], env=emu.env,
                   stderr=subprocess.DEVNULL)
    t.check(emu.wait_exit() == 0, "the power key exits 0")
t.done()
