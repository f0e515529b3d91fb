"""Real sound: the emulator plays through PortAudio into an ALSA file PCM;
sox turns the capture into a WAV that is measured here."""
import os
import struct
import subprocess
import sys
import time
import wave

sys.path.insert(0, os.path.dirname(__file__))
from harness import Checks, Emulator  # noqa: E402

binary, srcdir = sys.argv[1], sys.argv[2]
t = Checks()


def measure(raw, work):
    wav = os.path.join(work, "out.wav")
    subprocess.run(["sox", "-t", "raw", "-e", "floating-point", "-b", "32", "-c", "2", "-r", "44100", raw,
                    "-b", "16", "-c", "1", wav, "remix", "1"], check=True)
    with wave.open(wav) as w:
        frames = w.readframes(w.getnframes())
    s = struct.unpack("<%dh" % (len(frames) // 2), frames)
    loud = [i for i, v in enumerate(s) if abs(v) > 100]
    if not loud:
        return 0, 0.0
    first, last = loud[0], loud[-1]
    seg = s[first:last + 1]
    crossings = [i for i, (a, b) in enumerate(zip(seg, seg[1:])) if a < 0 <= b]
    length = last - first + 1
    if len(crossings) < 2:
        return length, 0.0
    period = (crossings[-1] - crossings[0]) / float(len(crossings) - 1)
    return length, 44100.0 / period


emu_ = Emulator(binary, srcdir, probe=True)
emu_.defer_start = True
with emu_ as emu:
    raw = emu.capture_sound()
    emu.start()
    t.check(emu.wait_output("Changing directory"), "emulator started with the file PCM")
    t.check("Disabling" not in emu.stdout() and "No default output device" not in emu.stdout(),
            "the audio device opened")
    emu.key("F9")  # test build: 440 Hz for 500 ms
    time.sleep(1.5)
    emu.power_off()
    t.check(emu.wait_exit() == 0, "exits 0 after playing")
    length, freq = measure(raw, emu.work)
    t.check(abs(freq - 441.0) < 0.5, "a 440 Hz request gives a 441 Hz tone (measured %.1f Hz)" % freq)
    # 500 ms at 44100 Hz is 22050 samples; allow for the quiet start and end of the sine
    t.check(abs(length - 22050) <= 60, "the tone lasts 500 ms (measured %d samples)" % length)

# No audio device: the message, then a silent emulator that works.
emu_ = Emulator(binary, srcdir, probe=True)
emu_.defer_start = True
with emu_ as emu:
    home = os.path.join(emu.work, "home")
    os.makedirs(home)
    with open(os.path.join(home, ".asoundrc"), "w") as fh:
        fh.write("pcm.!default { type hw card 9 }\nctl.!default { type hw card 9 }\n")
    emu.extra_env = {"HOME": home}
    emu.start()
    t.check(emu.wait_output("Changing directory"), "emulator started without a sound card")
    out = emu.stdout()
    t.check("Error: No default output device." in out or "Sound Failed.  Disabling" in out
            or "Sound initialization failed." in out, "sound is reported off")
    # the first main-loop pass places the sticks (right vertical to centre)
    t.check(emu.wait_readout("raw3", "0.00%"), "sticks placed")
    emu.key("F9", "q")
    t.check(emu.wait_readout("raw2", "-80.00%"), "keys still work without sound")
    emu.power_off()
    t.check(emu.wait_exit() == 0, "exits 0")

t.done()
