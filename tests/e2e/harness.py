"""Drives the real emu_devo12e under a private Xvfb with xdotool, and reads
its screen back: the 256 x 128 picture box of the window is cut out, halved
and compared pixel for pixel with 128 x 64 frames stored as plain PBM."""
import os
import shutil
import subprocess
import sys
import tempfile
import time

PICTURE_X, PICTURE_Y = 0, 100
LCD_W, LCD_H = 128, 64


class Emulator:
    # Waits are generous: CI runs many emulators at once on a loaded machine;
    # a passing check returns as soon as it is true.
    def __init__(self, binary, srcdir, datadir=True, tx_ini=None, probe=False, env=None, held=(), args=()):
        # the test-only build reports its read-outs and buttons on the console
        self.binary = binary + "_probe" if probe else binary
        self.args = list(args)  # the program's command line
        self.extra_env = env or {}
        # keys pressed on the server before the emulator starts, held until released
        self.held = tuple(held)
        self.defer_start = False
        self.out = None
        self.srcdir = srcdir
        self.work = tempfile.mkdtemp(prefix="orv_e2e_")
        self.data = os.path.join(self.work, "filesystem", "devo12e")
        if datadir:
            shutil.copytree(os.path.join(srcdir, "filesystem", "devo12e"), self.data)
            if tx_ini is not None:
                with open(os.path.join(self.data, "tx.ini"), "w") as fh:
                    fh.write(tx_ini)
        self.xvfb = None
        self.proc = None
        self.win = None
        self.display = None

    # ---- data ----
    def capture_sound(self, append=False):
        """Before start: the default sound device becomes an ALSA file PCM that
        keeps every sample played (raw 32-bit float stereo, 44100 Hz), through
        a pipe that appends when `append`; returns the file's path."""
        home = os.path.join(self.work, "home")
        os.makedirs(home, exist_ok=True)
        raw = os.path.join(self.work, "out.raw")
        target = "| cat >> %s" % raw if append else raw
        with open(os.path.join(home, ".asoundrc"), "w") as fh:
            fh.write('pcm.!default {\n type file\n slave.pcm "null"\n file "%s"\n format "raw"\n}\n' % target)
        self.extra_env["HOME"] = home
        return raw

    def use_model(self, text, number=1):
        """Before start: models/model<number>.ini holds text and is the current
        model of tx.ini, which starts without the splash delay."""
        with open(os.path.join(self.data, "models", "model%d.ini" % number), "w") as fh:
            fh.write(text)
        tx = os.path.join(self.data, "tx.ini")
        with open(tx) as fh:
            lines = [l for l in fh.read().splitlines() if not l.startswith(("current_model=", "splash_delay="))]
        with open(tx, "w") as fh:
            fh.write("current_model=%d\nsplash_delay=0\n" % number + "\n".join(lines) + "\n")

    # ---- process ----
    def start(self):
        r, w = os.pipe()
        self.xvfb = subprocess.Popen(
            # -noreset: without it the server resets when its last client leaves
            # (the readiness probe below) and refuses the emulator meanwhile
            ["Xvfb", "-displayfd", str(w), "-screen", "0", "800x600x24", "-nolisten", "tcp", "-noreset"],
            pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        num = b""
        while not num.endswith(b"\n"):
            c = os.read(r, 1)
            if not c:
                raise RuntimeError("Xvfb did not start")
            num += c
        os.close(r)
        self.display = ":" + num.decode().strip()
        self.env = dict(os.environ, DISPLAY=self.display, **self.extra_env)
        # with many servers starting at once, wait until this one takes clients
        end = time.time() + 10
        while subprocess.run(["xdotool", "getdisplaygeometry"], env=self.env, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL).returncode != 0 and time.time() < end:
            time.sleep(0.05)
        self._check_server()
        for name in self.held:
            subprocess.run(["xdotool", "keydown", name], env=self.env, check=True)
        self.out = open(os.path.join(self.work, "stdout.txt"), "wb")
        self.proc = subprocess.Popen([self.binary] + self.args, cwd=self.work, env=self.env,
                                     stdout=self.out, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
        self.win = self._find_window()
        return self

    def restart(self):
        """Starts the emulator (and a new X server) again on the same data
        directory, after the last one exited."""
        self._stop()
        return self.start()

    def _stop(self):
        for p in (self.proc, self.xvfb):
            if p and p.poll() is None:
                p.kill()
                p.wait()
        if self.out:
            self.out.close()
            self.out = None

    def _find_window(self, timeout=30):
        end = time.time() + timeout
        while time.time() < end:
            if self.proc.poll() is not None:
                self._check_server()
                raise RuntimeError("emulator exited early:\n" + self.stdout())
            r = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.proc.pid)],
                               env=self.env, capture_output=True, text=True)
            ids = r.stdout.split()
            if ids:
                return ids[0]
            time.sleep(0.05)
        raise RuntimeError("no emulator window")

    def _check_server(self):
        """Blames the X server, not the emulator, when the server is gone."""
        if self.xvfb is not None and self.xvfb.poll() is not None:
            raise RuntimeError("Xvfb on %s exited (status %s)" % (self.display, self.xvfb.returncode))

    def stdout(self):
        with open(os.path.join(self.work, "stdout.txt"), "rb") as fh:
            return fh.read().decode("utf-8", "replace")

    def wait_output(self, text, timeout=20):
        end = time.time() + timeout
        while time.time() < end:
            if text in self.stdout():
                return True
            time.sleep(0.05)
        return False

    def wait_exit(self, timeout=20):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def close(self):
        self._stop()
        shutil.rmtree(self.work, ignore_errors=True)

    def __enter__(self):
        # a test that must prepare files before start sets self.defer_start
        return self if getattr(self, "defer_start", False) else self.start()

    def __exit__(self, *a):
        self.close()

    # ---- keys ----
    def _xdo(self, *args):
        subprocess.run(["xdotool", *args], env=self.env, check=True)

    def key(self, *names, delay_ms=60):
        """Taps keys (xdotool key names: q, Return, Up, shift+q, apostrophe)."""
        self._xdo("windowfocus", "--sync", self.win)
        self._xdo("key", "--delay", str(delay_ms), *names)

    def key_unfocused(self, *names, delay_ms=60):
        """Sends keys to the window without focusing it first (FLTK then has
        no focused widget to give them to)."""
        self._xdo("key", "--window", self.win, "--delay", str(delay_ms), *names)

    def hold_unfocused(self, name, ms):
        self._xdo("keydown", "--window", self.win, name)
        time.sleep(ms / 1000.0)
        self._xdo("keyup", "--window", self.win, name)

    def hold(self, name, ms):
        self._xdo("windowfocus", "--sync", self.win)
        self._xdo("keydown", name)
        time.sleep(ms / 1000.0)
        self._xdo("keyup", name)

    def tap(self, *names):
        """One key at a time, each held long enough for a button scan to see it."""
        for name in names:
            self.hold(name, 120)
            time.sleep(0.15)

    def long_press(self, name):
        """The first long press (500 ms), shorter than the X server's key repeat
        (660 ms); then a pause, so that the release is seen alone."""
        self.hold(name, 620)
        time.sleep(0.3)

    def power_off(self):
        self.key("apostrophe")

    def close_window(self):
        """Closes the window as a window manager would (the close dialog opens)."""
        xclose = os.path.join(os.path.dirname(self.binary), "xclose")
        subprocess.run([xclose, self.win], env=self.env, check=True)

    def windows(self):
        r = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.proc.pid)],
                           env=self.env, capture_output=True, text=True)
        return r.stdout.split()

    def wait_new_window(self, timeout=10):
        end = time.time() + timeout
        while time.time() < end:
            others = [w for w in self.windows() if w != self.win]
            if others:
                return others[0]
            time.sleep(0.05)
        return None

    def key_in(self, win, *names):
        self._xdo("windowfocus", "--sync", win)
        self._xdo("key", "--delay", "60", *names)

    def readouts(self):
        """Latest value of every read-out ("raw1".."raw22", "ch1".."ch12") and the button bits."""
        vals = {}
        for line in self.stdout().splitlines():
            if line.startswith("readout "):
                name, _, val = line[8:].partition(" = ")
                vals[name] = val.strip()
            elif line.startswith("buttons "):
                vals["buttons"] = int(line[8:], 16)
        return vals

    def wait_readout(self, name, value, timeout=10):
        end = time.time() + timeout
        while time.time() < end:
            if self.readouts().get(name) == value:
                return True
            time.sleep(0.05)
        return False

    # ---- screen ----
    def grab(self):
        """The whole window as (width, height, rgb bytes)."""
        ppm = subprocess.run(["import", "-window", self.win, "-depth", "8", "ppm:-"], env=self.env,
                             capture_output=True, check=True).stdout
        return parse_ppm(ppm)

    def frame(self):
        """The emulated 128 x 64 display as rows of 0/1 (1 = black pixel)."""
        w, h, rgb = self.grab()
        rows = []
        for y in range(LCD_H):
            row = []
            for x in range(LCD_W):
                px, py = PICTURE_X + 2 * x, PICTURE_Y + 2 * y
                i = (py * w + px) * 3
                row.append(1 if rgb[i] < 0x55 else 0)
            rows.append(row)
        return rows

    def wait_region(self, want, rows, cols, timeout=10):
        """Waits until the frame matches `want` in the given rows and columns
        (ranges); True when it did."""
        end = time.time() + timeout
        while time.time() < end:
            f = self.frame()
            if all(f[y][cols.start:cols.stop] == want[y][cols.start:cols.stop] for y in rows):
                return True
            time.sleep(0.05)
        return False

    def wait_outside(self, want, rows, ready=lambda frame: True, timeout=10):
        """Waits until the frame matches `want` in every row but `rows` (values
        that change, such as telemetry boxes) and `ready(frame)` holds; returns
        the last frame seen."""
        rest = [y for y in range(LCD_H) if y not in rows]
        end = time.time() + timeout
        got = self.frame()
        while time.time() < end:
            got = self.frame()
            if all(got[y] == want[y] for y in rest) and ready(got):
                break
            time.sleep(0.1)
        return got

    def wait_frame(self, want, timeout=10):
        end = time.time() + timeout
        got = None
        while time.time() < end:
            got = self.frame()
            if got == want:
                return got
            time.sleep(0.1)
        return got


def parse_ppm(data):
    parts = []
    pos = 0
    while len(parts) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            while data[pos:pos + 1] != b"\n":
                pos += 1
            continue
        start = pos
        while not data[pos:pos + 1].isspace():
            pos += 1
        parts.append(data[start:pos])
    pos += 1
    assert parts[0] == b"P6", parts[0]
    w, h, maxval = int(parts[1]), int(parts[2]), int(parts[3])
    assert maxval == 255
    return w, h, data[pos:pos + w * h * 3]


def read_pbm(path):
    with open(path) as fh:
        tokens = [t for line in fh for t in line.split("#")[0].split()]
    assert tokens[0] == "P1"
    w, h = int(tokens[1]), int(tokens[2])
    bits = "".join(tokens[3:])
    return [[int(bits[y * w + x]) for x in range(w)] for y in range(h)]


def pbm_text(rows):
    return "P1\n%d %d\n" % (len(rows[0]), len(rows)) + "".join("".join(map(str, r)) + "\n" for r in rows)


def diff_text(want, got):
    lines = []
    for y, (a, b) in enumerate(zip(want, got)):
        if a != b:
            lines.append("row %2d want %s" % (y, "".join(map(str, a))))
            lines.append("       got  %s" % "".join(map(str, b)))
    return "\n".join(lines)


def expect_golden(checks, emu, name, what, timeout=10):
    """Waits for the screen to show tests/golden/page_<name>.pbm; a check."""
    want = read_pbm(os.path.join(os.path.dirname(__file__), "..", "golden", "page_%s.pbm" % name))
    got = emu.wait_frame(want, timeout)
    ok = got == want
    checks.check(ok, what)
    if not ok:
        print(diff_text(want, got))
    return ok


class Checks:
    """Counts checks and prints the closing line; exits non-zero on failure."""

    def __init__(self):
        self.passed = 0
        self.failed = 0

    def check(self, cond, what):
        if cond:
            self.passed += 1
            print("ok   " + what)
        else:
            self.failed += 1
            print("FAIL " + what)
        sys.stdout.flush()

    def done(self):
        print("%d passed, %d failed" % (self.passed, self.failed))
        sys.exit(1 if self.failed else 0)
