"""Binding a Hubsan H107 in the real emulator: the model binds at every start,
so the binding box shows at once, without a countdown (the handshake waits
for the quadcopter, which never answers on the emulator's bus); ENT stops the
bind and the main page shows; the model powers off cleanly."""
import os
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
from harness import Checks, Emulator, expect_golden  # noqa: E402

binary, srcdir = sys.argv[1], sys.argv[2]
t = Checks()


def expect(emu, name, what, timeout=10):
    return expect_golden(t, emu, name, what, timeout)


emu = Emulator(binary, srcdir)
emu.defer_start = True
with emu:
    shutil.copy(os.path.join(srcdir, "tests", "e2e", "data", "hubsan_model.ini"),
                os.path.join(emu.data, "models", "model1.ini"))
    tx = os.path.join(emu.data, "tx.ini")
    with open(tx) as fh:
        lines = [l for l in fh.read().splitlines() if not l.startswith(("current_model=", "splash_delay="))]
    with open(tx, "w") as fh:
        fh.write("current_model=1\nsplash_delay=0\n" + "\n".join(lines) + "\n")
    emu.start()
    expect(emu, "dialog_binding_hubsan", "the binding box shows at start, without a countdown", timeout=15)
    time.sleep(1.5)
    expect(emu, "dialog_binding_hubsan", "and stays as it is while the handshake waits")
    emu.hold("Return", 120)
    expect(emu, "main_hubsan", "ENT stops the bind: the main page")
    emu.power_off()
    t.check(emu.wait_exit() == 0, "power-off exits with status 0")
    t.check("Module is not defined" not in emu.stdout(), "the A7105 module is found")
t.done()
