"""The game folders' globals tables: one `globals.table` per folder of game/, the one place a
global's console address is written.

A table holds directives and rows; `#` starts a comment.
    include mode/mode.h          headers that declare the row types
    namespace mode               the namespace the next rows' types are written in (- for none)
    mode_next_mode  0x80018088  slus_273.01  s32
A row is the global's name, its address, its image and its type, written as in the game program
(`u16[3]`, `MenuState*`, `GameData`). An address written as a constant's name (`kWork`) is that
constant of the folder's headers, for folders whose headers keep their own addresses. An image
and type of `-` mean an address only.

Headers that keep their own addresses declare a global as an address constant at the top level
of the header whose comment begins with the global's type:
    constexpr u32 kCurrentEventActor = 0x800B0078;  // FieldActor*
A table takes every such declaration of a header with
    declared field/field.h  field  field
naming the header, the prefix of the globals' names (kCurrentEventActor becomes
field_current_event_actor; `-` takes the namespace the constant is written in) and the image of
the addresses from the mode overlay area up; the boot executable's addresses below it are
"slus_273.01". A row at the same address replaces the declaration's name and image, and must
when two headers declare one address. Every header that declares a typed global is named by
one table, so a global the game program declares is never missing from the schema.
"""

import pathlib
import re
import sys


class TableError(Exception):
    pass


class Row:
    def __init__(self, folder, name, address, image, type_text, written, constant=None):
        self.folder = folder
        self.name = name
        self.address = address
        self.image = image
        self.type_text = type_text
        # True when the address is written in the table (and the header constant comes from it).
        self.written = written
        # The header constant that holds the address, qualified, when a header keeps it.
        self.constant = constant
        # The namespace the type is written in, and the header that declares it.
        self.namespace = None
        self.header = None


class Table:
    def __init__(self, folder):
        self.folder = folder
        self.includes = []
        self.namespace = None
        self.rows = []
        self.declared = []  # (header, prefix, image)


def header_constant(game_dir, folder, name):
    """The value of a folder's header constant and its name qualified by its namespace."""
    found = set()
    for header in sorted((game_dir / folder).rglob("*.h")):
        for space, constant, value, _ in top_level_constants(header):
            if constant == name:
                found.add((value, name if space is None else f"{space}::{name}"))
    if len({value for value, _ in found}) != 1 or len(found) != 1:
        what = "no" if not found else "differing"
        raise TableError(f"{folder}: {what} header constants named {name}")
    return found.pop()


BOOT_IMAGE = "slus_273.01"
MODE_OVERLAY_AREA = 0x8006FAF0
BASE_TYPES = {"s8", "u8", "s16", "u16", "s32", "u32", "s64", "u64", "char", "void"}
CONSTANT = re.compile(
    r"^(?:inline\s+)?constexpr\s+u32\s+(k\w+)\s*=\s*0x([0-9A-Fa-f]{1,8})\s*;\s*(?://\s*(.*))?$")
TYPE = re.compile(r"((?:[A-Za-z_]\w*::)*([A-Za-z_]\w*))((?:\s*\*)*)((?:\[\d+\])*)(?=$|[\s;,:.)])")
NAMESPACE_OPEN = re.compile(r"^namespace\s+([A-Za-z_][\w:]*)\s*\{")
NAMESPACE_CLOSE = re.compile(r"^\}\s*//\s*namespace")
# A comment that begins like a pointer or array of a type: one the schema cannot read stops the
# build rather than leaving the global out.
TYPE_LIKE = re.compile(r"((?:[A-Za-z_]\w*::)*([A-Za-z_]\w*))\s*[\[*]")
TYPE_NAME = re.compile(r"^\s*(?:struct|union|class)\s+([A-Za-z_]\w*)|"
                       r"^\s*using\s+([A-Za-z_]\w*)\s*=|^\s*typedef\s[^;]*?([A-Za-z_]\w*)\s*;",
                       re.M)


class Declaration:
    def __init__(self, header, namespace, constant, address, type_text):
        self.header = header
        self.namespace = namespace
        self.constant = constant
        self.address = address
        self.type_text = type_text


def game_headers(game_dir):
    return [h for h in sorted(game_dir.rglob("*.h"))
            if "tests" not in h.relative_to(game_dir).parts]


def type_names(game_dir):
    names = set(BASE_TYPES)
    for header in game_headers(game_dir):
        for match in TYPE_NAME.finditer(header.read_text()):
            names.update(n for n in match.groups() if n)
    return names


def declarations_of(game_dir, header, known_types):
    """The typed globals a header declares: top-level address constants of main RAM whose comment
    begins with a type the game program names."""
    found = []
    for space, constant, address, comment in top_level_constants(header):
        if not 0x80000000 <= address < 0x80200000:
            continue
        written = TYPE.match(comment)
        if written is None or written.group(2) not in known_types:
            like = TYPE_LIKE.match(comment)
            if like is not None and like.group(2) in known_types:
                raise TableError(f"{header.relative_to(game_dir).as_posix()}: {constant}'s type "
                                 f"\"{comment}\" is not one the schema reads (write its pointers "
                                 "and bounds as numbers: u8[73][2])")
            continue
        type_text = written.group(1) + re.sub(r"\s", "", written.group(3)) + written.group(4)
        found.append(Declaration(header.relative_to(game_dir).as_posix(), space, constant,
                                 address, type_text))
    return found


def top_level_constants(header):
    """A header's u32 constants outside functions and records: (namespace or None, name, value,
    comment)."""
    spaces = []
    for raw in header.read_text().splitlines():
        opened = NAMESPACE_OPEN.match(raw)
        if opened:
            spaces.append(opened.group(1))
            continue
        if NAMESPACE_CLOSE.match(raw) and spaces:
            spaces.pop()
            continue
        match = CONSTANT.match(raw)
        if match:
            yield ("::".join(spaces) if spaces else None, match.group(1),
                   int(match.group(2), 16), match.group(3) or "")


def snake_case(constant):
    return re.sub(r"(?<=[a-z0-9])(?=[A-Z])|(?<=[A-Z])(?=[A-Z][a-z])", "_", constant[1:]).lower()


def declared_rows(game_dir, tables):
    """The rows the tables' `declared` headers give, after checking that every header declaring a
    typed global is named once."""
    known_types = type_names(game_dir)
    named = {}
    for table in tables:
        for header, prefix, image in table.declared:
            if header in named:
                raise TableError(f"{header} is declared by the tables of {named[header]} and "
                                 f"{table.folder}")
            named[header] = table.folder
    for header in game_headers(game_dir):
        relative = header.relative_to(game_dir).as_posix()
        if relative not in named and declarations_of(game_dir, header, known_types):
            raise TableError(f"{relative} declares typed globals that no globals table names "
                             f"(add a `declared {relative} <prefix> <image>` line)")
    rows = {}
    for table in tables:
        for row in table.rows:
            rows[row.address] = rows.get(row.address, row)
    derived = []
    for table in tables:
        for header, prefix, image in table.declared:
            if not (game_dir / header).is_file():
                raise TableError(f"{table.folder}: no header {header}")
            for d in declarations_of(game_dir, game_dir / header, known_types):
                at = rows.get(d.address)
                if at is not None and at.type_text is None:
                    raise TableError(f"{at.name}: {header} declares {d.constant} at its address "
                                     f"as {d.type_text}, the table gives no type")
                if at is not None and at.header is not None and at.header != header:
                    raise TableError(f"{at.header} and {header} both declare 0x{d.address:08X}; "
                                     "a table row names it")
                if at is not None:
                    continue
                name = snake_case(d.constant)
                start = (d.namespace or "").split("::")[-1] if prefix == "-" else prefix
                if not start:
                    raise TableError(f"{header}: {d.constant} is in no namespace to name it by")
                if not name.startswith(start + "_"):
                    name = f"{start}_{name}"
                if d.address >= MODE_OVERLAY_AREA and image == "-":
                    raise TableError(f"{header}: {d.constant} lies in an overlay, and the table "
                                     "gives the header no overlay image")
                constant = d.constant if d.namespace is None else f"{d.namespace}::{d.constant}"
                row = Row(table.folder, name, d.address,
                          BOOT_IMAGE if d.address < MODE_OVERLAY_AREA else image, d.type_text,
                          False, constant)
                row.namespace = d.namespace
                row.header = header
                rows[d.address] = row
                derived.append(row)
    return derived


def read_table(game_dir, path):
    folder = path.parent.relative_to(game_dir).as_posix()
    table = Table(folder)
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
            table.namespace = None if words[1] == "-" else words[1]
            continue
        if words[0] == "declared" and len(words) == 4:
            table.declared.append((words[1], words[2], words[3]))
            continue
        if len(words) < 4:
            raise TableError(f"{where}: a row needs a name, an address, an image and a type")
        name, address_text, image = words[0], words[1], words[2]
        type_text = " ".join(words[3:])
        if not re.fullmatch(r"[A-Za-z_][A-Za-z0-9_]*", name):
            raise TableError(f"{where}: {name} is no identifier")
        constant = None
        if re.fullmatch(r"0x[0-9A-Fa-f]{1,8}", address_text):
            address, written = int(address_text, 16), True
        elif re.fullmatch(r"k[A-Za-z0-9_]+", address_text):
            (address, constant), written = header_constant(game_dir, folder, address_text), False
        else:
            raise TableError(f"{where}: {address_text} is neither an address nor a constant")
        if (image == "-") != (type_text == "-"):
            raise TableError(f"{where}: a global without a type has no image, and only then")
        row = Row(folder, name, address, None if image == "-" else image,
                  None if type_text == "-" else type_text, written, constant)
        row.namespace = table.namespace
        table.rows.append(row)
    return table


def read_tables(game_dir):
    game_dir = pathlib.Path(game_dir)
    tables = [read_table(game_dir, p) for p in sorted(game_dir.glob("*/globals.table"))]
    by_folder = {table.folder: table for table in tables}
    for row in declared_rows(game_dir, tables):
        by_folder[row.folder].rows.append(row)
    seen = {}
    for table in tables:
        for row in table.rows:
            if row.name in seen:
                raise TableError(f"{row.name} is in the tables of {seen[row.name]} and {table.folder}")
            seen[row.name] = table.folder
    return tables


def unit_namespace(row):
    """The namespace of the declarations unit that holds the row's variable."""
    base = "qel_schema_" + re.sub(r"[^A-Za-z0-9]", "_", row.folder)
    if row.header is None:
        return base + "".join("__" + re.sub(r"[^A-Za-z0-9]", "_", n) for n in [row.namespace] if n)
    return base + "__" + re.sub(r"[^A-Za-z0-9]", "_", row.namespace or "top")


def includes_of(tables):
    """Every header the tables' types are written in, once each, in table order."""
    headers = []
    for table in tables:
        headers += table.includes + [h for h, _, _ in table.declared]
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
