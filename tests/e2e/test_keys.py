"""Keys move the emulated sticks and switches and press buttons, seen through
the test-only build's read-out reports; the close dialog's two buttons."""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
from harness import Checks, Emulator  # noqa: E402

binary, srcdir = sys.argv[1], sys.argv[2]
t = Checks()

with Emulator(binary, srcdir, probe=True) as emu:
    # stick mode 2: the left vertical stick (raw input 2) starts at the bottom
    t.check(emu.wait_readout("raw2", "-100.00%"), "mode 2 throttle stick starts low")
    t.check(emu.wait_readout("raw3", "0.00%"), "right vertical stick starts centred")
    emu.key(*["q"] * 11)
    t.check(emu.wait_readout("raw2", "100.00%"), "eleven q presses reach +100% and stay")
    emu.key("f", "f")
    t.check(emu.wait_readout("raw1", "-40.00%"), "f moves the right stick left")
    emu.key("k")
    t.check(emu.wait_readout("raw8", "-20.00%"), "k moves AUX7 down")
    emu.key("x")
    t.check(emu.wait_readout("raw9", "-100.00%") and emu.wait_readout("raw10", "100.00%"), "x flips RUD DR")
    emu.key("b", "b")
    t.check(emu.wait_readout("raw19", "100.00%") and emu.wait_readout("raw17", "-100.00%"), "b steps MIX to 2")
    emu.hold("shift+q", 400)
    t.check(emu.wait_readout("buttons", 0x00000) and "buttons 00002" in emu.stdout(), "Shift+Q holds button 2")
    emu.hold("Return", 300)
    t.check("buttons 10000" in emu.stdout(), "Return holds ENTER")
    emu.hold("Escape", 300)
    t.check("buttons 20000" in emu.stdout(), "Escape holds EXIT (the window stays)")
    t.check(emu.wait_exit(0.3) is None, "Escape does not close the window")
    emu.key("apostrophe")
    t.check(emu.wait_exit() == 0, "power-off key exits 0")

# Every other key of the tables, through real X key events: each stick and
# knob key pair, each switch key, each button key; the backslash powers off.
with Emulator(binary, srcdir, probe=True) as emu:
    t.check(emu.wait_readout("raw3", "0.00%"), "sticks placed (second run)")
    for up, down, raw in (("w", "s", "raw4"), ("e", "d", "raw3"), ("r", "f", "raw1"), ("t", "g", "raw5"),
                          ("y", "h", "raw6"), ("u", "j", "raw7"), ("i", "k", "raw8")):
        emu.key(up)
        ok = emu.wait_readout(raw, "20.00%")
        emu.key(down, down)
        t.check(ok and emu.wait_readout(raw, "-20.00%"), "%s / %s move %s up and down one step" % (up, down, raw))
    for key, low, high in (("c", "raw11", "raw12"), ("v", "raw13", "raw14"), ("z", "raw15", "raw16"),
                           ("n", "raw20", "raw21")):
        emu.key(key)
        t.check(emu.wait_readout(low, "-100.00%") and emu.wait_readout(high, "100.00%"),
                "%s moves its switch to the next position (%s off, %s on)" % (key, low, high))
    emu.key("n")
    t.check(emu.wait_readout("raw22", "100.00%") and emu.wait_readout("raw21", "-100.00%"), "n again: FMODE 2")
    buttons = ["shift+a", "shift+q", "shift+d", "shift+e", "shift+s", "shift+w", "shift+f", "shift+r",
               "shift+g", "shift+t", "shift+h", "shift+y", "Left", "Right", "Down", "Up"]
    for bit, name in enumerate(buttons):
        emu.hold(name, 150)
        want = "buttons %05x" % (1 << bit)
        end = time.time() + 10
        while want not in emu.stdout() and time.time() < end:
            time.sleep(0.05)
        t.check(want in emu.stdout(), "%s holds button bit %d" % (name, bit))
    emu.key("backslash")
    t.check(emu.wait_exit() == 0, "backslash powers off with status 0")

for button, what in (("Escape", "Save & Exit"), ("Return", "Exit")):
    with Emulator(binary, srcdir) as emu:
        t.check(emu.wait_output("Changing directory"), "started for the close dialog")
        emu.close_window()
        dlg = emu.wait_new_window()
        t.check(dlg is not None, "closing the window opens the dialog")
        if dlg:
            # fl_choice: Return picks the second button (Exit), Escape the first (Save & Exit)
            emu.key_in(dlg, button)
        t.check(emu.wait_exit() == 0, "'%s' ends with status 0" % what)

# What the two buttons write: three presses of Shift+Q move trim 1 (TRIMLV+)
# of the bundled model 1; "Save & Exit" saves it, "Exit" leaves the file alone.
for button, saves in (("Escape", True), ("Return", False)):
    with Emulator(binary, srcdir, probe=True) as emu:
        path = os.path.join(emu.data, "models", "model1.ini")
        before = open(path).read()
        tx = os.path.join(emu.data, "tx.ini")
        tx_before = (open(tx).read(), os.stat(tx).st_mtime_ns)
        t.check(emu.wait_readout("raw3", "0.00%"), "main loop running")
        for _ in range(3):
            emu.hold("shift+q", 80)
        emu.close_window()
        dlg = emu.wait_new_window()
        if dlg:
            emu.key_in(dlg, button)
        t.check(emu.wait_exit() == 0, "close dialog ends with status 0")
        after = open(path).read()
        if saves:
            t.check("value=3,0,0" in after and after != before, "'Save & Exit' saves the moved trim")
        else:
            t.check(after == before, "'Exit' leaves the model file untouched")
        t.check((open(tx).read(), os.stat(tx).st_mtime_ns) == tx_before,
                "the unchanged transmitter settings are not rewritten")

t.done()
