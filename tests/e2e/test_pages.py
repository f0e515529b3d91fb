"""The page flow of the real emulator, driven only by keys: splash, main
page, the menus and back, quick pages, the debug log, and power-off saving
a model changed on the main page. Screens are compared pixel for pixel with
the expected frames of tests/golden."""
import os
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
from harness import Checks, Emulator, diff_text, expect_golden, read_pbm  # noqa: E402

binary, srcdir = sys.argv[1], sys.argv[2]
t = Checks()
GOLDEN = os.path.join(srcdir, "tests", "golden")
VERSION_ROWS = 63 - 9  # the splash's version line starts here


def golden(name):
    return read_pbm(os.path.join(GOLDEN, "page_%s.pbm" % name))


def expect(emu, name, what):
    expect_golden(t, emu, name, what)


def hold(emu, key, ms=620):
    # long enough for the first long press (500 ms), shorter than the X
    # server's key repeat (660 ms); then a pause so the release is seen alone
    emu.hold(key, ms)
    time.sleep(0.3)


def tap(emu, *keys):
    # one key at a time, each long enough for a button scan to see it
    for k in keys:
        emu.hold(k, 120)
        time.sleep(0.15)


emu = Emulator(binary, srcdir)
emu.defer_start = True
with emu:
    os.makedirs(os.path.join(emu.data, "models"), exist_ok=True)
    shutil.copy(os.path.join(srcdir, "tests", "e2e", "data", "pages_model1.ini"),
                os.path.join(emu.data, "models", "model1.ini"))
    emu.start()

    # splash first (its picture; the version line names the build), then the main page
    splash = golden("splash")
    end = time.time() + 3
    seen_splash = False
    while time.time() < end and not seen_splash:
        seen_splash = emu.frame()[:VERSION_ROWS] == splash[:VERSION_ROWS]
        time.sleep(0.05)
    t.check(seen_splash, "splash picture shown at start")
    expect(emu, "main_e2e", "main page of the model after the splash")

    # ENTER opens the main menu; walk down, into the model menu and back
    tap(emu, "Return")
    expect(emu, "menu_main", "ENTER opens the main menu")
    tap(emu, "Down")
    expect(emu, "menu_main_selected", "DOWN selects the next entry")
    tap(emu, "Up", "Return")
    expect(emu, "menu_model", "ENTER on Model menu opens it")
    tap(emu, "Escape")
    tap(emu, "Down", "Return")
    expect(emu, "menu_tx", "ENTER on Transmitter menu opens it")
    tap(emu, "Down", "Return")
    expect(emu, "chantest_empty", "Channel monitor shows the mixer outputs of a model without mixers")
    tap(emu, "Escape")
    expect(emu, "menu_tx_chanmon", "EXIT goes back one level, to the entry it came from")
    hold(emu, "Escape")
    expect(emu, "main_e2e", "EXIT held goes back to the main page")

    # quick pages: Timers and Channel monitor, then the main page again
    hold(emu, "Up")
    expect(emu, "timer_stopwatch", "long UP shows the first quick page (Timers)")
    hold(emu, "Up")
    expect(emu, "chantest_empty", "long UP again shows the next quick page")
    hold(emu, "Up")
    expect(emu, "main_e2e", "long UP from the last quick page shows the main page")
    hold(emu, "Down")
    expect(emu, "chantest_empty", "long DOWN flips backwards")
    hold(emu, "Escape")
    expect(emu, "main_e2e", "back on the main page")

    # the debug log lists the start-up messages, newest first
    # the main menu kept its place on Transmitter menu: two entries down
    tap(emu, "Return", "Down", "Down", "Return")
    time.sleep(0.5)
    frame = emu.frame()
    want = golden("debuglog")
    t.check(frame[:11] == want[:11], "debug log page shows its title")
    rows_with_text = sum(1 for y0 in range(11, 51, 10) if any(any(r[5:120]) for r in frame[y0:y0 + 10]))
    t.check(rows_with_text == 4, "debug log rows hold console lines (%d of 4 visible rows)" % rows_with_text)
    t.check("Changing directory to: 'filesystem/devo12e'" in emu.stdout(), "start-up messages on the console")
    hold(emu, "Escape")
    expect(emu, "main_e2e", "EXIT held leaves the debug log")

    # USB page: ENTER turns the drive mode on until ENTER is pressed again
    tap(emu, "Return", "Up", "Return")
    expect(emu, "usb", "USB page offers to turn the drive on")
    tap(emu, "Return")
    t.check(emu.wait_output("Wait Press\n"), "drive mode waits for ENTER")
    on = emu.frame()
    t.check(on[:11] == golden("usb")[:11] and on != golden("usb"), "USB page shows the drive as on")
    time.sleep(0.5)
    t.check(emu.frame() == on, "drive mode stays on")
    tap(emu, "Return")
    expect(emu, "usb", "ENTER again turns the drive off")
    hold(emu, "Escape")
    expect(emu, "main_e2e", "back on the main page after USB")

    # a trim step on the main page changes the model; power-off saves it
    path = os.path.join(emu.data, "models", "model1.ini")
    before = open(path).read()
    tap(emu, "shift+q")
    time.sleep(0.3)
    t.check(emu.frame() != golden("main_e2e"), "the trim bar moved")
    emu.power_off()
    t.check(emu.wait_exit() == 0, "power-off exits with status 0")
    after = open(path).read()
    t.check(after != before, "power-off wrote the changed model")
    t.check("[trim1]" in after and "value=1" in after, "the trim value is in the saved model")

# The bundled model 1 binds its DEVO receiver at start: the binding box counts
# down over the page and closes itself, leaving that model's main page.
with Emulator(binary, srcdir) as emu:
    # the frame and the Ok button of the box (its text counts down)
    seen_box = emu.wait_region(golden("dialog_binding"), range(40, 62), range(2, 126), timeout=5)
    t.check(seen_box, "binding box shown at start")
    want = golden("main_model1")
    got = emu.wait_frame(want, timeout=15)
    t.check(got == want, "binding box closes itself, leaving the model's main page")
    if got != want:
        print(diff_text(want, got))
    emu.power_off()
    t.check(emu.wait_exit() == 0, "power-off exits with status 0")

t.done()
