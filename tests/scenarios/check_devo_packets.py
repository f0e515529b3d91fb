"""The DEVO packets of a scenario carry the channel values: runs the scenario
with --radio and --csv, decodes every DEVO data packet from its bytes (the
packet layout of the DEVO receivers: byte 0 the channel count and group,
bytes 1-8 four magnitudes of channel x 1600 / 10000, byte 9 their signs,
bytes 1-15 scrambled with the four id bytes that the bind packets carry) and
compares it with the channels of the mixer run before the packet was built.
Usage: check_devo_packets.py ORVALINTH_SIM SCENARIO"""
import os
import subprocess
import sys
import tempfile

binary, scenario = sys.argv[1], sys.argv[2]
work = tempfile.mkdtemp(prefix="orv-devo-")
radio, csv = os.path.join(work, "radio.txt"), os.path.join(work, "ch.csv")
p = subprocess.run([binary, "--quiet", "--script", scenario, "--radio", radio, "--csv", csv],
                   capture_output=True, text=True, timeout=120)
if p.returncode != 0:
    print(p.stderr)
    sys.exit("the scenario itself failed (%d)" % p.returncode)

rows = []
with open(csv) as fh:
    head = fh.readline().strip().split(",")
    for line in fh:
        v = line.strip().split(",")
        rows.append((int(v[0]), {k: round(float(x) * 100) for k, x in zip(head[1:], v[1:])}))

packets = []
with open(radio) as fh:
    for line in fh:
        if line.startswith("#") or " CYRF6936 " not in line:
            continue
        t = float(line.split()[0])
        data = bytes(int(b, 16) for b in line.split(":", 1)[1].split())
        packets.append((t, data))

failures, checked, signs = [], 0, set()
mfg = None
for t, pkt in packets:
    kind = pkt[0] & 0x0F
    if kind == 0x0A:  # a bind packet: the id bytes, not scrambled
        mfg = pkt[6:10]
        continue
    if mfg is None:
        failures.append("%.3f: a packet before any bind packet" % t)
        continue
    d = bytes([pkt[0]]) + bytes(b ^ mfg[(i - 1) % 4] for i, b in enumerate(pkt) if i > 0)
    if kind not in (0x0B, 0x0C, 0x0D):
        continue  # fail-safe beacons
    group = kind - 0x0B
    before = [r for r in rows if r[0] < int(t)]
    if not before:
        continue
    chans = before[-1][1]
    for k in range(4):
        ch = 4 * group + k + 1
        v = chans["Ch%d" % ch]
        mag = d[1 + 2 * k] | d[2 + 2 * k] << 8
        neg = bool(d[9] & (0x80 >> k))
        want = abs(v) * 1600 // 10000
        if mag != want or neg != (v < 0):
            failures.append("%.3f: Ch%d is %d, the packet carries %s%d (want %s%d)" %
                            (t, ch, v, "-" if neg else "", mag, "-" if v < 0 else "", want))
        signs.add((v > 0) - (v < 0))
        checked += 1

print("%d DEVO packets, %d channel values checked" % (len(packets), checked))
for f in failures:
    print("FAIL " + f)
if checked < 16 or signs != {-1, 0, 1}:
    failures.append("too few values to tell (%d, signs %s)" % (checked, sorted(signs)))
    print("FAIL " + failures[-1])
subprocess.run(["rm", "-rf", work])
sys.exit(1 if failures else 0)
