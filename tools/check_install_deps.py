#!/usr/bin/env python3
"""Fails when something the build or the tests use comes from a package that install-deps does
not name.

Usage: check_install_deps.py INSTALL_DEPS [--without PACKAGE]... [--each-dropped]
                             [--unseen PACKAGE]... [--pc MODULE]...
                             [--clang-file COMPILER FILE]... USED...

Each USED is a file the build or the tests use, or the name of a program they run, looked up in
the system's own program folders (what a fresh machine would find, whatever PATH holds). Its
package is the owner that dpkg -S reports for it, or for the first link on its way to the real
file that some package owns. That package must be named in the script's list, or be a direct
dependency of a named package (the way build-essential brings g++), or be essential. --pc adds a
pkg-config module's .pc file, --clang-file a runtime file that the compiler links, and --without
checks as if the script did not name that package. --each-dropped fails unless the check would
notice each named package not installed at all, alone (even where another named package depends
on it), but those given with --unseen, whose need no file shows."""
import os
import subprocess
import sys

SYSTEM_PROGRAMS = ("/usr/bin", "/usr/sbin", "/bin", "/sbin")


def named_packages(script, without):
    """The words of the script's `packages=( ... )` list, comments left out."""
    names, inside = [], False
    for line in open(script):
        text = line.split("#", 1)[0].strip()
        if not inside:
            inside = text.startswith("packages=(")
            text = text[len("packages=("):] if inside else ""
        if inside:
            done = text.endswith(")")
            names += text.rstrip(")").split()
            if done:
                break
    return [n for n in names if n not in without]


def package_fields(packages):
    """Each installed package's direct dependencies (every alternative) and whether it is
    essential."""
    result = subprocess.run(
        ["dpkg-query", "-W", "-f=${Package}\t${Essential}\t${Depends}, ${Pre-Depends}\n"] +
        sorted(packages), capture_output=True, text=True)
    fields = {}
    for line in result.stdout.splitlines():
        name, essential, depends = line.split("\t")
        names = {alternative.strip().split(" ")[0].split(":")[0]
                 for item in depends.split(",") for alternative in item.split("|")}
        fields[name] = (essential == "yes", names - {""})
    return fields


def owners(paths):
    """The owning package of each path that dpkg knows, diversions left aside."""
    if not paths:
        return {}
    result = subprocess.run(["dpkg", "-S"] + sorted(paths), capture_output=True, text=True)
    found = {}
    for line in result.stdout.splitlines():
        if line.startswith("diversion by ") or ": " not in line:
            continue
        packages, path = line.split(": ", 1)
        found.setdefault(path, packages.split(",")[0].split(":")[0].strip())
    return found


def owner_of_each(candidates):
    """For each use, the package of its first candidate that dpkg knows, following links (a
    path through a linked folder, such as /bin for /usr/bin, also by its real path)."""
    known = {}
    walking = {use: list(paths) for use, paths in candidates.items()}
    for _ in range(16):
        asked = {p for paths in walking.values() for p in paths} - set(known)
        known.update(owners(asked))
        still = {}
        for use, paths in walking.items():
            owned = next((p for p in paths if p in known), None)
            if owned:
                candidates[use] = (owned, known[owned])
                continue
            links = [os.path.join(os.path.dirname(p), os.readlink(p)) for p in paths
                     if os.path.islink(p)]
            real = [os.path.realpath(p) for p in paths if os.path.realpath(p) != p]
            if links or real:
                still[use] = links or real
        walking = still
    return candidates


def system_program(name):
    return [os.path.join(f, name) for f in SYSTEM_PROGRAMS if os.path.exists(os.path.join(f, name))]


def output_of(command):
    if not command or not os.path.exists(command[0]):
        return None
    result = subprocess.run(command, capture_output=True, text=True)
    return result.stdout.strip() if result.returncode == 0 else None


def used_files(args):
    """Each use with the paths that may serve it."""
    uses, i = {}, 0
    while i < len(args):
        if args[i] == "--pc":
            pkg_config = system_program("pkg-config")[:1]
            path = output_of(pkg_config + ["--path", args[i + 1]]) if pkg_config else None
            uses[args[i + 1]] = [path] if path else []
            i += 2
        elif args[i] == "--clang-file":
            compiler = system_program(args[i + 1])[:1]
            path = output_of(compiler + ["-print-file-name=" + args[i + 2]]) if compiler else None
            uses[args[i + 2]] = [path] if path and os.path.isabs(path) else []
            i += 3
        else:
            used = args[i]
            paths = [used] if os.path.isabs(used) else system_program(used)
            uses[used] = [p for p in paths if os.path.exists(p)]
            i += 1
    return uses


def unnamed_uses(resolved, named, fields, essential, dropped=None):
    """The uses whose package is neither named, nor a direct dependency of a named package, nor
    essential; a dropped package counts as missing even where a named one depends on it."""
    allowed = set(named).union(*(fields[n][1] for n in named if n in fields)) - {dropped}
    return {path: package for path, package in resolved if package not in allowed and
            not essential.get(package, (False,))[0]}


def main():
    script, rest = sys.argv[1], sys.argv[2:]
    without, unseen, each_dropped = set(), set(), False
    while rest and rest[0] in ("--without", "--each-dropped", "--unseen"):
        if rest[0] == "--each-dropped":
            each_dropped, rest = True, rest[1:]
        else:
            (without if rest[0] == "--without" else unseen).add(rest[1])
            rest = rest[2:]
    named = named_packages(script, without)
    fields = package_fields(named)
    uses = used_files(rest)
    problems = [f"{use} is not installed" for use, paths in uses.items() if not paths]
    resolved = []
    for use, found in owner_of_each({use: paths for use, paths in uses.items() if paths}).items():
        if not isinstance(found, tuple):
            problems.append(f"{found[0]} belongs to no package")
        else:
            resolved.append(found)
    essential = package_fields({package for _, package in resolved})
    for path, package in unnamed_uses(resolved, named, fields, essential).items():
        problems.append(f"{path} comes from {package}, which {script} does not name")
    if each_dropped:
        # Each named package in turn as if it were not installed at all: something must need it.
        for package in (n for n in named if n not in unseen):
            rest = [n for n in named if n != package]
            if not unnamed_uses(resolved, rest, fields, essential, package):
                problems.append(f"leaving {package} out of {script} passes the check")
    for problem in problems:
        print(problem, file=sys.stderr)
    print(f"{len(named)} packages named, {len(uses)} uses checked; {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
