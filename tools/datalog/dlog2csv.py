#!/usr/bin/env python3
"""Prints the recordings of a transmitter's datalog.bin as CSV, one line per
record, so that a flight can be plotted.

    python3 tools/datalog/dlog2csv.py [--family devo|dsm|frsky] [--recording N] [--raw] datalog.bin

Columns: the recording (1, 2, ... in file order), the record within it (from
0), its time in seconds from the start of the recording (record number times
the sample interval), then every item any printed recording holds, in the
logger's item order; an item a recording does not hold is left empty.

Values: timers in whole seconds; inputs and channels in percent; telemetry
in the value's own raw units (a DEVO voltage of 12.3 V is 123), named after
the family given (the file does not say which receiver sent it); GPS
position in degrees, altitude in metres, speed in metres per second, time as
date and time (with --raw the integers as stored).

The file: blocks from offset 0. A header of 18 bytes (2, 12, the rate index,
15 bytes of item bits, item i being bit i % 8 of byte i / 8) starts a
recording; a record is the byte 0xFF and the selected items' values,
little-endian; a block starting with 0 ends the data.
"""
import argparse
import sys

HEADER_SIZE = 18
HEADER_VERSION = 2
HEADER_CHANNELS = 12
RECORD_MARK = 0xFF
RATES = [1, 5, 10, 30, 60]  # seconds
ITEM_COUNT = 118
TELEM_FIRST, INPUT_FIRST, GPS_LOC, GPS_ALT, GPS_SPEED, GPS_TIME = 4, 62, 114, 115, 116, 117

INPUT_NAMES = (["AIL", "ELE", "THR", "RUD", "AUX4", "AUX5", "AUX6", "AUX7",
                "RUD DR0", "RUD DR1", "ELE DR0", "ELE DR1", "AIL DR0", "AIL DR1",
                "GEAR0", "GEAR1", "MIX0", "MIX1", "MIX2", "FMODE0", "FMODE1", "FMODE2"]
               + ["Ch%d" % i for i in range(1, 13)] + ["Virt%d" % i for i in range(1, 11)]
               + ["PPM%d" % i for i in range(1, 9)])

# The telemetry names of each family (ids from 1), and the ids that can be
# negative (the others are read as unsigned 16-bit numbers).
FAMILIES = {
    "devo": (["TelemV1", "TelemV2", "TelemV3", "TelemT1", "TelemT2", "TelemT3", "TelemT4",
              "TelemRPM1", "TelemRPM2"], {4, 5, 6, 7}),
    "dsm": (["FadesA", "FadesB", "FadesL", "FadesR", "Loss", "Holds", "Volt1", "Volt2", "RPM", "Temp",
             "Amps", "Pbox.V1", "Pbox.V2", "Pbox.C1", "Pbox.C2", "PboxAV1", "PboxAV2", "PboxAC1",
             "PboxAC2", "AirSpd", "Alt.", "Alt.max", "g -> X", "g -> Y", "g -> Z", "g max X",
             "g max Y", "g max Z", "g min Z", "Jc.Stat", "Jc.THR", "Jc.V1", "Jc.V2", "Jc.RPM",
             "Jc.Temp", "Jc.Off", "RxCap.A", "RxCap.C", "RxCap.V", "BtCap.A", "BtCap.C", "BtCap.T",
             "Var.Alt", "Var.CR1", "Var.CR2", "Var.CR3", "Var.CR4", "Var.CR5", "Var.CR6", "ESC.A1",
             "ESC.A2", "ESC.V1", "ESC.V2", "ESC.T1", "ESC.T2", "ESC.RPM", "ESC.THR", "ESC.PWR"],
            {10, 11, 23, 24, 25, 26, 27, 28, 29, 37, 38, 40, 41}),
    "frsky": (["TelemRSSI", "TelemV1", "TelemV2", "LQI", "LRSSI", "TelemV5", "TelemVAmp", "TelemT1",
               "TelemT2", "TelemRPM", "MinCell", "AllCell", "C1", "C2", "C3", "C4", "C5", "C6", "Fuel",
               "Amps", "Alt", "VSI", "DIS"], {8, 9, 21, 22}),
}
GPS_NAMES = ["GPS Lat", "GPS Long", "GPS Alt", "GPS Speed", "GPS Time"]


def item_size(i):
    if i < INPUT_FIRST:
        return 2
    if i < GPS_LOC:
        return 1
    return 8 if i == GPS_LOC else 4


def selected(bits):
    return [i for i in range(ITEM_COUNT) if bits[i // 8] >> (i % 8) & 1]


def columns(item, family):
    """The column names of an item (GPS position has two)."""
    if item < TELEM_FIRST:
        return ["Timer%d" % (item + 1)]
    if item < INPUT_FIRST:
        tid = item - TELEM_FIRST + 1
        names = FAMILIES[family][0] if family else []
        return [names[tid - 1] if tid <= len(names) else "Telem%d" % tid]
    if item < GPS_LOC:
        return [INPUT_NAMES[item - INPUT_FIRST]]
    if item == GPS_LOC:
        return GPS_NAMES[0:2]
    return [GPS_NAMES[item - GPS_ALT + 2]]


def signed(v, bits):
    return v - (1 << bits) if v >> (bits - 1) & 1 else v


def values(item, raw, family, as_raw):
    """The printed values of an item from its bytes."""
    u = int.from_bytes(raw, "little")
    if item < TELEM_FIRST:
        return [str(signed(u, 16))]
    if item < INPUT_FIRST:
        tid = item - TELEM_FIRST + 1
        neg = tid in FAMILIES[family][1] if family else True
        return [str(signed(u, 16) if neg else u)]
    if item < GPS_LOC:
        return [str(signed(u, 8))]
    if item == GPS_LOC:
        lat = signed(int.from_bytes(raw[:4], "little"), 32)
        lon = signed(int.from_bytes(raw[4:], "little"), 32)
        if as_raw:
            return [str(lat), str(lon)]
        return ["%.6f" % (lat / 3600000.0), "%.6f" % (lon / 3600000.0)]
    if item == GPS_ALT:
        return [str(signed(u, 32)) if as_raw else "%.3f" % (signed(u, 32) / 1000.0)]
    if item == GPS_SPEED:
        return [str(u) if as_raw else "%.3f" % (u / 1000.0)]
    if as_raw:
        return [str(u)]
    return ["%04d-%02d-%02d %02d:%02d:%02d" % (2000 + (u >> 26), u >> 22 & 15, u >> 17 & 31,
                                                u >> 12 & 31, u >> 6 & 63, u & 63)]


def read_log(data):
    """The recordings of a log: a list of (rate index, items, records), each
    record the bytes of its values. Raises ValueError on a broken file."""
    recs = []
    off = 0
    while off < len(data) and data[off] != 0:
        if data[off] == RECORD_MARK:
            if not recs:
                raise ValueError("a record before any header at byte %d" % off)
            size = sum(item_size(i) for i in recs[-1][1])
            if off + 1 + size > len(data):
                print("dlog2csv: the last record is cut off at byte %d" % off, file=sys.stderr)
                break
            recs[-1][2].append(data[off + 1:off + 1 + size])
            off += 1 + size
            continue
        head = data[off:off + HEADER_SIZE]
        if head[0] != HEADER_VERSION or (len(head) > 1 and head[1] != HEADER_CHANNELS) or \
                (len(head) > 2 and head[2] >= len(RATES)):
            raise ValueError("not a data log: unknown block at byte %d" % off)
        if len(head) < HEADER_SIZE:
            print("dlog2csv: the last header is cut off at byte %d" % off, file=sys.stderr)
            break
        recs.append((head[2], selected(head[3:]), []))
        off += HEADER_SIZE
    return recs


def write_csv(recs, family, as_raw, out, only=None):
    chosen = [(n, r) for n, r in enumerate(recs, 1) if only is None or n == only]
    items = sorted({i for _, r in chosen for i in r[1]})
    cols = [c for i in items for c in columns(i, family)]
    out.write(",".join(["recording", "sample", "time_s"] + ['"%s"' % c if "," in c else c for c in cols]) + "\n")
    for n, (rate, its, records) in chosen:
        for k, rec in enumerate(records):
            cells = {}
            pos = 0
            for i in its:
                cells[i] = values(i, rec[pos:pos + item_size(i)], family, as_raw)
                pos += item_size(i)
            row = [str(n), str(k), str(k * RATES[rate])]
            for i in items:
                row += cells.get(i, [""] * len(columns(i, family)))
            out.write(",".join(row) + "\n")


def main(argv=None):
    ap = argparse.ArgumentParser(description="Print the recordings of a datalog.bin as CSV.")
    ap.add_argument("file", help="the datalog.bin to read")
    ap.add_argument("--family", choices=sorted(FAMILIES), help="name telemetry columns after this receiver family")
    ap.add_argument("--recording", type=int, help="print only this recording (1 = the first)")
    ap.add_argument("--raw", action="store_true", help="GPS values as the integers stored")
    ap.add_argument("--list", action="store_true", help="list the recordings instead")
    args = ap.parse_args(argv)
    try:
        with open(args.file, "rb") as fh:
            data = fh.read()
    except OSError as e:
        print("dlog2csv: %s" % e, file=sys.stderr)
        return 1
    try:
        recs = read_log(data)
    except ValueError as e:
        print("dlog2csv: %s: %s" % (args.file, e), file=sys.stderr)
        return 1
    if args.list:
        for n, (rate, its, records) in enumerate(recs, 1):
            names = [c for i in its for c in columns(i, args.family)]
            print("%d: %d records every %d s: %s" % (n, len(records), RATES[rate], ", ".join(names)))
        return 0
    if args.recording is not None and not 1 <= args.recording <= len(recs):
        print("dlog2csv: there are %d recordings" % len(recs), file=sys.stderr)
        return 1
    write_csv(recs, args.family, args.raw, sys.stdout, args.recording)
    return 0


if __name__ == "__main__":
    sys.exit(main())
