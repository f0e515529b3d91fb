"""Settings files through the real emulator: the bundled files read cleanly,
an unchanged record is not rewritten, a changed one is saved whole through
the temporary file, and broken files never stop the emulator or get lost."""
import glob
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from harness import Checks, Emulator  # noqa: E402

binary, srcdir = sys.argv[1], sys.argv[2]
t = Checks()
bundled_tx = open(os.path.join(srcdir, "filesystem", "devo12e", "tx.ini"), "rb").read()
# complaints of the transmitter, hardware, theme, font and language readers
BAD = ("Could not handle", "Couldn't parse font", "Unknown font", "Couldn't open font file",
       "Unknown values section", "Calibration", "calibrations", "tx.ini", "language file")


def leftovers(data):
    return glob.glob(os.path.join(data, ".*.tmp")) + glob.glob(os.path.join(data, "*", ".*.tmp"))


# The bundled data directory: hardware and theme read without complaint.
with Emulator(binary, srcdir) as emu:
    t.check(emu.wait_output("Changing directory to: 'filesystem/devo12e'\n"), "bundled: started")
    t.check(emu.wait_output("Set NRF24L01 Enable: A15 port: aaaaaaaa pin: 8000\n"), "bundled: hardware.ini read")
    emu.power_off()
    t.check(emu.wait_exit() == 0, "bundled: exits 0")
    out = emu.stdout()
    for m in ("Set CYRF6936 Enable: B12", "Set A7105 Enable: A13", "Set CC2500 Enable: A14"):
        t.check(m in out, "bundled: " + m)
    t.check(not any(b in out for b in BAD), "bundled: no settings or theme complaint")
    with open(os.path.join(emu.data, "tx.ini"), "rb") as fh:
        t.check(fh.read() == bundled_tx, "bundled: unchanged settings are not rewritten")
    t.check(not leftovers(emu.data), "bundled: no temporary file left")

# Each bundled language loads without complaint.
for idx in (1, 2):
    with Emulator(binary, srcdir, tx_ini="language=%d\n" % idx) as emu:
        t.check(emu.wait_output("Changing directory"), "language %d: started" % idx)
        emu.power_off()
        t.check(emu.wait_exit() == 0, "language %d: exits 0" % idx)
        t.check("language file" not in emu.stdout(), "language %d: loaded without complaint" % idx)

# A language beyond the files present falls back to English (0): the record
# changed, so power-off saves a complete tx.ini through the temporary file.
with Emulator(binary, srcdir, tx_ini="language=9\nvolume=3\n") as emu:
    t.check(emu.wait_output("Changing directory"), "fallback: started")
    emu.power_off()
    t.check(emu.wait_exit() == 0, "fallback: exits 0")
    with open(os.path.join(emu.data, "tx.ini")) as fh:
        saved = fh.read()
    t.check("language=0\n" in saved and "volume=3\n" in saved, "fallback: saved language 0, kept volume 3")
    t.check(saved.endswith("[telemetry]\ntemp=celcius\nlength=meters\n"), "fallback: the saved file is complete")
    t.check(not leftovers(emu.data), "fallback: no temporary file left")

# Garbage in every settings file: the emulator runs and exits normally and
# no file is lost.
garbage = bytes((i * 37 + 11) % 256 for i in range(3000)) + b"\n" + b"x" * 500 + b"\n[calibrate-5]\nmax=1\n"
emu_ = Emulator(binary, srcdir)
emu_.defer_start = True
with emu_ as emu:
    for name in ("tx.ini", "hardware.ini", "media/config.ini", "language/lang.de"):
        with open(os.path.join(emu.data, name), "wb") as fh:
            fh.write(garbage)
    with open(os.path.join(emu.data, "tx.ini"), "ab") as fh:
        fh.write(b"language=1\n")
    emu.start()
    t.check(emu.wait_output("Changing directory"), "garbage: started")
    emu.power_off()
    t.check(emu.wait_exit() == 0, "garbage: exits 0")
    for name in ("hardware.ini", "media/config.ini", "language/lang.de"):
        with open(os.path.join(emu.data, name), "rb") as fh:
            t.check(fh.read() == garbage, "garbage: %s left as it was" % name)
    t.check(os.path.getsize(os.path.join(emu.data, "tx.ini")) > 0, "garbage: tx.ini still there")
    t.check("calibrate-5: Unknown Calibration" in emu.stdout(), "garbage: bad calibration section reported")

t.done()
