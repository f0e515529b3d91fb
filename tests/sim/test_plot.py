"""tools/plot_channels.py on a CSV of the runner: a PNG of the chosen columns,
and clear messages (status 2) for a column that does not exist, a file that is
no runner CSV, or a missing file.
Usage: test_plot.py ORVALINTH_SIM SOURCE_DIR"""
import os
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "e2e"))
from harness import Checks  # noqa: E402

binary, srcdir = sys.argv[1], sys.argv[2]
tool = os.path.join(srcdir, "tools", "plot_channels.py")
scenario = os.path.join(srcdir, "tests", "scenarios", "model1_heli.scn")
t = Checks()
work = tempfile.mkdtemp(prefix="orv-plot-")
csv, png = os.path.join(work, "ch.csv"), os.path.join(work, "plot.png")


def plot(*args):
    p = subprocess.run([sys.executable, tool] + list(args), capture_output=True, text=True, timeout=120)
    return p.returncode, p.stderr


p = subprocess.run([binary, "--quiet", "--script", scenario, "--csv", csv], capture_output=True, text=True)
t.check(p.returncode == 0, "the heli scenario gives its CSV")

rc, err = plot(csv, png, "--columns", "THR,Ch3,Virt3,RUD DR", "--title", "Throttle hold")
ok = rc == 0 and os.path.exists(png)
t.check(ok, "a plot of four columns (%s)" % err.strip())
if ok:
    with open(png, "rb") as fh:
        data = fh.read()
    w, h = struct.unpack(">II", data[16:24])
    t.check(data[:8] == b"\x89PNG\r\n\x1a\n" and (w, h) == (800, 360), "a PNG of 800 x 360 (%d x %d)" % (w, h))
rc, err = plot(csv, png, "--from", "3", "--to", "8")
t.check(rc == 0, "the changing channels, between two times")

rc, err = plot(csv, png, "--columns", "Ch3,Ch99")
t.check(rc == 2 and "no column 'Ch99'" in err and "Virt10" in err, "an unknown column: status 2, the columns there are")
rc, err = plot(csv, png, "--from", "100")
t.check(rc == 2 and "no rows between" in err, "a time range with no rows: status 2")
with open(os.path.join(work, "other.csv"), "w") as fh:
    fh.write("a,b\n1,2\n")
rc, err = plot(os.path.join(work, "other.csv"), png)
t.check(rc == 2 and "not a CSV of orvalinth-sim" in err, "a CSV of something else: status 2")
with open(os.path.join(work, "binary.csv"), "wb") as fh:
    fh.write(b"time_ms,Ch1\n\x94\xff\x00\x81\n")
rc, err = plot(os.path.join(work, "binary.csv"), png)
t.check(rc == 2 and "not a CSV of orvalinth-sim" in err, "a file that is no text: status 2, no traceback (%s)" % err.strip())
with open(csv, "rb") as fh:
    before = fh.read()
rc, err = plot(csv, csv)
with open(csv, "rb") as fh:
    t.check(rc == 2 and "write over the CSV" in err and fh.read() == before, "the picture named as the CSV: status 2, the CSV kept")
rc, err = plot(os.path.join(work, "missing.csv"), png)
t.check(rc == 2 and "cannot read" in err, "a missing file: status 2")

subprocess.run(["rm", "-rf", work])
t.done()
