"""Fails when a host test writes a game global's console address instead of its name.

The host side of a test takes a global's address from the constants generated from the globals
tables (`constexpr u32 kWork = game_globals::field_work;`), never from a copy that can drift. A
literal of main RAM is a global's address when a table row at that address belongs to the main
executable (resident in every mode), or, for a suite under game/tests/<folder>/, to that folder's
own table; outside game/, to any table with a typed row. Rows of no image (`- -`) are left alone:
they name code places and bit patterns as often as variables. The module side of the suites
(`*_world.*`, `*_entries.cc`, `*_doubles.cc`, `module/` folders) lays the globals out itself.

Left alone on purpose:
- 0x80010000, the start of the executable's area, where suites stage records of their own.
- The files of EXEMPT, whose point is to hold the console's addresses themselves.

usage: check_test_global_addresses.py PROJECT_DIR
"""

import pathlib
import re
import sys

ROOTS = ("game/tests", "qel-core/session/tests", "qel-game/tests", "qel-headless/tests")
EXECUTABLE = "slus_273.01"
STAGING = {0x80010000}
EXEMPT = {
    # The schema document resolves paths to the console's addresses; the test lists them.
    "game/tests/runtime/schema/schema_document_test.cc",
    # Its table of the boot's writes keeps the console's addresses, a check of the tables' own.
    "qel-game/tests/boot_test.cc",
}
LITERAL = re.compile(r"\b0[xX]([0-9A-Fa-f]{1,8})\b")
RAM_START, RAM_END = 0x80000000, 0x80200000
MODULE_SIDE = re.compile(r"_(world|entries|doubles)\.(cc|h)$")


def code_only(text):
    """The source with its comments and string literals blanked, lines kept."""
    return re.sub(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"',
                  lambda m: re.sub(r"[^\n]", " ", m.group(0)), text, flags=re.S)


def table_rows(project):
    """{address: [(name, image, folder)]} of every globals table's rows."""
    rows = {}
    for table in sorted((project / "game").glob("*/globals.table")):
        for line in table.read_text().splitlines():
            parts = line.split()
            if len(parts) >= 4 and parts[1].lower().startswith("0x"):
                rows.setdefault(int(parts[1], 16), []).append(
                    (parts[0], parts[2], table.parent.name))
    return rows


def global_at(rows, value, folder):
    """The name of the global a literal in a test of `folder` (None outside game/) stands for."""
    for name, image, own in rows.get(value, []):
        if image == EXECUTABLE or (image != "-" and (folder is None or own == folder)):
            return name, own
    return None


def raw_addresses(project):
    """(path, line number, address, name, folder) for every global written as a literal."""
    rows = table_rows(project)
    found = []
    for root in ROOTS:
        for path in sorted((project / root).rglob("*")):
            relative = path.relative_to(project)
            if (path.suffix not in (".h", ".cc") or relative.as_posix() in EXEMPT or
                    MODULE_SIDE.search(path.name) or "module" in relative.parts):
                continue
            folder = relative.parts[2] if relative.parts[0] == "game" else None
            for number, line in enumerate(code_only(path.read_text()).splitlines(), 1):
                if "static_assert" in line:
                    continue
                for match in LITERAL.finditer(line):
                    value = int(match.group(1), 16)
                    if not RAM_START < value < RAM_END or value in STAGING:
                        continue
                    named = global_at(rows, value, folder)
                    if named:
                        found.append((relative.as_posix(), number, value) + named)
    return found


def main():
    found = raw_addresses(pathlib.Path(sys.argv[1]))
    for path, number, value, name, folder in found:
        print(f"{path}:{number}: 0x{value:08X} is game_globals::{name} (include "
              f"\"{folder}/global_addresses.h\" and write the name)", file=sys.stderr)
    sys.exit(1 if found else 0)


if __name__ == "__main__":
    main()
