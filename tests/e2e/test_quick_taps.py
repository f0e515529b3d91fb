"""Quick taps: keys pressed and released within a millisecond (the window
system hands both events over at once, between two button scans) still work
as taps, each in its turn: through the menus to the USB page, USB drive mode
on and off, on to the transmitter configuration and back to the main page."""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from harness import Checks, Emulator, expect_golden  # noqa: E402

binary, srcdir = sys.argv[1], sys.argv[2]
t = Checks()


def quick(emu, *keys):
    # xdotool's key: each key down and up at once, 1 ms to the next
    emu.key(*keys, delay_ms=1)


emu = Emulator(binary, srcdir)
emu.defer_start = True
with emu:
    with open(os.path.join(srcdir, "tests", "e2e", "data", "pages_model1.ini")) as fh:
        emu.use_model(fh.read())
    emu.start()
    expect_golden(t, emu, "main_e2e", "the main page")
    quick(emu, "Return", "Down", "Down", "Return")
    expect_golden(t, emu, "usb", "ENTER, DOWN, DOWN, ENTER open the USB page")
    quick(emu, "Return")
    t.check(emu.wait_output("Wait Press\n"), "a quick ENTER switches USB drive mode on")
    quick(emu, "Return")
    t.check(emu.wait_output("Wait Press\nPressed\nWait Release\nReleased\n"), "a quick ENTER switches it off")
    expect_golden(t, emu, "usb", "the page offers USB drive mode again")
    quick(emu, "Escape", "Up", "Return", "Return")
    expect_golden(t, emu, "txcfg", "EXIT, UP, ENTER, ENTER open the transmitter configuration")
    quick(emu, "Escape", "Escape", "Escape")
    expect_golden(t, emu, "main_e2e", "three EXITs go back to the main page")
    emu.power_off()
    t.check(emu.wait_exit() == 0, "power-off exits 0")

t.done()
