"""The bundled FrSky X motor glider in the real emulator: it starts on its
protocol (the CC2500 module of the bundled hardware file is found), its main
page shows altitude, current, the lowest cell and the receiver's RSSI from the
telemetry the desktop plays back; the user binds a receiver from the model
setup page (the Bind button; the binding box has no countdown and closes by
itself once the bind packets are out); the model powers off cleanly without
rewriting its unchanged file."""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
from harness import Checks, Emulator, diff_text, read_pbm  # noqa: E402

binary, srcdir = sys.argv[1], sys.argv[2]
t = Checks()
GOLDEN = os.path.join(srcdir, "tests", "golden")
BOX_ROWS = range(34, 54)  # the four telemetry boxes of the model's layout
DIALOG_ROWS, DIALOG_COLS = range(3, 61), range(3, 125)  # inside the binding box's frame


def golden(name):
    return read_pbm(os.path.join(GOLDEN, "page_%s.pbm" % name))


emu = Emulator(binary, srcdir)
emu.defer_start = True
with emu:
    model = os.path.join(emu.data, "models", "model6.ini")
    with open(model) as fh:
        emu.use_model(fh.read(), 6)
    with open(model, "rb") as fh:
        before = fh.read()
    before_mtime = os.stat(model).st_mtime_ns
    emu.start()

    # the main page; the boxes fill from the played-back telemetry (a stale
    # value is drawn inverted, so a fresh one shows as a white box)
    want = golden("main_model6")
    rest = [y for y in range(64) if y not in BOX_ROWS]

    def fresh(frame):  # the left column's boxes white with dark digits
        return sum(frame[y][x] for y in BOX_ROWS for x in range(14, 58)) < 150

    got = emu.wait_outside(want, BOX_ROWS, fresh, timeout=20)
    same = all(got[y] == want[y] for y in rest)
    t.check(same, "the FrSky X glider's main page")
    if not same:
        print(diff_text(want, got))
    t.check(any(got[y] != want[y] for y in BOX_ROWS), "the telemetry boxes show received values")

    # Model menu, Model setup, down to the Bind button beside the protocol
    emu.tap("Return", "Return", "Return")
    time.sleep(0.5)
    emu.tap(*["Down"] * 7)
    time.sleep(0.5)
    setup = emu.frame()
    emu.tap("Return")
    seen = emu.wait_region(golden("dialog_binding_frskyx"), DIALOG_ROWS, DIALOG_COLS, timeout=5)
    t.check(seen, "the binding box, without a countdown")
    started = time.time()
    back = emu.wait_frame(setup, timeout=15)
    took = time.time() - started
    t.check(back == setup, "the box closes by itself and the model setup shows again")
    t.check(took > 3, "after the 50 bind packets, 90 units apart (%.1f s)" % took)

    emu.tap("Escape", "Escape", "Escape")
    emu.power_off()
    t.check(emu.wait_exit() == 0, "power-off exits with status 0")
    out = emu.stdout()
    t.check("Module is not defined" not in out, "the CC2500 module is found")
    with open(model, "rb") as fh:
        after = fh.read()
    t.check(after == before and os.stat(model).st_mtime_ns == before_mtime,
            "the unchanged model file is not rewritten")
t.done()
