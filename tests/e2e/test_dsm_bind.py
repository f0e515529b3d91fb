"""Binding the bundled DSMX trainer plane (model 7) in the real emulator: the
model page's button reads Bind (DSM binds only when asked); pressing it opens
the binding box, which stays while the bind packet and the channel selection
go out (a millisecond per protocol unit here: about 30 s) and closes once the
first data packet finds the aileron stick moved; the model page is back as it
was; power-off exits 0."""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
from harness import Checks, Emulator, diff_text  # noqa: E402

binary, srcdir = sys.argv[1], sys.argv[2]
t = Checks()

emu = Emulator(binary, srcdir)
emu.defer_start = True
with emu:
    with open(os.path.join(emu.data, "models", "model7.ini")) as fh:
        emu.use_model(fh.read(), 7)
    emu.start()
    t.check(emu.wait_output("Changing directory"), "the emulator started")
    time.sleep(2)
    # Model menu, Model setup, down to the Bind button beside the protocol
    emu.tap("Return", "Return", "Return")
    emu.tap(*["Down"] * 7)
    setup = emu.frame()
    emu.tap("Return")
    time.sleep(0.5)
    t.check(emu.frame() != setup, "Bind opens the binding box")
    time.sleep(3)
    t.check(emu.frame() != setup, "the box stays while no stick has moved")
    # the aileron two steps (40 % of the read-out's scale): more than the 15 %
    # of the stick's whole travel a bind watches for
    emu.tap("r", "r")
    got = emu.wait_frame(setup, timeout=45)
    t.check(got == setup, "the box closes once the first data packet finds the stick moved")
    if got != setup:
        print(diff_text(setup, got))
    emu.power_off()
    t.check(emu.wait_exit() == 0, "power-off exits with status 0")
t.done()
