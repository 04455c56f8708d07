#!/usr/bin/env python3
"""Writes the stub list: the routines that still stand in within the linked game program.

A stand-in is a routine whose definition in the link is the dispatch's generated weak stand-in
(a real definition replaces it) or one of the kernel's in not_yet_built.cc, each with the code
its own list gives; a routine the link leaves out cannot be called, so it is not listed. The
linker's map names the object each function came from. Each line is "<code> <name>", by code,
as the runtime reads it.

Usage: stub_list.py OUTPUT LINK_MAP DISPATCH_NAMES KERNEL_NAMES"""
import re
import sys

# A function's line in wasm-ld's map: "... <object path>:(<symbol>)".
FUNCTION = re.compile(r'\s(\S+\.o):\((.+)\)\s*$')
# The stand-ins' objects by their sources' names (a pooled object carries a place suffix).
DISPATCH_OBJECT = re.compile(r'dispatch_standins_cc(_[0-9a-f]+)?\.o$')
KERNEL_OBJECT = re.compile(r'runtime_not_yet_built_cc(_[0-9a-f]+)?\.o$')


def read_names(path):
    codes = {}
    with open(path, encoding='utf-8') as f:
        for number, line in enumerate(f, 1):
            code, space, name = line.rstrip('\n').partition(' ')
            if not space or not code.isdigit() or not name:
                raise SystemExit(f'{path}:{number}: not "<code> <name>": {line!r}')
            if codes.setdefault(name, int(code)) != int(code):
                raise SystemExit(f'{path}:{number}: {name} is already code {codes[name]}')
    return codes


def standing_in(map_path, dispatch, kernel):
    """(code, name) of every stand-in the link kept."""
    found = set()
    with open(map_path, encoding='utf-8', errors='replace') as f:
        for line in f:
            m = FUNCTION.search(line)
            if not m:
                continue
            source, name = m.groups()
            codes = (dispatch if DISPATCH_OBJECT.search(source)
                     else kernel if KERNEL_OBJECT.search(source) else None)
            # The stand-ins' own helpers (mangled C++ names) are not routines.
            if codes is None or name.startswith('_Z'):
                continue
            if name not in codes:
                raise SystemExit(f'{map_path}: stand-in {name} has no code')
            found.add((codes[name], name))
    return found


def main(argv):
    if len(argv) != 4:
        raise SystemExit(__doc__)
    found = standing_in(argv[1], read_names(argv[2]), read_names(argv[3]))
    text = ''.join(f'{code} {name}\n' for code, name in sorted(found))
    try:
        with open(argv[0], encoding='utf-8') as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    with open(argv[0], 'w', encoding='utf-8') as f:
        f.write(text)


if __name__ == '__main__':
    main(sys.argv[1:])
