"""Speed of the scenario runner: simulated seconds per wall-clock second for a
minute of flying the bundled heli on DEVO (tests/bench/heli_minute.scn),
whole runs of the program (start-up, the scratch copy of the data directory
and the clean-up included), without outputs and with a CSV row per mixer run
and the radio lines. Prints the median of RUNS runs of each.
Usage: sim_speed.py ORVALINTH_SIM [RUNS]"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

binary = sys.argv[1]
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 21
scenario = os.path.join(os.path.dirname(os.path.abspath(__file__)), "heli_minute.scn")
SIMULATED = 60.0
work = tempfile.mkdtemp(prefix="orv-speed-")


def median_wall(extra):
    walls = []
    for _ in range(runs):
        start = time.perf_counter()
        p = subprocess.run([binary, "--quiet", "--script", scenario] + extra, capture_output=True, text=True)
        walls.append(time.perf_counter() - start)
        if p.returncode != 0:
            sys.exit("the scenario failed: " + p.stderr)
    return statistics.median(walls)


for what, extra in [("no outputs", []),
                    ("CSV every mixer run + radio lines",
                     ["--csv", os.path.join(work, "ch.csv"), "--radio", os.path.join(work, "radio.txt")])]:
    wall = median_wall(extra)
    print("%-36s %7.1f ms wall for %.0f s simulated: %6.0f x real time" % (what, wall * 1000, SIMULATED,
                                                                            SIMULATED / wall))
subprocess.run(["rm", "-rf", work])
