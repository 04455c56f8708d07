"""Writes each game folder's address constants from its globals table:
<out>/<folder>/global_addresses.h with game_globals::<name> for every address the table writes.

usage: addresses.py GAME_DIR OUT_DIR
"""

import pathlib
import sys

from globals_table import tables_or_exit, write_if_changed

HEADER = """// Generated from game/{folder}/globals.table: the console addresses written there.
#pragma once

#include "runtime/types.h"

namespace game_globals {{
{constants}}}  // namespace game_globals
"""


def main():
    game_dir, out_dir = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    tables = tables_or_exit(game_dir)
    for table in tables:
        constants = "".join(f"inline constexpr u32 {row.name} = 0x{row.address:08X};\n"
                            for row in table.rows)
        write_if_changed(out_dir / table.folder / "global_addresses.h",
                         HEADER.format(folder=table.folder, constants=constants))


if __name__ == "__main__":
    main()
