"""ENTER (Return) held while the emulator starts enters USB mode: the USB
picture stays until the power switch, and no settings file is read or
written. The key's state is read at start-up, since X sends no key event
for a key already held when the window appears."""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(__file__))
from harness import Checks, Emulator, diff_text, read_pbm  # noqa: E402

binary, srcdir = sys.argv[1], sys.argv[2]
t = Checks()
want = read_pbm(os.path.join(srcdir, "tests", "golden", "screen_usblogo.pbm"))


def snapshot(root):
    files = {}
    for d, _, names in os.walk(root):
        for n in names:
            p = os.path.join(d, n)
            files[p] = (os.stat(p).st_mtime_ns, os.stat(p).st_size)
    return files


with Emulator(binary, srcdir, held=("Return",)) as emu:
    before = snapshot(emu.data)
    t.check(emu.wait_output("Start\n"), "started")
    got = emu.wait_frame(want, timeout=10)
    same = got == want
    t.check(same, "USB picture on screen, pixel for pixel")
    if not same:
        print(diff_text(want, got))
    subprocess.run(["xdotool", "keyup", "Return"], env=emu.env, check=True)
    t.check(emu.wait_exit(timeout=1.0) is None, "stays in USB mode after ENTER is let go")
    t.check(emu.frame() == want, "the picture is still there")
    emu.power_off()
    t.check(emu.wait_exit() == 0, "the power switch ends USB mode with status 0")
    t.check("Start\n" in emu.stdout() and "Changing directory" not in emu.stdout(),
            "the data directory was not entered")
    t.check(snapshot(emu.data) == before, "no settings file written")

# Without Return held, the same start goes to the splash and the main page.
with Emulator(binary, srcdir) as emu:
    t.check(emu.wait_output("Changing directory to: 'filesystem/devo12e'\n"), "enters the data directory")
    t.check(emu.wait_frame(want, timeout=2) != want, "no USB picture")
    emu.power_off()
    t.check(emu.wait_exit() == 0, "exits 0")
t.done()
