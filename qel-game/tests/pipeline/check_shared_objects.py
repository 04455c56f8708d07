#!/usr/bin/env python3
"""Checks a Ninja build's game-module rules: no game source is compiled twice with the same
flags, every module links objects from the shared pool, and no two modules are linked from the
same objects with the same options (one translated module under two names).

usage: check_shared_objects.py BUILD_NINJA

The first module to use a source under a set of flags declares its compile; every other module
with those flags links that object. A module with its own defines or include folders has its own
compiles (they are another set of flags), so a source may be compiled once per set.
"""

import re
import sys

COMPILE = re.compile(r"clang\+\+-14 (?P<flags>.*) -MD -MF \S+ -c (?P<source>\S+) -o (?P<object>\S+)")
LINK = re.compile(r"wasm-ld-14 (?P<inputs>.*?) -o (?P<module>\S+)/linked\.wasm(?P<options>[^&]*)")
MAX_BYTES = 1 << 30


def main(argv):
    if len(argv) != 1:
        print(__doc__, file=sys.stderr)
        return 2
    with open(argv[0], encoding="utf-8", errors="replace") as ninja:
        text = ninja.read(MAX_BYTES + 1)
    if len(text) > MAX_BYTES:
        print(f"{argv[0]}: larger than {MAX_BYTES} bytes", file=sys.stderr)
        return 1
    compiles = {}
    objects = set()
    faults = []
    for line in text.splitlines():
        found = COMPILE.search(line)
        if found:
            key = (found["flags"], found["source"])
            if key in compiles:
                faults.append(f"{found['source']} is compiled twice with one set of flags: "
                              f"{compiles[key]} and {found['object']}")
            compiles[key] = found["object"]
            objects.add(found["object"])
    links = 0
    linked = {}
    for line in text.splitlines():
        found = LINK.search(line)
        if not found:
            continue
        links += 1
        # The module's own folder aside (its link map, say), the link's whole input.
        same = (found["inputs"], found["options"].replace(found["module"] + "/", ""))
        if same in linked:
            faults.append(f"{found['module']} is linked as {linked[same]} is: one module under "
                          "two names")
        linked.setdefault(same, found["module"])
        for item in found["inputs"].split():
            if item.endswith(".o") and item not in objects:
                faults.append(f"a module links {item}, which no game-object rule builds")
    if not compiles or not links:
        faults.append(f"found {len(compiles)} game-object compiles and {links} module links")
    for fault in faults[:20]:
        print(fault, file=sys.stderr)
    if faults:
        return 1
    sets = len({flags for flags, _ in compiles})
    print(f"{len(compiles)} compiles of {len({s for _, s in compiles})} sources under {sets} sets "
          f"of flags, linked by {links} modules")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
