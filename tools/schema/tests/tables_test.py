"""The globals tables as the generator reads them: the headers' typed declarations become rows,
and a header that declares a typed global no table names stops the build.

usage: tables_test.py (run by ctest)
"""

import pathlib
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1]))

from globals_table import TableError, read_tables  # noqa: E402

HEADER = """#pragma once
struct Thing { int a; };
namespace box {
constexpr u32 kBoxCount = 0x80010000;  // s32, counted up
constexpr u32 kLastThing = 0x80070000;  // Thing*
constexpr u32 kRoutine = 0x80020000;  // code
constexpr u32 kSize = 0x40;  // u8
}  // namespace box
"""


KEPT = []  # the folders, removed when the run ends


def game(files):
    """A game folder with the files given (path to text)."""
    KEPT.append(tempfile.TemporaryDirectory())
    root = pathlib.Path(KEPT[-1].name)
    for path, text in files.items():
        (root / path).parent.mkdir(parents=True, exist_ok=True)
        (root / path).write_text(text)
    return root


def rows(files):
    return {r.name: r for t in read_tables(game(files)) for r in t.rows}


class Tables(unittest.TestCase):
    def test_a_declared_header_gives_one_row_per_typed_global(self):
        found = rows({"box/box.h": HEADER,
                      "box/globals.table": "declared box/box.h  box  boxes\n"})
        self.assertEqual(sorted(found), ["box_count", "box_last_thing"])
        count, last = found["box_count"], found["box_last_thing"]
        self.assertEqual((count.address, count.image, count.type_text, count.constant),
                         (0x80010000, "slus_273.01", "s32", "box::kBoxCount"))
        self.assertEqual((last.address, last.image, last.type_text),
                         (0x80070000, "boxes", "Thing*"))

    def test_a_row_at_a_declared_address_replaces_the_declaration(self):
        found = rows({"box/box.h": HEADER,
                      "box/globals.table": "include box/box.h\n"
                                           "box_things kBoxCount slus_273.01 s32\n"
                                           "declared box/box.h  box  boxes\n"})
        self.assertEqual(sorted(found), ["box_last_thing", "box_things"])
        self.assertEqual(found["box_things"].constant, "box::kBoxCount")

    def test_what_stops_the_build(self):
        other = "#pragma once\nconstexpr u32 kTwice = 0x80010000;  // u16\n"
        cases = [
            ("no table names the header", {"box/box.h": HEADER, "box/globals.table": ""},
             "box/box.h declares typed globals that no globals table names"),
            ("two headers, one address",
             {"box/box.h": HEADER, "box/other.h": other,
              "box/globals.table": "declared box/box.h box boxes\n"
                                   "declared box/other.h box boxes\n"},
             "both declare 0x80010000"),
            ("a typeless row", {"box/box.h": HEADER,
                                "box/globals.table": "box_count 0x80010000 - -\n"
                                                     "declared box/box.h box boxes\n"},
             "the table gives no type"),
            ("an overlay address without an image",
             {"box/box.h": HEADER, "box/globals.table": "declared box/box.h box -\n"},
             "kLastThing lies in an overlay"),
            ("a header named twice",
             {"box/box.h": HEADER, "box/globals.table": "declared box/box.h box boxes\n",
              "cup/globals.table": "declared box/box.h cup cups\n"},
             "is declared by the tables of box and cup"),
        ]
        # A type the schema cannot read, of a type the game program names: not left out quietly.
        for comment in ("u8[2 x 73], overlay data", "Thing[]", "s16[12 * 256]", "Thing*[]"):
            header = f"#pragma once\nstruct Thing {{ int a; }};\nconstexpr u32 kOdd = 0x80010000;  // {comment}\n"
            cases.append((comment, {"box/box.h": header,
                                    "box/globals.table": "declared box/box.h box boxes\n"},
                          "box/box.h: kOdd's type"))
        for what, files, message in cases:
            with self.subTest(what):
                with self.assertRaises(TableError) as refused:
                    read_tables(game(files))
                self.assertIn(message, str(refused.exception))


if __name__ == "__main__":
    unittest.main()
