"""A HiSky model in the real emulator binds at every start while it has no
fixed id: the binding box shows with its countdown and closes by itself
after the five bind packets (about 4.5 s, each protocol unit a
millisecond here); given a fixed id the model starts without a bind."""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
from harness import Checks, Emulator, diff_text, expect_golden, read_pbm  # noqa: E402

binary, srcdir = sys.argv[1], sys.argv[2]
t = Checks()
MODEL = """name=HiSky car
type=plane
[radio]
protocol=HiSky
num_channels=6
tx_power=150mW
"""
GOLDEN = os.path.join(srcdir, "tests", "golden")
COUNTDOWN_ROWS = range(28, 40)  # "N seconds left"
dialog = read_pbm(os.path.join(GOLDEN, "page_dialog_binding_hisky.pbm"))


def shows_dialog(frame):
    return all(frame[y] == dialog[y] for y in range(64) if y not in COUNTDOWN_ROWS)


emu = Emulator(binary, srcdir)
emu.defer_start = True
with emu:
    emu.use_model(MODEL)
    path = os.path.join(emu.data, "models", "model1.ini")
    emu.start()
    got = emu.wait_outside(dialog, COUNTDOWN_ROWS, timeout=15)
    t.check(shows_dialog(got), "the binding box shows at start, counting down")
    if not shows_dialog(got):
        print(diff_text(dialog, got))
    expect_golden(t, emu, "main_hisky", "it closes by itself after the bind packets", timeout=15)
    emu.power_off()
    t.check(emu.wait_exit() == 0, "power-off exits with status 0")

    with open(path, "w") as fh:
        fh.write(MODEL.replace("tx_power=150mW\n", "tx_power=150mW\nfixed_id=1234\n"))
    emu.restart()
    expect_golden(t, emu, "main_hisky", "with a fixed id the main page comes without a bind", timeout=15)
    seen = False
    end = time.time() + 5
    while time.time() < end:
        seen = seen or shows_dialog(emu.frame())
        time.sleep(0.2)
    t.check(not seen, "and no binding box shows")
    emu.power_off()
    t.check(emu.wait_exit() == 0, "power-off exits with status 0 again")
    t.check("Module is not defined" not in emu.stdout(), "the nRF24L01 module is found")
t.done()
