"""The check that every test has a time limit: it passes a listing whose tests all have one, and
fails on one without, naming it, and on a limit of zero.

usage: check_test_time_limits_test.py (run by ctest)
"""

import json
import pathlib
import subprocess
import sys
import tempfile
import unittest

CHECK = pathlib.Path(__file__).resolve().parents[1] / "check_test_time_limits.py"


def test(name, *properties):
    return {"name": name, "command": ["x"],
            "properties": [{"name": k, "value": v} for k, v in properties]}


def run(tests):
    with tempfile.TemporaryDirectory() as root:
        listing = pathlib.Path(root) / "listing.json"
        listing.write_text(json.dumps({"kind": "ctestInfo", "tests": tests}))
        done = subprocess.run([sys.executable, str(CHECK), "--listing", str(listing)],
                              capture_output=True, text=True)
        return done.returncode, done.stderr


class Check(unittest.TestCase):
    def test_every_test_bounded_passes(self):
        self.assertEqual(run([test("a", ("TIMEOUT", 300)),
                              test("b", ("LABELS", ["fuzz"]), ("TIMEOUT", 60))]), (0, ""))

    def test_a_test_without_a_limit_fails_by_name(self):
        code, said = run([test("a", ("TIMEOUT", 300)), test("b", ("LABELS", ["fuzz"]))])
        self.assertEqual(code, 1)
        self.assertEqual(said, "b: no time limit (TIMEOUT)\n")

    def test_a_limit_of_zero_is_none(self):
        code, said = run([test("a", ("TIMEOUT", 0))])
        self.assertEqual(code, 1)
        self.assertIn("a: no time limit", said)

    def test_no_tests_fails(self):
        self.assertEqual(run([])[0], 1)


if __name__ == "__main__":
    unittest.main()
