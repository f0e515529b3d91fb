"""The USB picture of start-up on the real emulator's screen: started without
a data directory, the emulator shows it and waits for the power switch."""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from harness import Checks, Emulator, diff_text, read_pbm  # noqa: E402

binary, srcdir = sys.argv[1], sys.argv[2]
t = Checks()
want = read_pbm(os.path.join(srcdir, "tests", "golden", "screen_usblogo.pbm"))

with Emulator(binary, srcdir, datadir=False) as emu:
    t.check(emu.wait_output("Changing directory to: 'filesystem/devo12e'\n"), "tries the data directory")
    got = emu.wait_frame(want, timeout=10)
    same = got == want
    t.check(same, "USB picture on screen, pixel for pixel")
    if not same:
        print(diff_text(want, got))
    lit = sum(map(sum, got))
    t.check(lit > 1000, "picture has %d lit pixels" % lit)
    t.check(emu.wait_exit(timeout=1.0) is None, "stays in USB mode")
    t.check(emu.wait_frame(want, timeout=2) == want, "picture still there a moment later")
    emu.power_off()
    t.check(emu.wait_exit() == 0, "power switch ends USB mode with status 0")
    t.check(not os.path.exists(os.path.join(emu.work, "filesystem")), "nothing written")

t.done()
