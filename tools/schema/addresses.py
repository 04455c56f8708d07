"""Writes each game folder's address constants from its globals table:
<out>/<folder>/global_addresses.h with game_globals::<name> for every address the table writes.

usage: addresses.py GAME_DIR OUT_DIR
"""

import pathlib
import sys

from globals_table import TableError, fail, read_tables

HEADER = """// Generated from game/{folder}/globals.table: the console addresses written there.
#pragma once

#include "runtime/types.h"

namespace game_globals {{
{constants}}}  // namespace game_globals
"""


def write_if_changed(path, text):
    path.parent.mkdir(parents=True, exist_ok=True)
    if not path.exists() or path.read_text() != text:
        path.write_text(text)


def main():
    game_dir, out_dir = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    try:
        tables = read_tables(game_dir)
    except TableError as error:
        fail(error)
    for table in tables:
        constants = "".join(f"inline constexpr u32 {row.name} = 0x{row.address:08X};\n"
                            for row in table.rows if row.written)
        write_if_changed(out_dir / table.folder / "global_addresses.h",
                         HEADER.format(folder=table.folder, constants=constants))


if __name__ == "__main__":
    main()
