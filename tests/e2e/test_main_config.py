"""Main page configuration by keys only: a channel box and a toggle added to
the main page, the toggle's icons chosen, the box moved in the layout
editor; the main page then shows them (pixel-compared), the power key saves
them in the model file's [gui-128x64] section, and after a restart the main
page looks the same."""
import os
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
from harness import Checks, Emulator, expect_golden  # noqa: E402

binary, srcdir = sys.argv[1], sys.argv[2]
t = Checks()
SAVED = ["Battery=100,1", "Small-box=50,30,Ch1", "Toggle=60,31,1,6,0,GEAR"]


def expect(emu, name, what):
    expect_golden(t, emu, name, what)


def tap(emu, key, n=1):
    # one key at a time, each long enough for a button scan to see it
    for _ in range(n):
        emu.hold(key, 120)
        time.sleep(0.15)


def hold(emu, key):
    # the first long press (500 ms) and no key repeat of the X server (660 ms)
    emu.hold(key, 620)
    time.sleep(0.3)


def layout_section(path):
    with open(path) as fh:
        lines = fh.read().splitlines()
    if "[gui-128x64]" not in lines:
        return []
    rest = lines[lines.index("[gui-128x64]") + 1:]
    out = []
    for line in rest:
        if line.startswith("["):
            break
        if line.strip():
            out.append(line.strip())
    return out


emu = Emulator(binary, srcdir)
emu.defer_start = True
with emu:
    model = os.path.join(emu.data, "models", "model1.ini")
    shutil.copy(os.path.join(srcdir, "tests", "e2e", "data", "layout_model1.ini"), model)
    emu.start()
    expect(emu, "main_layout_e2e_start", "the main page of the model after the splash")

    tap(emu, "Return", 2)  # main menu, model menu
    tap(emu, "Up")         # its last entry: Main page config
    tap(emu, "Return")

    tap(emu, "Down", 6)    # to "Add" with Small-box chosen
    tap(emu, "Return")
    tap(emu, "Right", 5)   # the box's source: Timer1-4, then Ch1
    tap(emu, "Down", 6)    # the element type
    tap(emu, "Right", 2)   # Toggle
    tap(emu, "Down")
    tap(emu, "Return")
    tap(emu, "Down", 2)    # the toggle's switch
    tap(emu, "Right", 12)  # GEAR
    expect(emu, "maincfg_e2e_added", "the list shows the new box on Ch1 and the toggle on GEAR")

    tap(emu, "Up")         # the toggle's name opens its icon page
    tap(emu, "Return")
    tap(emu, "Right", 3)   # Revert, icon 0, icon 1
    tap(emu, "Return")
    tap(emu, "Down")       # position 1
    tap(emu, "Right", 5)   # icon 6
    tap(emu, "Return")
    expect(emu, "tgledit_e2e", "the toggle icon page shows the two icons chosen")
    tap(emu, "Escape")

    hold(emu, "Return")    # the layout editor
    tap(emu, "Down")       # the box, after the battery
    tap(emu, "Return")
    tap(emu, "Right", 10)
    tap(emu, "Up", 2)
    expect(emu, "layout_e2e_moved", "the layout editor shows the box moved")
    tap(emu, "Escape", 2)  # put it down, back to the list
    hold(emu, "Escape")    # back to the main page
    expect(emu, "main_layout_e2e", "the main page shows the box and the toggle's position-0 icon")
    tap(emu, "z")          # GEAR to position 1
    expect(emu, "main_layout_e2e_gear1", "the toggle follows the switch with the chosen icon")
    tap(emu, "z")

    emu.power_off()
    t.check(emu.wait_exit() == 0, "power key exits with status 0")
    saved = layout_section(model)
    t.check(saved == SAVED, "the model file's [gui-128x64] holds them: %s" % saved)

    emu.restart()
    expect(emu, "main_layout_e2e", "after the restart the main page looks the same")
    emu.power_off()
    t.check(emu.wait_exit() == 0, "power key exits with status 0 again")
    t.check(layout_section(model) == SAVED, "the second power-off leaves the saved layout as it was")
t.done()
