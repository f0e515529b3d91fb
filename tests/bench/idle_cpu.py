"""CPU use of the emulator idling under Xvfb: on its main loop with the
bundled current model (a DEVO model), with "none" a model without protocol,
or with "usb" in USB drive mode (the USB page waiting for ENTER outside the
main loop).
Usage: python3 tests/bench/idle_cpu.py build/emu_devo12e . [SECONDS] [none|usb]"""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "e2e"))
from harness import Emulator  # noqa: E402

binary, srcdir = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
seconds = float(sys.argv[3]) if len(sys.argv) > 3 else 30.0
usb = "usb" in sys.argv[4:]
none = "none" in sys.argv[4:]
tick = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as fh:
        fields = fh.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / float(tick)


emu = Emulator(binary, srcdir)
if usb or none:
    emu.use_model("name=Idle\n[radio]\nprotocol=None\n")  # no binding box to wait for
emu.start()
try:
    emu.wait_output("Changing directory")
    time.sleep(2.0)  # past start-up
    if usb:
        # main menu, its third entry (USB), drive mode on
        emu.tap("Return", "Down", "Down", "Return")
        time.sleep(0.5)
        emu.tap("Return")
        if not emu.wait_output("Wait Press", timeout=10):
            sys.exit("the USB page did not enter drive mode:\n" + emu.stdout()[-1500:])
    c0, t0 = cpu_seconds(emu.proc.pid), time.time()
    time.sleep(seconds)
    c1, t1 = cpu_seconds(emu.proc.pid), time.time()
    emu.power_off()
    emu.wait_exit()
finally:
    emu.close()
print("emulator %s over %.0f s: %.2f %% of one core"
      % ("in USB drive mode" if usb else "idle without protocol" if none else "idle", t1 - t0,
         100.0 * (c1 - c0) / (t1 - t0)))
