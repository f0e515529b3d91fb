"""The bundled DSMX trainer plane (model 7) in the real emulator: it starts
without a binding box (DSM binds only when asked) on its main page, whose
receiver-voltage box shows stale until the first receive window, then the
voltage the desktop makes up; power-off exits 0 and leaves the unchanged
model file alone."""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
from harness import Checks, Emulator, diff_text, read_pbm  # noqa: E402

binary, srcdir = sys.argv[1], sys.argv[2]
t = Checks()
main_page = read_pbm(os.path.join(srcdir, "tests", "golden", "page_main_model7.pbm"))
model = os.path.join("models", "model7.ini")
# the receiver-voltage box of the model's main page (its Small-box at 30,34)
BOX_ROWS, BOX_COLS = range(34, 44), range(30, 96)


def box(frame):
    return [[frame[y][x] for x in BOX_COLS] for y in BOX_ROWS]


emu = Emulator(binary, srcdir)
emu.defer_start = True
with emu:
    with open(os.path.join(emu.data, model)) as fh:
        emu.use_model(fh.read(), 7)
    before_mtime = os.stat(os.path.join(emu.data, model)).st_mtime_ns
    emu.start()
    got = emu.wait_frame(main_page, timeout=15)
    t.check(got == main_page, "the DSMX plane's main page, no binding box, no value yet")
    if got != main_page:
        print(diff_text(main_page, got))
    # a frame of 22000 protocol units after the channel selection's 20000 (a
    # millisecond each here): the first receive window is about 30 s on
    deadline = time.time() + 50
    fresh = None
    while time.time() < deadline:
        frame = emu.frame()
        if box(frame) != box(main_page):
            fresh = frame
            break
        time.sleep(0.5)
    t.check(fresh is not None, "the receiver's voltage box shows a fresh value")
    if fresh is not None:
        rest = [[0 if y in BOX_ROWS and x in BOX_COLS else v for x, v in enumerate(row)]
                for y, row in enumerate(fresh)]
        want = [[0 if y in BOX_ROWS and x in BOX_COLS else v for x, v in enumerate(row)]
                for y, row in enumerate(main_page)]
        # the second box (frame losses) and the timer may have changed too
        t.check(rest[:14] == want[:14], "the rest of the page is as it was")

    emu.power_off()
    t.check(emu.wait_exit() == 0, "power-off exits with status 0")
    t.check("Module is not defined" not in emu.stdout(), "the CYRF6936 module is found")
    t.check(os.stat(os.path.join(emu.data, model)).st_mtime_ns == before_mtime,
            "the unchanged model file is not rewritten")
t.done()
