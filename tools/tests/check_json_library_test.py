"""The check that only the JSON layer's parser names the JSON library: it passes a tree where the
parser includes it and tests, benchmarks and fuzzers use it, and fails on the library named in
another source of the layer, its door, a component or the test kit.

usage: check_json_library_test.py (run by ctest)
"""

import pathlib
import subprocess
import sys
import tempfile
import unittest

CHECK = pathlib.Path(__file__).resolve().parents[1] / "check_json_library.py"
INCLUDE = "#include <nlohmann/json.hpp>\n"
CLEAN = {
    "qel-core/json/src/document.cc": INCLUDE + "using Sax = nlohmann::json_sax<nlohmann::json>;\n",
    "qel-core/json/src/write.cc": '#include "qel_core/json/json.h"\n',
    "qel-core/json/tests/value_test.cc": INCLUDE,
    "qel-core/json/bench/json_bench.cc": INCLUDE,
    "qel-core/fuzz/fuzz_state.cc": INCLUDE,
    "qel-testkit/battle/tests/records_test.cc": INCLUDE,
    "qel-testkit/field/src/map_description.cc": '#include "qel_core/json/json.h"\n',
}


def run(files):
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            (pathlib.Path(root) / path).parent.mkdir(parents=True, exist_ok=True)
            (pathlib.Path(root) / path).write_text(text)
        done = subprocess.run([sys.executable, str(CHECK), root], capture_output=True, text=True)
        return done.returncode, done.stdout


class Check(unittest.TestCase):
    def test_the_parser_tests_and_benchmarks_pass(self):
        self.assertEqual(run(CLEAN), (0, ""))

    def test_the_library_named_elsewhere_fails_with_its_place(self):
        for path, text in (
                ("qel-core/json/src/write.cc", INCLUDE),
                ("qel-core/json/include/qel_core/json/value.h", "using Raw = nlohmann::json;\n"),
                ("qel-host/src/settings.cc", INCLUDE),
                ("qel-testkit/field/src/map_description.cc", "\n" + INCLUDE),
                ("qel-testkit/battle/include/qel_testkit/battle/state_dump.h", INCLUDE)):
            with self.subTest(path=path):
                status, out = run({**CLEAN, path: text})
                self.assertEqual(status, 1)
                self.assertIn(f"{path}:{text.count(chr(10))}: ", out)
                self.assertIn("outside qel-core/json/src/document.cc", out)


if __name__ == "__main__":
    unittest.main()
