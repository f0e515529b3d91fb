"""The range test in the real emulator, keys only: it lowers the model's
power to 100uW while ENTER has it running, and the power comes back however
the page is left: EXIT (the main page's power read-out shows the model's
power again) and closing the window with "Save & Exit" while the test runs
(the model is saved with its own power)."""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
from harness import Checks, Emulator, expect_golden  # noqa: E402

binary, srcdir = sys.argv[1], sys.argv[2]
t = Checks()
# the power read-out of the bundled layout (TxPower=74,1)
POWER_BOX = (74, 1, 24, 9)

MODEL = """name=RangeTest
mixermode=Advanced
type=plane
[radio]
protocol=DEVO
num_channels=4
fixed_id=123456
tx_power=100mW
[trim1]
src=LEFT_V
pos=TRIMLV+
neg=TRIMLV-
"""


def power_box(frame):
    x, y, w, h = POWER_BOX
    return [row[x:x + w] for row in frame[y:y + h]]


emu = Emulator(binary, srcdir)
emu.defer_start = True
with emu:
    emu.use_model(MODEL)
    path = os.path.join(emu.data, "models", "model1.ini")
    emu.start()
    time.sleep(1.5)
    main = emu.frame()
    t.check(any(map(any, power_box(main))), "the main page shows the power")
    # main menu, Transmitter menu, Range Test (its fourth entry)
    emu.tap("Return", "Down", "Return", "Down", "Down", "Down", "Return")
    expect_golden(t, emu, "range_start", "the range test offers to start")
    emu.tap("Return")
    expect_golden(t, emu, "range_running", "ENTER: power reduced to 100uW from 100mW")
    emu.tap("Return")
    expect_golden(t, emu, "range_start", "ENTER again stops the test")
    emu.tap("Return")
    expect_golden(t, emu, "range_running", "started once more")
    emu.long_press("Escape")
    back = emu.wait_frame(main)
    t.check(power_box(back) == power_box(main), "EXIT held: the main page shows 100mW again")
    t.check(back == main, "the main page as before the test")

    # closing the window while the test runs: "Save & Exit" keeps the model's power
    before = open(path).read()
    emu.tap("Return", "Return", "Return")  # the menus kept their places
    emu.tap("Return")
    expect_golden(t, emu, "range_running", "the test runs again")
    emu.tap("shift+q")  # a trim step, so that the model is written
    emu.close_window()
    dlg = emu.wait_new_window()
    t.check(dlg is not None, "the close dialog opens")
    if dlg:
        emu.key_in(dlg, "Escape")  # Save & Exit
    t.check(emu.wait_exit() == 0, "Save & Exit ends with status 0")
    after = open(path).read()
    t.check(after != before, "the changed model was saved")
    t.check("tx_power=100mW" in after and "100uW" not in after, "with its own power, not the test's")
t.done()
