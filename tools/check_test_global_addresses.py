"""Fails when a host test writes a game global's console address instead of its name.

The host side of a test takes a global's address from the constants generated from the globals
tables (`constexpr u32 kWork = game_globals::field_work;`), never from a copy that can drift. A
literal of main RAM names a global, and fails, when a table row is at its address and
- the row is typed and resident for the suite: of the main executable, or, for a suite under
  game/tests/<folder>/, of that folder's own table; outside game/, of any table. Any use counts.
- or the literal is used as a variable's address, whatever the row's folder or image: it is the
  address a memory access (`set`, `word`, `write_u32`, ...) reads or writes, or the value of a
  constant named after the row (every word of `kHeapEnd` is a word of `heap_boot_end` or of a
  name the game's headers alias it by, such as `kBootEnd`).
Rows of no image (`- -`) otherwise pass: they name code places (a routine's address at an area's
start, `kSpinUpdate`) and bit patterns (`0x80008000`) as often as variables, and a suite's own
places often fall on an overlay area's start. The console's hardware lies outside main RAM. The
module side of the suites (`*_world.*`, `*_entries.cc`, `*_doubles.cc`, `module/` folders) lays
the globals out itself.

Left alone on purpose:
- The first words of the executable's area (0x80010000 on), where suites stage records of their
  own.
- The files of EXEMPT, whose point is to hold the console's addresses themselves, and the
  literals of KNOWN, places that merely share a row's address.

usage: check_test_global_addresses.py PROJECT_DIR
"""

import pathlib
import re
import sys

ROOTS = ("game/tests", "qel-core/session/tests", "qel-game/tests", "qel-headless/tests")
EXECUTABLE = "slus_273.01"
STAGING = range(0x80010000, 0x80010010)
EXEMPT = {
    # The schema document resolves paths to the console's addresses; the test lists them.
    "game/tests/runtime/schema/schema_document_test.cc",
    # Its table of the boot's writes keeps the console's addresses, a check of the tables' own.
    "qel-game/tests/boot_test.cc",
}
KNOWN = {
    # The word a null owner's field reads, which the sprite code's record holder also is.
    ("game/tests/system/gamelib/gamelib_task_test.cc", 0x80000010),
}
LITERAL = re.compile(r"\b0[xX]([0-9A-Fa-f]{1,8})\b")
RAM_START, RAM_END = 0x80000000, 0x80200000
MODULE_SIDE = re.compile(r"_(world|entries|doubles)\.(cc|h)$")
# The literal is the first argument of a memory access, or the value a constant is given.
ACCESSED = re.compile(r"\b(?:set|read|write|word|half|byte|bytes|w32)(?:_?\w+)?\(\s*$")
CONSTANT = re.compile(r"\b(k[A-Z]\w*)\s*(?:=|\{)\s*(?:static_cast<\w+>\(\s*)?$")
ALIAS = re.compile(r"\b(\w+)\s*=\s*game_globals::(\w+)\b")


def code_only(text):
    """The source with its comments and string literals blanked, lines kept."""
    return re.sub(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"',
                  lambda m: re.sub(r"[^\n]", " ", m.group(0)), text, flags=re.S)


def words(name):
    """The lower-case words of a snake_case or kCamelCase name."""
    name = re.sub(r"^k(?=[A-Z])", "", name)
    return {w.lower() for w in re.findall(r"[A-Z]?[a-z0-9]+|[A-Z]+(?![a-z])", name)}


def table_rows(project):
    """{address: [(name, image, folder, words)]} of every globals table's rows, each row's words
    those of its name and of the names the game's headers alias it by."""
    aliases = {}
    for header in sorted((project / "game").rglob("*.h")):
        if "tests" not in header.relative_to(project / "game").parts:
            for alias, name in ALIAS.findall(code_only(header.read_text())):
                aliases.setdefault(name, set()).add(alias)
    rows = {}
    for table in sorted((project / "game").glob("*/globals.table")):
        for line in table.read_text().splitlines():
            parts = line.split()
            if len(parts) >= 4 and parts[1].lower().startswith("0x"):
                named = [words(parts[0])] + [words(a) for a in aliases.get(parts[0], ())]
                rows.setdefault(int(parts[1], 16), []).append(
                    (parts[0], parts[2], table.parent.name, named))
    return rows


def global_at(rows, value, folder, before):
    """The (name, folder) of the global a literal in a test of `folder` (None outside game/)
    stands for, `before` the code that leads up to it."""
    accessed = ACCESSED.search(before)
    constant = CONSTANT.search(before)
    # The suite's own rows and the executable's first: they are the ones in its memory.
    ranked = sorted(rows.get(value, []), key=lambda row: row[1] != EXECUTABLE and row[2] != folder)
    for name, image, own, named in ranked:
        if image == EXECUTABLE or (image != "-" and (folder is None or own == folder)):
            return name, own
        if accessed or (constant and any(words(constant.group(1)) <= w for w in named)):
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
            code = code_only(path.read_text())
            lines = code.splitlines()
            for match in LITERAL.finditer(code):
                value = int(match.group(1), 16)
                number = code.count("\n", 0, match.start()) + 1
                if (not RAM_START < value < RAM_END or value in STAGING or
                        (relative.as_posix(), value) in KNOWN or
                        "static_assert" in lines[number - 1]):
                    continue
                named = global_at(rows, value, folder, code[max(0, match.start() - 200):
                                                            match.start()])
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
