#!/usr/bin/env python3
"""Fails when a tracked C or C++ source differs from the layout the root's .clang-format gives.

Usage: check_format.py CLANG_FORMAT SOURCE_ROOT

The sources are the files git tracks under SOURCE_ROOT with a C or C++ suffix. A region a table
is laid out in by hand stands between `// clang-format off` and `// clang-format on`. Each file
that differs is named with the first line clang-format would change."""
import subprocess
import sys

SUFFIXES = (".c", ".cc", ".cpp", ".h", ".hpp")
BATCH = 200


def tracked_sources(root):
    listed = subprocess.run(["git", "-C", root, "ls-files", "-z"], check=True,
                            capture_output=True).stdout.decode().split("\0")
    return [name for name in listed if name.endswith(SUFFIXES)]


def differing(clang_format, root, names):
    """The files of names clang-format would change, each with its first warning line."""
    found = {}
    for start in range(0, len(names), BATCH):
        batch = names[start:start + BATCH]
        run = subprocess.run([clang_format, "--dry-run", "--style=file", *batch], cwd=root,
                             capture_output=True, text=True)
        for line in run.stderr.splitlines():
            if ": warning:" in line or ": error:" in line:
                name = line.split(":", 1)[0]
                found.setdefault(name, line)
        if run.returncode != 0 and not found:
            sys.exit(f"{clang_format} failed: {run.stderr.strip()}")
    return found


def main():
    clang_format, root = sys.argv[1], sys.argv[2]
    names = tracked_sources(root)
    if not names:
        sys.exit(f"no tracked sources under {root}")
    found = differing(clang_format, root, names)
    for name in sorted(found):
        print(found[name])
    if found:
        sys.exit(f"{len(found)} of {len(names)} sources differ from .clang-format's layout; "
                 f"run {clang_format} -i on them")
    print(f"{len(names)} sources laid out as .clang-format gives")


if __name__ == "__main__":
    main()
