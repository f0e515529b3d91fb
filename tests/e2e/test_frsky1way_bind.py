"""Binding a Frsky-V8 receiver in the real emulator: a model on Frsky-V8 (one
of the scenario models) starts without a bind, its id and CRC seed on the
console; the model setup page offers "Bind" (the protocol binds only when
asked); Bind shows the binding box without a countdown (200 bind packets take
hours at a millisecond a unit), ENT closes it and the setup page shows again;
the model powers off cleanly without rewriting its unchanged file."""
import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
from harness import Checks, Emulator, expect_golden, read_pbm  # noqa: E402

binary, srcdir = sys.argv[1], sys.argv[2]
t = Checks()
GOLDEN = os.path.join(srcdir, "tests", "golden")
DIALOG_ROWS, DIALOG_COLS = range(3, 61), range(3, 125)  # inside the binding box's frame


def golden(name):
    return read_pbm(os.path.join(GOLDEN, "page_%s.pbm" % name))


def expect(emu, name, what, timeout=10):
    return expect_golden(t, emu, name, what, timeout)


emu = Emulator(binary, srcdir)
emu.defer_start = True
with emu:
    with open(os.path.join(srcdir, "tests", "scenarios", "models", "frsky1way.ini")) as fh:
        emu.use_model(fh.read())
    model = os.path.join(emu.data, "models", "model1.ini")
    with open(model, "rb") as fh:
        before = fh.read()
    before_mtime = os.stat(model).st_mtime_ns
    emu.start()
    expect(emu, "main_frsky1way", "the model's main page, no binding box", timeout=15)
    t.check(re.search(r"^[0-9a-f]{4} - [0-9a-f]{2}$", emu.stdout(), re.M) is not None,
            "the id and seed on the console")

    # Model menu, Model setup, down to the button beside the protocol
    emu.tap("Return", "Return", "Return")
    time.sleep(0.5)
    emu.tap(*["Down"] * 7)
    expect(emu, "model_setup_frsky1way", "the setup page offers Bind for Frsky-V8")
    emu.tap("Return")
    seen = emu.wait_region(golden("dialog_binding_frsky1way"), DIALOG_ROWS, DIALOG_COLS, timeout=5)
    t.check(seen, "the binding box, without a countdown")
    time.sleep(1.5)
    seen = emu.wait_region(golden("dialog_binding_frsky1way"), DIALOG_ROWS, DIALOG_COLS, timeout=1)
    t.check(seen, "and it stays while the bind packets go out")
    emu.tap("Return")
    expect(emu, "model_setup_frsky1way", "ENT closes the box: the setup page again")

    emu.tap("Escape", "Escape", "Escape")
    emu.power_off()
    t.check(emu.wait_exit() == 0, "power-off exits with status 0")
    out = emu.stdout()
    t.check("Module is not defined" not in out, "the CC2500 module is found")
    t.check(len(re.findall(r"^[0-9a-f]{4} - [0-9a-f]{2}$", out, re.M)) == 2, "started twice: at power-on and by Bind")
    with open(model, "rb") as fh:
        after = fh.read()
    t.check(after == before and os.stat(model).st_mtime_ns == before_mtime,
            "the unchanged model file is not rewritten")
t.done()
