#!/usr/bin/env python3
"""The format check passes a small tree laid out as its .clang-format gives, fails on one file laid
out otherwise (naming it), and keeps a region marked off by hand."""
import os
import subprocess
import sys
import tempfile

CHECK = os.path.join(os.path.dirname(__file__), "..", "check_format.py")
STYLE = "BasedOnStyle: Google\nColumnLimit: 100\n"


def run(clang_format, root):
    return subprocess.run([sys.executable, CHECK, clang_format, root], capture_output=True,
                          text=True)


def tree(files):
    root = tempfile.mkdtemp()
    for name, body in files.items():
        with open(os.path.join(root, name), "w") as f:
            f.write(body)
    subprocess.run(["git", "init", "-q", root], check=True)
    subprocess.run(["git", "-C", root, "add", "."], check=True)
    return root


def main():
    clang_format = sys.argv[1]
    good = "int f(int a) { return a + 1; }\n"
    kept = "// clang-format off\nint table[] = {1,  2,\n               3,  4};\n// clang-format on\n"
    bad = "int  g( int a ){return a;}\n"
    ok = run(clang_format, tree({".clang-format": STYLE, "a.cc": good, "t.h": kept}))
    assert ok.returncode == 0, ok.stdout + ok.stderr
    failed = run(clang_format, tree({".clang-format": STYLE, "a.cc": good, "b.cc": bad}))
    assert failed.returncode != 0, failed.stdout
    assert "b.cc" in failed.stdout and "a.cc" not in failed.stdout, failed.stdout
    untracked = tree({".clang-format": STYLE, "a.cc": good})
    with open(os.path.join(untracked, "scratch.cc"), "w") as f:
        f.write(bad)
    left = run(clang_format, untracked)
    assert left.returncode == 0, left.stdout + left.stderr
    print("format check: passes a laid-out tree, names the file that differs")


if __name__ == "__main__":
    main()
