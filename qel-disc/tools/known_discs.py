#!/usr/bin/env python3
"""Checks a known-disc values file and writes the table a build carries.

known_discs.py VALUES OUT.cc    writes OUT.cc from VALUES
known_discs.py - OUT.cc         writes OUT.cc with the empty table
known_discs.py --check VALUES   only checks VALUES

The values file holds one "key value" pair a line; "#" starts a comment. Keys:
disc1.executable_sha256, disc1.track_sha1, disc1.chd_raw_sha1, disc1.track_sectors, the same
for disc2, japanese1.executable_sha256 and japanese2.executable_sha256. Digests are lowercase
hexadecimal text (64 digits for SHA-256, 40 for SHA-1); a sector count is a decimal number.
A key left out keeps the empty digest (which matches nothing) or the release's sector count,
but a disc or image given any key needs its executable_sha256, by which alone it is known.
A test build's own images: image1 to image8, each with the same four keys (its sector count
required, having no release's) and image<n>.disc, the disc it is known as (1 or 2, default 1)."""
import os
import re
import sys

MOST_BYTES = 65536
MOST_SECTORS = 360000  # far more than a CD holds
DIGITS = {'executable_sha256': 64, 'track_sha1': 40, 'chd_raw_sha1': 40}
KEYS = {f'disc{n}.{field}' for n in (1, 2) for field in (*DIGITS, 'track_sectors')}
KEYS |= {f'japanese{n}.executable_sha256' for n in (1, 2)}
MOST_IMAGES = 8
KEYS |= {f'image{n}.{field}' for n in range(1, MOST_IMAGES + 1)
         for field in (*DIGITS, 'track_sectors', 'disc')}


class Malformed(Exception):
    pass


def check_value(key, value):
    field = key.split('.', 1)[1]
    if field == 'disc':
        if value not in ('1', '2'):
            raise Malformed(f'{key} must be 1 or 2, not "{value}"')
        return int(value)
    if field == 'track_sectors':
        if not re.fullmatch(r'[1-9][0-9]{0,5}', value) or int(value) > MOST_SECTORS:
            raise Malformed(f'{key} must be a sector count from 1 to {MOST_SECTORS}, not "{value}"')
        return int(value)
    digits = DIGITS[field]
    if not re.fullmatch(r'[0-9a-f]*', value):
        raise Malformed(f'{key} must be lowercase hexadecimal digits, not "{value}"')
    if len(value) != digits:
        raise Malformed(f'{key} must have {digits} hexadecimal digits, not {len(value)}')
    return value


def read_values(path):
    if os.path.getsize(path) > MOST_BYTES:
        raise Malformed(f'larger than {MOST_BYTES} bytes')
    with open(path, 'rb') as f:
        raw = f.read()
    try:
        text = raw.decode('ascii')
    except UnicodeDecodeError:
        raise Malformed('not plain ASCII text')
    values = {}
    for number, line in enumerate(text.splitlines(), 1):
        words = line.split('#', 1)[0].split()
        if not words:
            continue
        if len(words) != 2:
            raise Malformed(f'line {number}: expected "key value", got "{line.strip()}"')
        key, value = words
        if key not in KEYS:
            raise Malformed(f'line {number}: unknown key "{key}"')
        if key in values:
            raise Malformed(f'line {number}: {key} given twice')
        try:
            values[key] = check_value(key, value)
        except Malformed as e:
            raise Malformed(f'line {number}: {e}')
    for image in sorted({key.split('.', 1)[0] for key in values if key.startswith('image')}):
        if f'{image}.track_sectors' not in values:
            raise Malformed(f'{image} needs its track_sectors')
    # A disc is known by its executable's digest alone: its other values are never used without it.
    for who in sorted({key.split('.', 1)[0] for key in values}):
        if f'{who}.executable_sha256' not in values:
            given = ', '.join(sorted(key.split('.', 1)[1] for key in values
                                     if key.split('.', 1)[0] == who))
            raise Malformed(f'{who} gives {given} but no executable_sha256, without which the '
                            'disc is never known')
    return values


def source_text(values, origin):
    out = [f'// Written by known_discs.py from {origin}: the known discs this build carries.',
           '#include "qel_disc/known_discs.h"', '', 'namespace qel_disc::identify {', '',
           'KnownTable built_in_known_table() {', '  KnownTable table;']
    images = max((int(key.split('.', 1)[0][5:]) for key in values if key.startswith('image')),
                 default=0)
    if images:
        out.append(f'  table.further.resize({images});')
    for key in sorted(values):
        who, field = key.split('.', 1)
        index = int(who.lstrip('abcdefghijklmnopqrstuvwxyz')) - 1
        if who.startswith('japanese'):
            place = f'table.japanese_executable_sha256[{index}]'
        elif who.startswith('image'):
            place = (f'table.further[{index}].number' if field == 'disc'
                     else f'table.further[{index}].values.{field}')
        else:
            place = f'table.discs[{index}].{field}'
        value = values[key]
        numeric = field in ('track_sectors', 'disc')
        out.append(f'  {place} = {value};' if numeric else f'  {place} = "{value}";')
    out += ['  return table;', '}', '', '}  // namespace qel_disc::identify', '']
    return '\n'.join(out)


def write(path, text):
    if os.path.exists(path) and open(path).read() == text:
        return
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    with open(path, 'w') as f:
        f.write(text)


def main(argv):
    if len(argv) != 3:
        raise SystemExit(__doc__)
    check_only = argv[1] == '--check'
    path = argv[2] if check_only else argv[1]
    try:
        values = {} if path == '-' else read_values(path)
    except (Malformed, OSError) as e:
        reason = e.strerror if isinstance(e, OSError) else str(e)
        print(f'known-disc values {path}: {reason}', file=sys.stderr)
        return 1
    if not check_only:
        write(argv[2], source_text(values, 'no values file (empty)' if path == '-'
                                   else os.path.basename(path)))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
