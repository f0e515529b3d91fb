"""A WK2601 helicopter in the real emulator: it binds at every start, so the
binding box shows while its three bind packets go out (2800 protocol units
each, a millisecond apart here) and closes by itself; the main page stays
after it; the protocol found its three channels; power-off exits 0 and the
unchanged model file is not rewritten."""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
from harness import Checks, Emulator  # noqa: E402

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

BIND_S = 3 * 2.8

binary, srcdir = sys.argv[1], sys.argv[2]
t = Checks()
emu = Emulator(binary, srcdir)
emu.defer_start = True
with emu:
    emu.use_model(MODEL)
    path = os.path.join(emu.data, "models", "model1.ini")
    before = os.stat(path).st_mtime_ns
    emu.start()
    t.check(emu.wait_output("Radio Channels: 04 08 0c\n"), "the protocol started on the scan's channels")
    t0 = time.time()
    time.sleep(2.0)
    binding = emu.frame()
    time.sleep(max(0.0, t0 + BIND_S + 2.0 - time.time()))
    after = emu.frame()
    time.sleep(3.0)
    later = emu.frame()
    t.check(binding != after, "the binding box shows while the bind packets go out, then closes")
    t.check(after == later, "the main page stays: the bind does not come back")
    t.check(sum(map(sum, after)) > 0, "the main page is drawn")
    emu.power_off()
    t.check(emu.wait_exit() == 0, "power-off exits with status 0")
    t.check(os.stat(path).st_mtime_ns == before, "the unchanged model file is not rewritten")
    t.check("Module is not defined" not in emu.stdout(), "the CYRF6936 module is found")
t.done()
