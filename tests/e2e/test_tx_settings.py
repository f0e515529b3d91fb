"""A pilot sets up the transmitter with keys only: the interface in German
and back, stick mode 1, a stick calibration, a 10-second countdown on timer 1
started from the main page; then power-off and a fresh start keep it all.
Screens are compared pixel for pixel with the frames of tests/golden."""
import os
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
from harness import Checks, Emulator, expect_golden, read_pbm  # noqa: E402

binary, srcdir = sys.argv[1], sys.argv[2]
t = Checks()
GOLDEN = os.path.join(srcdir, "tests", "golden")


def golden(name):
    return read_pbm(os.path.join(GOLDEN, "page_%s.pbm" % name))


def expect(emu, name, what, timeout=10):
    expect_golden(t, emu, name, what, timeout)


def tap(emu, *keys):
    # buttons: each held long enough for a button scan to see it
    for k in keys:
        emu.hold(k, 120)
        time.sleep(0.15)


def sticks(emu, *keys):
    # stick and knob keys act on the key press itself
    emu.key(*keys, delay_ms=30)
    time.sleep(0.3)  # the calibration reads the inputs ten times a second


def ini_section(text, name):
    """The key=value lines of [name] in an INI text."""
    out, inside = {}, False
    for line in text.splitlines():
        line = line.strip()
        if line.startswith("["):
            inside = line == "[%s]" % name
        elif inside and "=" in line:
            k, v = line.split("=", 1)
            out[k.strip()] = v.strip()
    return out


emu = Emulator(binary, srcdir, probe=True)
emu.defer_start = True
with emu:
    os.makedirs(os.path.join(emu.data, "models"), exist_ok=True)
    shutil.copy(os.path.join(srcdir, "tests", "e2e", "data", "settings_model1.ini"),
                os.path.join(emu.data, "models", "model1.ini"))
    # the language list shows the files in directory order, as the reader counts them
    langs = [n for n in os.listdir(os.path.join(emu.data, "language")) if n.lower().startswith("lang")]
    german = 1 + langs.index("lang.de")
    emu.start()
    expect(emu, "main_settings_stopwatch", "main page of the model after the splash")

    # Transmitter menu, Transmitter config
    tap(emu, "Return", "Down", "Return", "Return")
    expect(emu, "txcfg", "Transmitter config opens on its first rows")

    # German and back
    tap(emu, "Return")
    t.check(emu.wait_frame(golden("txcfg"), 1) != golden("txcfg"), "Change opens the language list")
    tap(emu, *["Down"] * german)
    tap(emu, "Return")
    expect(emu, "txcfg_de", "ENTER on Deutsch: the list is German at once")
    tap(emu, "Return", *["Up"] * german, "Return")
    expect(emu, "txcfg", "and back to English")

    # stick mode: the same key drives another channel
    t.check(emu.wait_readout("ch3", "-100.00%"), "mode 2: the left stick is the throttle (Ch3), low")
    emu.key("q")
    t.check(emu.wait_readout("ch3", "-80.00%") and emu.readouts().get("ch2") == "0.00%",
            "mode 2: q moves the throttle channel")
    tap(emu, "Down", "Left")
    t.check(emu.wait_readout("ch2", "-80.00%") and emu.wait_readout("ch3", "0.00%"),
            "mode 1: the same stick is the elevator (Ch2); the throttle is the right stick")
    emu.key("q")
    t.check(emu.wait_readout("ch2", "-60.00%"), "mode 1: q moves the elevator channel")

    # calibration: centre everything, each input to both ends, ENTER three times
    tap(emu, "Down", "Return")
    expect(emu, "calib_center", "Calibrate shows the centring step")
    sticks(emu, "q", "q", "q")  # the left vertical stick, two steps up, to the centre
    tap(emu, "Return")
    expect(emu, "calib_maxmin", "ENTER takes the centre")
    for up, down in (("r", "f"), ("q", "a"), ("e", "d"), ("w", "s"), ("t", "g"), ("y", "h"), ("u", "j"),
                     ("i", "k")):
        sticks(emu, *[up] * 5)
        sticks(emu, *[down] * 10)
        sticks(emu, *[up] * 5)
    tap(emu, "Return")
    expect(emu, "calib_done", "ENTER takes the ranges")
    t.check("Input 1: Max: 20000 Min: 0 Zero: 10000" in emu.stdout(), "the ranges on the console")
    tap(emu, "Return")
    expect(emu, "txcfg_calibrated", "the third ENTER goes back to the list")

    # timer 1: a countdown of 10 s
    tap(emu, "Escape", "Escape", "Up", "Return", "Down", "Down", "Return")
    expect(emu, "timer_stopwatch", "Model menu, Timers: timer 1 is a stopwatch")
    tap(emu, "Right", "Right", "Down", "Down", "Down", "Right", "Right")
    expect(emu, "timer_countdown", "countdown from 00:10")
    # EXIT held goes to the main page; then a pause, so that the release is
    # seen by a scan of its own (a press in the same scan as the release of
    # a long press gives no press event)
    emu.hold("Escape", 620)
    time.sleep(0.3)
    expect(emu, "main_settings_10", "the main page shows 00:10")
    tap(emu, "Right")
    expect(emu, "main_settings_05", "RIGHT starts it: 00:05 five seconds later", timeout=12)
    expect(emu, "main_settings_minus02", "past zero it counts on below", timeout=12)

    # power off; files on disk; a fresh start keeps the settings and the model
    emu.power_off()
    t.check(emu.wait_exit() == 0, "power-off exits with status 0")
    tx = open(os.path.join(emu.data, "tx.ini")).read()
    t.check("mode=1" in tx.splitlines(), "tx.ini holds stick mode 1")
    t.check("language=0" in tx.splitlines(), "tx.ini holds English")
    cal = [ini_section(tx, "calibrate%d" % n) for n in range(1, 9)]
    t.check(all(c == {"max": "20000", "min": "0", "zero": "10000"} for c in cal), "tx.ini holds the calibration")
    model = open(os.path.join(emu.data, "models", "model1.ini")).read()
    timer = ini_section(model, "timer1")
    t.check(timer.get("type") == "countdown" and timer.get("time") == "10", "the model holds the countdown")

    emu.restart()
    expect(emu, "main_settings_10", "after the restart the main page shows the countdown at 00:10")
    t.check(emu.wait_readout("ch3", "-100.00%"), "mode 1 after the restart: the throttle starts low")
    emu.key("q")
    t.check(emu.wait_readout("ch2", "20.00%"), "mode 1 after the restart: q moves the elevator")
    emu.power_off()
    t.check(emu.wait_exit() == 0, "second power-off exits with status 0")
    t.check(open(os.path.join(emu.data, "tx.ini")).read() == tx, "an unchanged tx.ini is not rewritten")

t.done()
