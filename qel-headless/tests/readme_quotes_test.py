"""The top README's quoted lines are the programs' own: the last answer of its run at the synthetic
disc's end, the shipped program's refusal with its second line when the build carries no disc
values, and the first command's run as CI runs it.

usage: readme_quotes_test.py README BUILD_DIR SHIPPED_PROGRAM VALUES_GIVEN(0 or 1)
"""

import os
import pathlib
import subprocess
import sys
import tempfile
import unittest

README, BUILD, SHIPPED, VALUES_GIVEN = sys.argv[1:5]
del sys.argv[1:5]


def quoted_lines():
    """The README's indented lines (its commands and what they print), in order."""
    text = pathlib.Path(README).read_text()
    return [line[4:] for line in text.splitlines() if line.startswith("    ")]


def in_build(command):
    """The README's command with its paths into this build tree."""
    return command.replace("./build/", BUILD + "/").replace(" build/", " " + BUILD + "/")


class Readme(unittest.TestCase):
    def test_the_run_at_the_discs_end_is_quoted_as_printed(self):
        lines = quoted_lines()
        at = next(k for k, line in enumerate(lines)
                  if "qel-headless-test" in line and "--control" in line)
        expected = lines[at + 1]
        # Run as from the project's root, where the program finds its default stub list under
        # build/: from a folder whose build/ is this build tree.
        with tempfile.TemporaryDirectory() as root:
            os.symlink(BUILD, os.path.join(root, "build"))
            ran = subprocess.run(["bash", "-c", in_build(lines[at])], capture_output=True,
                                 text=True, timeout=120, cwd=root)
        self.assertEqual(ran.returncode, 0, ran.stderr)
        self.assertEqual(ran.stdout.splitlines()[-1], expected)

    def test_ci_runs_the_readme_run_as_quoted(self):
        # The first command's run of the test build, with its frame count, is the one CI runs.
        first = next(line for line in quoted_lines() if line.startswith("./install-deps"))
        run = first[first.index("./build/qel-headless/qel-headless-test"):]
        ci = pathlib.Path(README).parent / ".ci" / "run"
        self.assertIn(run, ci.read_text().splitlines())

    def test_the_refusal_and_its_second_line_are_quoted_as_printed(self):
        if VALUES_GIVEN == "1":
            self.skipTest("this build carries disc values")
        lines = quoted_lines()
        at = lines.index("error: not a known Tessalune disc")
        disc = pathlib.Path(BUILD) / "synthetic-disc" / "tessalune.cue"
        ran = subprocess.run([SHIPPED, "--disc", str(disc)], capture_output=True, text=True,
                             timeout=60)
        self.assertEqual(ran.returncode, 1)
        self.assertEqual(ran.stderr.splitlines(), lines[at:at + 2])


if __name__ == "__main__":
    unittest.main()
