"""Reads the dispatch map source (map.txt) into plain records, checking its own consistency."""
import re
from dataclasses import dataclass, field

TYPES = {'u32', 'u8', 's8', 'u16', 's16'}
ARG_NAMES = ('a', 'b', 'c')


@dataclass
class Dispatcher:
    number: int
    name: str
    c_name: str
    arguments: int
    gives_result: bool
    byte_first: bool


@dataclass
class Routine:
    name: str
    result: str  # 'u32' or 'void'
    params: list
    signed8: bool = False
    thunk: bool = False
    code: int = 0  # its index in the stub names list


@dataclass
class Candidate:
    length: int  # 0: unconditional
    overlay: str
    group: str
    action: str  # 'call', 'answer', 'return', 'open', 'back'
    routine: str = ''
    args: list = field(default_factory=list)  # 'a', 'b', 'c' or integer constants
    answer: object = None  # integer constant or 'a'; for 'back', the work's number


@dataclass
class Row:
    address: int
    dispatchers: list
    candidates: list
    line: int


class MapError(Exception):
    pass


def parse_int(text):
    return int(text, 0)


def parse_candidate(words, where):
    c = Candidate(0, '', '', '')
    if words and words[0] == 'check':
        if len(words) < 4:
            raise MapError(f'{where}: incomplete check')
        c.length, c.overlay, c.group = parse_int(words[1]), words[2], words[3]
        words = words[4:]
    if not words:
        raise MapError(f'{where}: candidate without action')
    c.action = words[0]
    if c.action == 'call' and len(words) == 3:
        c.routine = words[1]
        c.args = [] if words[2] == '-' else [
            a if a in ARG_NAMES else parse_int(a) for a in words[2].split(',')]
    elif c.action == 'answer' and len(words) == 2:
        c.answer = words[1] if words[1] == 'a' else parse_int(words[1])
    elif c.action == 'back' and len(words) == 2:
        c.answer = parse_int(words[1])
        if not 0 < c.answer <= 0xFFFF:
            raise MapError(f'{where}: back work out of 1 to 65535')
    elif c.action in ('return', 'open') and len(words) == 1:
        pass
    else:
        raise MapError(f'{where}: bad action {" ".join(words)}')
    return c


class Map:
    def __init__(self, path):
        self.dispatchers = {}
        self.routines = {}
        self.known = {}  # group -> bytes
        self.rows = []
        with open(path) as f:
            for n, raw in enumerate(f, 1):
                line = raw.split('#', 1)[0].split()
                if line:
                    self._line(line, f'{path}:{n}', n)
        for i, name in enumerate(sorted(self.routines)):
            self.routines[name].code = i
        self._check()

    def _line(self, words, where, n):
        kind = words[0]
        if kind == 'dispatcher':
            d = Dispatcher(int(words[1]), words[2], words[3], int(words[4]), words[5] == 'yes',
                           words[6] == 'byte')
            self.dispatchers[d.number] = d
        elif kind == 'routine':
            params = [] if words[3] == '-' else words[3].split(',')
            if words[2] not in ('u32', 'void') or not set(params) <= TYPES:
                raise MapError(f'{where}: bad routine types')
            flags = set(words[4:])
            self.routines[words[1]] = Routine(words[1], words[2], params, 'signed8' in flags,
                                              'thunk' in flags)
        elif kind == 'known':
            self.known[words[1]] = bytes(int(b, 16) for b in words[2:])
        elif kind == 'row':
            dispatchers = [int(d) for d in words[2].split(',')]
            cands, current = [], []
            for w in words[3:] + ['else']:
                if w == 'else':
                    cands.append(parse_candidate(current, where))
                    current = []
                else:
                    current.append(w)
            self.rows.append(Row(parse_int(words[1]), dispatchers, cands, n))
        else:
            raise MapError(f'{where}: unknown line kind {kind}')

    def _check(self):
        seen = set()
        for row in self.rows:
            where = f'row {row.address:#010x}'
            if row.address % 4:
                raise MapError(f'{where}: unaligned')
            for d in row.dispatchers:
                if d not in self.dispatchers:
                    raise MapError(f'{where}: no dispatcher {d}')
                if (d, row.address) in seen:
                    raise MapError(f'{where}: twice in dispatcher {d}')
                seen.add((d, row.address))
            for k, c in enumerate(row.candidates):
                if k and not c.length:
                    raise MapError(f'{where}: unconditional candidate after another')
                if c.action == 'back':
                    if not c.length:
                        raise MapError(f'{where}: work handed back without a check')
                    if any(not self.dispatchers[d].gives_result for d in row.dispatchers):
                        raise MapError(f'{where}: work handed back by a dispatcher without result')
                if c.action != 'call':
                    continue
                r = self.routines.get(c.routine)
                if not r:
                    raise MapError(f'{where}: unknown routine {c.routine}')
                if len(c.args) != len(r.params):
                    raise MapError(f'{where}: {c.routine} takes {len(r.params)} arguments')
                for d in row.dispatchers:
                    used = [ARG_NAMES.index(a) for a in c.args if isinstance(a, str)]
                    if used and max(used) >= self.dispatchers[d].arguments:
                        raise MapError(f'{where}: dispatcher {d} has too few arguments')
        lengths = {}
        for row in self.rows:
            for c in row.candidates:
                if c.length and c.action != 'open' and lengths.setdefault(c.group, c.length) != c.length:
                    raise MapError(f'group {c.group}: checks of different lengths')
        for g, b in self.known.items():
            if lengths.get(g) != len(b):
                raise MapError(f'known group {g}: length differs from its checks')

    def rows_of(self, number):
        return sorted((r for r in self.rows if number in r.dispatchers), key=lambda r: r.address)

    def ordered_dispatchers(self):
        return [self.dispatchers[n] for n in sorted(self.dispatchers)]

    def group_lengths(self):
        return {c.group: c.length for r in self.rows for c in r.candidates
                if c.length and c.action != 'open'}

    def groups(self):
        """The digest groups in table order: every group a check of a mapped row names."""
        names = set()
        for row in self.rows:
            for c in row.candidates:
                if c.length and c.action != 'open':
                    names.add(c.group)
        return sorted(names, key=lambda g: (g != 'empty', g))


def fnv1a64(data):
    h = 0xCBF29CE484222325
    for b in data:
        h = ((h ^ b) * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return h
