"""Managing models on screen, keys only: model 1 is copied to a new slot,
renamed with the on-screen keyboard, given another protocol, a protocol
option and a channel count, loaded again; after power-off and a restart the
new model is the current one and its file holds every change; then model 1
is loaded back. Screens are compared pixel for pixel with tests/golden."""
import os
import re
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
from harness import Checks, Emulator, expect_golden  # noqa: E402

binary, srcdir = sys.argv[1], sys.argv[2]
t = Checks()

# The letter keyboard: rows of key labels (CAP and DEL at the ends of row 2,
# the layout key, space and DONE on row 3). LEFT/RIGHT wrap in a row,
# UP/DOWN wrap between rows and keep the column where the row has one.
KEYS = ["QWERTYUIOP", "ASDFGHJKL", "^ZXCVBNM<", "# ."]
CAPS, DEL, DONE = (2, 0), (2, 8), (3, 2)


def expect(emu, name, what):
    return expect_golden(t, emu, name, what)


def tap(emu, *keys):
    # one key at a time, each long enough for a button scan to see it
    for k in keys:
        emu.hold(k, 120)
        time.sleep(0.15)


def hold(emu, key):
    # past the first long press (500 ms), short of the X server's key repeat
    emu.hold(key, 620)
    time.sleep(0.3)


class Keyboard:
    """Walks the cursor of the on-screen keyboard the way its keys move it."""

    def __init__(self, emu):
        self.emu, self.row, self.col, self.caps = emu, 0, 0, False

    def goto(self, row, col):
        while self.row != row:
            tap(self.emu, "Down")
            self.row = (self.row + 1) % 4
            self.col = min(self.col, len(KEYS[self.row]) - 1)
        n = len(KEYS[row])
        right = (col - self.col) % n
        left = (self.col - col) % n
        tap(self.emu, *(["Right"] * right if right <= left else ["Left"] * left))
        self.col = col

    def press(self, row, col, long=False):
        self.goto(row, col)
        if long:
            hold(self.emu, "Return")
        else:
            tap(self.emu, "Return")

    def type(self, text):
        for c in text:
            if c.isalpha() and c.isupper() != self.caps:
                self.press(*CAPS)
                self.caps = not self.caps
            row = next(r for r, keys in enumerate(KEYS) if c.upper() in keys)
            self.press(row, KEYS[row].index(c.upper()))


def wait_settled(emu, timeout=20):
    """Until the screen shows something and stays the same for half a second."""
    end = time.time() + timeout
    last, since = None, time.time()
    while time.time() < end:
        frame = emu.frame()
        if frame != last:
            last, since = frame, time.time()
        elif any(any(r) for r in frame) and time.time() - since > 0.5:
            return True
        time.sleep(0.1)
    return False


def read(path):
    with open(path) as fh:
        return fh.read()


def wait_file(path, part, timeout=10):
    end = time.time() + timeout
    while time.time() < end:
        if os.path.exists(path) and part in read(path):
            return True
        time.sleep(0.1)
    return False


# splash skipped; no binding box at start (the models have a fixed ID)
tx = read(os.path.join(srcdir, "filesystem", "devo12e", "tx.ini")).replace("splash_delay=35", "splash_delay=0")
emu = Emulator(binary, srcdir, tx_ini=tx)
emu.defer_start = True
with emu:
    models = os.path.join(emu.data, "models")
    for f in os.listdir(models):
        m = re.match(r"model(\d+)\.ini$", f)
        if m and int(m.group(1)) > 3:
            os.remove(os.path.join(models, f))  # the three example models the frames show
    model1_path, model4_path = os.path.join(models, "model1.ini"), os.path.join(models, "model4.ini")
    shutil.copy(os.path.join(srcdir, "filesystem", "devo12e", "models", "model1.ini"), model1_path)
    model1 = read(model1_path).replace("[radio]\nprotocol=DEVO\n", "[radio]\nprotocol=DEVO\nfixed_id=123456\n")
    with open(model1_path, "w") as fh:
        fh.write(model1)
    emu.start()
    expect(emu, "main_model1", "main page of model 1")

    # Model menu, Model setup; File: Copy To... onto the new slot after the models
    tap(emu, "Return", "Return", "Return")
    expect(emu, "model_setup", "ENTER three times opens the model setup")
    tap(emu, "Right", "Return")
    expect(emu, "loadsave_copy", "Copy To... lists the models and a new slot")
    tap(emu, "Down", "Down", "Down", "Return")
    expect(emu, "model_setup", "back on the model setup, now of the copy")
    t.check(wait_file(model4_path, "name=Heli 120\n"), "models/model4.ini written as a copy of model 1")
    t.check(read(model1_path) == model1, "model 1's file is as it was")

    # the name on the keyboard: cleared, typed, DONE saves at once
    tap(emu, "Down", "Return")
    expect(emu, "model_name_keyboard", "ENTER on the name opens the keyboard with the name")
    kb = Keyboard(emu)
    kb.press(*DEL, long=True)
    kb.type("Copy")
    kb.press(*DONE)
    t.check(wait_file(model4_path, "name=Copy\n"), "the new name saved in model 4's file")

    # protocol: seven steps to Flysky, its option, then the channel count
    tap(emu, "Down", "Down", "Down", "Down", "Down")
    tap(emu, *["Right"] * 7)
    time.sleep(1.5)  # the new protocol starts once the selector is left alone
    tap(emu, "Return")  # its options
    tap(emu, "Right")  # WLToys ext.: V9x9
    tap(emu, "Escape")
    tap(emu, "Down", "Down", "Down", "Left", "Left")  # # Channels: 8 -> 6

    # load model 1 (the copy is saved first), then the copy again
    tap(emu, *["Up"] * 9)
    tap(emu, "Return")
    tap(emu, "Up", "Up", "Up", "Return")
    t.check(wait_file(model4_path, "protocol=Flysky\n"), "loading model 1 saved the copy first")
    tap(emu, "Return")
    tap(emu, "Down", "Down", "Down", "Return")
    time.sleep(0.5)
    emu.power_off()
    t.check(emu.wait_exit() == 0, "power-off exits 0")
    text = read(model4_path)
    for part, what in (("name=Copy\n", "name"), ("protocol=Flysky\n", "protocol"),
                       ("num_channels=6\n", "channel count"), ("fixed_id=123456\n", "fixed ID"),
                       ("[protocol_opts]\nWLToys ext.=V9x9\n", "protocol option")):
        t.check(part in text, "model 4's file holds the %s" % what)
    t.check("current_model=4\n" in read(os.path.join(emu.data, "tx.ini")), "tx.ini names model 4")
    t.check(read(model1_path) == model1, "model 1's file is still as it was")

    # after a restart the copy is current; model 1 is loaded back
    emu.restart()
    t.check(wait_settled(emu), "the emulator starts again")
    tap(emu, "Return", "Return", "Return", "Return")
    expect(emu, "loadsave_model_copy", "the load list starts on the current model, the copy")
    tap(emu, "Up", "Up", "Up", "Return")
    expect(emu, "model_setup", "model 1 loaded back")
    emu.power_off()
    t.check(emu.wait_exit() == 0, "power-off exits 0 again")
    t.check("current_model=1\n" in read(os.path.join(emu.data, "tx.ini")), "tx.ini names model 1 again")

t.done()
