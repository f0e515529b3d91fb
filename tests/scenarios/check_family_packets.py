"""The packets of Joysway, Frsky-V8, Skyartec or S-FHSS in a scenario carry
the channel values: runs the scenario with --radio and --csv, decodes every
data packet of the protocol from its bytes (the packet layouts of the
receivers, each packet's own check: Joysway's sum, Frsky-V8's CRC-8 seeded
from the id, Skyartec's XORs and sum, S-FHSS's marks) and compares each
channel with the mixer's value before the packet was built, through the
protocol's channel scale. Joysway's run also shows the address announced on
the calibration id every 255 packets.
Usage: check_family_packets.py ORVALINTH_SIM PROTOCOL SCENARIO
(PROTOCOL: joysway, frsky1way, skyartec or sfhss)"""
import bisect
import os
import subprocess
import sys
import tempfile

binary, protocol, scenario = sys.argv[1], sys.argv[2], sys.argv[3]
work = tempfile.mkdtemp(prefix="orv-%s-" % protocol)
radio, csv = os.path.join(work, "radio.txt"), os.path.join(work, "ch.csv")
p = subprocess.run([binary, "--quiet", "--script", scenario, "--radio", radio, "--csv", csv],
                   capture_output=True, text=True, timeout=120)
if p.returncode != 0:
    print(p.stderr)
    sys.exit("the scenario itself failed (%d)" % p.returncode)


def scaled(v, num, den):
    """v * num / den, truncated toward zero."""
    q = abs(v * num) // den
    return q if v * num >= 0 else -q


def joysway_value(v):
    return min(255, max(0, 102 + scaled(v, 102, 10000)))


def frsky1way_value(v):
    return max(0, 2248 + scaled(v, 1536, 10000))


def skyartec_value(v):
    return min(1280, max(0, 640 + scaled(v, 640, 10000)))


def sfhss_value(v):
    return 496 - scaled(max(-10000, min(10000, v)), 410, 10000)


def crc8(crc, data):
    for b in data:
        crc ^= b
        for _ in range(8):
            crc = ((crc << 1) ^ 0x07) & 0xFF if crc & 0x80 else crc << 1
    return crc


def v8_seed(id16):
    a = int("{:08b}".format(107)[::-1], 2)
    for b in (id16 >> 8, id16 & 0xFF):
        a ^= b
        for _ in range(8):
            a = (a >> 1) ^ (0x83 if a & 1 else 0)
    return a


failures = []


def decode_joysway(pkt, settings):
    """{channel number: sent value}, or None for a packet that is not data."""
    if len(pkt) != 16 or sum(pkt[:15]) & 0xFF != pkt[15]:
        failures.append("a Joysway packet with a bad length or sum: %s" % pkt.hex())
        return None
    return {1: pkt[6], 2: pkt[7], 3: pkt[10], 4: pkt[11]}


def decode_frsky1way(pkt, settings):
    if len(pkt) != 15 or pkt[0] != 14:
        failures.append("a Frsky-V8 packet with a bad length: %s" % pkt.hex())
        return None
    if crc8(v8_seed(pkt[1] | pkt[2] << 8), pkt[:14]) != pkt[14]:
        failures.append("a Frsky-V8 packet with a bad CRC: %s" % pkt.hex())
        return None
    first = 5 if pkt[5] == 0xF0 else 1
    return {first + k: pkt[6 + 2 * k] | pkt[7 + 2 * k] << 8 for k in range(4)}


def decode_skyartec(pkt, settings):
    if len(pkt) == 12 and pkt[1] == 125:
        return None  # a bind packet
    x17 = x18 = 0
    for b in pkt[3:17]:
        x17 ^= b
    for b in pkt[3:15]:
        x18 ^= b
    if len(pkt) != 20 or pkt[0] != 19 or pkt[17] != x17 or pkt[18] != x18 or \
            pkt[19] != sum(pkt[3:14:2]) & 0xFF:
        failures.append("a Skyartec packet with a bad length or check: %s" % pkt.hex())
        return None
    return {1 + k: pkt[3 + 2 * k] << 8 | pkt[4 + 2 * k] for k in range(7)}


def decode_sfhss(pkt, settings):
    if len(pkt) != 13 or pkt[0] != 0x81:
        failures.append("an S-FHSS packet with a bad length: %s" % pkt.hex())
        return None
    bits = "".join("{:08b}".format(b) for b in pkt[5:])
    mark = int(bits[60:64], 2)
    if mark not in (2, 11) or int(bits[0:5], 2) >= 30:
        failures.append("an S-FHSS packet with a bad mark or channel: %s" % pkt.hex())
        return None
    first = 1 if mark == 2 else 5
    return {first + k: int(bits[5 + 10 * k:15 + 10 * k], 2) for k in range(4)}


PROTOCOLS = {
    "joysway": ("A7105", decode_joysway, joysway_value, 4),
    "frsky1way": ("CC2500", decode_frsky1way, frsky1way_value, 8),
    "skyartec": ("CC2500", decode_skyartec, skyartec_value, 7),
    "sfhss": ("CC2500", decode_sfhss, sfhss_value, 8),
}
chip, decode, encode, channels = PROTOCOLS[protocol]

with open(csv) as fh:
    head = fh.readline().strip().split(",")
    lines = fh.readlines()
cols = [(i, k) for i, k in enumerate(head) if k.startswith("Ch")]
times = [int(line[:line.index(",")]) for line in lines]


def row(i):
    """The channels of mixer run i: {"Ch1": value, ...}."""
    v = lines[i].split(",")
    return {k: round(float(v[c]) * 100) for c, k in cols}


packets = []
with open(radio) as fh:
    for line in fh:
        if line.startswith("#") or (" %s " % chip) not in line:
            continue
        head_part, data = line.split(":", 1)
        packets.append((float(head_part.split()[0]), head_part.split()[2:], bytes(int(b, 16) for b in data.split())))

checked, seen = 0, set()
for t, settings, pkt in packets:
    sent = decode(pkt, settings)
    if sent is None:
        continue
    # the packet is built from the last mixer run before it, or, when both
    # come in the same millisecond, from that run
    at = bisect.bisect_left(times, int(t))
    if at == 0:
        continue
    candidates = [row(at - 1)] + ([row(at)] if at < len(times) and times[at] == int(t) else [])
    for ch, value in sent.items():
        wants = [encode(c["Ch%d" % ch]) for c in candidates]
        if value not in wants:
            failures.append("%.3f: Ch%d is %d, the packet carries %d (want %d)" %
                            (t, ch, candidates[0]["Ch%d" % ch], value, wants[0]))
        seen.add((ch, candidates[0]["Ch%d" % ch]))
        checked += 1

if protocol == "joysway":
    # every 255th packet: byte 0 0xDD, sent on the calibration id
    ids = [(s, pkt[0]) for _, s, pkt in packets]
    marked = [i for i, (s, b0) in enumerate(ids) if b0 == 0xDD]
    if len(marked) < 2 or marked[1] - marked[0] != 255 or "id=5475C52A" not in ids[marked[1]][0]:
        failures.append("no announcement every 255 packets on the calibration id (%s)" % marked)

print("%d %s packets, %d channel values checked" % (len(packets), protocol, checked))
values = {v for _, v in seen}
unvaried = [ch for ch in range(1, channels + 1) if len({v for c, v in seen if c == ch}) < 2]
if checked < 4 * channels or not {-10000, 10000} <= values or unvaried:
    failures.append("too few values to tell (%d checked, channels without two values: %s)" % (checked, unvaried))
for f in failures:
    print("FAIL " + f)
subprocess.run(["rm", "-rf", work])
sys.exit(1 if failures else 0)
