"""The DEVO protocol in the real emulator: a model without a fixed id binds by
itself at start-up (the binding dialog shows until the four bind packets are
out, on the protocol timer of the tick), a model with a fixed id goes straight
to the main page, and both keep running and power off cleanly."""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
from harness import Checks, Emulator  # noqa: E402

binary, srcdir = sys.argv[1], sys.argv[2]
t = Checks()

# Four bind packets of 2400 protocol units, one millisecond each on this host.
BIND_S = 4 * 2.4


def prepare(emu, fixed_id):
    os.makedirs(os.path.join(emu.data, "models"), exist_ok=True)
    with open(os.path.join(emu.data, "models", "model1.ini"), "w") as fh:
        fh.write("name=DevoTest\n[radio]\nprotocol=DEVO\nnum_channels=8\n")
        if fixed_id:
            fh.write("fixed_id=%d\n" % fixed_id)
    tx = os.path.join(emu.data, "tx.ini")
    with open(tx) as fh:
        lines = [l for l in fh.read().splitlines() if not l.startswith(("current_model=", "splash_delay="))]
    with open(tx, "w") as fh:
        fh.write("current_model=1\nsplash_delay=0\n" + "\n".join(lines) + "\n")


def run(fixed_id):
    """Frames early in the bind and after it, and how the emulator ended."""
    emu = Emulator(binary, srcdir)
    try:
        prepare(emu, fixed_id)
        emu.start()
        t0 = time.time()
        time.sleep(3.0)
        early = emu.frame()
        time.sleep(max(0.0, t0 + BIND_S + 3.0 - time.time()))
        late = emu.frame()
        emu.power_off()
        status = emu.wait_exit()
        with open(os.path.join(emu.data, "models", "model1.ini")) as fh:
            saved = fh.read()
        return early, late, status, saved, emu.stdout()
    finally:
        emu.close()


auto_early, auto_late, auto_status, auto_saved, auto_out = run(0)
fixed_early, fixed_late, fixed_status, fixed_saved, fixed_out = run(123456)

t.check(auto_early != fixed_early, "the binding dialog shows while the model without fixed id binds")
t.check(auto_late == fixed_late, "after the bind both models show the same main page")
t.check(fixed_early == fixed_late, "a fixed-id model shows no binding dialog")
t.check(sum(map(sum, auto_late)) > 0, "the main page is drawn")
t.check(auto_status == 0 and fixed_status == 0, "both power off with status 0")
t.check("protocol=DEVO" in auto_saved and "protocol=DEVO" in fixed_saved, "the models keep their protocol")
t.check("fixed_id=123456" in fixed_saved, "the fixed id is kept")
t.check("Module is not defined" not in auto_out + fixed_out, "the CYRF6936 module is found")
t.done()
