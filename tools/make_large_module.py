#!/usr/bin/env python3
"""Writes a synthetic game-program source of many routines, for timing the module pipeline.

Usage: make_large_module.py OUTPUT.cc [ROUTINES]

Each routine loads and stores console RAM, branches, calls an earlier routine and now and then
yields, so that asyncify instruments it like real game code; qel_call reaches every routine
through a switch so none is dropped by the linker."""
import random
import sys


def main():
    out, count = sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 5000
    rng = random.Random(1)
    lines = ['#include "runtime/imports.h"', 'extern "C" {']
    lines += [f"__attribute__((noinline)) u32 routine_{i}(u32 a, u32 b);" for i in range(count)]
    for i in range(count):
        body = [f"u32 x = a * {rng.randint(1, 1000)}u + b;"]
        for _ in range(6):
            addr = (0x80000000 + rng.randint(0, 0x1FFF00)) & ~3
            body.append(f"x ^= at<u32>(0x{addr:08x}u) + (x >> {rng.randint(1, 15)});")
            body.append(f"if (x & {1 << rng.randint(0, 20)}u) at<u32>(0x{addr + 4:08x}u) = x; "
                        f"else x += {rng.randint(0, 99999)}u;")
        if i > 0:
            body.append(f"if (a > 3) x += routine_{rng.randint(0, i - 1)}(a - 1, x);")
        if i % 50 == 0:
            body.append("if (x == 7) qel_yield(1);")
        lines.append(f"__attribute__((noinline)) u32 routine_{i}(u32 a, u32 b) {{ "
                     f"{' '.join(body)} return x; }}")
    cases = " ".join(f"case {i}u: at<u32>(0x80000004) = routine_{i}(a, 1); break;"
                     for i in range(count))
    lines += [
        '__attribute__((export_name("qel_run"))) void qel_run(u32 k, u32 a) {}',
        '__attribute__((export_name("qel_task_run"))) void qel_task_run() {}',
        '__attribute__((export_name("qel_interrupt"))) void qel_interrupt(u32, u32) {}',
        '__attribute__((export_name("qel_call"))) void qel_call(u32 a) { switch (a) { '
        + cases + " } }",
        '__attribute__((export_name("qel_unwind_area"))) u32 qel_unwind_area() {'
        " at<u32>(0x10000FD4) = 0x10000FDC; at<u32>(0x10000FD8) = 0x10040FDC;"
        " return 0x10000FD4; }",
        "}",
    ]
    with open(out, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
