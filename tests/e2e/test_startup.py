"""Start-up and power-off of the real emulator."""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from harness import Checks, Emulator  # noqa: E402

binary, srcdir = sys.argv[1], sys.argv[2]
t = Checks()

with Emulator(binary, srcdir) as emu:
    t.check(emu.wait_output("Start\n"), "prints Start")
    t.check(emu.wait_output("Changing directory to: 'filesystem/devo12e'\n"), "enters the data directory")
    before = sorted(os.listdir(emu.data))
    emu.power_off()
    t.check(emu.wait_exit() == 0, "power-off key exits with status 0")
    t.check(os.path.isdir(emu.data), "data directory still there")

# No data directory: the USB picture path waits for the power switch.
with Emulator(binary, srcdir, datadir=False) as emu:
    t.check(emu.wait_output("Changing directory to: 'filesystem/devo12e'\n"), "tries the data directory")
    t.check(emu.wait_exit(timeout=1.0) is None, "USB mode keeps running")
    emu.power_off()
    t.check(emu.wait_exit() == 0, "USB mode exits with status 0 on power-off")
    t.check(not os.path.exists(os.path.join(emu.work, "filesystem")), "USB mode writes no settings")

# The close dialog in that mode: "Save & Exit" has nothing to save, since no
# settings were read (it must not write a record of zeros into the working
# directory), and both buttons end with status 0.
for button, what in (("Escape", "Save & Exit"), ("Return", "Exit")):
    with Emulator(binary, srcdir, datadir=False) as emu:
        t.check(emu.wait_output("Changing directory to: 'filesystem/devo12e'\n"), "USB mode for the close dialog")
        emu.close_window()
        dlg = emu.wait_new_window()
        t.check(dlg is not None, "closing the window in USB mode opens the dialog")
        if dlg:
            emu.key_in(dlg, button)
        t.check(emu.wait_exit() == 0, "'%s' in USB mode ends with status 0" % what)
        left = sorted(f for f in os.listdir(emu.work) if f != "stdout.txt")
        t.check(left == [], "'%s' in USB mode writes nothing (found %s)" % (what, left))

t.done()
