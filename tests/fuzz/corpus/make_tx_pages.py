#!/usr/bin/env python3
"""Writes the seed inputs of fuzz_tx_pages: the fields it mixes in (left as
they are, or damaged), the start page and a language file, then a script
of buttons (0 LEFT, 1 RIGHT, 2 UP, 3 DOWN, 4 ENTER, 5 EXIT; +8 held, +16 a
tick)."""
import os

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "tx_pages")
MIXED = 1 + 1 + 2 + 2 + 8 + 8 + 4 + 48 + 48 + 80  # the fields, as the target takes them
L, R, U, D, E, X = range(6)
HELD, TICK = 8, 16


def seed(name, page, arg, script, lang=b"", damage=b""):
    head = bytearray(MIXED)
    head[:len(damage)] = damage
    data = bytes(head) + bytes([page, arg, len(lang)]) + lang + bytes(script)
    with open(os.path.join(HERE, name), "wb") as fh:
        fh.write(data)


os.makedirs(HERE, exist_ok=True)
walk = [D, R, R | HELD, L, L | HELD] * 18
seed("txcfg_walk", 0, 0, walk + [X])
seed("txcfg_damaged", 0, 0, walk, damage=bytes([0x7F, 0x3F, 0x55, 0x66, 0xFF, 0xFF]))
seed("txcfg_calibrate", 0, 0, [D, D, E, X, R | TICK])
seed("language_german", 1, 0, [D, E, U, E, D, D, E],
     lang="Deutsch\n:Configure\nEinstellungen\n:Mode %d\nModus %s\n:On\n%n%n\n".encode())
seed("timer_types", 2, 0, [R, D, R, E, D, D, R | HELD, D, R, R, E, E, D] * 4 + [TICK] * 5)
seed("settimer_add", 3, 1, [R, R, D, R | HELD, D, L, E, U, U, E, X])
seed("trim_list", 4, 0, [D, R, L | HELD, D, D, U, E, D, R, D, R, D, L, D, R, U, U, U, U, U, U, E])
seed("trimedit_save", 5, 3, [R, D, L, L, D, R, D, R, D, R, U, U, U, U, U, E])
