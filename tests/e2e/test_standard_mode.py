"""A standard-mode helicopter made and flown with keys only: model 1 is
switched to the standard mixer (reset to the standard template through the
dialog), a throttle curve point and the throttle hold are set, and the
throttle channel's read-out follows the hold switch; after power-off and a
restart the model is still a valid standard model with the edits."""
import os
import re
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
from harness import Checks, Emulator, expect_golden  # noqa: E402

binary, srcdir = sys.argv[1], sys.argv[2]
t = Checks()


def expect(emu, name, what):
    return expect_golden(t, emu, name, what)


def tap(emu, *keys):
    # one key at a time, each long enough for a button scan to see it
    for k in keys:
        emu.hold(k, 120)
        time.sleep(0.15)


def read(path):
    with open(path) as fh:
        return fh.read()


def standard_shape(text):
    """The shape the standard pages need, read from the saved file: replace
    mixers per destination and the cyclic channels."""
    count = {}
    for sec in text.split("[mixer]\n")[1:]:
        body = sec.split("\n[")[0]
        dest = re.search(r"^dest=(\S+)$", body, re.M).group(1)
        if "muxtype=" not in body:
            count[dest] = count.get(dest, 0) + 1
    cyclic = len(re.findall(r"^template=cyclic[123]$", text, re.M))
    dr = count.get("Virt1", 0) + count.get("Virt2", 0) + count.get("Ch4", 0)
    return (count.get("Ch3") == 3 and count.get("Virt3") in (3, 4) and
            count.get("Ch5", 0) + count.get("Ch7", 0) >= 3 and dr == 9 and cyclic == 3 and "Virt10" not in count)


# the splash skipped; a fixed ID, so that DEVO opens no binding box
tx = read(os.path.join(srcdir, "filesystem", "devo12e", "tx.ini")).replace("splash_delay=35", "splash_delay=0")
emu = Emulator(binary, srcdir, tx_ini=tx, probe=True)
emu.defer_start = True
with emu:
    model1_path = os.path.join(emu.data, "models", "model1.ini")
    model1 = read(model1_path).replace("[radio]\nprotocol=DEVO\n", "[radio]\nprotocol=DEVO\nfixed_id=123456\n")
    with open(model1_path, "w") as fh:
        fh.write(model1)
    emu.start()
    expect(emu, "main_model1", "main page of model 1")

    # Model setup, Mixer GUI to Standard: the advanced heli is reset to the template
    tap(emu, "Return", "Return", "Return")
    expect(emu, "model_setup", "the model setup")
    tap(emu, *["Down"] * 10)
    tap(emu, "Right")
    expect(emu, "dialog_stdmixer_setup", "an advanced model needs the reset for the standard mixer")
    tap(emu, "Up", "Return")
    expect(emu, "model_setup_standard_fixedid", "Ok: the model is a standard one")
    tap(emu, "Escape")
    expect(emu, "menu_model_standard", "the model menu lists the standard pages")

    # throttle curves: L (the curve's low end) from -100 to -95
    tap(emu, *["Down"] * 5)
    tap(emu, "Return")
    expect(emu, "std_throcurves", "Throttle curves of the template")
    tap(emu, "Down")
    tap(emu, *["Right"] * 5)
    t.check(emu.wait_readout("ch3", "-95.00%"), "the throttle channel follows the new low point")

    # throttle hold: held at -110
    tap(emu, "Escape", "Down", "Down", "Return")
    expect(emu, "std_throhold", "Throttle hold of the template: on, at -100")
    tap(emu, "Down")
    tap(emu, *["Left"] * 10)
    tap(emu, "Escape")
    tap(emu, "z")  # GEAR: the hold switch
    t.check(emu.wait_readout("ch3", "-110.00%"), "the hold switch holds the throttle at -110")
    tap(emu, "z")
    t.check(emu.wait_readout("ch3", "-95.00%"), "and lets it go")
    time.sleep(0.3)
    emu.power_off()
    t.check(emu.wait_exit() == 0, "power-off exits 0")
    text = read(model1_path)
    t.check("mixermode=Standard\n" in text, "saved in standard mode")
    # the inner points are generated (none set by the user): a straight line from -95 to 100
    t.check("points=-95,-71,-47,-22,2,26,51,75,100\n" in text, "the throttle curve point saved")
    t.check("[channel3]\nsafetysw=!GEAR0\nsafetyval=-110\n" in text, "the hold saved")
    t.check(standard_shape(text), "the file has the standard shape")

    # restart: the same model, the edits in force
    emu.restart()
    t.check(emu.wait_readout("ch3", "-95.00%"), "after the restart the throttle starts on the edited curve")
    tap(emu, "z")
    t.check(emu.wait_readout("ch3", "-110.00%"), "and the hold still holds at -110")
    tap(emu, "z")
    tap(emu, "Return", "Return")
    expect(emu, "menu_model_standard", "still a standard model")
    emu.power_off()
    t.check(emu.wait_exit() == 0, "power-off exits 0 again")
    t.check(standard_shape(read(model1_path)), "still the standard shape")

t.done()
