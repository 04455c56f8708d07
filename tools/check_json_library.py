#!/usr/bin/env python3
"""Fails when code outside the JSON layer's parser names the JSON library.

Usage: check_json_library.py SOURCE_ROOT

The layer's parser (qel-core/json/src/document.cc) is the one source that includes the library's
headers or spells its namespace: the layer's values, readers and writers are its own. Every
other source of the components and of the test kit is checked, the layer's door with them: it
hands out the layer's own values, so nothing that includes the door reaches the library. Tests,
benchmarks and fuzzers are left out: they may hold the layer to the library's own texts."""
import os
import re
import sys

PARSER = os.path.join("qel-core", "json", "src", "document.cc")
LEFT_OUT = {"tests", "bench", "fuzz"}
SOURCES = (".h", ".hpp", ".cc", ".cpp", ".c")
LIBRARY = re.compile(r"nlohmann")


def checked_sources(root):
    """The components' sources and the test kit's (qel-* folders), but the parser."""
    for top in sorted(os.listdir(root)):
        if not top.startswith("qel-"):
            continue
        for folder, subfolders, files in os.walk(os.path.join(root, top)):
            subfolders[:] = sorted(d for d in subfolders if d not in LEFT_OUT)
            for name in sorted(files):
                path = os.path.join(folder, name)
                if name.endswith(SOURCES) and os.path.relpath(path, root) != PARSER:
                    yield path


def main():
    root = sys.argv[1]
    found = []
    for path in checked_sources(root):
        with open(path, errors="replace") as source:
            for number, line in enumerate(source, 1):
                if LIBRARY.search(line):
                    found.append(f"{os.path.relpath(path, root)}:{number}: {line.strip()}")
    for line in found:
        print(line)
    if found:
        print(f"{len(found)} line(s) name the JSON library outside {PARSER}; use the layer's door")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
