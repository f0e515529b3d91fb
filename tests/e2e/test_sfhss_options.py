"""The S-FHSS frequency trims in the real emulator: a model on S-FHSS (one of
the scenario models) starts without a binding box; the model setup page
offers "Re-Init" (the protocol binds by itself); ENTER on the protocol opens
its options, "Freq-Fine" and "Freq-Coarse"; the coarse trim is stepped from
2 to 5; after power-off the model file holds the new value beside the
protocol and its fixed id."""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from harness import Checks, Emulator, expect_golden  # noqa: E402

binary, srcdir = sys.argv[1], sys.argv[2]
t = Checks()


def expect(emu, name, what, timeout=10):
    return expect_golden(t, emu, name, what, timeout)


emu = Emulator(binary, srcdir)
emu.defer_start = True
with emu:
    with open(os.path.join(srcdir, "tests", "scenarios", "models", "sfhss.ini")) as fh:
        text = fh.read()
    emu.use_model(text)
    emu.start()
    emu.tap("Return", "Return", "Return")
    emu.tap(*["Down"] * 6)
    expect(emu, "model_setup_sfhss", "the setup page: S-FHSS with Re-Init", timeout=15)
    emu.tap("Return", "Down", "Right", "Right", "Right")
    expect(emu, "model_protocfg_sfhss", "its options: Freq-Fine -3, Freq-Coarse stepped to 5")
    emu.tap("Escape", "Escape", "Escape", "Escape")
    emu.power_off()
    t.check(emu.wait_exit() == 0, "power-off exits with status 0")
    with open(os.path.join(emu.data, "models", "model1.ini")) as fh:
        after = fh.read()
    t.check("[protocol_opts]\nFreq-Fine=-3\nFreq-Coarse=5\n" in after, "the model file holds Freq-Coarse=5")
    t.check("protocol=S-FHSS\n" in after and "fixed_id=123456\n" in after, "and the protocol and its fixed id")
    t.check("Module is not defined" not in emu.stdout(), "the CC2500 module is found")
t.done()
