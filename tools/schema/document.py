"""Writes the built-in globals schema from the tables and the debug information of the
declarations unit (the text of llvm-dwarfdump --debug-info), with the source that builds it into
the host and the layout probe: a test module entry that answers each record's sizeof and each
member's offsetof as the game program compiles them, with the list of what each entry answers.

usage: document.py GAME_DIR DWARFDUMP.txt OUT.json OUT_EMBED.cc OUT_PROBE.cc OUT_PROBE.txt

The document's conventions: every index reference points to an earlier entry; a pointer to a
named struct is written "record Name"; no two entries are alike; a bit field has offset 0, the
type of its storage unit and its bit offset counted from the record's first bit.
"""

import json
import pathlib
import re
import sys

from declarations import declarator, unit_groups
from globals_table import (TableError, fail, includes_of, read_tables, unit_namespace,
                           write_if_changed)

DIE = re.compile(r"^0x([0-9a-f]{8}):( +)(DW_TAG_\w+|NULL)")
ATTRIBUTE = re.compile(r"^\s+DW_AT_(\w+)\t\((.*)\)$")


class Die:
    def __init__(self, offset, tag, parent):
        self.offset = offset
        self.tag = tag
        self.parent = parent
        self.attributes = {}
        self.children = []

    def name(self):
        value = self.attributes.get("name")
        return value[1:-1] if value else None

    def number(self, key):
        value = self.attributes.get(key)
        return None if value is None else int(value.split()[0], 0)

    def ref(self, key):
        value = self.attributes.get(key)
        return None if value is None else int(value.split()[0], 16)

    def flag(self, key):
        return self.attributes.get(key) == "true"


def read_dies(text):
    """The tree of entries, and the entries by offset."""
    by_offset = {}
    stack = []  # (indent, die)
    root = Die(-1, "root", None)
    last = None
    for line in text.splitlines():
        match = DIE.match(line)
        if match:
            indent, tag = len(match.group(2)), match.group(3)
            while stack and stack[-1][0] >= indent:
                stack.pop()
            if tag == "NULL":
                last = None
                continue
            parent = stack[-1][1] if stack else root
            last = Die(int(match.group(1), 16), tag, parent)
            parent.children.append(last)
            by_offset[last.offset] = last
            stack.append((indent, last))
            continue
        match = ATTRIBUTE.match(line)
        if match and last is not None:
            last.attributes[match.group(1)] = match.group(2)
    return root, by_offset


RECORD_TAGS = {"DW_TAG_structure_type", "DW_TAG_class_type"}
TRANSPARENT = {"DW_TAG_const_type", "DW_TAG_volatile_type", "DW_TAG_restrict_type"}


class Builder:
    def __init__(self, by_offset):
        self.by_offset = by_offset
        self.types = []
        self.index_of_key = {}
        self.index_of_die = {}
        self.in_progress = set()
        self.records = {}  # name -> index
        self.record_dies = {}  # name -> die
        self.same_names = []  # further definitions of a record's name

    def add(self, entry):
        key = json.dumps(entry, sort_keys=True)
        if key not in self.index_of_key:
            self.index_of_key[key] = len(self.types)
            self.types.append(entry)
        return self.index_of_key[key]

    def skip_qualifiers(self, die):
        while die is not None and die.tag in TRANSPARENT:
            target = die.ref("type")
            die = None if target is None else self.by_offset[target]
        return die

    def named_record(self, die):
        """The record a pointer target is, through qualifiers and typedefs, when it is named."""
        seen = 0
        while die is not None and seen < 64:
            die = self.skip_qualifiers(die)
            if die is None:
                return None
            if die.tag in RECORD_TAGS:
                return die.name()
            if die.tag != "DW_TAG_typedef" or die.ref("type") is None:
                return None
            die = self.by_offset[die.ref("type")]
            seen += 1
        return None

    def type_ref(self, offset):
        """The index of the type at a DIE offset; None for no type (void)."""
        if offset is None:
            return None
        die = self.skip_qualifiers(self.by_offset[offset])
        if die is None:
            return None
        if die.offset in self.index_of_die:
            return self.index_of_die[die.offset]
        if die.offset in self.in_progress:
            raise TableError(f"the type at 0x{die.offset:08x} contains itself")
        self.in_progress.add(die.offset)
        index = self.add(self.entry(die))
        self.in_progress.discard(die.offset)
        self.index_of_die[die.offset] = index
        return index

    def pointer_target(self, die):
        target = die.ref("type")
        if target is None:
            return None
        target_die = self.skip_qualifiers(self.by_offset[target])
        if target_die is None:
            return None
        if target_die.tag in RECORD_TAGS and target_die.name():
            # A record the game program only declares has no layout: the pointer points to an
            # opaque entry, so that every "record " text names a record the document holds.
            if target_die.flag("declaration"):
                return self.type_ref(target_die.offset)
            self.note_record(target_die)
            return "record " + target_die.name()
        if target_die.offset in self.in_progress:
            record = self.named_record(target_die)
            return None if record is None else "record " + record
        return self.type_ref(target_die.offset)

    def note_record(self, die):
        """A named record reached by pointer is defined when its definition is in the unit."""
        if die.flag("declaration"):
            return
        name = die.name()
        if name not in self.record_dies:
            self.record_dies[name] = die
        elif self.record_dies[name].offset != die.offset:
            self.same_names.append((name, die))

    def entry(self, die):
        tag = die.tag
        if tag == "DW_TAG_base_type":
            encoding = die.attributes.get("encoding", "")
            signed = encoding in ("DW_ATE_signed", "DW_ATE_signed_char")
            return {"kind": "base", "name": die.name(), "size": die.number("byte_size"),
                    "encoding": "signed" if signed else "unsigned"}
        if tag == "DW_TAG_typedef":
            return {"kind": "typedef", "name": die.name(), "type": self.type_ref(die.ref("type"))}
        if tag in ("DW_TAG_pointer_type", "DW_TAG_reference_type",
                   "DW_TAG_rvalue_reference_type"):
            return {"kind": "pointer", "size": 4, "to": self.pointer_target(die)}
        if tag == "DW_TAG_array_type":
            return self.array(die)
        if tag in RECORD_TAGS or tag == "DW_TAG_union_type":
            return self.record(die)
        if tag == "DW_TAG_enumeration_type":
            values = {e.name(): e.number("const_value") for e in die.children
                      if e.tag == "DW_TAG_enumerator"}
            return {"kind": "enum", "name": die.name(), "size": die.number("byte_size"),
                    "values": values}
        if tag == "DW_TAG_subroutine_type":
            return {"kind": "function"}
        return {"kind": "opaque", "name": die.name()}

    def array(self, die):
        """Arrays of several dimensions are nested outermost first."""
        counts = []
        for sub in die.children:
            if sub.tag != "DW_TAG_subrange_type":
                continue
            if "count" in sub.attributes:
                counts.append(sub.number("count"))
            elif "upper_bound" in sub.attributes:
                counts.append(sub.number("upper_bound") + 1)
            else:
                counts.append(0)
        of = self.type_ref(die.ref("type"))
        for count in reversed(counts[1:]):
            of = self.add({"kind": "array", "of": of, "count": count})
        return {"kind": "array", "of": of, "count": counts[0] if counts else 0}

    def record(self, die):
        kind = "union" if die.tag == "DW_TAG_union_type" else "struct"
        if die.flag("declaration"):
            return {"kind": "opaque", "name": die.name()}
        members = []
        for m in die.children:
            if m.tag == "DW_TAG_inheritance":
                raise TableError(f"{die.name()} inherits, which records never do")
            if m.tag != "DW_TAG_member" or m.flag("declaration") or m.flag("external"):
                continue
            member = {"name": m.name(), "type": self.type_ref(m.ref("type"))}
            if "bit_size" in m.attributes:
                member["offset"] = 0
                member["bit_size"] = m.number("bit_size")
                member["bit_offset"] = m.number("data_bit_offset")
            else:
                member["offset"] = m.number("data_member_location") or 0
            members.append(member)
        entry = {"kind": kind, "name": die.name(),
                 "size": die.number("byte_size"), "members": members}
        if kind == "struct" and die.name():
            self.note_record(die)
        return entry

    def finish_records(self):
        """Defining a record reached only by pointer may reach further records."""
        while len(self.records) < len(self.record_dies):
            for name, die in sorted(self.record_dies.items()):
                if name in self.records:
                    continue
                self.records[name] = self.type_ref(die.offset)
        # Two definitions of one name are one record only when they are laid out alike.
        for name, die in self.same_names:
            if self.type_ref(die.offset) != self.records[name]:
                raise TableError(f"two different records are named {name}")


def qualified_name(die):
    """The record's name as the game program writes it, or None where it cannot be named."""
    parts = []
    while die is not None and die.tag != "DW_TAG_compile_unit":
        if die.tag not in RECORD_TAGS | {"DW_TAG_namespace", "DW_TAG_union_type"}:
            return None
        if not die.name():
            return None
        parts.append(die.name())
        die = die.parent
    return "::".join(reversed(parts))


def globals_of(tables, root, builder):
    variables = {}
    for unit in root.children:
        for space in unit.children:
            if space.tag != "DW_TAG_namespace":
                continue
            for v in space.children:
                if v.tag == "DW_TAG_variable":
                    variables[(space.name(), v.name())] = v
    out = {}
    for table in tables:
        for row in table.rows:
            g = {"address": row.address, "image": row.image, "type": None}
            if row.type_text:
                v = variables.get((unit_namespace(row), row.name))
                if v is None:
                    raise TableError(f"{row.name}: no debug information")
                g["type"] = builder.type_ref(v.ref("type"))
            out[row.name] = g
    return out


def probe(builder, tables):
    """The probe's source and its list: entry k answers line k of the list. A record's size is
    "record Name -", a member's offset "record Name member"; a typed global's size is
    "size name", its address as the game program's table constant gives it "address name"."""
    lines, cases, answers = [], [], []
    for space, using, rows in unit_groups(tables):
        values = []
        for row in rows:
            address = f"game_globals::{row.name}"
            for what, value in (("size", f"sizeof({declarator(row.type_text, '')})"),
                                ("address", address)):
                cases.append(f"    case {len(lines)}: return {space}::answers[{len(values)}];")
                lines.append(f"{what} {row.name}")
                values.append(value)
        answers += [f"namespace {space} {{",
                    *([f"using namespace ::{using};"] if using else []),
                    f"constexpr u32 answers[] = {{{', '.join(values)}}};",
                    "}"]
    for name in sorted(builder.records):
        die = builder.record_dies[name]
        qualified = qualified_name(die)
        if qualified is None:
            continue
        cases.append(f"    case {len(lines)}: return sizeof({qualified});")
        lines.append(f"record {name} -")
        for m in die.children:
            if m.tag != "DW_TAG_member" or m.flag("declaration") or m.flag("external"):
                continue
            if not m.name() or "bit_size" in m.attributes:
                continue
            cases.append(f"    case {len(lines)}: return __builtin_offsetof({qualified}, "
                         f"{m.name()});")
            lines.append(f"record {name} {m.name()}")
    includes = ['#include "runtime/types.h"']
    includes += [f'#include "{h}"' for h in includes_of(tables)]
    includes += sorted({f'#include "{t.folder}/global_addresses.h"' for t in tables})
    source = "\n".join(
        ["// Generated: the records' sizes and member offsets as the game program compiles them.",
         *includes,
         "",
         *answers,
         "",
         '#pragma clang diagnostic ignored "-Winvalid-offsetof"',
         'extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32, u32, '
         "u32) {",
         "  switch (entry) {",
         *cases,
         "  }",
         "  return 0xFFFFFFFF;",
         "}",
         ""])
    return source, "\n".join(lines) + "\n"


def main():
    game_dir, dump, out_json, out_embed, out_probe, out_list = sys.argv[1:7]
    try:
        tables = read_tables(game_dir)
        root, by_offset = read_dies(pathlib.Path(dump).read_text())
        builder = Builder(by_offset)
        globals_ = globals_of(tables, root, builder)
        builder.finish_records()
        source, listing = probe(builder, tables)
    except TableError as error:
        fail(error)
    document = json.dumps({"globals": globals_, "records": builder.records,
                           "types": builder.types}, sort_keys=True)
    write_if_changed(out_json, document)
    write_if_changed(out_embed, "\n".join([
        "// Generated: the built-in globals schema.",
        "#include <string_view>",
        "namespace qel_game::boot {",
        "extern const std::string_view kBuiltinSchema;",
        f'const std::string_view kBuiltinSchema = R"schema({document})schema";',
        "}  // namespace qel_game::boot",
        ""]))
    write_if_changed(out_probe, source)
    write_if_changed(out_list, listing)


if __name__ == "__main__":
    main()
