"""Saving the model at power-off and through the close dialog: a changed
model is written, an unchanged one is left untouched."""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
from harness import Checks, Emulator  # noqa: E402

binary, srcdir = sys.argv[1], sys.argv[2]
t = Checks()


def model_path(emu, n=1):
    return os.path.join(emu.data, "models", "model%d.ini" % n)


def read(path):
    with open(path, "rb") as fh:
        return fh.read()


def started(emu):
    # the sticks are placed (aileron centred) on the first main-loop pass
    return emu.wait_output("Changing directory") and emu.wait_readout("raw1", "0.00%")


def trim_up(emu, times):
    # shift+q is the left vertical trim's + button: trim1 of the bundled models
    for _ in range(times):
        emu.key("shift+q")
        time.sleep(0.15)


def leftovers(emu):
    return [f for f in os.listdir(os.path.join(emu.data, "models")) if f.endswith(".tmp")]


# Unchanged model, power-off key: the file is not rewritten.
with Emulator(binary, srcdir, probe=True) as emu:
    path = model_path(emu)
    before = read(path)
    old = os.stat(path).st_mtime_ns
    t.check(started(emu), "started on model 1")
    time.sleep(0.5)
    emu.power_off()
    t.check(emu.wait_exit() == 0, "power-off exits 0")
    t.check(read(path) == before and os.stat(path).st_mtime_ns == old, "unchanged model left untouched")
    t.check(not leftovers(emu), "no temporary file left")

# A trim moved, power-off key: the model is saved with the new trim value.
with Emulator(binary, srcdir, probe=True) as emu:
    path = model_path(emu)
    t.check(started(emu), "started for the trim change")
    trim_up(emu, 3)
    emu.power_off()
    t.check(emu.wait_exit() == 0, "power-off exits 0 after the change")
    text = read(path).decode()
    t.check("[trim1]\nsrc=LEFT_V\npos=TRIMLV+\nneg=TRIMLV-\nvalue=3,0,0\n" in text, "trim value saved")
    t.check(text.startswith("name=Heli 120\n"), "the rest of the model is kept")
    t.check(not leftovers(emu), "no temporary file left")

# The close dialog: "Save & Exit" saves the change, "Exit" drops it.
for button, what, saved in (("Escape", "Save & Exit", True), ("Return", "Exit", False)):
    with Emulator(binary, srcdir, probe=True) as emu:
        path = model_path(emu)
        before = read(path)
        t.check(started(emu), "started for '%s'" % what)
        trim_up(emu, 2)
        emu.close_window()
        dlg = emu.wait_new_window()
        t.check(dlg is not None, "the close dialog opens")
        if dlg:
            emu.key_in(dlg, button)
        t.check(emu.wait_exit() == 0, "'%s' exits 0" % what)
        text = read(path).decode()
        if saved:
            t.check("value=2,0,0\n" in text, "'%s' saved the trim" % what)
        else:
            t.check(read(path) == before, "'%s' left the file as it was" % what)

# A model file without a name is saved under its number.
nameless = Emulator(binary, srcdir, probe=True)
nameless.defer_start = True  # the file must be in place before the emulator reads it
with nameless as emu:
    path = model_path(emu)
    with open(path, "w") as fh:
        fh.write("[radio]\nprotocol=DEVO\n")
    emu.start()
    t.check(started(emu), "started on a nameless model")
    time.sleep(0.3)
    emu.power_off()
    t.check(emu.wait_exit() == 0, "power-off exits 0")
    text = read(path).decode()
    t.check(text.startswith("name=Model1\nmixermode=Advanced\n[radio]\nprotocol=DEVO\n"), "saved as Model1")

t.done()
