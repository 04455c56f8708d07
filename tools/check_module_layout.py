#!/usr/bin/env python3
"""Fails when a game module's compiled data leaves the room kept for it.

usage: check_module_layout.py MODULE BASE

The fixed cells and tables of the game program's own data fill 0x10000000 to 0x101C1340 at set
addresses (the arena's scene spots at 0x10000D8C and 0x10000D9C, ground friction at 0x10000DAC
and HUD factor at 0x10000DEC, the sound mode window's rows at 0x10000E14, the kanji lookup's ranges at 0x10000F2C,
the runtime cells from 0x10000FBC, the unwind areas, the stacks), and the globals no console
address is given for take 0x101E0000 to 0x101FFFFF, with no room for what the compiler emits. The linker therefore places the compiled data (tables, texts, zeroed statics)
from BASE, above them, and it must end below 0x11000000, where the module data that save states
keep ends."""
import sys

LIMIT = 0x11000000


def leb(data, pos, signed=False):
    result = shift = 0
    while True:
        byte = data[pos]
        pos += 1
        result |= (byte & 0x7F) << shift
        shift += 7
        if not byte & 0x80:
            break
    if signed and byte & 0x40:
        result -= 1 << shift
    return result, pos


def const_expr(data, pos):
    """An i32.const init expression; returns (value, position after end)."""
    if data[pos] != 0x41:
        raise ValueError("unsupported init expression")
    value, pos = leb(data, pos + 1, signed=True)
    if data[pos] != 0x0B:
        raise ValueError("unterminated init expression")
    return value & 0xFFFFFFFF, pos + 1


def sections(data):
    if data[:4] != b"\0asm":
        raise ValueError("not a wasm module")
    pos = 8
    while pos < len(data):
        sid = data[pos]
        size, pos = leb(data, pos + 1)
        yield sid, data[pos:pos + size]
        pos += size


def data_extents(body):
    count, pos = leb(body, 0)
    for _ in range(count):
        flags, pos = leb(body, pos)
        if flags == 1:  # passive
            size, pos = leb(body, pos)
            pos += size
            continue
        if flags == 2:
            _, pos = leb(body, pos)
        start, pos = const_expr(body, pos)
        size, pos = leb(body, pos)
        pos += size
        yield start, start + size


def globals_and_exports(data):
    global_inits, exports = [], {}
    for sid, body in sections(data):
        if sid == 6:
            count, pos = leb(body, 0)
            for _ in range(count):
                pos += 2  # value type, mutability
                try:
                    value, pos = const_expr(body, pos)
                except ValueError:
                    value = None
                    while body[pos] != 0x0B:
                        pos += 1
                    pos += 1
                global_inits.append(value)
        elif sid == 7:
            count, pos = leb(body, 0)
            for _ in range(count):
                length, pos = leb(body, pos)
                name = body[pos:pos + length].decode()
                pos += length
                kind = body[pos]
                index, pos = leb(body, pos + 1)
                exports[name] = (kind, index)
    return global_inits, exports


def main():
    path, base = sys.argv[1], int(sys.argv[2], 0)
    data = open(path, "rb").read()
    problems = []
    for sid, body in sections(data):
        if sid == 11:
            for start, end in data_extents(body):
                if start < base or end > LIMIT:
                    problems.append(
                        f"data segment {start:#x}..{end:#x} lies outside {base:#x}..{LIMIT:#x}")
    inits, exports = globals_and_exports(data)
    kind_index = exports.get("__data_end")
    if kind_index and kind_index[0] == 3 and kind_index[1] < len(inits):
        end = inits[kind_index[1]]
        if end is not None and end > LIMIT:
            problems.append(f"module data ends at {end:#x}, past {LIMIT:#x}")
    for problem in problems:
        print(f"{path}: {problem}", file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
