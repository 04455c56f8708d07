#!/usr/bin/env python3
"""Checks how the module splitter spreads functions over its translation units.

check_split_balance.py fixture SPLIT_TOOL OUT_DIR
    Splits a source shaped like the translator's output, its large functions last (where a
    fill in source order leaves the last part empty), and checks that no part is empty, that
    the units' function bytes differ by at most 2x, that every function lands in exactly one
    unit and that each unit keeps its functions in source order.
check_split_balance.py units SPLIT_DIR
    Checks that the C units of a built module differ in size by at most 2x."""
import os
import re
import subprocess
import sys
import tempfile

DEFN = re.compile(r"^u32 (w2c_f\d+)\(Z_game_instance_t\* instance, u32 w2c_p0\) \{$")
SMALL, LARGE, PARTS = 30, 3, 3


def fixture_text():
    sizes = [4] * SMALL + [40] * LARGE
    lines = ["static u32 func_types[1];", "", "static void init_func_types(void) {",
             "  func_types[0] = 0;", "}", ""]
    lines += [f"static u32 w2c_f{i}(Z_game_instance_t*, u32);" for i in range(len(sizes))]
    lines.append("")
    for i, size in enumerate(sizes):
        lines.append(f"static u32 w2c_f{i}(Z_game_instance_t* instance, u32 w2c_p0) {{")
        lines += [f"  w2c_p0 += {k}u;" for k in range(size)]
        lines += ["  return w2c_p0;", "}", ""]
    return "\n".join(lines), len(sizes)


def unit_functions(path):
    """The functions defined in a unit and their bytes."""
    names, size, current = [], 0, None
    for line in open(path).read().split("\n"):
        m = DEFN.match(line)
        if m:
            current = m.group(1)
            names.append(current)
        if current:
            size += len(line)
            if line == "}":
                current = None
    return names, size


def fail(message):
    sys.exit(message)


def check_fixture(tool, out_dir):
    text, count = fixture_text()
    with tempfile.TemporaryDirectory() as tmp:
        source = os.path.join(tmp, "game.c")
        with open(source, "w") as f:
            f.write(text)
        subprocess.run([sys.executable, tool, source, out_dir, str(PARTS)], check=True)
    units = ["game_core.c"] + [f"game_part_{k}.c" for k in range(PARTS)]
    seen, sizes = [], []
    for unit in units:
        names, size = unit_functions(os.path.join(out_dir, unit))
        if unit != "game_core.c" and not names:
            fail(f"{unit} holds no function")
        order = [int(n[len("w2c_f"):]) for n in names]
        if order != sorted(order):
            fail(f"{unit} does not keep its functions in source order: {names}")
        seen += names
        sizes.append(size)
    if sorted(seen) != sorted(f"w2c_f{i}" for i in range(count)):
        fail(f"functions not placed exactly once: {sorted(seen)}")
    if max(sizes) > 2 * min(sizes):
        fail(f"unit function bytes differ by more than 2x: {sizes}")


def check_units(split_dir):
    sizes = {name: os.path.getsize(os.path.join(split_dir, name))
             for name in os.listdir(split_dir) if name.endswith(".c")}
    if len(sizes) < 2:
        fail(f"no split units in {split_dir}")
    if max(sizes.values()) > 2 * min(sizes.values()):
        fail(f"units differ in size by more than 2x: {sorted(sizes.items())}")


def main(argv):
    if argv[1] == "fixture":
        check_fixture(argv[2], argv[3])
    else:
        check_units(argv[2])


if __name__ == "__main__":
    main(sys.argv)
