"""The bundled Bayang quadcopter in the real emulator: it binds at power-up
(the binding box over the page until the three bind packets are out on the
nRF24L01 module), then flies on its own address, its main page showing the
quad's battery voltage from the telemetry the desktop makes up, and it powers
off cleanly, keeping the model as it was."""
import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
from harness import Checks, Emulator, diff_text, read_pbm  # noqa: E402

binary, srcdir = sys.argv[1], sys.argv[2]
t = Checks()
GOLDEN = os.path.join(srcdir, "tests", "golden")
VOLT_ROWS = range(34, 44)  # the Volt1 box of the model's layout


def golden(name):
    return read_pbm(os.path.join(GOLDEN, "page_%s.pbm" % name))


emu = Emulator(binary, srcdir)
emu.defer_start = True
with emu:
    tx = os.path.join(emu.data, "tx.ini")
    with open(tx) as fh:
        lines = [l for l in fh.read().splitlines() if not l.startswith(("current_model=", "splash_delay="))]
    with open(tx, "w") as fh:
        fh.write("current_model=4\nsplash_delay=0\n" + "\n".join(lines) + "\n")
    model = os.path.join(emu.data, "models", "model4.ini")
    before = open(model).read()
    emu.start()

    # the binding box: its frame and Ok button (the text above counts down)
    seen_box = emu.wait_region(golden("dialog_binding"), range(40, 62), range(2, 126))
    t.check(seen_box, "binding box shown at power-up")

    # after the bind: the model's main page; the voltage box holds a value
    want = golden("main_model4")
    rest = [y for y in range(64) if y not in VOLT_ROWS]
    got = emu.wait_outside(want, VOLT_ROWS, lambda f: any(f[y] != want[y] for y in VOLT_ROWS), timeout=30)
    same = all(got[y] == want[y] for y in rest)
    t.check(same, "the binding box closes itself, leaving the Bayang quad's main page")
    if not same:
        print(diff_text(want, got))
    t.check(any(got[y] != want[y] for y in VOLT_ROWS), "the battery box shows a voltage from telemetry")

    # data packets every 2250 protocol units with telemetry: wait for two hops
    end = time.time() + 15
    hops = set()
    while time.time() < end and len(hops) < 2:
        hops = set(re.findall(r"next chan 0x([0-9a-f]{2}), bind 0, data a5", emu.stdout()))
        time.sleep(0.2)
    t.check(len(hops) >= 2, "data packets follow the bind and hop (%s)" % sorted(hops))
    out = emu.stdout()
    t.check("Module is not defined" not in out, "the nRF24L01 module is found")
    t.check("Trying to switch banks\n" in out, "the chip's bank check ran")
    binds = re.findall(r"next chan 0x00, bind 1, data a3(( [0-9a-f]{2}){14})\n", out)
    t.check(len(binds) == 3, "three bind packets, marked for telemetry (%d)" % len(binds))

    emu.power_off()
    t.check(emu.wait_exit() == 0, "power-off exits with status 0")
    t.check(open(model).read() == before, "the model file is kept as it was")

t.done()
