#!/usr/bin/env python3
"""Fails when shipped code outside qel-core's JSON layer names the JSON library.

Usage: check_json_library.py SOURCE_ROOT

The layer's sources (qel-core/json/src) are the one place that includes the library's headers or
spells its namespace. Its door (qel-core/json/include) is checked like any shipped file: it hands
out the layer's own values, so nothing that includes the door reaches the library. Tests, benchmarks,
fuzzers and the test kits are left out: they may use the library where they must."""
import os
import re
import sys

LAYER = os.path.join("qel-core", "json", "src")
LEFT_OUT = {"tests", "bench", "fuzz", "testkit"}
SOURCES = (".h", ".hpp", ".cc", ".cpp", ".c")
LIBRARY = re.compile(r"nlohmann")


def shipped_sources(root):
    """The components' sources (qel-* folders, the test kit aside), outside the layer's own."""
    for top in sorted(os.listdir(root)):
        if not top.startswith("qel-") or top == "qel-testkit":
            continue
        for folder, subfolders, files in os.walk(os.path.join(root, top)):
            subfolders[:] = sorted(d for d in subfolders if d not in LEFT_OUT)
            if os.path.relpath(folder, root).startswith(LAYER):
                continue
            for name in sorted(files):
                if name.endswith(SOURCES):
                    yield os.path.join(folder, name)


def main():
    root = sys.argv[1]
    found = []
    for path in shipped_sources(root):
        with open(path, errors="replace") as source:
            for number, line in enumerate(source, 1):
                if LIBRARY.search(line):
                    found.append(f"{os.path.relpath(path, root)}:{number}: {line.strip()}")
    for line in found:
        print(line)
    if found:
        print(f"{len(found)} line(s) name the JSON library outside {LAYER}; use its door")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
