#!/usr/bin/env python3
"""Merges lists of stand-in names ("<code> <name>" lines) into the stub list the runtime reads.

The runtime takes the text after the first space of each line as one name, and the n-th name
names routine code n; so the merged list has one line for every code from 0 to the highest,
a gap named "stub #n" as the runtime names a code it has no name for.

Usage: merge_stub_names.py OUTPUT LIST..."""
import sys


def read_names(paths):
    names = {}
    for path in paths:
        with open(path, encoding='utf-8') as f:
            for number, line in enumerate(f, 1):
                code, space, name = line.rstrip('\n').partition(' ')
                if not space or not code.isdigit() or not name:
                    raise SystemExit(f'{path}:{number}: not "<code> <name>": {line!r}')
                if names.setdefault(int(code), name) != name:
                    raise SystemExit(f'{path}:{number}: code {code} is already {names[int(code)]}')
    return names


def merged(names):
    top = max(names, default=-1)
    return ''.join(f'{n} {names.get(n, f"stub #{n}")}\n' for n in range(top + 1))


def main(argv):
    if len(argv) < 2:
        raise SystemExit(__doc__)
    text = merged(read_names(argv[1:]))
    try:
        with open(argv[0], encoding='utf-8') as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    with open(argv[0], 'w', encoding='utf-8') as f:
        f.write(text)


if __name__ == '__main__':
    main(sys.argv[1:])
