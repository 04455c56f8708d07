"""Writes the translation unit whose debug information describes every typed global of the
tables: one variable per global, in a namespace per folder, compiled for wasm32 with -g.

usage: declarations.py GAME_DIR OUT.cc
"""

import pathlib
import re
import sys

from globals_table import includes_of, tables_or_exit, unit_namespace, write_if_changed


def declarator(type_text, name):
    """`s32[4][3]` declares `s32 name[4][3]`; other types are written before the name."""
    bracket = type_text.find("[")
    if bracket < 0:
        return f"{type_text} {name}"
    return f"{type_text[:bracket].strip()} {name}{type_text[bracket:]}"


def main():
    game_dir, out = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    tables = tables_or_exit(game_dir)
    lines = ["// Generated from the game folders' globals tables: one variable per typed global.",
             '#include "runtime/types.h"']
    lines += [f'#include "{header}"' for header in includes_of(tables)]
    for space, using, rows in unit_groups(tables):
        lines.append(f"namespace {space} {{")
        if using:
            lines.append(f"using namespace ::{using};")
        lines += [f"{declarator(row.type_text, row.name)};" for row in rows]
        lines.append("}")
    write_if_changed(out, "\n".join(lines) + "\n")


def unit_groups(tables):
    """The typed rows by the unit namespace that holds them: (namespace, using, rows)."""
    groups = {}
    for table in tables:
        for row in table.rows:
            if row.type_text:
                space = unit_namespace(row)
                groups.setdefault(space, (space, row.namespace, []))[2].append(row)
    return list(groups.values())


if __name__ == "__main__":
    main()
