"""CPU use of the emulator idling on its main loop under Xvfb.
Usage: python3 tests/bench/idle_cpu.py build/emu_devo12e . [SECONDS]"""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "e2e"))
from harness import Emulator  # noqa: E402

binary, srcdir = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
seconds = float(sys.argv[3]) if len(sys.argv) > 3 else 30.0
tick = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as fh:
        fields = fh.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / float(tick)


with Emulator(binary, srcdir) as emu:
    emu.wait_output("Changing directory")
    time.sleep(2.0)  # past start-up
    c0, t0 = cpu_seconds(emu.proc.pid), time.time()
    time.sleep(seconds)
    c1, t1 = cpu_seconds(emu.proc.pid), time.time()
    emu.power_off()
    emu.wait_exit()
print("emulator idle over %.0f s: %.2f %% of one core" % (t1 - t0, 100.0 * (c1 - c0) / (t1 - t0)))
