"""The bundled AFHDS-2A example model in the real emulator: it starts on its
protocol (the A7105 module of the bundled hardware file is found and set up),
shows its main page with the receiver's voltage and signal strength boxes
(no report yet, so both shown as stale), and powers off cleanly without
rewriting its unchanged file."""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from harness import Checks, Emulator, diff_text, read_pbm  # noqa: E402

binary, srcdir = sys.argv[1], sys.argv[2]
t = Checks()
want = read_pbm(os.path.join(srcdir, "tests", "golden", "page_main_model5.pbm"))
model = os.path.join("models", "model5.ini")

emu = Emulator(binary, srcdir)
emu.defer_start = True
with emu:
    tx = os.path.join(emu.data, "tx.ini")
    with open(tx) as fh:
        lines = [l for l in fh.read().splitlines() if not l.startswith(("current_model=", "splash_delay="))]
    with open(tx, "w") as fh:
        fh.write("current_model=5\nsplash_delay=0\n" + "\n".join(lines) + "\n")
    with open(os.path.join(emu.data, model), "rb") as fh:
        before = fh.read()
    before_mtime = os.stat(os.path.join(emu.data, model)).st_mtime_ns
    emu.start()
    got = emu.wait_frame(want, timeout=15)
    t.check(got == want, "the AFHDS-2A plane's main page")
    if got != want:
        print(diff_text(want, got))
    t.check(emu.wait_output("Manufacturer id: "), "the protocol started and derived its ids")
    emu.power_off()
    status = emu.wait_exit()
    t.check(status == 0, "power-off exits with status 0")
    out = emu.stdout()
    t.check("Module is not defined" not in out, "the A7105 module is found")
    with open(os.path.join(emu.data, model), "rb") as fh:
        after = fh.read()
    t.check(after == before and os.stat(os.path.join(emu.data, model)).st_mtime_ns == before_mtime,
            "the unchanged model file is not rewritten")
t.done()
