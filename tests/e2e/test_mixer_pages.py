"""Programming a fresh model on screen, keys only: channel 5 gets a Simple
mixer from a switch, then an Expo&DR rate on a second switch, then reversed
limits with an end point; the window's channel read-out follows each edit.
Power-off saves the model, and the file read back behaves the same."""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
from harness import Checks, Emulator, expect_golden  # noqa: E402

binary, srcdir = sys.argv[1], sys.argv[2]
t = Checks()


def ch5(emu, value, what):
    ok = emu.wait_readout("ch5", value)
    t.check(ok, "%s (ch5 %s, read %s)" % (what, value, emu.readouts().get("ch5")))


def fresh_model(emu):
    # a new model is models/default.ini; a fixed id spares the binding dialog
    models = os.path.join(emu.data, "models")
    with open(os.path.join(models, "default.ini")) as fh:
        text = fh.read()
    with open(os.path.join(models, "model1.ini"), "w") as fh:
        fh.write(text.replace("[radio]\n", "[radio]\nfixed_id=4321\n", 1))


saved = None
emu = Emulator(binary, srcdir, probe=True)
emu.defer_start = True
with emu:
    fresh_model(emu)
    emu.start()
    t.check(emu.wait_output("Changing directory") and emu.wait_readout("ch5", "-100.00%"),
            "fresh model: channel 5 follows GEAR (off: -100 %)")
    emu.tap("Escape")  # skips the splash; nothing on the main page
    time.sleep(0.3)

    # main menu, model menu, its second entry: the mixer list
    emu.tap("Return", "Return", "Down", "Return")
    expect_golden(t, emu, "mixer_list_fresh", "the mixer list of the fresh model")

    # channel 5's template button (two selectable buttons per row), into the editor
    emu.tap(*["Down"] * 9)
    emu.tap("Return")
    expect_golden(t, emu, "mixer_simple_fresh", "ENTER opens channel 5's Simple mixer")

    # the source: flipping RUD DR while the selector is selected picks RUD DR1
    emu.tap("Down", "Down", "x")
    time.sleep(0.3)
    emu.tap("Up")  # onto the Save button
    emu.tap("Return")
    ch5(emu, "100.00%", "Simple mixer from RUD DR1 saved: switch on, +100 %")
    emu.tap("x")
    ch5(emu, "-100.00%", "RUD DR flipped back: the read-out follows")
    emu.tap("x")
    ch5(emu, "100.00%", "and on again")

    # Expo&DR with a rate on ELE DR at 95 %
    emu.tap("Return")  # the list kept its place: channel 5's template button
    emu.tap("Right")  # Simple -> Expo&DR
    emu.tap(*["Down"] * 5)  # Save, Src, High-Rate, Scale, Switch1
    emu.tap("c")  # ELE DR -> ELE DR1 picked as Switch1
    time.sleep(0.3)
    emu.tap("Down", "Down", "Down")  # Mid-Rate, its curve, Scale1
    emu.tap(*["Left"] * 5)
    emu.long_press("Return")  # a long ENTER saves and stays
    ch5(emu, "95.00%", "Expo&DR saved with a long ENTER: the mid rate on ELE DR1 gives 95 %")
    emu.tap("c")
    ch5(emu, "100.00%", "ELE DR flipped: the high rate again")
    emu.tap("c")
    ch5(emu, "95.00%", "ELE DR on: the mid rate")
    emu.tap("Escape")

    # limits: reverse, then the minimum end point up to 0 %
    emu.tap("Up", "Return")  # channel 5's name button opens its limits
    emu.tap("Right")
    ch5(emu, "-95.00%", "reversed at once")
    emu.tap(*["Down"] * 4)  # Fail-safe, Safety, Safe Val, Min Limit
    # held until the end of its range (-150 % up to 0 %); held keys may repeat
    emu.hold("Right", 6000)
    time.sleep(0.3)
    ch5(emu, "0.00%", "the minimum end point at 0 % stops the reversed channel")
    emu.tap("x")
    ch5(emu, "95.00%", "RUD DR off: the reversed value is positive and passes")

    emu.power_off()
    t.check(emu.wait_exit() == 0, "power-off exits 0")
    with open(os.path.join(emu.data, "models", "model1.ini")) as fh:
        saved = fh.read()

sections = {}
name = ""
for line in saved.splitlines():
    if line.startswith("["):
        name = line.strip("[]")
        sections.setdefault(name, [])
        sections[name].append([])
    elif "=" in line:
        sections.setdefault(name, [[]])[-1].append(line.strip())
ch5_mixers = [m for m in sections.get("mixer", []) if "dest=Ch5" in m]
t.check(len(ch5_mixers) == 2, "two mixers of channel 5 saved (%d)" % len(ch5_mixers))
if len(ch5_mixers) == 2:
    t.check("src=RUD DR1" in ch5_mixers[0] and not any(k.startswith("switch=") for k in ch5_mixers[0]),
            "the high rate reads RUD DR1: %s" % ch5_mixers[0])
    t.check("src=RUD DR1" in ch5_mixers[1] and "switch=ELE DR1" in ch5_mixers[1] and "scalar=95" in ch5_mixers[1],
            "the mid rate on ELE DR1 at 95 %%: %s" % ch5_mixers[1])
chan5 = sections.get("channel5", [[]])[0]
t.check("template=expo_dr" in chan5 and "reverse=1" in chan5 and "min=0" in chan5,
        "channel 5: Expo&DR, reversed, minimum 0: %s" % chan5)

# read back: the same behaviour from the saved file, and no change to save
emu = Emulator(binary, srcdir, probe=True)
emu.defer_start = True
with emu:
    path = os.path.join(emu.data, "models", "model1.ini")
    with open(path, "w") as fh:
        fh.write(saved)
    emu.start()
    # switches start off: RUD DR1 -100 %, reversed +100 %, high rate
    ch5(emu, "100.00%", "read back: RUD DR and ELE DR off give +100 %")
    emu.tap("c")
    ch5(emu, "95.00%", "read back: the mid rate")
    emu.tap("x")
    ch5(emu, "0.00%", "read back: the end point")
    time.sleep(0.3)
    emu.power_off()
    t.check(emu.wait_exit() == 0, "power-off exits 0 after reading back")
    with open(path) as fh:
        t.check(fh.read() == saved, "the model read back is the record saved: nothing to write")

t.done()
