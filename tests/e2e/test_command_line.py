"""The window program's command line: --help and --version answer and exit
without a window; --mute starts the emulator without opening the sound
device (a PCM that would capture every sample stays silent through the
start-up tune and a tone request); an unknown option is refused."""
import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
from harness import Checks, Emulator  # noqa: E402

binary, srcdir = sys.argv[1], sys.argv[2]
t = Checks()

p = subprocess.run([binary, "--help"], capture_output=True, text=True, timeout=10, env={"PATH": os.environ["PATH"]})
t.check(p.returncode == 0 and "Usage: emu_devo12e" in p.stdout and "--mute" in p.stdout, "--help, without a display")
p = subprocess.run([binary, "--version"], capture_output=True, text=True, timeout=10)
t.check(p.returncode == 0 and re.match(r"emu_devo12e-[0-9a-f]{7}\n$", p.stdout), "--version: " + p.stdout.strip())
p = subprocess.run([binary, "--loud"], capture_output=True, text=True, timeout=10)
t.check(p.returncode == 2 and "unknown option '--loud'" in p.stderr and "--help" in p.stderr,
        "an unknown option: status 2 and a hint")

emu_ = Emulator(binary, srcdir, probe=True, args=["--mute"])
emu_.defer_start = True
with emu_ as emu:
    raw = emu.capture_sound()
    emu.start()
    t.check(emu.wait_output("Sound off (--mute)"), "the console says the sound is off")
    t.check(emu.wait_readout("raw3", "0.00%"), "the emulator runs (sticks placed)")
    emu.key("F9")  # test build: 440 Hz for 500 ms
    time.sleep(1.0)
    emu.power_off()
    t.check(emu.wait_exit() == 0, "exits 0")
    size = os.path.getsize(raw) if os.path.exists(raw) else 0
    t.check(size == 0, "nothing reached the sound device (%d bytes)" % size)

t.done()
