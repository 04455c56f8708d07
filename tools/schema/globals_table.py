"""The game folders' globals tables: one `globals.table` per folder of game/, the one place a
global's console address is written.

A table holds directives and rows; `#` starts a comment.
    include mode/mode.h          headers that declare the row types
    namespace mode               the namespace the next rows' types are written in (- for none)
    mode_next_mode  0x80018088  slus_273.01  s32
A row is the global's name, its address, its image and its type, written as in the game program
(`u16[3]`, `MenuState*`, `GameData`). An image and type of `-` mean an address only. Headers
alias the generated constants (`constexpr u32 kNextMode = game_globals::mode_next_mode;`);
tools/check_global_addresses.py keeps addresses out of the sources.
"""

import pathlib
import re
import sys


class TableError(Exception):
    pass


class Row:
    def __init__(self, folder, name, address, image, type_text, namespace):
        self.folder = folder
        self.name = name
        self.address = address
        self.image = image
        self.type_text = type_text
        # The namespace the type is written in.
        self.namespace = namespace


class Table:
    def __init__(self, folder):
        self.folder = folder
        self.includes = []
        self.rows = []


def read_table(game_dir, path):
    folder = path.parent.relative_to(game_dir).as_posix()
    table = Table(folder)
    namespace = None
    for number, raw in enumerate(path.read_text().splitlines(), 1):
        line = raw.split("#", 1)[0].strip()
        if not line:
            continue
        words = line.split()
        where = f"{path}:{number}"
        if words[0] == "include" and len(words) == 2:
            table.includes.append(words[1])
            continue
        if words[0] == "namespace" and len(words) == 2:
            namespace = None if words[1] == "-" else words[1]
            continue
        if len(words) < 4:
            raise TableError(f"{where}: a row needs a name, an address, an image and a type")
        name, address_text, image = words[0], words[1], words[2]
        type_text = " ".join(words[3:])
        if not re.fullmatch(r"[A-Za-z_][A-Za-z0-9_]*", name):
            raise TableError(f"{where}: {name} is no identifier")
        if not re.fullmatch(r"0x[0-9A-Fa-f]{1,8}", address_text):
            raise TableError(f"{where}: {address_text} is no address")
        if (image == "-") != (type_text == "-"):
            raise TableError(f"{where}: a global without a type has no image, and only then")
        table.rows.append(Row(folder, name, int(address_text, 16), None if image == "-" else image,
                              None if type_text == "-" else type_text, namespace))
    return table


def read_tables(game_dir):
    game_dir = pathlib.Path(game_dir)
    tables = [read_table(game_dir, p) for p in sorted(game_dir.glob("*/globals.table"))]
    seen = {}
    for table in tables:
        for row in table.rows:
            if row.name in seen:
                raise TableError(f"{row.name} is in the tables of {seen[row.name]} and {table.folder}")
            seen[row.name] = table.folder
    return tables


def unit_namespace(row):
    """The namespace of the declarations unit that holds the row's variable: one per folder and
    namespace."""
    base = "qel_schema_" + re.sub(r"[^A-Za-z0-9]", "_", row.folder)
    return base + ("__" + re.sub(r"[^A-Za-z0-9]", "_", row.namespace) if row.namespace else "")


def includes_of(tables):
    """Every header the tables' types are written in, once each, in table order."""
    headers = []
    for table in tables:
        headers += table.includes
    return list(dict.fromkeys(headers))


def fail(error):
    print(f"globals tables: {error}", file=sys.stderr)
    sys.exit(1)


def tables_or_exit(game_dir):
    try:
        return read_tables(game_dir)
    except TableError as error:
        fail(error)


def write_if_changed(path, text):
    """Leaves an unchanged output alone, so that nothing built from it is built again."""
    path = pathlib.Path(path)
    path.parent.mkdir(parents=True, exist_ok=True)
    if not path.exists() or path.read_text() != text:
        path.write_text(text)
