"""Writes each game folder's address constants from its globals table:
<out>/<folder>/global_addresses.h with game_globals::<name> for every address the table writes,
or, with --host, the same constants of every table in one header for host code. Each folder's
constants stand under a guard of the folder's, so that a host source may include the host header
beside a folder's.

usage: addresses.py GAME_DIR OUT_DIR
       addresses.py --host GAME_DIR HEADER
"""

import pathlib
import re
import sys

from globals_table import tables_or_exit, write_if_changed

HEADER = """// Generated from game/{folder}/globals.table: the console addresses written there.
#pragma once

#include "runtime/types.h"

{constants}"""

HOST_HEADER = """// Generated from the game's globals tables (game/*/globals.table): the console addresses
// written there, for host code.
#pragma once

#include <cstdint>

{constants}"""

FOLDER = """#ifndef QEL_GAME_GLOBALS_{guard}
#define QEL_GAME_GLOBALS_{guard}
namespace game_globals {{
{rows}}}  // namespace game_globals
#endif
"""


def folder_constants(table, type_name):
    rows = "".join(f"inline constexpr {type_name} {row.name} = 0x{row.address:08X};\n"
                   for row in table.rows)
    guard = re.sub(r"[^A-Za-z0-9]", "_", table.folder).upper()
    return FOLDER.format(guard=guard, rows=rows)


def main():
    if sys.argv[1] == "--host":
        # u32 is the game's unsigned int, as std::uint32_t is on the host.
        tables = tables_or_exit(pathlib.Path(sys.argv[2]))
        write_if_changed(sys.argv[3], HOST_HEADER.format(
            constants="\n".join(folder_constants(table, "std::uint32_t") for table in tables)))
        return
    game_dir, out_dir = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    for table in tables_or_exit(game_dir):
        write_if_changed(out_dir / table.folder / "global_addresses.h",
                         HEADER.format(folder=table.folder,
                                       constants=folder_constants(table, "u32")))


if __name__ == "__main__":
    main()
