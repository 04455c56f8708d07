#!/usr/bin/env python3
"""The time a build spent, by kind of step, read from its log (.ninja_log).

usage: build_times.py [BUILD_DIR | LOG] [--top N]

Each step is counted once, however many outputs it has (a module's translation writes the C, its
header and its parts in one step), and an output built more than once counts only its last build.
The times are the steps' wall times as Ninja logged them: on a busy machine they grow with the
contention, so compare figures taken on one machine close in time. Host tests are the units of
the test programs, the benchmarks and the test kit; host code is every other host unit.
"""

import argparse
import pathlib
import re
import sys

KINDS = ("host tests", "host code", "wasm objects", "module translation", "translated C",
         "links", "other")

# The names of the build's test programs: qel_add_test's targets end so, the benchmarks
# (qel_add_benchmark) start so, and the test kit's own libraries serve only them.
TEST_TARGET = re.compile(r"(_tests?|-test)$|^qel_testkit|^bench_")
# A unit's object: <dir>/CMakeFiles/<target>.dir/<source>.o, or its precompiled header.
UNIT = re.compile(r"(?:^|/)CMakeFiles/([^/]+)\.dir/(.+)\.(?:o|gch)$")
MAX_LINE = 64 * 1024
MAX_LINES = 10_000_000


class LogError(Exception):
    pass


def kind_of(output):
    """The kind of step that builds `output` (a path as the log names it)."""
    unit = UNIT.search(output)
    if unit:
        target, source = unit.groups()
        if ".module/" in source or source.endswith("content_id.c"):
            return "translated C"
        if TEST_TARGET.search(target) or re.search(r"(^|/)tests/", source):
            return "host tests"
        return "host code"
    if "/game-objects/" in output or output.startswith("game-objects/"):
        return "wasm objects"
    if re.search(r"\.module/[^/]+\.o$", output):
        return "wasm objects"
    if ".module/" in output:
        return "module translation"
    name = output.rsplit("/", 1)[-1]
    if name.endswith(".a") or name.endswith(".so") or "." not in name or name.endswith(
            "_tests.cmake"):
        return "links"
    return "other"


def read_log(lines):
    """The steps of a log: {(start, end, hash): [outputs]}, each output at its last build."""
    lines = iter(lines)
    header = next(lines, "").strip()
    if header != "# ninja log v5":
        raise LogError(f"not a ninja log (v5): first line {header[:40]!r}")
    last = {}
    for count, line in enumerate(lines, start=2):
        if count > MAX_LINES:
            raise LogError(f"the log has more than {MAX_LINES} lines")
        if len(line) > MAX_LINE:
            raise LogError(f"line {count} is longer than {MAX_LINE} bytes")
        fields = line.rstrip("\n").split("\t")
        if len(fields) != 5 or not fields[0].isdigit() or not fields[1].isdigit():
            raise LogError(f"line {count} is not a step: {line[:60]!r}")
        start, end, output, digest = int(fields[0]), int(fields[1]), fields[3], fields[4]
        if end < start:
            raise LogError(f"line {count} ends before it starts")
        # A restarted build's log starts its times again from 0: a later line wins anyway.
        last[output] = (start, end, digest)
    steps = {}
    for output, step in last.items():
        steps.setdefault(step, []).append(output)
    return steps


def summarise(steps):
    """{kind: (steps, milliseconds, [(ms, output)])} for the kinds that occur."""
    totals = {}
    for (start, end, _), outputs in steps.items():
        # A step's outputs are one kind; the shortest name is the one a person would look for.
        output = min(outputs, key=len)
        kind = kind_of(output)
        count, ms, slowest = totals.get(kind, (0, 0, []))
        slowest.append((end - start, output))
        totals[kind] = (count + 1, ms + end - start, slowest)
    return totals


def report(totals, top):
    all_ms = sum(ms for _, ms, _ in totals.values()) or 1
    all_steps = sum(count for count, _, _ in totals.values())
    rows = [f"{'kind':<20}{'steps':>8}{'step-min':>10}{'share':>8}{'mean s':>8}"]
    for kind in KINDS:
        if kind not in totals:
            continue
        count, ms, slowest = totals[kind]
        rows.append(f"{kind:<20}{count:>8}{ms / 60000:>10.1f}{100 * ms / all_ms:>7.1f}%"
                    f"{ms / 1000 / count:>8.2f}")
        for step_ms, output in sorted(slowest, reverse=True)[:top]:
            rows.append(f"    {step_ms / 1000:>7.1f} s  {output}")
    rows.append(f"{'all':<20}{all_steps:>8}{all_ms / 60000:>10.1f}")
    return "\n".join(rows)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("log", nargs="?", default="build", help="a build folder or its .ninja_log")
    parser.add_argument("--top", type=int, default=3, help="the slowest steps shown per kind")
    args = parser.parse_args(argv)
    path = pathlib.Path(args.log)
    if path.is_dir():
        path = path / ".ninja_log"
    try:
        with open(path, encoding="utf-8", errors="replace") as log:
            totals = summarise(read_log(log))
    except (OSError, LogError) as error:
        print(f"build_times: {path}: {error}", file=sys.stderr)
        return 1
    print(report(totals, max(0, min(args.top, 100))))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
