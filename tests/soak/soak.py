#!/usr/bin/env python3
"""Soak test: the sanitizer build of the real emulator window under Xvfb,
driven by random keys of the key map (taps and holds), powered off and
started again on the same data directory every minute or two. It checks
that no session crashes, that every power-off exits 0, that the sanitizers
report nothing, and that every settings file the sessions wrote reads
back on the next start without a message.

    tests/soak/soak.py [MINUTES] [--binary PATH] [--seed N]

MINUTES defaults to 1; PATH to build-asan/emu_devo12e beside this tree
(configure it with -DORV_SANITIZE=ON). The seed is printed, so a failing
run can be repeated with --seed."""
import argparse
import os
import random
import re
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SRCDIR = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(SRCDIR, "tests", "e2e"))
from harness import Emulator  # noqa: E402

# The key map, without the two power keys (the soak powers off itself).
STICK_KEYS = list("qawsedrftgyhujik")
SWITCH_KEYS = list("xcvzbn")
TRIM_KEYS = ["shift+" + k for k in "aqdesfwrgthy"]
BUTTON_KEYS = ["Left", "Right", "Up", "Down", "Return", "Escape"]

SANITIZER = re.compile(r"ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:|SUMMARY: \w+Sanitizer")
START_END = "num data:"  # the data logger's line, the last of start-up


def startup_lines(out):
    """The console lines of start-up, between entering the data directory and
    the data logger's line, with numbers masked (settings change them)."""
    start = out.find("Changing directory")
    end = out.find(START_END, start)
    if start < 0 or end < 0:
        return None
    return {re.sub(r"\d+", "#", line) for line in out[start:end].splitlines()}


def random_key(rng):
    group = rng.choices([STICK_KEYS, SWITCH_KEYS, TRIM_KEYS, BUTTON_KEYS], weights=[3, 1, 2, 5])[0]
    return rng.choice(group)


def session(emu, rng, seconds, log):
    """Random keys for `seconds`; returns a fault text or None."""
    end = time.time() + seconds
    held = None
    while time.time() < end:
        if emu.proc.poll() is not None:
            return "the emulator exited (status %s) in the middle of a session" % emu.proc.returncode
        key = random_key(rng)
        try:
            if rng.random() < 0.12:
                # a hold: long presses, held trims, a stick key repeating nothing
                held = key
                emu.hold(key, rng.randint(300, 1500))
                held = None
            else:
                emu.key(key, delay_ms=rng.randint(20, 120))
        except subprocess.CalledProcessError:
            if emu.proc.poll() is not None:
                return "the emulator exited (status %s) during a key" % emu.proc.returncode
            raise
        log.append(key)
        time.sleep(rng.uniform(0.02, 0.25))
    if held:
        subprocess.run(["xdotool", "keyup", held], env=emu.env)
    return None


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("minutes", nargs="?", type=float, default=1.0)
    ap.add_argument("--binary", default=os.path.join(SRCDIR, "build-asan", "emu_devo12e"))
    ap.add_argument("--seed", type=int, default=None)
    args = ap.parse_args()
    seed = args.seed if args.seed is not None else random.randrange(1 << 30)
    rng = random.Random(seed)
    print("soak: %.1f min, seed %d, %s" % (args.minutes, seed, args.binary))
    sys.stdout.flush()
    if not os.path.exists(args.binary):
        print("FAIL no emulator at %s (configure a build with -DORV_SANITIZE=ON)" % args.binary)
        return 1

    total = args.minutes * 60
    # a power-off and restart every minute or two; a short run still restarts once
    lengths = []
    while sum(lengths) < total:
        lengths.append(rng.uniform(60, 120) if total >= 240 else total / 2)
    lengths[-1] = max(5.0, total - sum(lengths[:-1]))

    env = {"ASAN_OPTIONS": "detect_leaks=1:abort_on_error=0", "UBSAN_OPTIONS": "print_stacktrace=1"}
    emu = Emulator(args.binary, SRCDIR, env=env)
    faults = []
    baseline = None
    keys = 0
    try:
        for n, length in enumerate(lengths):
            emu.start() if n == 0 else emu.restart()
            if not emu.wait_output(START_END, timeout=90):
                faults.append("session %d: start-up did not finish:\n%s" % (n, emu.stdout()[-2000:]))
                break
            out = emu.stdout()
            lines = startup_lines(out)
            if baseline is None:
                baseline = lines
            elif lines - baseline:
                faults.append("session %d: reading the settings of the last session said:\n  %s"
                              % (n, "\n  ".join(sorted(lines - baseline))))
            time.sleep(1.0)  # the first main-loop pass places the sticks
            log = []
            fault = session(emu, rng, length, log)
            keys += len(log)
            if fault:
                faults.append("session %d: %s; last keys: %s\n%s" % (n, fault, " ".join(log[-20:]),
                                                                     emu.stdout()[-3000:]))
                break
            emu.power_off()
            status = emu.wait_exit(timeout=60)
            out = emu.stdout()
            if status != 0:
                faults.append("session %d: power-off exited with status %s; last keys: %s\n%s"
                              % (n, status, " ".join(log[-20:]), out[-3000:]))
            m = SANITIZER.search(out)
            if m:
                faults.append("session %d: sanitizer report:\n%s" % (n, out[max(0, m.start() - 200):m.start() + 3000]))
            print("session %d: %.0f s, %d keys, exit %s" % (n, length, len(log), status))
            sys.stdout.flush()
            if faults:
                break
        if not faults:
            # the files of the last session are read once more
            emu.restart()
            if not emu.wait_output(START_END, timeout=90):
                faults.append("final start-up did not finish")
            else:
                lines = startup_lines(emu.stdout())
                if lines - baseline:
                    faults.append("final start: reading the settings said:\n  %s" % "\n  ".join(sorted(lines - baseline)))
                emu.power_off()
                if emu.wait_exit(timeout=60) != 0:
                    faults.append("final power-off did not exit 0")
    finally:
        emu.close()
    for f in faults:
        print("FAIL " + f)
    print("soak: %d sessions, %d keys, seed %d: %s" % (len(lengths), keys, seed, "FAILED" if faults else "ok"))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
