"""A check's run on a small tree of sources written to a temporary folder, for the checks' tests."""

import pathlib
import subprocess
import sys
import tempfile


def run_check(check, files, arguments):
    """(exit status, error text) of `check` run with `arguments(root)` on a tree of `files`
    ({path: text}) under a fresh root."""
    with tempfile.TemporaryDirectory() as root:
        root = pathlib.Path(root)
        for path, text in files.items():
            (root / path).parent.mkdir(parents=True, exist_ok=True)
            (root / path).write_text(text)
        done = subprocess.run([sys.executable, str(check), *map(str, arguments(root))],
                              capture_output=True, text=True)
        return done.returncode, done.stderr
