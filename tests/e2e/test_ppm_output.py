"""A PPM model in the real emulator: the trainer port's frames show on the
console (the desktop has no PPM port), one width per channel from the model's
default options; moving the aileron stick to the right end widens channel 1
to 1500 us; at power-off the model keeps the options it was given."""
import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
from harness import Checks, Emulator  # noqa: E402

MODEL = """name=Trainer
type=plane
mixermode=advanced
[radio]
protocol=PPM
num_channels=4
tx_power=150mW

[channel1]
template=simple
[mixer]
src=AIL
dest=Ch1
[channel2]
template=simple
[mixer]
src=ELE
dest=Ch2
[channel4]
template=simple
[mixer]
src=RUD
dest=Ch4
"""

binary, srcdir = sys.argv[1], sys.argv[2]
t = Checks()


def frames(emu):
    return re.findall(r"PPM: low=(\d+) ((?:\d{4} )*)\n", emu.stdout())


def wait_frame(emu, want, timeout=30):
    """Waits for a frame whose widths are `want` (a list of ints)."""
    end = time.time() + timeout
    while time.time() < end:
        for low, widths in frames(emu):
            if [int(w) for w in widths.split()] == want:
                return int(low)
        time.sleep(0.1)
    return None


emu = Emulator(binary, srcdir)
emu.defer_start = True
with emu:
    emu.use_model(MODEL)
    emu.start()
    t.check(wait_frame(emu, [1100, 1100, 1100, 1100]) == 400,
            "frames of four centred channels, 400 us apart (the default options)")
    emu.tap(*["r"] * 5)
    t.check(wait_frame(emu, [1500, 1100, 1100, 1100]) == 400, "aileron at the right end: channel 1 is 1500 us")
    emu.power_off()
    t.check(emu.wait_exit() == 0, "power-off exits with status 0")
    with open(os.path.join(emu.data, "models", "model1.ini")) as fh:
        saved = fh.read()
    for line in ("protocol=PPM", "Center PW=1100", "Delta PW=400", "Notch PW=400", "Frame Size=22500"):
        t.check(line in saved.splitlines(), "the saved model holds " + line)
t.done()
