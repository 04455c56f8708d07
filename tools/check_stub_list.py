#!/usr/bin/env python3
"""Checks the stub list against the linked game program itself: every function whose body is a
stand-in's (a code handed to `qel_missing`, or to the kernel's `not_built`, whose codes start at
0xF000) is listed with that code, and nothing else is.

Usage: check_stub_list.py WASM_OBJDUMP LINKED_WASM STUB_LIST"""
import re
import subprocess
import sys

FUNCTION = re.compile(r'^\s*[0-9a-f]+ func\[\d+\] <(.+)>:$')
CONSTANT = re.compile(r'\|\s*i32\.const (\d+)\s*$')
CALL = re.compile(r'\|\s*call \d+ <(.+)>\s*$')
KERNEL_BASE = 0xF000


def stand_ins(objdump, wasm):
    """(code, name) of every function whose first two instructions hand a code to a stand-in
    entry."""
    found = set()
    process = subprocess.Popen([objdump, '-d', wasm], stdout=subprocess.PIPE, text=True,
                               errors='replace')
    name, body = None, []
    for line in process.stdout:
        m = FUNCTION.match(line)
        if m:
            name, body = m.group(1), []
            continue
        if name is None or len(body) >= 2:
            continue
        body.append(line)
        if len(body) == 2:
            constant, call = CONSTANT.search(body[0]), CALL.search(body[1])
            if constant and call:
                target = call.group(1)
                if target == 'qel_missing':
                    found.add((int(constant.group(1)), name))
                elif 'not_built' in target and not name.startswith('_Z'):
                    found.add((KERNEL_BASE + int(constant.group(1)), name))
    if process.wait() != 0:
        raise SystemExit(f'{objdump} failed on {wasm}')
    return found


def listed(path):
    entries = set()
    with open(path, encoding='utf-8') as f:
        for line in f:
            code, _, name = line.rstrip('\n').partition(' ')
            entries.add((int(code), name))
    return entries


def main(argv):
    if len(argv) != 3:
        raise SystemExit(__doc__)
    program, stub_list = stand_ins(argv[0], argv[1]), listed(argv[2])
    problems = [f'stands in but is not listed: {c} {n}' for c, n in sorted(program - stub_list)]
    problems += [f'listed but does not stand in: {c} {n}' for c, n in sorted(stub_list - program)]
    if not program:
        problems.append('no stand-in found in the program: the check reads nothing')
    if problems:
        raise SystemExit('\n'.join(problems))
    print(f'{len(program)} stand-ins, each listed')


if __name__ == '__main__':
    main(sys.argv[1:])
