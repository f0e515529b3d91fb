"""Ctrl+C, closing the terminal and logging out (SIGINT, SIGHUP, SIGTERM)
save what changed, as the power switch does, and exit 0; nothing unchanged
is rewritten."""
import os
import signal
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
from harness import Checks, Emulator  # noqa: E402

binary, srcdir = sys.argv[1], sys.argv[2]
t = Checks()


def read(path):
    with open(path, "rb") as fh:
        return fh.read()


def started(emu):
    # the sticks are placed (aileron centred) on the first main-loop pass
    return emu.wait_output("Changing directory") and emu.wait_readout("raw1", "0.00%")


for sig in (signal.SIGINT, signal.SIGHUP, signal.SIGTERM):
    name = signal.Signals(sig).name
    with Emulator(binary, srcdir, probe=True) as emu:
        model = os.path.join(emu.data, "models", "model1.ini")
        tx = os.path.join(emu.data, "tx.ini")
        tx_before = read(tx)
        t.check(started(emu), "%s: started" % name)
        # shift+q: the left vertical trim's + button, trim1 of the bundled heli
        for _ in range(2):
            emu.key("shift+q")
            time.sleep(0.15)
        emu.proc.send_signal(sig)
        t.check(emu.wait_exit() == 0, "%s: exits 0" % name)
        t.check("[trim1]\nsrc=LEFT_V\npos=TRIMLV+\nneg=TRIMLV-\nvalue=2,0,0\n" in read(model).decode(),
                "%s: the moved trim is saved" % name)
        t.check(read(tx) == tx_before, "%s: the unchanged tx.ini is left as it was" % name)
        t.check("Signal %d: powering off" % sig in emu.stdout(), "%s: the console says why" % name)

# Nothing changed: the signal rewrites nothing.
with Emulator(binary, srcdir, probe=True) as emu:
    model = os.path.join(emu.data, "models", "model1.ini")
    old = os.stat(model).st_mtime_ns
    t.check(started(emu), "unchanged: started")
    emu.proc.send_signal(signal.SIGTERM)
    t.check(emu.wait_exit() == 0, "unchanged: exits 0")
    t.check(os.stat(model).st_mtime_ns == old, "unchanged: the model file is not rewritten")
t.done()
