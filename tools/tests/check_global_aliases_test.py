"""The check that each game global has one alias in the game program: it passes a tree whose
sources name one alias each (a template's traits binding their roles to aliases, places within
a global, counts and macros that take arguments beside them), and fails on a second alias
planted in another header, a source's own namespace, a function, a record, or as an alias of the
alias (qualified, enclosing, or through a `using namespace`), written as an expression that adds
nothing to the name, given with braces or parentheses, as a const, an enumerator or an object-like
macro.

usage: check_global_aliases_test.py (run by ctest)
"""

import pathlib
import unittest

from source_tree import run_check

CHECK = pathlib.Path(__file__).resolve().parents[1] / "check_global_aliases.py"
BOX = """#pragma once
namespace box {
// The work block, "game_globals::box_other" in the tables.
constexpr u32 kWork = game_globals::box_work, kSlots = 8;
constexpr u32 kCount = game_globals::box_count;
constexpr u32 kLast = kSlots;  // a count, not an address
}  // namespace box
"""
CRATE = """#pragma once
#include "box/box.h"
namespace crate {
constexpr u32 kLid = game_globals::crate_lid;
inline u32 work() { return box::kWork + 4; }
constexpr u32 kLidEnd = game_globals::crate_lid + 4;  // a place within, no second name
constexpr u32 kLidTop{game_globals::crate_lid + 8};
constexpr u32 kSizes[] = {4, 8};
enum Sizes : u32 { kSmall = 4, kLarge = kSmall * 2 };
enum class Kind { kOpen, kShut };
const u32 kSpare = 2;
#define CRATE_SLOTS 8
#define CRATE_AT(n) (game_globals::crate_lid + (n))
inline u32 slot(u32 n) {
  const u32 at = kLid + 4 * n;
  return at;
}
// A template's traits bind its roles to the aliases.
struct Traits {
  static constexpr u32 kTable = box::kWork;
};
}  // namespace crate
extern "C" {
void crate_open();
}
"""
CLEAN = {"game/box/box.h": BOX, "game/crate/crate.h": CRATE,
         # A suite's host names what it reads its own way.
         "game/tests/box/suite/box_suite_fixture.h":
             "constexpr u32 kWork = game_globals::box_work;\n"}


def run(files):
    return run_check(CHECK, files, lambda root: [root / "game"])


class Check(unittest.TestCase):
    def test_one_alias_a_global_passes(self):
        self.assertEqual(run(CLEAN), (0, ""))

    def test_a_second_alias_fails_with_both_places(self):
        for path, text, second in (
                ("game/crate/crate.h", CRATE.replace("namespace crate {\n", "namespace crate {\n"
                 "constexpr u32 kBoxWork = game_globals::box_work;\n"), "crate::kBoxWork"),
                ("game/crate/open.cc", "namespace {\nconstexpr u32 kWork = ::game_globals::"
                 "box_work;\n}\n", "kWork"),
                ("game/crate/open.cc", "void crate_open() {\n  static constexpr u32 kAt = "
                 "game_globals::box_work;\n}\n", "kAt"),
                ("game/crate/crate.h", CRATE.replace("kLid = game_globals::crate_lid;",
                 "kLid = game_globals::crate_lid, kBoxWork = box::kWork;"), "crate::kBoxWork"),
                ("game/box/deep/deep.h", "namespace box::deep {\nconstexpr u32 kAt = kWork;\n}\n",
                 "box::deep::kAt"),
                ("game/crate/open.cc", "using namespace box;\nnamespace {\nconstexpr u32 kAt = "
                 "kWork;\n}\n", "kAt"),
                ("game/crate/open.cc", "struct Own {\n  static constexpr u32 kAt = "
                 "game_globals::box_work;\n};\n", "kAt"),
                # Written as an expression that adds nothing, it is the same address.
                ("game/crate/open.cc", "namespace {\nconstexpr u32 kAt = game_globals::box_work + "
                 "0;\n}\n", "kAt"),
                ("game/crate/open.cc", "namespace {\nconstexpr u32 kOne = 1, kAt = "
                 "static_cast<u32>(0x0 | (box::kWork));\n}\n", "kAt"),
                # Given with braces or parentheses, as a const, an enumerator or a macro.
                ("game/crate/open.cc", "namespace {\nconstexpr u32 kAt{game_globals::box_work};"
                 "\n}\n", "kAt"),
                ("game/crate/open.cc", "namespace {\nconstexpr u32 kSizes[] = {1, 2}, kAt = "
                 "{box::kWork};\n}\n", "kAt"),
                ("game/crate/open.cc", "void crate_open() {\n  const u32 at = box::kWork;\n}\n",
                 "at"),
                ("game/crate/crate.h", CRATE.replace("namespace crate {\n", "namespace crate {\n"
                 "static const u32 kBoxWork = game_globals::box_work;\n"), "crate::kBoxWork"),
                ("game/crate/crate.h", CRATE.replace("namespace crate {\n", "namespace crate {\n"
                 "static const u32 kBoxWork(game_globals::box_work);\n"), "crate::kBoxWork"),
                # An enumerator, of the scope round it or of its scoped enumeration.
                ("game/crate/crate.h", CRATE.replace("namespace crate {\n", "namespace crate {\n"
                 "enum : u32 { kLidSize = 4, kBoxWork = game_globals::box_work };\n"),
                 "crate::kBoxWork"),
                ("game/crate/crate.h", CRATE.replace("namespace crate {\n", "namespace crate {\n"
                 "enum class Places : u32 {\n  kAt = box::kWork,\n};\n"), "crate::Places::kAt"),
                ("game/crate/open.cc", "#define BOX_WORK game_globals::box_work\n", "BOX_WORK"),
                ("game/crate/crate.h", CRATE.replace("namespace crate {\n", "namespace crate {\n"
                 "  #  define kBoxWork (box::kWork)\n"), "crate::kBoxWork")):
            with self.subTest(path=path, second=second):
                status, errors = run({**CLEAN, path: text})
                self.assertEqual(status, 1)
                self.assertIn("game_globals::box_work has 2 aliases: ", errors)
                self.assertIn("box::kWork (box/box.h:4)", errors)
                self.assertIn(f"{second} ({path[len('game/'):]}:", errors)
                self.assertNotIn("box_count", errors)


if __name__ == "__main__":
    unittest.main()
