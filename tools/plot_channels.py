#!/usr/bin/env python3
"""Plots channel values over time from the CSV of orvalinth-sim (--csv).

  python3 tools/plot_channels.py run.csv plot.png --columns THR,Ch3,Virt3,"RUD DR"

Columns are named as in the CSV's header: the inputs (AIL, ELE, THR, RUD,
AUX4-AUX7), the switches (RUD DR, ELE DR, AIL DR, GEAR, MIX, FMODE), the
channels Ch1-Ch12 and the virtual channels Virt1-Virt10. Percent values share
the left axis; switch positions are drawn as steps on the right one. Without
--columns the channels that change are plotted."""
import argparse
import csv
import os
import sys

SWITCHES = {"RUD DR", "ELE DR", "AIL DR", "GEAR", "MIX", "FMODE"}


def fail(msg):
    print("plot_channels.py: " + msg, file=sys.stderr)
    sys.exit(2)


def read(path):
    try:
        with open(path, newline="") as fh:
            rows = list(csv.reader(fh))
    except OSError as e:
        fail("cannot read %s: %s" % (path, e.strerror))
    except (UnicodeDecodeError, csv.Error):
        rows = None  # binary or otherwise no text: not one of ours
    if not rows or not rows[0] or rows[0][0] != "time_ms":
        fail("%s is not a CSV of orvalinth-sim (its first column must be time_ms)" % path)
    head, data = rows[0], rows[1:]
    cols = {name: [] for name in head}
    for n, row in enumerate(data, start=2):
        if len(row) != len(head):
            fail("%s:%d: %d values, the header has %d" % (path, n, len(row), len(head)))
        try:
            for name, v in zip(head, row):
                cols[name].append(float(v))
        except ValueError:
            fail("%s:%d: a value that is no number" % (path, n))
    return head, cols


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("csv", help="the CSV written by orvalinth-sim --csv")
    ap.add_argument("png", help="the picture to write")
    ap.add_argument("--columns", help="comma-separated column names (default: the channels that change)")
    ap.add_argument("--from", dest="start", type=float, default=None, help="first second shown")
    ap.add_argument("--to", dest="end", type=float, default=None, help="last second shown")
    ap.add_argument("--title", default=None, help="the title (default: the CSV's file name)")
    args = ap.parse_args()

    if os.path.abspath(args.png) == os.path.abspath(args.csv) or (
            os.path.exists(args.png) and os.path.exists(args.csv) and os.path.samefile(args.png, args.csv)):
        fail("the picture %s would write over the CSV itself" % args.png)
    head, cols = read(args.csv)
    if not cols["time_ms"]:
        fail("%s has no rows" % args.csv)
    if args.columns:
        names = [c.strip() for c in args.columns.split(",") if c.strip()]
        unknown = [c for c in names if c not in cols or c == "time_ms"]
        if unknown:
            fail("no column %s in %s; there are: %s" % (", ".join(repr(c) for c in unknown), args.csv,
                                                         ", ".join(head[1:])))
    else:
        names = [c for c in head if c.startswith("Ch") and len(set(cols[c])) > 1] or ["Ch1", "Ch2", "Ch3", "Ch4"]

    secs = [t / 1000.0 for t in cols["time_ms"]]
    keep = [i for i, s in enumerate(secs) if (args.start is None or s >= args.start) and
            (args.end is None or s <= args.end)]
    if not keep:
        fail("no rows between --from and --to")

    try:
        import matplotlib
        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
    except ImportError:
        fail("the plotting package matplotlib is missing (Debian: apt-get install python3-matplotlib)")

    fig, ax = plt.subplots(figsize=(8, 3.6), dpi=100)
    sw_ax = None
    x = [secs[i] for i in keep]
    for name in names:
        y = [cols[name][i] for i in keep]
        if name in SWITCHES:
            if sw_ax is None:
                sw_ax = ax.twinx()
                sw_ax.set_ylabel("switch position")
                sw_ax.set_ylim(-0.2, 2.2)
                sw_ax.set_yticks([0, 1, 2])
            sw_ax.step(x, y, where="post", linestyle="--", color="grey", label=name)
        else:
            ax.plot(x, y, label=name, linewidth=1.4)
    ax.set_xlabel("time (s)")
    ax.set_ylabel("%")
    ax.set_ylim(-110, 110)
    ax.grid(True, linewidth=0.4, alpha=0.6)
    ax.set_title(args.title if args.title is not None else args.csv.split("/")[-1])
    lines, labels = ax.get_legend_handles_labels()
    if sw_ax is not None:
        l2, lb2 = sw_ax.get_legend_handles_labels()
        lines, labels = lines + l2, labels + lb2
    ax.legend(lines, labels, loc="best", fontsize="small", framealpha=0.9)
    fig.tight_layout()
    try:
        fig.savefig(args.png, metadata={"Software": None})
    except OSError as e:
        fail("cannot write %s: %s" % (args.png, e.strerror))


if __name__ == "__main__":
    main()
