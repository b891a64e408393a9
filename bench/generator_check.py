#!/usr/bin/env python3
"""Checks that the benchmarks' model of the door's expansion agrees with
the door itself on the lines that are awkward to model: colour codes at a
line's end with fewer than two digits, digits that are not hex, names and
plain text. bench/run compares the door's output with this model, so a
wrong model would report a broken door, and one that raises would break
the benchmark on its own inputs.

usage: generator_check.py DOORMAN_BINARY
"""

import os
import subprocess
import sys
import tempfile

import whole_program as w

LINES = [b"ends @X", b"ends @X1", b"@X", b"@X1F", b"@XG7 grey", b"@X 7",
         b"Hello @USER@ (@ALIAS@)", b"a@@b", b"@XMAS", b"plain, no token",
         b"@Xa1 lower digits"]


def main():
    door = sys.argv[1]
    with tempfile.TemporaryDirectory(prefix="doorman-generator-") as base:
        display = b"".join(line + b"\r\n" for line in LINES)
        tree = w.Tree(base, "tree", w.drop_file(0, 2400, 0), display)
        out = subprocess.run([door] + w.DOOR_ARGS, env=tree.env(),
                             stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                             check=True, timeout=30).stdout
    expected = b"".join(w.shown(line) + b"\r\n" for line in LINES)
    if out != expected:
        print("the door showed %r\nthe model says %r" % (out, expected))
        return 1
    print("the model agrees with the door on %d lines" % len(LINES))
    return 0


if __name__ == "__main__":
    sys.exit(main())
