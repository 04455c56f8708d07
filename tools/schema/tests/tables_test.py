"""The globals tables as the generator reads them: each row's address, image, type and the
namespace its type is written in, and the tables that stop the build.

usage: tables_test.py (run by ctest)
"""

import pathlib
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1]))

from globals_table import TableError, read_tables  # noqa: E402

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


TABLE = """# The box's globals.
include box/box.h
box_count      0x80010000  slus_273.01  s32
namespace box
box_last       0x80070000  boxes        Thing*  # a comment after a row
box_grid       0x80070010  boxes        u8[4][3]
namespace -
box_routine    0x80020000  -            -
"""


class Tables(unittest.TestCase):
    def test_a_row_gives_its_address_image_type_and_the_namespace_above_it(self):
        tables = read_tables(game({"box/globals.table": TABLE}))
        self.assertEqual([(t.folder, t.includes) for t in tables], [("box", ["box/box.h"])])
        found = {r.name: (r.address, r.image, r.type_text, r.namespace) for r in tables[0].rows}
        self.assertEqual(found, {
            "box_count": (0x80010000, "slus_273.01", "s32", None),
            "box_last": (0x80070000, "boxes", "Thing*", "box"),
            "box_grid": (0x80070010, "boxes", "u8[4][3]", "box"),
            "box_routine": (0x80020000, None, None, None),
        })

    def test_what_stops_the_build(self):
        cases = [
            ("a short row", {"box/globals.table": "box_count 0x80010000 s32\n"},
             "a row needs a name, an address, an image and a type"),
            ("a name that is no identifier", {"box/globals.table": "box-count 0x80010000 - -\n"},
             "box-count is no identifier"),
            ("an address left to a header's constant",
             {"box/globals.table": "box_count kBoxCount slus_273.01 s32\n"},
             "kBoxCount is no address"),
            ("an image without a type", {"box/globals.table": "box_count 0x80010000 boxes -\n"},
             "a global without a type has no image"),
            ("a name in two tables", {"box/globals.table": "box_count 0x80010000 - -\n",
                                      "cup/globals.table": "box_count 0x80010004 - -\n"},
             "box_count is in the tables of box and cup"),
        ]
        for what, files, message in cases:
            with self.subTest(what):
                with self.assertRaises(TableError) as refused:
                    read_tables(game(files))
                self.assertIn(message, str(refused.exception))


if __name__ == "__main__":
    unittest.main()
