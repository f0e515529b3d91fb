"""Start-up and shutdown tunes of the real emulator, heard through PortAudio
into an ALSA file PCM and measured with sox: which notes, how high, how long."""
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
RATE = 44100
NAMES = ["c", "cx", "d", "dx", "e", "f", "fx", "g", "gx", "a", "ax", "b"]


def pitch(name):
    """The note's frequency from equal temperament (a0 = 440 Hz), then the one
    the tone table really plays (a whole number of samples per period)."""
    if name in ("a", "ax", "b"):
        idx = {"a": 1, "ax": 2, "b": 3}[name]
    else:
        idx = 4 + NAMES.index(name[:-1]) + 12 * int(name[-1])
    f = round(440.0 * 2 ** ((idx - 13) / 12.0))
    return RATE / (RATE // f)


def samples(raw, work):
    """The capture as mono 16-bit samples, converted by sox."""
    wav = os.path.join(work, "out.wav")
    if not os.path.exists(raw) or os.path.getsize(raw) == 0:
        return []
    subprocess.run(["sox", "-t", "raw", "-e", "floating-point", "-b", "32", "-c", "2", "-r", str(RATE), raw,
                    "-b", "16", "-c", "1", wav, "remix", "1", "vol", "0.9"], check=True)
    with wave.open(wav) as w:
        frames = w.readframes(w.getnframes())
    return struct.unpack("<%dh" % (len(frames) // 2), frames)


def notes(s):
    """Splits the capture into notes: runs of 10 ms windows with the same
    pitch; returns (frequency, ms) for each run, silence dropped."""
    win = RATE // 100
    runs = []
    for start in range(0, len(s) - win + 1, win):
        seg = s[start:start + win]
        if max(abs(v) for v in seg) < 1000:
            freq = 0.0
        else:
            ups = [i for i, (a, b) in enumerate(zip(seg, seg[1:])) if a < 0 <= b]
            freq = RATE * (len(ups) - 1) / float(ups[-1] - ups[0]) if len(ups) > 2 else 0.0
        if runs and abs(runs[-1][0][0] - freq) <= max(0.03 * freq, 1.0):
            runs[-1][0].append(freq)
        else:
            runs.append([[freq]])
    # a window that straddles two notes is a short run of its own: drop it
    out = []
    for r in runs:
        fs = sorted(r[0])
        if fs[0] > 0 and len(fs) > 2:
            out.append((fs[len(fs) // 2], 10 * len(fs)))
    return out


def run(sound_ini, tx_ini, wait_s=1.0):
    emu_ = Emulator(binary, srcdir, tx_ini=tx_ini)
    emu_.defer_start = True
    with emu_ as emu:
        if sound_ini is not None:
            with open(os.path.join(emu.data, "media", "sound.ini"), "w") as fh:
                fh.write(sound_ini)
        raw = emu.capture_sound(append=True)
        emu.start()
        started = emu.wait_output("Changing directory")
        time.sleep(wait_s)
        emu.power_off()
        code = emu.wait_exit()
        time.sleep(0.3)  # the pipe into the capture file drains
        return started, code, notes(samples(raw, emu.work)), emu.stdout()


def same_tune(got, want):
    """got and want as (frequency, ms); pitch within 1 %, length within 20 ms."""
    return len(got) == len(want) and all(
        abs(g[0] - pitch(n)) < 0.01 * pitch(n) and abs(g[1] - ms) <= 20 for g, (n, ms) in zip(got, want))


def show(got):
    return " ".join("%.0fHz/%dms" % g for g in got)


TUNES = """[startup]
a0 = 200
e1 = 150
xx = 100
a1 = 250
[shutdown]
c2 = 150
g1 = 150
c1 = 300
"""
STARTUP = [("a0", 200), ("e1", 150), ("a1", 250)]
SHUTDOWN = [("c2", 150), ("g1", 150), ("c1", 300)]

started, code, got, out = run(TUNES, "music_shutdown=1\nvolume=10\n")
t.check(started and "Disabling" not in out, "emulator started with the file PCM")
t.check(code == 0, "power-off exits with status 0")
t.check(same_tune(got, STARTUP + SHUTDOWN), "start-up tune at start, shutdown tune at power-off: " + show(got))

started, code, got, out = run(TUNES, "music_shutdown=0\nvolume=10\n")
t.check(code == 0, "power-off without the shutdown tune exits with status 0")
t.check(same_tune(got, STARTUP), "no shutdown tune when music_shutdown is off: " + show(got))

# The bundled tunes: the rising and the falling arpeggio.
started, code, got, out = run(None, "music_shutdown=1\nvolume=10\n")
t.check(code == 0, "bundled tunes: exits with status 0")
want = [("c1", 100), ("e1", 100), ("g1", 100), ("c2", 250 + 100), ("g1", 100), ("e1", 100), ("c1", 250)]
# the last note of one and the first of the other are the same c2, so they may join
joined = same_tune(got, want)
apart = same_tune(got, want[:3] + [("c2", 250), ("c2", 100)] + want[4:])
t.check(joined or apart, "bundled start-up and shutdown tunes: " + show(got))

t.done()
