"""Fails when host code writes a game global's console address instead of its name.

Host code takes a global's address from the constants generated from the globals tables: a test
from its folder's header (`constexpr u32 kWork = game_globals::field_work;`), qel-core and the
test kit from "qel_core/game_globals.h", never from a copy that can drift. In qel-core's shipped
sources and the test kit's headers, every literal of main RAM equal to a table row's address
fails. Elsewhere (the suites, qel-core's and the test kit's tests and sources) a literal names a
global, and fails, when a table row is at its address and
- the row is typed and resident for the suite: of the main executable, or, for a suite under
  game/tests/<folder>/, of that folder's own table; outside game/, of any table. Any use counts.
- or the row is typed and the literal is the value a constant is given, whatever its folder.
- or the literal is used as a variable's address, whatever the row's folder or image: it is the
  address a memory access (`set`, `word`, `write_u32`, ...) reads or writes, or the value of a
  constant named after the row (every word of `kHeapEnd` is a word of `heap_boot_end` or of a
  name the game's headers alias it by, such as `kBootEnd`).
Rows of no image (`- -`) otherwise pass: they name code places (a routine's address at an area's
start, `kSpinUpdate`) and bit patterns (`0x80008000`) as often as variables, and a suite's own
places often fall on an overlay area's start. The console's hardware lies outside main RAM. The
module side of the suites (`*_world.*`, `*_entries.cc`, `*_doubles.cc`, `module/` folders) lays
the globals out itself.

From the globals schema document, a literal inside a record global (a row whose type is a
struct or a union, its extent the type's size) names that global plus an offset, a member's
place, and fails, whatever its use, when the record is the executable's or the suite's own
folder's (outside game/, the executable's only, whose places no overlay shares; in the strict
files, any table's). A place inside a table or a buffer (an array) is left alone: suites keep
records of their own in the executable's tables, which their runs never load.

Left alone on purpose:
- The first words of the executable's area (0x80010000 on), where suites stage records of their
  own.
- The files of EXEMPT, whose point is to hold the console's addresses themselves, and the
  literals of KNOWN, places that merely share a row's address.

usage: check_test_global_addresses.py PROJECT_DIR SCHEMA_DOCUMENT
"""

import json
import pathlib
import re
import sys

from cpp_literals import hex_literals

ROOTS = ("game/tests", "qel-core", "qel-game/tests", "qel-headless/tests", "qel-testkit")
EXECUTABLE = "slus_273.01"
STAGING = range(0x80010000, 0x80010010)
EXEMPT = {
    # The schema document resolves paths to the console's addresses; the test lists them.
    "game/tests/runtime/schema/schema_document_test.cc",
    # Its table of the boot's writes keeps the console's addresses, a check of the tables' own.
    "qel-game/tests/boot_test.cc",
    # The kit's records held to the console's places, a check of the kit's own tables.
    "qel-testkit/worldmap/tests/party_test.cc",
    # A schema document of its own, whose globals lie where it says.
    "qel-core/schema/tests/parse_test.cc",
}
KNOWN = {
    # The word a null owner's field reads, which the sprite code's record holder also is.
    ("game/tests/system/gamelib/gamelib_task_test.cc", 0x80000010),
    # Routines of the battle's overlays, at the addresses of other overlays' globals.
    ("game/tests/battle/event_script/battle_event_script_test.cc", 0x801E9B2C),
    ("game/tests/battle/frame/battle_records_test.cc", 0x801E8998),
    # Ends of areas the kit lays out, where another overlay's global happens to lie.
    ("qel-testkit/menu/include/qel_testkit/menu/menu_set.h", 0x801EA900),
    ("qel-testkit/arena/src/scene_scripts.cc", 0x800910F0),
    ("qel-testkit/movie/include/qel_testkit/movie/movie.h", 0x801E8910),
    ("qel-testkit/worldmap/src/spawn_lists.cc", 0x800914D0),
    # The error bank's samples, staged at the start of the high overlay area.
    ("qel-testkit/sound/include/qel_testkit/sound/effect_bank.h", 0x801E0000),
    # The suites' heap start, where their staging ends: it falls inside the game data but names
    # no member of it.
    ("game/tests/hooks/hooks/hooks_ids.h", 0x8006F000),
    ("game/tests/worldmap/terrain/worldmap_terrain_ids.h", 0x8006F000),
    ("game/tests/runtime/kernel/kernel_heap_test.cc", 0x8006F000),
}
RAM_START, RAM_END = 0x80000000, 0x80200000
MODULE_SIDE = re.compile(r"_(world|entries|doubles)\.(cc|h)$")
# The literal is the first argument of a memory access, or the value a constant is given.
ACCESSED = re.compile(r"\b(?:set|read|write|word|half|byte|bytes|w32)(?:_?\w+)?\(\s*$")
# Also behind parentheses and terms that add nothing (`= (0 + 0x800B2078)`).
CONSTANT = re.compile(r"\b(k[A-Z]\w*)\s*(?:=|\{)\s*(?:static_cast<\w+>\(\s*)?(?:\(\s*)*"
                      r"(?:0+[xX]?0*[uU]?\s*[+|]\s*(?:\(\s*)*)*$")
# An alias is the name alone (a place within the global, `+ 4`, is no second name of it).
ALIAS = re.compile(r"\b(\w+)\s*=\s*game_globals::(\w+)\s*(?:[,;]|\+\s*0+\s*[,;])")
# Shipped host code and the test kit's headers hold no address a table writes.
STRICT = re.compile(r"^qel-core/(?:.*/)?(?:src|include)/|^qel-testkit/(?:.*/)?include/")
LEFT_OUT = {"tests", "bench", "fuzz"}


def code_only(text):
    """The source with its comments and string literals (raw ones too) blanked, lines kept."""
    return re.sub(r'//[^\n]*|/\*.*?\*/|\bR"([^(\s]{0,16})\(.*?\)\1"|"(?:\\.|[^"\\\n])*"',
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


def ranked_rows(rows, folder):
    """The rows at an address, the suite's own and the executable's first."""
    return sorted(rows, key=lambda row: row[1] != EXECUTABLE and row[2] != folder)


def global_at(rows, value, folder, before):
    """The (name, folder) of the global a literal in a test of `folder` (None outside game/)
    stands for, `before` the code that leads up to it."""
    accessed = ACCESSED.search(before)
    constant = CONSTANT.search(before)
    # The suite's own rows and the executable's first: they are the ones in its memory.
    ranked = ranked_rows(rows.get(value, []), folder)
    for name, image, own, named in ranked:
        if image == EXECUTABLE or (image != "-" and (folder is None or own == folder or constant)):
            return name, own
        if accessed or (constant and any(words(constant.group(1)) <= w for w in named)):
            return name, own
    return None


def record_extents(document):
    """[(start, end, name)] of every global whose type is a record, from the schema document."""
    types = document["types"]

    def resolved(index):
        entry = types[index]
        while entry["kind"] == "typedef":
            entry = types[entry["type"]]
        return entry

    extents = []
    for name, entry in document["globals"].items():
        if entry.get("type") is None:
            continue
        record = resolved(entry["type"])
        if record["kind"] in ("struct", "union") and record.get("size", 0) > 1:
            extents.append((entry["address"], entry["address"] + record["size"], name))
    return sorted(extents)


def record_at(rows, extents, value, folder, strict_file):
    """The (name, offset, folder) of the record global a literal lies inside, of the rows a
    literal of `folder`'s file may name that way, or None."""
    for start, end, name in extents:
        if not start < value < end:
            continue
        for row_name, image, own, _ in rows.get(start, []):
            if row_name == name and (strict_file or image == EXECUTABLE or
                                     (folder is not None and own == folder)):
                return name, value - start, own
    return None


def strict(relative):
    """Whether every literal equal to a row's address fails in the file."""
    return bool(STRICT.search(relative)) and not LEFT_OUT & set(relative.split("/"))


def raw_addresses(project, extents):
    """(path, line number, address, name, folder, offset) for every global written as a literal,
    the offset that of a place inside a record global (`extents`, from record_extents)."""
    rows = table_rows(project)
    found = []
    for root in ROOTS:
        for path in sorted((project / root).rglob("*")):
            relative = path.relative_to(project)
            if (path.suffix not in (".h", ".cc") or relative.as_posix() in EXEMPT or
                    MODULE_SIDE.search(path.name) or
                    {"module", "modules"} & set(relative.parts)):
                continue
            folder = relative.parts[2] if relative.parts[0] == "game" else None
            code = code_only(path.read_text())
            lines = code.splitlines()
            for start, value in hex_literals(code):
                number = code.count("\n", 0, start) + 1
                if (not RAM_START < value < RAM_END or value in STAGING or
                        (relative.as_posix(), value) in KNOWN or
                        "static_assert" in lines[number - 1]):
                    continue
                strict_file = strict(relative.as_posix())
                if strict_file and value in rows:
                    name, _, own, _ = ranked_rows(rows[value], folder)[0]
                    found.append((relative.as_posix(), number, value, name, own, 0))
                    continue
                before = code[max(0, start - 200):start]
                named = global_at(rows, value, folder, before)
                if named:
                    found.append((relative.as_posix(), number, value) + named + (0,))
                    continue
                inside = value not in rows and record_at(rows, extents, value, folder, strict_file)
                if inside:
                    name, offset, own = inside
                    found.append((relative.as_posix(), number, value, name, own, offset))
    return found


def main():
    # Without the schema a place inside a record would pass unseen: the document is required.
    if len(sys.argv) != 3:
        sys.exit("usage: check_test_global_addresses.py PROJECT_DIR SCHEMA_DOCUMENT")
    extents = record_extents(json.loads(pathlib.Path(sys.argv[2]).read_text()))
    found = raw_addresses(pathlib.Path(sys.argv[1]), extents)
    for path, number, value, name, folder, offset in found:
        header = ("qel_core/game_globals.h" if path.startswith(("qel-core/", "qel-testkit/"))
                  else f"{folder}/global_addresses.h")
        place = f"game_globals::{name}" + (f" + {offset}" if offset else "")
        print(f"{path}:{number}: 0x{value:08X} is {place} (include \"{header}\" and write the "
              f"name)", file=sys.stderr)
    sys.exit(1 if found else 0)


if __name__ == "__main__":
    main()
