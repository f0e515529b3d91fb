"""An iNAV model in the real emulator pairs once and keeps its pairing: at
its first start it binds (the binding box shows and closes by itself when
the bind packet is acknowledged, which the emulator's bus always does), its
address comes from its id into the "RxTx Addr1" and "RxTx Addr2" options,
and power-off saves them; a start with an address in the options (here one
set by hand) binds with it, keeps it, and leaves the unchanged file alone."""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from harness import Checks, Emulator, expect_golden  # noqa: E402

binary, srcdir = sys.argv[1], sys.argv[2]
t = Checks()
MODEL = """name=iNAV wing
type=plane
[radio]
protocol=iNAV
num_channels=12
tx_power=150mW

[protocol_opts]
Telemetry=On
"""
# the address a model without a fixed id gets from the recipe: bytes D5 44 92 AD
ADDR = ["RxTx Addr1=17621", "RxTx Addr2=-21102"]

emu = Emulator(binary, srcdir)
emu.defer_start = True
with emu:
    emu.use_model(MODEL)
    path = os.path.join(emu.data, "models", "model1.ini")
    emu.start()
    expect_golden(t, emu, "dialog_binding_inav", "the bind starts with the model", timeout=15)
    expect_golden(t, emu, "main_inav", "the box closes by itself when the receiver answers", timeout=20)
    emu.power_off()
    t.check(emu.wait_exit() == 0, "power-off exits with status 0")
    with open(path) as fh:
        saved = fh.read()
    t.check(all(a in saved.splitlines() for a in ADDR), "the address is saved in the model's options")
    t.check("Telemetry=On" in saved, "and the other options kept")
    saved = saved.replace(ADDR[0], "RxTx Addr1=4660")
    with open(path, "w") as fh:
        fh.write(saved)
    mtime = os.stat(path).st_mtime_ns

    emu.restart()
    expect_golden(t, emu, "dialog_binding_inav", "the next start binds again", timeout=15)
    expect_golden(t, emu, "main_inav", "with the address of the options", timeout=20)
    emu.power_off()
    t.check(emu.wait_exit() == 0, "power-off exits with status 0 again")
    with open(path) as fh:
        t.check(fh.read() == saved, "the model keeps the address it was given")
    t.check(os.stat(path).st_mtime_ns == mtime, "and its unchanged file is not written again")
    t.check("Module is not defined" not in emu.stdout(), "the nRF24L01 module is found")
t.done()
