"""The check that a game source writes no global's address outside the globals tables: it passes
a tree whose sources alias the tables, and fails on an address planted in a header or a source,
however the literal is written.

usage: check_global_addresses_test.py (run by ctest)
"""

import pathlib
import unittest

from source_tree import run_check

CHECK = pathlib.Path(__file__).resolve().parents[1] / "check_global_addresses.py"
MAP = "row 0x8001A4B4 9 call mode_run_kernel_menu -\n"
CLEAN = """#pragma once
// The work block (at 0x800B2078 on the console).
constexpr u32 kWork = game_globals::box_work;
constexpr u32 kRunMenu = 0x8001A4B4;  // the dispatch names this routine
constexpr u32 kSignBit = 0x80000000;
constexpr u32 kRamEnd = 0x80200000;
static_assert(kWork + 4 == 0x800B207C);
const char* kText = "0x800B2078";
"""


def run(files):
    return run_check(CHECK, {**files, "map.txt": MAP},
                     lambda root: [root / "game", root / "map.txt"])


class Check(unittest.TestCase):
    def test_aliases_code_addresses_and_comments_pass(self):
        self.assertEqual(run({"game/box/box.h": CLEAN,
                              "game/box/globals.table": "box_work 0x800B2078 - -\n"}), (0, ""))

    def test_a_planted_address_fails_with_its_place(self):
        for path, line in (("game/box/box.h", "constexpr u32 kCount = 0x800B2000;  // s32\n"),
                           ("game/box/run.cc", "void f() { at<u8>(0x8005957C) = 1; }\n"),
                           ("game/box/deep/part.h", "  {4, 0x801E0000, 0x801E6000},\n"),
                           # With a suffix or digit separators it is the same address.
                           ("game/box/run.cc", "constexpr u32 kAt = 0x80018088u;\n"),
                           ("game/box/run.cc", "constexpr u32 kAt = 0x80018088UL;\n"),
                           ("game/box/run.cc", "constexpr u32 kAt = 0x8001'8088;\n"),
                           ("game/box/run.cc", "f(0X8001'8088ull);\n")):
            with self.subTest(path=path):
                status, errors = run({"game/box/box.h": CLEAN, path: CLEAN + line})
                self.assertEqual(status, 1)
                self.assertIn(f"{path[len('game/'):]}:{CLEAN.count(chr(10)) + 1}: 0x80", errors)

    def test_a_test_suite_may_write_addresses(self):
        self.assertEqual(run({"game/tests/box/world.cc": "u32 kAt = 0x800B2000;\n"}), (0, ""))


if __name__ == "__main__":
    unittest.main()
