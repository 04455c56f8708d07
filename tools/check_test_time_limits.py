#!/usr/bin/env python3
"""Fails when a test of the build has no time limit (ctest's TIMEOUT property): a test that
hangs would hold the whole run instead of failing. Reads the tests as ctest lists them.

usage: check_test_time_limits.py CTEST BUILD_DIR
       check_test_time_limits.py --listing FILE   (a listing as `ctest --show-only=json-v1` writes)
"""

import json
import subprocess
import sys


def unbounded(listing):
    """The names of the listed tests without a positive TIMEOUT."""
    out = []
    for test in listing.get("tests", []):
        limits = [p.get("value") for p in test.get("properties", []) if p.get("name") == "TIMEOUT"]
        if not limits or not isinstance(limits[0], (int, float)) or limits[0] <= 0:
            out.append(test.get("name", "?"))
    return out


def main(argv):
    if len(argv) == 3 and argv[1] == "--listing":
        with open(argv[2], encoding="utf-8") as f:
            listing = json.load(f)
    elif len(argv) == 3:
        shown = subprocess.run([argv[1], "--test-dir", argv[2], "--show-only=json-v1"],
                               capture_output=True, text=True, check=True)
        listing = json.loads(shown.stdout)
    else:
        print(__doc__, file=sys.stderr)
        return 2
    missing = unbounded(listing)
    for name in missing:
        print(f"{name}: no time limit (TIMEOUT)", file=sys.stderr)
    if not listing.get("tests"):
        print("no tests listed", file=sys.stderr)
        return 1
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
