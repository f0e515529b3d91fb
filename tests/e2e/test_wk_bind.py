"""A WK2601 helicopter in the real emulator: it binds at every start, so the
binding box shows while its three bind packets go out (2800 protocol units
each, a millisecond apart here) and closes by itself; the main page stays
after it; the protocol found its three channels; power-off exits 0 and the
unchanged model file is not rewritten."""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
from harness import Checks, Emulator, diff_text, expect_golden, read_pbm  # noqa: E402

MODEL = """name=WkHeli
type=heli
mixermode=advanced
[radio]
protocol=WK2601
num_channels=7
tx_power=150mW

[protocol_opts]
Chan mode=Heli
COL Inv=Inverted
COL Limit=40
"""

binary, srcdir = sys.argv[1], sys.argv[2]
GOLDEN = os.path.join(srcdir, "tests", "golden")
COUNTDOWN_ROWS = range(28, 40)  # "N seconds left"
dialog = read_pbm(os.path.join(GOLDEN, "page_dialog_binding_wk2601.pbm"))


def shows_dialog(frame):
    return all(frame[y] == dialog[y] for y in range(64) if y not in COUNTDOWN_ROWS)


t = Checks()
emu = Emulator(binary, srcdir)
emu.defer_start = True
with emu:
    emu.use_model(MODEL)
    path = os.path.join(emu.data, "models", "model1.ini")
    before = os.stat(path).st_mtime_ns
    emu.start()
    t.check(emu.wait_output("Radio Channels: 04 08 0c\n"), "the protocol started on the scan's channels")
    started = time.time()
    got = emu.wait_outside(dialog, COUNTDOWN_ROWS, timeout=15)
    t.check(shows_dialog(got), "the binding box shows while the bind packets go out, counting down")
    if not shows_dialog(got):
        print(diff_text(dialog, got))
    # the three packets take about 8.4 s here: the sticks resting where they
    # started, nothing ends the bind before its second packet (5.6 s)
    stays = True
    while time.time() < started + 5.0:
        stays = stays and shows_dialog(emu.frame())
        time.sleep(0.2)
    t.check(stays, "the box stays for the bind packets: untouched sticks do not end it")
    expect_golden(t, emu, "main_wk2601", "it closes by itself: the model's main page", timeout=20)
    # the bind does not come back
    seen = False
    end = time.time() + 3
    while time.time() < end:
        seen = seen or shows_dialog(emu.frame())
        time.sleep(0.2)
    t.check(not seen, "the main page stays: no binding box again")
    emu.power_off()
    t.check(emu.wait_exit() == 0, "power-off exits with status 0")
    t.check(os.stat(path).st_mtime_ns == before, "the unchanged model file is not rewritten")
    t.check("Module is not defined" not in emu.stdout(), "the CYRF6936 module is found")
t.done()
