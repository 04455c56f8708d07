"""The check that host code names the game's globals: it passes a tree whose tests use the names,
stage records at the executable's start, keep places of their own, write bit patterns and
routines that share a row's address, and whose module sides, raw strings and exempt files hold
addresses; it fails on a global's address planted in a host test, typed or not, of the suite's
folder or another's, used anyhow, as a variable's address or given to a constant named anyhow,
and on any row's address written in qel-core's shipped sources or a test kit header; with the
schema document, also on a place inside a record global, the suite's folder's or the executable's
(any table's in those strict files), while places inside a table, another folder's record, or
outside game/ an overlay's record pass; a literal is read with any suffix and digit separators;
and the schema document is required.

usage: check_test_global_addresses_test.py (run by ctest)
"""

import json
import pathlib
import unittest

from source_tree import run_check

CHECK = pathlib.Path(__file__).resolve().parents[1] / "check_test_global_addresses.py"
TABLES = {
    "game/box/globals.table": "box_count 0x8004F000 slus_273.01 s32\n"
                              "box_work 0x800B2078 box u8\n"
                              "box_bits 0x80008000 - -\n"
                              "box_area 0x80100000 - -\n",
    "game/crate/globals.table": "crate_slot 0x800C0000 crate u32\n"
                                "crate_end 0x800C1000 - -\n",
    "game/box/box.h": "constexpr u32 kSpanStart = game_globals::box_area;\n"
                      "constexpr u32 kLidEnd = game_globals::crate_end + 0;\n",
    "game/mode/globals.table": "mode_table 0x80040000 slus_273.01 u32[64]\n"
                               "mode_data 0x80060000 slus_273.01 ModeData\n",
}
# The schema document's types for the tables: box_work, mode_data and crate_slot are records of
# 16 bytes, mode_table a table of words.
WORD = {"kind": "base", "name": "unsigned int", "size": 4, "encoding": "unsigned"}
RECORD = {"kind": "struct", "name": "Sixteen", "size": 16,
          "members": [{"name": f"w{k}", "offset": 4 * k, "type": 0} for k in range(4)]}
SCHEMA = json.dumps({
    "types": [WORD, RECORD, {"kind": "array", "count": 64, "of": 0},
              {"kind": "typedef", "name": "ModeData", "type": 1}],
    "records": {},
    "globals": {"box_count": {"address": 0x8004F000, "image": "slus_273.01", "type": 0},
                "box_work": {"address": 0x800B2078, "image": "box", "type": 1},
                "box_bits": {"address": 0x80008000, "image": None, "type": None},
                "crate_slot": {"address": 0x800C0000, "image": "crate", "type": 1},
                "mode_table": {"address": 0x80040000, "image": "slus_273.01", "type": 2},
                "mode_data": {"address": 0x80060000, "image": "slus_273.01", "type": 3}}})
CLEAN = """#pragma once
#include "box/global_addresses.h"
// The work block (at 0x800B2078 on the console).
constexpr u32 kWork = game_globals::box_work;
constexpr u32 kStaging = 0x80010000;
constexpr u32 kOwn = 0x80120000;
constexpr u32 kStagedSecond = 0x80010004;
constexpr u32 kMask = 0x80008000;
constexpr u32 kSpinUpdate = 0x80100000;  // the routine at the area's start
constexpr u32 kCrateLimit = 0x800C1000;
inline void stage() { set(kWork, 0x80008000); }
static_assert(kWork == 0x800B2078);
const char* kText = "0x8004F000";
const char* kRaw = R"("{..} @0x8004F000")";
"""
OUTSIDE = CLEAN
WORLD = "constexpr u32 kCount = 0x8004F000;\n"


def run(files):
    return run_check(CHECK, {**TABLES, "schema.json": SCHEMA, **files},
                     lambda root: [root, root / "schema.json"])


class Check(unittest.TestCase):
    def test_names_places_of_their_own_module_sides_and_exempt_files_pass(self):
        self.assertEqual(run({
            "game/tests/box/suite/box_suite_test.cc": CLEAN,
            "game/tests/box/suite/box_suite_world.cc": WORLD,
            "game/tests/box/suite/box_suite_entries.cc": WORLD,
            "game/tests/shared/module/records.h": WORLD,
            "game/tests/runtime/schema/schema_document_test.cc": WORLD,
            "qel-core/session/tests/status_test.cc": OUTSIDE,
            "qel-testkit/field/tests/layout_test.cc": OUTSIDE,
            "qel-testkit/field/src/layout.cc": OUTSIDE,
            "qel-testkit/modules/probe/probe.cc": WORLD,
            # Bit patterns and places of their own beside the names in shipped code.
            "qel-core/readers/src/menu/game_memory.h": "constexpr u32 kWork = "
                                                      "game_globals::box_work;\n"
                                                      "constexpr u32 kOwn = 0x80120000;\n",
            # Places inside the executable's table, another folder's record, and outside game/
            # an overlay's record, which other overlays' places share.
            "game/tests/box/suite/box_suite_places_test.cc": "constexpr u32 kScratch = 0x80040010;\n"
                                                            "  set(0x800C0004, 1);\n",
            "qel-core/session/tests/places_test.cc": "constexpr u32 kOverlayPlace = 0x800B2080;\n",
        }), (0, ""))

    def test_a_planted_global_fails_with_its_place_and_name(self):
        for path, line, name in (
                ("game/tests/box/suite/box_suite_test.cc", "  set(0x8004F000, 1);\n", "box_count"),
                ("game/tests/crate/suite/crate_suite_fixture.h",
                 "constexpr u32 kCount = 0x8004f000;\n", "box_count"),
                ("game/tests/box/suite/box_suite_bench.cc", "  {4, 0x800B2078},\n", "box_work"),
                ("game/tests/box/suite/box_suite_ids.h", "constexpr u32 kW = 0x800B2078;\n",
                 "box_work"),
                ("qel-core/session/tests/status_test.cc", "constexpr u32 kSlot = 0x800C0000;\n",
                 "crate_slot"),
                ("game/tests/box/suite/box_suite_test.cc", "  set_byte(0x800C1000 + 2, 1);\n",
                 "crate_end"),
                ("game/tests/box/suite/box_suite_fixture.h", "  EXPECT_EQ(word(0x80100000), 0);\n",
                 "box_area"),
                ("game/tests/box/suite/box_suite_fixture.h", "constexpr u32 kEnd = 0x800C1000;\n",
                 "crate_end"),
                ("game/tests/box/suite/box_suite_host.h",
                 "inline constexpr u32 kSpanStart{0x80100000};\n", "box_area"),
                # Another folder's typed global, given to a constant named anyhow.
                ("game/tests/box/suite/box_suite_fixture.h",
                 "constexpr u32 kOtherMode = 0x800C0000;\n", "crate_slot"),
                # The name of an alias written as an expression.
                ("game/tests/box/suite/box_suite_fixture.h", "constexpr u32 kLidEnd = 0x800C1000;\n",
                 "crate_end"),
                ("game/tests/box/suite/box_suite_fixture.h",
                 "constexpr u32 kOne = 1, kOther = (0 + 0x800C0000);\n", "crate_slot"),
                # In shipped code and the test kit's headers, any row's address.
                ("qel-core/readers/src/menu/game_memory.h", "constexpr u32 kMask = 0x80008000;\n",
                 "box_bits"),
                ("qel-core/readers/include/qel_core/readers/menu.h", "  f(0x800C1000);\n",
                 "crate_end"),
                ("qel-testkit/field/include/qel_testkit/field/layout.h",
                 "constexpr u32 kSpinUpdate = 0x80100000;\n", "box_area"),
                ("qel-testkit/field/src/layout.cc", "  set(0x800C1000, 1);\n", "crate_end"),
                ("qel-testkit/field/tests/layout_test.cc", "constexpr u32 kCount = 0x8004F000;\n",
                 "box_count"),
                # A place inside a record: the suite's own folder's, the executable's anywhere,
                # and any table's in the strict files.
                ("game/tests/box/suite/box_suite_fixture.h", "constexpr u32 kFlags = 0x800B207C;\n",
                 "box_work + 4"),
                ("game/tests/crate/suite/crate_suite_test.cc", "  {4, 0x80060008},\n",
                 "mode_data + 8"),
                ("qel-core/session/tests/status_test.cc", "  EXPECT_EQ(word(0x8006000C), 0);\n",
                 "mode_data + 12"),
                ("qel-testkit/field/include/qel_testkit/field/layout.h",
                 "constexpr u32 kSlotEnd = 0x800C0008;\n", "crate_slot + 8"),
                # With a suffix or digit separators it is the same literal.
                ("game/tests/box/suite/box_suite_test.cc", "  set(0x8004F000u, 1);\n", "box_count"),
                ("game/tests/box/suite/box_suite_test.cc", "  set(0x8004F000UL, 1);\n",
                 "box_count"),
                ("game/tests/box/suite/box_suite_test.cc", "  set(0x8004'F000, 1);\n", "box_count"),
                ("game/tests/box/suite/box_suite_fixture.h", "constexpr u32 kFlags = 0x800B'207Cu;\n",
                 "box_work + 4")):
            with self.subTest(path=path):
                clean = OUTSIDE if path.startswith("qel-") else CLEAN
                status, errors = run({path: clean + line})
                self.assertEqual(status, 1)
                self.assertIn(f"{path}:{clean.count(chr(10)) + 1}: 0x80", errors)
                self.assertIn(f"game_globals::{name}", errors)
                if path.startswith("qel-"):
                    self.assertIn('include "qel_core/game_globals.h"', errors)

    def test_the_schema_document_is_required(self):
        # Without it a place inside a record would pass unseen.
        status, errors = run_check(CHECK, {**TABLES, "game/tests/box/suite/box_suite_fixture.h":
                                           CLEAN + "constexpr u32 kFlags = 0x800B207C;\n"},
                                   lambda root: [root])
        self.assertEqual(status, 1)
        self.assertIn("usage: check_test_global_addresses.py PROJECT_DIR SCHEMA_DOCUMENT", errors)


if __name__ == "__main__":
    unittest.main()
