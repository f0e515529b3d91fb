"""The README's screenshots are what docs/screens.scn gives today: run by the
runner into a scratch directory, every picture matches its committed copy in
docs/images/ byte for byte. When a change of pages, fonts or theme alters
them, run tools/doc_images.sh and look at the pictures before committing.
Usage: test_doc_images.py ORVALINTH_SIM SOURCE_DIR"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "e2e"))
from harness import Checks  # noqa: E402

binary, srcdir = sys.argv[1], sys.argv[2]
t = Checks()
work = tempfile.mkdtemp(prefix="orv-docs-")
p = subprocess.run([binary, "--quiet", "--script", os.path.join(srcdir, "docs", "screens.scn"), "--screens", work],
                   capture_output=True, text=True, timeout=120)
t.check(p.returncode == 0, "docs/screens.scn runs (%s)" % p.stderr.strip())
made = sorted(os.listdir(work))
committed = sorted(f for f in os.listdir(os.path.join(srcdir, "docs", "images")) if f != "flight.png")
t.check(made == committed, "the pictures it makes are the ones committed: %s" % " ".join(made))
for f in made:
    with open(os.path.join(work, f), "rb") as a:
        new = a.read()
    path = os.path.join(srcdir, "docs", "images", f)
    old = open(path, "rb").read() if os.path.exists(path) else b""
    t.check(new == old, "docs/images/%s is current (if not: tools/doc_images.sh)" % f)
shutil.rmtree(work)
t.done()
