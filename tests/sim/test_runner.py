"""orvalinth-sim as a user runs it: exit statuses (0 every expectation held, 1
one failed, 2 a bad command line or scenario), messages with the line, nothing
written on bad input, the same outputs on every run, the data directory left
alone unless --write, and its outputs (CSV, radio lines, PNG and PBM screens).
Usage: test_runner.py ORVALINTH_SIM SOURCE_DIR"""
import hashlib
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "e2e"))
from harness import Checks, read_pbm  # noqa: E402

binary, srcdir = os.path.abspath(sys.argv[1]), sys.argv[2]
bundled = os.path.join(srcdir, "filesystem", "devo12e")
t = Checks()
work = tempfile.mkdtemp(prefix="orv-sim-test-")
tmp = os.path.join(work, "tmp")  # the runner's own temporary directories go here
os.mkdir(tmp)


def run(script, *args, name="s.scn"):
    path = os.path.join(work, name)
    with open(path, "w") as fh:
        fh.write(script)
    env = dict(os.environ, TMPDIR=tmp)
    p = subprocess.run([binary, "--quiet", "--script", path] + list(args), cwd=work, env=env,
                       capture_output=True, text=True, timeout=120)
    return p.returncode, p.stdout, p.stderr


def out(name):
    return os.path.join(work, name)


def tree_hash(d):
    h = hashlib.sha256()
    for root, dirs, files in sorted(os.walk(d)):
        dirs.sort()
        for f in sorted(files):
            p = os.path.join(root, f)
            h.update(p[len(d):].encode())
            with open(p, "rb") as fh:
                h.update(fh.read())
    return h.hexdigest()


def copy_data(name):
    d = os.path.join(work, name)
    shutil.copytree(bundled, d)
    return d


def no_leftovers():
    return os.listdir(tmp) == []


# ---- exit statuses and messages ----
HELI = "model 1\nat 100 ms: press EXIT\nat 4 s: press ENTER\n"

rc, so, se = run(HELI + "at 5 s: THR = 0\nat 6 s: expect Ch3 = 30 +- 1\nat 7 s: RUD DR = 1\n"
                 "at 7100 ms: expect Ch3 = -100\n")
t.check(rc == 0, "expectations that hold: status 0 (%d, %s)" % (rc, se.strip()))
t.check("2 expectations held" in se, "the summary counts them")
t.check(so == "", "--quiet: no firmware console")

rc, so, se = run(HELI + "at 5 s: THR = 0\nat 6 s: expect Ch3 = -100 +- 1\nat 7 s: expect Ch3 = 30 +- 1\n")
t.check(rc == 1, "a failed expectation: status 1 (%d)" % rc)
t.check(re.search(r"s\.scn:5: expect Ch3 = -100 \+- 1 failed at 6\.000 s: it is 30\.00", se) is not None,
        "the failure names its line, time and the value seen: " + se.strip().splitlines()[0])
t.check("1 of 2 expectations failed" in se, "the summary counts the failure")

# every comparison, where Ch3 is 30.00: each holds on one side of its bound and fails on the other
HOLD = ["Ch3 != 0", "Ch3 != 28 +- 1.5", "Ch3 < 30.01", "Ch3 <= 30", "Ch3 > 29.99", "Ch3 >= 30", "Ch3 = 29 +- 1"]
FAIL = ["Ch3 != 30", "Ch3 != 29 +- 1", "Ch3 < 30", "Ch3 <= 29.99", "Ch3 > 30", "Ch3 >= 30.01", "Ch3 = 29 +- 0.99"]
for exprs, want in ((HOLD, 0), (FAIL, 1)):
    rc, so, se = run(HELI + "at 5 s: THR = 0\n" + "".join("at 6 s: expect %s\n" % e for e in exprs))
    failed = [e for e in exprs if re.search(r"expect %s failed" % re.escape(e), se)]
    t.check(rc == want and failed == (exprs if want else []),
            "comparisons %s: status %d, failed: %s" % ("that hold" if want == 0 else "that fail", rc, failed))

rc, so, se = run("model 1\nat 1 s: FOO = 3\nat 2 s: THR = 0\nat 1 s: expect Ch3 = 0\n",
                 "--csv", out("bad.csv"), "--radio", out("bad.radio"))
t.check(rc == 2, "a bad scenario: status 2")
t.check("s.scn:2: unknown input 'FOO'" in se and "s.scn:4: time goes backwards" in se,
        "every bad line with its number: " + se.strip().replace("\n", " | "))
t.check(not os.path.exists(out("bad.csv")) and not os.path.exists(out("bad.radio")), "nothing written")
t.check(no_leftovers(), "no temporary directory left")

rc, so, se = run("model 9\nat 1 s: power off\n", "--csv", out("bad.csv"))
t.check(rc == 2 and "s.scn:1: model 9: there is no" in se, "a missing model: status 2 with its line")
t.check(not os.path.exists(out("bad.csv")), "nothing written for a missing model")

rc, so, se = run("model missing/heli.ini\n")
t.check(rc == 2 and "no such file" in se, "a missing model file: status 2")

for args, says in [(["--bogus"], "unknown option '--bogus'"),
                   (["--max-time", "0"], "--max-time takes a whole number"),
                   (["--csv-interval", "x"], "--csv-interval takes a whole number"),
                   (["--write"], "--write needs --data DIR"),
                   (["--data", out("nowhere")], "no data directory"),
                   (["--csv", out("no/such/dir/x.csv")], "cannot write the CSV file"),
                   (["--radio", work], "cannot write the radio file"),
                   (["--screens", out("no/such/dir")], "cannot write screens into"),
                   (["--screens", out("s.scn")], "cannot write screens into")]:
    rc, so, se = run("at 1 s: power off\n", *args)
    t.check(rc == 2 and says in se, "bad command line %s: status 2, '%s'" % (args, says))
# an output over the run's own files: refused, the file kept whole
for args, says in [(["--csv", out("s.scn")], "the CSV file %s is the scenario itself" % out("s.scn")),
                   (["--radio", "s.scn"], "the radio file %s is the scenario itself" % out("s.scn")),
                   (["--csv", out("both.txt"), "--radio", out("both.txt")], "the CSV file and the radio file are one")]:
    rc, so, se = run("at 1 s: power off\n", *args)
    with open(out("s.scn")) as fh:
        kept = fh.read()
    t.check(rc == 2 and says in se and kept == "at 1 s: power off\n" and not os.path.exists(out("both.txt")),
            "%s: status 2, '%s', nothing overwritten (%s)" % (args, says, se.strip()))
shutil.copy(os.path.join(bundled, "models", "model1.ini"), out("own.ini"))
with open(out("own.ini"), "rb") as fh:
    own = fh.read()
rc, so, se = run("model own.ini\nat 1 s: power off\n", "--csv", out("own.ini"))
with open(out("own.ini"), "rb") as fh:
    t.check(rc == 2 and "is the scenario's model file" in se and fh.read() == own,
            "an output over the scenario's model file: status 2, the model kept (%s)" % se.strip())
p = subprocess.run([binary], capture_output=True, text=True)
t.check(p.returncode == 2 and "--script FILE is needed" in p.stderr, "no scenario: status 2")
p = subprocess.run([binary, "--help"], capture_output=True, text=True)
t.check(p.returncode == 0 and "Usage: orvalinth-sim" in p.stdout and "Exit status" in p.stdout, "--help")
p = subprocess.run([binary, "--version"], capture_output=True, text=True)
t.check(p.returncode == 0 and re.match(r"orvalinth-sim emu_devo12e-[0-9a-f]{7}\n$", p.stdout), "--version: " + p.stdout)

# the time limit: a step past it is refused before the start; a run that has
# not ended by then (here: the shutdown tune's 700 ms) is stopped
rc, so, se = run("at 20 s: power off\n", "--max-time", "10")
t.check(rc == 2 and "after the time limit" in se, "a step past --max-time: status 2")
data = copy_data("tune")
with open(os.path.join(data, "tx.ini")) as fh:
    txini = fh.read().replace("music_shutdown=0", "music_shutdown=1")
with open(os.path.join(data, "tx.ini"), "w") as fh:
    fh.write(txini)
rc, so, se = run("at 1 s: power off\n", "--max-time", "1", "--data", data)
t.check(rc == 1 and "stopped at the time limit of 1.000 s (--max-time): the transmitter did not finish powering off" in se,
        "a run still going at --max-time is stopped: " + se.strip())
rc, so, se = run("at 1 s: power off\n", "--max-time", "2", "--data", data)
t.check(rc == 0 and "1.700 s simulated" in se, "with time for the shutdown tune it powers off: " + se.strip())
t.check(no_leftovers(), "no temporary directory left after a stopped run")

# a step the transmitter cannot do at that time: status 2, outputs removed
rc, so, se = run("model 1\nat 5 s: telemetry RSSI = 80\n", "--csv", out("rt.csv"))
t.check(rc == 2 and "s.scn:2: telemetry RSSI = 80: the model's telemetry (DEVO) has no such value" in se,
        "telemetry of another family: status 2 (%s)" % se.strip())
t.check(not os.path.exists(out("rt.csv")), "the run's outputs are removed")
rc, so, se = run("model 1\nat 5 s: telemetry VOLT1 = 11.15\n")
t.check(rc == 2 and "cannot be shown exactly" in se, "a value the display cannot show: status 2")

# ---- the data directory: a scratch copy unless --write ----
before = tree_hash(bundled)
TRIM = HELI + "at 5 s: hold TRIMLV+ 2 s\nat 8 s: power off\n"
rc, so, se = run(TRIM)
t.check(rc == 0, "trims moved, then power off")
t.check(tree_hash(bundled) == before, "the bundled data directory is untouched")
data = copy_data("mine")
mine = tree_hash(data)
rc, so, se = run(TRIM, "--data", data)
t.check(rc == 0 and tree_hash(data) == mine, "without --write the user's directory is untouched")
rc, so, se = run(TRIM, "--data", data, "--write")
with open(os.path.join(data, "models", "model1.ini")) as fh:
    saved = fh.read()
t.check(rc == 0 and tree_hash(data) != mine and re.search(r"\[trim1\][^[]*value=", saved) is not None,
        "with --write the power-off saves the trimmed model into the directory")
t.check(no_leftovers(), "no temporary directory left")


def tx_ini(d):
    with open(os.path.join(d, "tx.ini"), "rb") as fh:
        return fh.read()


# a model line with --write makes that model current for the run only: tx.ini
# is put back when the run ends without a power-off or on a bad step
tx_before = tx_ini(data)
rc, so, se = run("model 2\nat 100 ms: press EXIT\nat 2 s: THR = 0\n", "--data", data, "--write")
t.check(rc == 0 and tx_ini(data) == tx_before, "--write, model 2, no power-off: tx.ini as it was (%d)" % rc)
rc, so, se = run("model 2\nat 10 ms: telemetry RSSI = 1\n", "--data", data, "--write")
t.check(rc == 2 and tx_ini(data) == tx_before, "--write, model 2, a bad step: tx.ini as it was (%d)" % rc)
rc, so, se = run("model 2\nat 1 s: power off\n", "--data", data, "--write")
t.check(rc == 0 and b"current_model=2\n" in tx_ini(data), "--write, model 2, power-off: model 2 stays current")
model_file = os.path.join(work, "heli.ini")
shutil.copy(os.path.join(bundled, "models", "model1.ini"), model_file)
with open(model_file) as fh:
    text = fh.read().replace("name=Heli 120", "name=My heli")
with open(model_file, "w") as fh:
    fh.write(text)
rc, so, se = run("model heli.ini\nat 100 ms: press EXIT\nat 4 s: press ENTER\nat 5 s: screen mine.pbm\n",
                 "--screens", work)
rows = read_pbm(out("mine.pbm")) if os.path.exists(out("mine.pbm")) else None
heli = run("model 1\nat 100 ms: press EXIT\nat 4 s: press ENTER\nat 5 s: screen heli.pbm\n", "--screens", work)
t.check(rc == 0 and rows is not None and rows != read_pbm(out("heli.pbm")),
        "a model file next to the scenario runs (its own name on the main page)")
rc, so, se = run("model heli.ini\n", "--data", data, "--write")
t.check(rc == 2 and "scratch copy only" in se, "a model file with --write: status 2")

# ---- outputs ----
FULL = (HELI + "at 5 s: THR = -50\nafter 1 s: AIL = 25\nafter 1 s: GEAR = 1\nafter 1 s: telemetry VOLT1 = 11.1\n"
        "after 500 ms: expect telemetry VOLT1 = 11.1\nat 10 s: screen main.png\nat 10 s: screen main.pbm\n"
        "at 10 s: press ENTER\nat 11 s: screen menu.pbm\nat 11 s: expect page = menu\nat 12 s: page Mixer\n"
        "at 13 s: expect page = Mixer\nat 13 s: screen mixer.png\nat 20 s: power off\n")
results = []
for n in (1, 2):
    d = out("run%d" % n)
    os.mkdir(d)
    rc, so, se = run(FULL, "--csv", os.path.join(d, "ch.csv"), "--radio", os.path.join(d, "radio.txt"),
                     "--screens", d)
    t.check(rc == 0, "a run with every output: status 0 (%s)" % se.strip())
    results.append({f: open(os.path.join(d, f), "rb").read() for f in sorted(os.listdir(d))})
t.check(sorted(results[0]) == ["ch.csv", "main.pbm", "main.png", "menu.pbm", "mixer.png", "radio.txt"],
        "the outputs asked for: " + " ".join(sorted(results[0])))
t.check(results[0] == results[1], "the same scenario twice gives byte-identical outputs")

csv = results[0]["ch.csv"].decode().splitlines()
head = csv[0].split(",")
t.check(head[:5] == ["time_ms", "AIL", "ELE", "THR", "RUD"] and "GEAR" in head and "Ch12" in head and
        head[-1] == "Virt10", "CSV header: time, inputs, switches, channels, virtual channels")
times = [int(r.split(",")[0]) for r in csv[1:]]
t.check(times[:3] == [5, 10, 15] and all(b - a == 5 for a, b in zip(times, times[1:])),
        "a row per mixer run, every 5 ms")
row = dict(zip(head, csv[1 + times.index(9000)].split(",")))
t.check(row["THR"] == "-50.00" and row["AIL"] == "25.00" and row["GEAR"] == "1",
        "rows carry the inputs the scenario set (THR %s, AIL %s, GEAR %s)" % (row["THR"], row["AIL"], row["GEAR"]))

lines = results[0]["radio.txt"].decode().splitlines()
pat = re.compile(r"^\d+\.\d{3} CYRF6936 ch=\d+ power=\d crc=[0-9A-F]{4} sop=[0-9A-F]{16} len=16:( [0-9A-F]{2}){16}$")
t.check(lines[0].startswith("#") and len(lines) > 5 and all(pat.match(x) for x in lines[1:]),
        "radio lines: time, chip, channel, power, codes, payload (%d packets)" % (len(lines) - 1))


def png_pixels(data):
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    pos, chunks = 8, {}
    while pos < len(data):
        n, = struct.unpack(">I", data[pos:pos + 4])
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + n]
        crc, = struct.unpack(">I", data[pos + 8 + n:pos + 12 + n])
        assert zlib.crc32(kind + body) == crc, kind
        chunks[kind] = chunks.get(kind, b"") + body
        pos += 12 + n
    w, h, depth, colour = struct.unpack(">IIBB", chunks[b"IHDR"][:10])
    raw = zlib.decompress(chunks[b"IDAT"])
    stride = 1 + w // 8
    pal = chunks[b"PLTE"]
    rows = [[(raw[y * stride + 1 + x // 8] >> (7 - x % 8)) & 1 for x in range(w)] for y in range(h)]
    return w, h, depth, colour, pal, rows


try:
    w, h, depth, colour, pal, rows = png_pixels(results[0]["main.png"])
    pbm = read_pbm(os.path.join(out("run1"), "main.pbm"))
    halved = [r[::2] for r in rows[::2]]
    t.check((w, h, depth, colour) == (256, 128, 1, 3), "PNG: the doubled picture, one bit per pixel, a palette")
    t.check(pal[0] > pal[3], "PNG: lit pixels darker than the background")
    t.check(halved == pbm and sum(map(sum, pbm)) > 300, "PNG and PBM of the same moment show the same pixels")
    t.check(read_pbm(os.path.join(out("run1"), "menu.pbm")) != pbm, "the menu's screen differs from the main page")
except Exception as e:  # a broken file is a failed check, not a crash of the test
    t.check(False, "PNG readable: %r" % e)

rc, so, se = run(HELI + "at 6 s: power off\n", "--csv", out("slow.csv"), "--csv-interval", "250")
times = [int(r.split(",")[0]) for r in open(out("slow.csv")).read().splitlines()[1:]]
t.check(rc == 0 and times[:3] == [250, 500, 750] and times[-1] == 6000, "--csv-interval 250: a row every 250 ms")

# a button held from power-on: the USB picture until the power switch
rc, so, se = run("at 0 ms: hold ENTER 1 s\nat 1500 ms: screen usb.pbm\nat 2 s: power off\n", "--screens", work)
t.check(rc == 0 and read_pbm(out("usb.pbm")) == read_pbm(os.path.join(srcdir, "tests", "golden", "screen_usblogo.pbm")),
        "ENTER held at power-on: the USB picture, then the power switch ends it")

rc, so, se = run("at 1 s: screen made.pbm\n", "--screens", out("new-shots"))
t.check(rc == 0 and os.path.exists(out("new-shots/made.pbm")), "a screens directory that does not exist yet is made")
rc, so, se = run("model 1\nat 10 ms: telemetry RSSI = 1\n", "--screens", out("never"))
t.check(rc == 2 and not os.path.exists(out("never")), "and removed again when the run stops on a bad step")

rc, so, se = run("model 1\nat 1 s: press EXIT\nat 2 s: screen none.png\n")
t.check(rc == 0 and not os.path.exists(out("none.png")), "without --screens, screen steps write nothing")

# pages by name: only those the model's menus list
rc, so, se = run(HELI + "at 5 s: page Mixer\nat 6 s: expect page = mixer\n")
t.check(rc == 0, "the mixer page opens on an advanced model")
data = copy_data("std")
shutil.copy(os.path.join(bundled, "template", "heli_std.ini"), os.path.join(data, "models", "model1.ini"))
rc, so, se = run(HELI + "at 5 s: page Mixer\n", "--data", data)
t.check(rc == 2 and "not in the menus of this model's mixer mode" in se,
        "the mixer page of a standard-mode model: status 2 (%s)" % se.strip())
rc, so, se = run("model 1\nat 0 ms: page Mixer\n")
t.check(rc == 2 and "not running its pages yet" in se, "a page before start-up: status 2 (%s)" % se.strip())

# the firmware console goes to standard output without --quiet
with open(out("console.scn"), "w") as fh:
    fh.write("at 1 s: power off\n")
p = subprocess.run([binary, "--script", out("console.scn")], cwd=work, capture_output=True, text=True,
                   env=dict(os.environ, TMPDIR=tmp))
t.check("Changing directory to: 'filesystem/devo12e'" in p.stdout, "the firmware console on standard output")

shutil.rmtree(work)
t.done()
