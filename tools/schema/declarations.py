"""Writes the translation unit whose debug information describes every typed global of the
tables: one variable per global, in a namespace per folder, compiled for wasm32 with -g.

usage: declarations.py GAME_DIR OUT.cc
"""

import pathlib
import re
import sys

from globals_table import tables_or_exit, write_if_changed


def namespace_of(folder):
    return "qel_schema_" + re.sub(r"[^A-Za-z0-9]", "_", folder)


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
    for table in tables:
        lines += [f'#include "{header}"' for header in table.includes]
    for table in tables:
        lines.append(f"namespace {namespace_of(table.folder)} {{")
        if table.namespace:
            lines.append(f"using namespace ::{table.namespace};")
        lines += [f"{declarator(row.type_text, row.name)};" for row in table.rows if row.type_text]
        lines.append("}")
    write_if_changed(out, "\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
