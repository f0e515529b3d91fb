#!/usr/bin/env python3
"""Writes the seed corpus of fuzz_mixer_pages: a new model (zero bytes mixed
into it change nothing) and button scripts through the pages."""
import os

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "mixer_pages")
LIMITS = 12 * 12  # 12 limits of 12 bytes
VNAMES = 10 * 10
HEAD = 3 + 22 + LIMITS + VNAMES + 1  # type, channels, protocol, templates, limits, names, mixer bytes (0)
CODE = {"L": 0, "R": 1, "U": 2, "D": 3, "E": 4, "X": 5}


def script(*keys):
    out = []
    for k in keys:
        if k.startswith("sw"):
            out.append(6 | (int(k[2:]) << 5))  # flip a switch / move a stick
        elif k.endswith("+"):
            out.append(CODE[k[0]] | 8)  # held
        elif k.endswith("t"):
            out.append(CODE[k[0]] | 16)  # and a user-interface tick
        else:
            out.append(CODE[k])
    return bytes(out)


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as fh:
        fh.write(data)


os.makedirs(HERE, exist_ok=True)
head = bytes(HEAD)
write("empty", b"")
# channel 1 into the editor, Expo&DR, Switch1 picked by a flipped switch, a rate, saved
write("expo", head + script("D", "E", "R", "D", "D", "D", "D", "D", "sw0", "D", "E", "D", "D", "L", "L", "E+", "X"))
# channel 1's limits: reverse, fail-safe on, held steps down the rows, revert, back
write("limits", head + script("E", "R", "D", "E", "L+", "D", "sw3", "D", "D", "L+", "D", "R+", "D", "D", "D", "R+",
                               "U", "U", "U", "U", "U", "U", "U", "U", "U", "U", "U", "E", "X"))
# Complex: three mixers, page 2, the reorder list with an insert, saved; a curve editor
write("complex", head + script("D", "E", "R", "R", "D", "D", "R", "R", "D", "R", "E", "D", "D", "D", "D", "D", "E",
                                "D", "D", "D", "D", "D", "D", "E", "X", "D", "D", "D", "D", "R", "R", "R", "E",
                                "R", "Dt", "R", "E+", "X", "Ut", "E"))
# reorder the channels (RIGHT held on the list), move and copy, save
write("channels", head + script("R+", "D", "D", "R", "R", "U", "U", "E", "D", "D", "D", "R", "E", "U", "E"))
# rename a virtual channel: down to Virt1, the keyboard, letters, DONE
write("rename", head + script(*["D"] * 16) + script("E", "E", "R", "E", "D", "D", "D", "R", "R", "E"))
# a damaged model: every template, limit and name byte flipped
bad = bytearray(head)
bad[0], bad[1], bad[2] = 0xFF, 0x3F, 0xEE
for i in range(3, HEAD - 1):
    bad[i] = 0x80 if i >= 25 else 0xFF
write("damaged", bytes(bad) + script("D", "E", "R", "L", "D", "D", "R+", "E", "X", "U", "E", "R+", "D", "L+", "X"))
# damaged mixers: 200 bytes of 0x7f mixed into the first eight
write("mixers", head[:-1] + bytes([200]) + bytes([0x7F]) * 200 + script("D", "E", "D", "D", "R", "Dt", "E", "R", "X",
                                                                         "R", "R", "R", "E", "X"))
