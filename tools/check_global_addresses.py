"""Fails when a game source writes a global's console address outside the globals tables.

A game folder's globals.table is the one place an address of main RAM is written; headers alias
the generated constants (`constexpr u32 kWork = game_globals::field_work;`). A literal of main
RAM may stand in a source only as a code address the dispatch map names (a row's address), in
a `static_assert` that checks a layout against the console, or in a comment. 0x80000000 itself
is the sign bit as often as the segment base, and is left alone.

usage: check_global_addresses.py GAME_DIR DISPATCH_MAP
"""

import pathlib
import re
import sys

from cpp_literals import hex_literals

RAM_START, RAM_END = 0x80000000, 0x80200000


def code_addresses(dispatch_map):
    return {int(line.split()[1], 16) for line in dispatch_map.read_text().splitlines()
            if line.startswith("row ")}


def code_only(text):
    """The source with its comments and string literals blanked, lines kept."""
    return re.sub(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"',
                  lambda m: re.sub(r"[^\n]", " ", m.group(0)), text, flags=re.S)


def raw_addresses(game_dir, named):
    """(path, line number, address) for every address of main RAM written outside a table."""
    found = []
    for path in sorted(game_dir.rglob("*")):
        if path.suffix not in (".h", ".cc") or "tests" in path.relative_to(game_dir).parts:
            continue
        for number, line in enumerate(code_only(path.read_text()).splitlines(), 1):
            if "static_assert" in line:
                continue
            for _, value in hex_literals(line):
                if RAM_START < value < RAM_END and value not in named:
                    found.append((path.relative_to(game_dir).as_posix(), number, value))
    return found


def main():
    game_dir, dispatch_map = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    found = raw_addresses(game_dir, code_addresses(dispatch_map))
    for path, number, value in found:
        print(f"{path}:{number}: 0x{value:08X} is written outside a globals table (add a row to "
              f"{path.split('/')[0]}/globals.table and alias game_globals::<name>)",
              file=sys.stderr)
    sys.exit(1 if found else 0)


if __name__ == "__main__":
    main()
