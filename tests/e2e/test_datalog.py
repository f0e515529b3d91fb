"""A flight recorded by the data logger of the real emulator, keys only: on
the Datalog page Timer1, Ch1 and Ch2 are chosen and the GEAR switch picked as
the log switch by flipping it; on the main page the timer is started and the
aileron stick moved step by step, the switch flipped off and the power
switched off. tools/datalog/dlog2csv.py then shows the stick's movement."""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
from harness import Checks, Emulator  # noqa: E402

binary, srcdir = sys.argv[1], sys.argv[2]
t = Checks()

MODEL = """name=LogTest
mixermode=Advanced
type=plane
[radio]
protocol=DEVO
num_channels=4
fixed_id=123456
tx_power=100mW
[channel1]
template=simple
[mixer]
src=AIL
dest=Ch1
[channel2]
template=simple
[mixer]
src=ELE
dest=Ch2
"""

# Rows of the Datalog page with the DEVO family: the switch, Reset, Rate,
# Select, Timer1-4, nine telemetry values, 22 inputs, then Ch1, Ch2, ...
ROW_TIMER1, ROW_CH1 = 4, 4 + 4 + 9 + 22


def taps(emu, key, n, hold=0.12, gap=0.12):
    """n presses of one key, each held long enough for a button scan."""
    if n <= 0:
        return
    args = []
    for _ in range(n):
        args += ["keydown", key, "sleep", str(hold), "keyup", key, "sleep", str(gap)]
    emu._xdo("windowfocus", "--sync", emu.win)
    emu._xdo(*args)
    time.sleep(0.2)


emu = Emulator(binary, srcdir)
emu.defer_start = True
with emu:
    emu.use_model(MODEL)
    log = os.path.join(emu.data, "datalog.bin")
    size = os.path.getsize(log)
    emu.start()
    t.check(emu.wait_output("num data: 118 data size: 196\n"), "the logger found the bundled log")
    time.sleep(1.0)

    # main menu, Model menu, Datalog (sixth entry in advanced mode)
    taps(emu, "Return", 1)
    taps(emu, "Return", 1)
    taps(emu, "Down", 5)
    taps(emu, "Return", 1)
    # Timer1, Ch1 and Ch2 on
    taps(emu, "Down", ROW_TIMER1)
    taps(emu, "Return", 1)
    taps(emu, "Down", ROW_CH1 - ROW_TIMER1)
    taps(emu, "Return", 1)
    taps(emu, "Down", 1)
    taps(emu, "Return", 1)
    # back to the switch row; flipping GEAR picks it (and logging starts)
    taps(emu, "Up", ROW_CH1 + 1)
    taps(emu, "z", 1)
    time.sleep(0.5)
    emu.long_press("Escape")
    # the main page: start the timers, then move the aileron stick to the right
    taps(emu, "Right", 1)
    time.sleep(4.5)  # the first record comes 4 s after the settings changed
    for _ in range(5):
        taps(emu, "r", 1)
        time.sleep(1.2)
    time.sleep(1.5)
    taps(emu, "z", 1)  # log switch off
    time.sleep(1.5)
    emu.power_off()
    t.check(emu.wait_exit() == 0, "power-off exits with status 0")
    t.check(os.path.getsize(log) == size, "the log keeps its size")

    with open(os.path.join(emu.data, "models", "model1.ini")) as fh:
        saved = fh.read()
    t.check("switch=GEAR1" in saved, "the model keeps GEAR1 as its log switch")
    t.check(all("source=%s\n" % s in saved for s in ("Timer1", "Ch1", "Ch2")), "the model keeps the three log items")

    tool = os.path.join(srcdir, "tools", "datalog", "dlog2csv.py")
    r = subprocess.run([sys.executable, tool, log], capture_output=True, text=True)
    t.check(r.returncode == 0, "dlog2csv reads the log")
    print(r.stdout)
    rows = [line.split(",") for line in r.stdout.splitlines()]
    t.check(rows and rows[0] == ["recording", "sample", "time_s", "Timer1", "Ch1", "Ch2"], "one recording's columns")
    data = rows[1:]
    t.check(len(data) >= 6, "a record every second while the switch was on (%d)" % len(data))
    if data:
        ch1 = [int(r[4]) for r in data]
        timer = [int(r[3]) for r in data]
        t.check(ch1[0] == 0 and ch1[-1] == 100, "Ch1 goes from 0 to 100 %")
        t.check(all(a <= b for a, b in zip(ch1, ch1[1:])), "Ch1 only rises")
        t.check(len(set(ch1)) >= 4, "the steps of the stick show (%s)" % sorted(set(ch1)))
        t.check(all(int(r[5]) == 0 for r in data), "Ch2 stays at 0")
        t.check(timer[-1] > timer[0] and all(a <= b for a, b in zip(timer, timer[1:])), "Timer1 counts up")
        t.check([int(r[2]) for r in data] == list(range(len(data))), "one second between records")
t.done()
