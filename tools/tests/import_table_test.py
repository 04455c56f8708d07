"""The host's import table generated from the game's: the table as written, and the tables
refused (out of order, misnumbered, twice, malformed).

usage: import_table_test.py (run by ctest)
"""

import pathlib
import subprocess
import sys
import tempfile
import unittest

SCRIPT = pathlib.Path(__file__).resolve().parents[1] / "imports" / "import_table.py"
GAME_TABLE = pathlib.Path(__file__).resolve().parents[2] / "game" / "runtime" / "imports.def"


def generate(entries):
    with tempfile.TemporaryDirectory() as folder:
        table = pathlib.Path(folder) / "imports.def"
        table.write_text("/* A table.\n   QEL_IMPORT(index, name, argument count, returns) */\n"
                         + "".join(line + "\n" for line in entries))
        out = pathlib.Path(folder) / "import_table.h"
        ran = subprocess.run([sys.executable, str(SCRIPT), str(table), str(out)],
                             capture_output=True, text=True)
        return ran.returncode, out.read_text() if out.exists() else "", ran.stderr


class ImportTableTest(unittest.TestCase):
    def test_numbers_names_and_counts_as_the_game_writes_them(self):
        code, header, _ = generate(["QEL_IMPORT(0, alpha, 2, 1)", "QEL_IMPORT(1, beta_x, 0, 0)"])
        self.assertEqual(code, 0)
        self.assertIn("  X(0, alpha, 2, 1) \\\n  X(1, beta_x, 0, 0) \\\n", header)
        self.assertIn("  alpha = 0,\n  beta_x = 1,\n  none,\n", header)
        self.assertIn("inline constexpr std::uint32_t kCount = 2;", header)
        self.assertIn('    {"alpha", 2, true},\n    {"beta_x", 0, false},\n', header)

    def test_the_games_own_table_generates(self):
        with tempfile.TemporaryDirectory() as folder:
            out = pathlib.Path(folder) / "import_table.h"
            ran = subprocess.run([sys.executable, str(SCRIPT), str(GAME_TABLE), str(out)])
            self.assertEqual(ran.returncode, 0)
            self.assertIn("yield", out.read_text())

    def test_refusals_name_the_table_and_the_fault(self):
        cases = [
            (["QEL_IMPORT(0, beta, 0, 0)", "QEL_IMPORT(1, alpha, 0, 0)"], "byte-wise order"),
            (["QEL_IMPORT(0, alpha, 0, 0)", "QEL_IMPORT(2, beta, 0, 0)"], "numbered 2, not 1"),
            (["QEL_IMPORT(0, alpha, 0, 0)", "QEL_IMPORT(1, alpha, 0, 0)"], "each once"),
            (["QEL_IMPORT(0, alpha, 5, 0)"], "not an import entry"),
            ([], "no imports"),
        ]
        for entries, fault in cases:
            with self.subTest(fault=fault):
                code, header, error = generate(entries)
                self.assertNotEqual(code, 0)
                self.assertIn(fault, error)
                self.assertEqual(header, "")


if __name__ == "__main__":
    unittest.main()
