"""Stick, switch and trim keys move the output channel read-outs of the real
emulator as the model's mixers, limits and trims say."""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from harness import Checks, Emulator  # noqa: E402

binary, srcdir = sys.argv[1], sys.argv[2]
t = Checks()

MODEL = """name=Mixer check
mixermode=Advanced
[radio]
protocol=None
tx_power=150mW
[channel1]
template=simple
[channel2]
reverse=1
scalar=50
template=complex
[channel3]
template=complex
[channel4]
speed=1
template=simple
[trim1]
src=RIGHT_H
pos=TRIMRH+
neg=TRIMRH-
step=10
[mixer]
src=AIL
dest=Ch1
[mixer]
src=THR
dest=Ch2
usetrim=0
[mixer]
src=AIL
dest=Ch3
switch=GEAR1
scalar=50
usetrim=0
[mixer]
src=RUD
dest=Ch4
"""

emu = Emulator(binary, srcdir, probe=True)
emu.defer_start = True
with emu:
    os.makedirs(os.path.join(emu.data, "models"), exist_ok=True)
    with open(os.path.join(emu.data, "models", "model1.ini"), "w") as fh:
        fh.write(MODEL)
    emu.start()
    # mode 2: throttle is the left vertical stick, starting low; channel 2 is reversed at 50 %
    t.check(emu.wait_readout("ch2", "50.00%"), "low throttle reversed at half scale")
    t.check(emu.wait_readout("ch1", "0.00%"), "centred aileron")
    emu.key("r", "r")
    t.check(emu.wait_readout("raw1", "40.00%"), "two r presses move the right stick to 40 %")
    t.check(emu.wait_readout("ch1", "40.00%"), "channel 1 follows the aileron")
    t.check(emu.readouts().get("ch3") == "0.00%", "channel 3's mixer waits for GEAR")
    emu.key(*["q"] * 5)
    t.check(emu.wait_readout("ch2", "0.00%"), "centred throttle gives a centred channel 2")
    emu.key("q", "q")
    t.check(emu.wait_readout("ch2", "-20.00%"), "throttle up moves the reversed channel down")
    emu.key("z")
    t.check(emu.wait_readout("raw16", "100.00%"), "z flips GEAR")
    t.check(emu.wait_readout("ch3", "20.00%"), "with GEAR1 on channel 3 takes half the aileron")
    emu.key("shift+r")
    t.check(emu.wait_readout("ch1", "41.00%"), "trim button RH+ adds 1 % to the aileron channel")
    emu.key("shift+f", "shift+f")
    t.check(emu.wait_readout("ch1", "39.00%"), "two RH- presses take it 1 % below")
    t.check(emu.readouts().get("ch3") == "20.00%", "mixers without the trim flag ignore it")
    # servo speed 1 on channel 4: a 40 % stick step takes many evaluations
    emu.key("w", "w")
    t.check(emu.wait_readout("ch4", "40.00%"), "channel 4 reaches 40 % at its slow speed")
    lines = [l for l in emu.stdout().splitlines() if l.startswith("readout ch4 = ")]
    t.check(len(lines) > 3, "channel 4 passed through intermediate values (%d read-outs)" % len(lines))
    emu.power_off()
    t.check(emu.wait_exit() == 0, "power-off exits 0")

# The bundled data directory as shipped: model 1 is the 120-degree heli, stick mode 2.
# Ch1/Ch2/Ch6 are the swash outputs of Virt1 (AIL), Virt2 (ELE) and Virt3 (THR through a
# smooth 5-point pitch curve), each mixed at 60 %; Ch3 is THR through a straight 5-point
# curve, Ch4 RUD with 20 % expo, Ch5 GEAR1 at 50 %.
with Emulator(binary, srcdir, probe=True) as emu:
    # throttle low: pitch curve -80 % gives collective 60 % x -80 % = -48 %
    t.check(emu.wait_readout("ch3", "-100.00%"), "bundled heli: low throttle, throttle curve at -100 %")
    for ch in ("ch1", "ch2", "ch6"):
        t.check(emu.wait_readout(ch, "-48.00%"), "bundled heli: %s at the low collective" % ch)
    t.check(emu.wait_readout("ch4", "0.00%"), "bundled heli: centred rudder")
    t.check(emu.wait_readout("ch5", "-50.00%"), "bundled heli: GEAR0 gives -50 % on Ch5")
    emu.key("r", "r")  # aileron 40 %: 60 % of it on the swash, +-24 %
    t.check(emu.wait_readout("ch2", "-24.00%"), "aileron raises swash output 2")
    t.check(emu.wait_readout("ch6", "-72.00%"), "aileron lowers swash output 3")
    t.check(emu.readouts().get("ch1") == "-48.00%", "aileron leaves swash output 1 alone")
    emu.key("e", "e")  # elevator 40 %: 24 % on output 1, half of it on outputs 2 and 3
    t.check(emu.wait_readout("ch1", "-72.00%"), "elevator lowers swash output 1")
    t.check(emu.wait_readout("ch2", "-12.00%"), "elevator adds half to swash output 2")
    t.check(emu.wait_readout("ch6", "-60.00%"), "elevator adds half to swash output 3")
    emu.key(*["q"] * 5)  # throttle centred: throttle curve 30 %, pitch curve 10 % (collective 6 %)
    t.check(emu.wait_readout("ch3", "30.00%"), "centred throttle reads the middle point of the throttle curve")
    t.check(emu.wait_readout("ch1", "-18.00%"), "collective moves swash output 1")
    t.check(emu.wait_readout("ch2", "42.00%"), "collective moves swash output 2")
    t.check(emu.wait_readout("ch6", "-6.00%"), "collective moves swash output 3")
    emu.key("w", "w")  # rudder 40 % through 20 % expo: (640 x 20 + 4000 x 80 + 50) / 100
    t.check(emu.wait_readout("ch4", "33.28%"), "rudder through the expo curve")
    emu.key("z")
    t.check(emu.wait_readout("ch5", "50.00%"), "GEAR1 gives +50 % on Ch5")
    emu.key("x")  # RUD DR1: throttle hold, a fixed -100 % replacing the throttle curve
    t.check(emu.wait_readout("ch3", "-100.00%"), "RUD DR1 holds the throttle at -100 %")
    emu.key("x")
    t.check(emu.wait_readout("ch3", "30.00%"), "back to the throttle curve when released")
    emu.power_off()
    t.check(emu.wait_exit() == 0, "power-off exits 0")

t.done()
