"""Writes generated files, or checks that rebuilding them gives the committed bytes."""
import os


def write_or_check(outputs, root, check):
    """outputs: (path, bytes) pairs. Returns the exit status (1 if any differs)."""
    bad = 0
    for path, data in outputs:
        rel = os.path.relpath(path, root)
        if check:
            try:
                with open(path, "rb") as fh:
                    same = fh.read() == data
            except OSError:
                same = False
            print("%-40s %s" % (rel, "same" if same else "DIFFERS"))
            bad += 0 if same else 1
        else:
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as fh:
                fh.write(data)
            print("wrote %s (%d bytes)" % (rel, len(data)))
    return 1 if bad else 0
