#!/usr/bin/env python3
"""Writes the game program's indirect-call dispatchers from the dispatch map source.

generate.py MAP OUT_DIR [--probes SKIP_LIST]

Writes into OUT_DIR: dispatch/dispatchers.h (the dispatchers, the digest table's layout),
dispatch/routines.h (the registry: every routine the map names), dispatchers.cc (the
dispatchers as switches with direct calls), standins.cc (weak stand-ins that stop through
`missing`), stub_names.txt (one "<code> <name>" line per stand-in code) and digest_groups.txt
(one "<index> <group> <length>" line per digest table entry) and host/dispatch_checks.h (for the
host, which derives the digests from the disc: every check with its overlay and group, and the
groups). With --probes, writes probes.cc
instead of nothing more: recording definitions of every routine except those named in
SKIP_LIST (comma separated), for test modules. Files are rewritten only when they change."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dispatch_map import Map, fnv1a64  # noqa: E402

# The digest table: one 16-byte entry per same-code group (u64 digest, u32 known flag, u32
# unused), in a module region nothing else uses; zero-filled memory reads as "not known".
DIGEST_TABLE = 0x60000000
DIGEST_ENTRY = 16
DIGEST_KNOWN = 1

# What a row that hands its work back returns, plus the work's number.
HAND_BACK = 0xBACC0000

# Where test probes record their calls (module memory outside console RAM).
PROBE_RECORD = 0x61000000


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    if os.path.exists(path) and open(path).read() == text:
        return
    with open(path, 'w') as f:
        f.write(text)


def params_text(routine, names=False):
    if not routine.params:
        return 'void'
    return ', '.join(f'{t} p{i}' if names else t for i, t in enumerate(routine.params))


def prototype(routine, names=False):
    return f'{routine.result} {routine.name}({params_text(routine, names)})'


def argument(dispatcher, routine, source, param_type):
    if isinstance(source, int):
        value = f'{source & 0xFFFFFFFF:#x}u'
    elif source == 'a' and dispatcher.byte_first:
        value = f'static_cast<{"s8" if routine.signed8 else "u8"}>(a)'
    else:
        value = source
    return value if param_type == 'u32' and value == source else f'static_cast<{param_type}>({value})'


def action(m, dispatcher, c):
    """The statements that carry out a candidate and return."""
    value = dispatcher.gives_result
    if c.action == 'call':
        r = m.routines[c.routine]
        args = ', '.join(argument(dispatcher, r, s, t) for s, t in zip(c.args, r.params))
        call = f'{r.name}({args})'
        if not value:
            return f'{call}; return;'
        return f'return {call};' if r.result == 'u32' else f'{call}; return 0;'
    if not value:
        return 'return;'
    if c.action == 'answer':
        return 'return a;' if c.answer == 'a' else f'return {c.answer}u;'
    if c.action == 'back':
        return f'return kDispatchHandBack + {c.answer}u;'
    return 'return 0;'


# A dispatcher with more rows than this becomes a chain of part functions over address ranges,
# each a switch of at most this many rows, so that no one routine dominates a translation unit
# of the translated module (its C grows by about a kilobyte a row).
PART_ROWS = 128


def cases_text(m, d, rows, group_index):
    out = ['  switch (address) {']
    for row, cands in rows:
        out.append(f'    case {row.address:#010x}u:')
        for c in cands:
            if c.length:
                out.append(f'      if (dispatch_check({row.address:#010x}u, {c.length}, '
                           f'{group_index[c.group]})) {{ {action(m, d, c)} }}')
            else:
                out.append(f'      {action(m, d, c)}')
        if cands[-1].length:
            out.append('      break;')
    args = ', '.join(['address'] + list('abc'[:d.arguments]))
    again = f'return {d.c_name}({args});' if d.gives_result else f'{d.c_name}({args});'
    return out + ['  }', f'  dispatch_unmapped(address, {d.number});', f'  {again}']


def dispatcher_text(m, d, group_index):
    rows = [(row, [c for c in row.candidates if c.action != 'open']) for row in m.rows_of(d.number)]
    rows = [(row, cands) for row, cands in rows if cands]
    head = [f'// Dispatcher {d.number}: {d.name}.']
    if len(rows) <= PART_ROWS:
        return head + [f'extern "C" {dispatcher_prototype(d)} {{'] + \
            cases_text(m, d, rows, group_index) + ['}', '']
    count = -(-len(rows) // PART_ROWS)
    size = -(-len(rows) // count)
    chunks = [rows[k:k + size] for k in range(0, len(rows), size)]
    names = [f'{d.c_name}_part{k}' for k in range(len(chunks))]
    taken = set(names) & (set(m.routines) | {x.c_name for x in m.dispatchers.values()})
    if taken:
        raise SystemExit(f'dispatcher part names already taken: {sorted(taken)}')
    args = ', '.join(['address'] + list('abc'[:d.arguments]))
    out = head
    for name, chunk in zip(names, chunks):
        out += [f'extern "C" __attribute__((noinline)) {dispatcher_prototype(d, name)} {{'] + \
            cases_text(m, d, chunk, group_index) + ['}', '']
    out.append(f'extern "C" {dispatcher_prototype(d)} {{')
    for k in range(1, len(chunks)):
        first = chunks[k][0][0].address
        out.append(f'  if (address < {first:#010x}u) return {names[k - 1]}({args});')
    out += [f'  return {names[-1]}({args});', '}', '']
    return out


SUPPORT = r"""extern "C" u32 qel_code_matches(u32 address, s32 count, u64 expected);

namespace {

constexpr u32 fold(u32 a) {
  if (a < 0x20000000u || (a >= 0x80000000u && a <= 0xBFFFFFFFu)) {
    const u32 physical = a & 0x1FFFFFFFu;
    return (physical & 0x1F800000u) ? physical : 0x80000000u | (a & 0x1FFFFFu);
  }
  return a;
}

// An entry that holds no digest never matches, so unknown code stops the game.
inline bool dispatch_check(u32 address, s32 length, u32 group) {
  const u32 entry = kDispatchDigestTable + group * kDispatchDigestEntry;
  return at<u32>(entry + 8) == kDispatchDigestKnown &&
         qel_code_matches(address, length, at<u64>(entry)) != 0;
}

// Stops the game, unless the host found the digest table it had written stale and wrote one
// derived afresh from the disc: the call is then looked up again. The host renews a disc's
// table once, so a second miss stops.
void dispatch_unmapped(u32 address, u32 number) { qel_bad_call(address, number); }

}  // namespace

// FNV-1a 64 over count bytes of console memory from address (each folded): 1 when it equals
// expected. Replaced by the runtime's own definition where the module has one.
extern "C" __attribute__((weak)) u32 qel_code_matches(u32 address, s32 count, u64 expected) {
  u64 hash = 0xCBF29CE484222325ull;
  for (s32 i = 0; i < count; i++) {
    hash = (hash ^ at<u8>(fold(address + static_cast<u32>(i)))) * 0x100000001B3ull;
  }
  return hash == expected ? 1 : 0;
}
"""


def dispatcher_prototype(d, name=None):
    params = ['u32 address'] + [f'u32 {n}' for n in 'abc'[:d.arguments]]
    return f'{"u32" if d.gives_result else "void"} {name or d.c_name}({", ".join(params)})'


def header_text(m, groups):
    out = ['// Generated from the dispatch map: the indirect-call dispatchers of the game program.',
           '#pragma once', '', '#include "runtime/types.h"', '',
           '// The expected code digests: one entry per same-code group, written by the host.',
           f'constexpr u32 kDispatchDigestTable = {DIGEST_TABLE:#x}u;',
           f'constexpr u32 kDispatchDigestEntry = {DIGEST_ENTRY}u;',
           f'constexpr u32 kDispatchDigestKnown = {DIGEST_KNOWN}u;',
           f'constexpr u32 kDispatchDigestGroups = {len(groups)}u;', '',
           '// A row whose work its caller carries out itself returns this plus the work\'s number',
           '// (1 to 65535) once its check passes.',
           f'constexpr u32 kDispatchHandBack = {HAND_BACK:#x}u;', '',
           'extern "C" {',
           "// Stores the digests that are known without the disc (the empty routine's).",
           'void qel_dispatch_digests_init();']
    out += [f'{dispatcher_prototype(d)};  // {d.number}' for d in m.ordered_dispatchers()]
    return '\n'.join(out + ['}', ''])


def registry_text(routines):
    out = ['// Generated from the dispatch map: every routine that a dispatcher calls.',
           '#pragma once', '', '#include "runtime/types.h"', '', 'extern "C" {']
    out += [f'{prototype(r)};' for r in routines]
    return '\n'.join(out + ['}', ''])


def source_text(m, routines, group_index):
    out = ['// Generated from the dispatch map: switches over the console code address, direct',
           "// calls only. A check compares the code bytes now in memory with its group's digest.",
           '#include "dispatch/dispatchers.h"', '#include "dispatch/routines.h"',
           '#include "runtime/imports.h"', '', SUPPORT, 'extern "C" void qel_dispatch_digests_init() {']
    for g, data in sorted(m.known.items()):
        entry = DIGEST_TABLE + group_index[g] * DIGEST_ENTRY
        out += [f'  at<u64>({entry:#x}u) = {fnv1a64(data):#x}ull;  // {g}',
                f'  at<u32>({entry + 8:#x}u) = kDispatchDigestKnown;']
    out += ['}', '']
    for r in routines:
        if r.thunk:
            names = ', '.join(f'p{i}' for i in range(len(r.params)))
            out += [f'extern "C" __attribute__((noinline)) {prototype(r, True)} {{ '
                    f'{r.name[len("qel_thunk_"):]}({names}); }}', '']
    for d in m.ordered_dispatchers():
        out += dispatcher_text(m, d, group_index)
    return '\n'.join(out)


def standins_text(routines):
    out = ['// Generated: stand-ins for the routines not built yet. Each stops the game through',
           '// `missing` with its code in the stub names list; a real definition replaces it.',
           '#include "dispatch/routines.h"', '#include "runtime/imports.h"', '']
    out += [f'extern "C" __attribute__((weak)) {prototype(r)} {{ '
            f'qel_missing({r.code}); __builtin_trap(); }}' for r in routines if not r.thunk]
    return '\n'.join(out) + '\n'


def host_checks_text(m, groups, group_index, lengths, fingerprint):
    checks = sorted({(row.address, c.length, c.overlay, group_index[c.group])
                     for row in m.rows for c in row.candidates
                     if c.length and c.action != 'open'})
    out = ['// Generated from the dispatch map: what the host needs to fill the digest table.',
           '#pragma once', '', '#include <cstdint>', '', 'namespace qel_dispatch {', '',
           '// One check of a row: the bytes from the address whose digest its group expects.',
           'struct Check {', '  std::uint32_t address;', '  std::uint32_t length;',
           '  const char* overlay;', '  std::uint32_t group;', '};', '',
           'struct Group {', '  const char* name;', '  std::uint32_t length;',
           '  bool known;  // stored by the module itself', '};', '',
           f'inline constexpr std::uint32_t kDigestTable = {DIGEST_TABLE:#x}u;',
           f'inline constexpr std::uint32_t kDigestEntry = {DIGEST_ENTRY}u;',
           f'inline constexpr std::uint32_t kDigestKnown = {DIGEST_KNOWN}u;',
           '// Tells one map\'s group list from another\'s (FNV-1a 64 of digest_groups.txt).',
           f'inline constexpr std::uint64_t kGroupsFingerprint = {fingerprint:#x}ull;', '',
           f'inline constexpr Group kGroups[{len(groups)}] = {{']
    out += [f'    {{"{g}", {lengths[g]}, {"true" if g in m.known else "false"}}},' for g in groups]
    out += ['};', '', f'inline constexpr Check kChecks[{len(checks)}] = {{']
    out += [f'    {{{a:#010x}u, {n}, "{o}", {g}}},' for a, n, o, g in checks]
    out += ['};', '', '}  // namespace qel_dispatch', '']
    return '\n'.join(out)


def generate(m, out_dir):
    groups = m.groups()
    group_index = {g: i for i, g in enumerate(groups)}
    lengths = m.group_lengths()
    routines = [m.routines[n] for n in sorted(m.routines)]
    write(os.path.join(out_dir, 'dispatch', 'dispatchers.h'), header_text(m, groups))
    write(os.path.join(out_dir, 'dispatch', 'routines.h'), registry_text(routines))
    write(os.path.join(out_dir, 'dispatchers.cc'), source_text(m, routines, group_index))
    write(os.path.join(out_dir, 'standins.cc'), standins_text(routines))
    write(os.path.join(out_dir, 'stub_names.txt'), ''.join(f'{r.code} {r.name}\n' for r in routines))
    group_list = ''.join(f'{i} {g} {lengths[g]}\n' for i, g in enumerate(groups))
    write(os.path.join(out_dir, 'digest_groups.txt'), group_list)
    write(os.path.join(out_dir, 'host', 'dispatch_checks.h'),
          host_checks_text(m, groups, group_index, lengths, fnv1a64(group_list.encode())))


def probes(m, out_dir, skip):
    """Recording definitions: each call stores its code and parameters (as 32-bit values),
    counts itself, may suspend once when asked, and returns a value derived from its code."""
    out = ['// Generated: recording routines for dispatch tests.',
           '#include "dispatch/routines.h"', '#include "runtime/imports.h"', '',
           'namespace {', f'constexpr u32 kRecord = {PROBE_RECORD:#x}u;', '',
           '// Record: +0 code, +4 parameter count, +8.. parameters, +20 calls, +24 code that',
           '// suspends once (set by the host), +28 suspensions taken.',
           'u32 probe(u32 code, u32 count, u32 p0, u32 p1, u32 p2) {',
           '  if (at<u32>(kRecord + 24) == code + 1) {',
           '    at<u32>(kRecord + 24) = 0;',
           '    at<u32>(kRecord + 28) += 1;',
           '    qel_yield(3);',
           '  }',
           '  at<u32>(kRecord) = code;', '  at<u32>(kRecord + 4) = count;',
           '  at<u32>(kRecord + 8) = p0;', '  at<u32>(kRecord + 12) = p1;',
           '  at<u32>(kRecord + 16) = p2;', '  at<u32>(kRecord + 20) += 1;',
           '  return 0x5EED0000u + code;', '}', '}  // namespace', '']
    for name in sorted(m.routines):
        r = m.routines[name]
        if r.thunk or name in skip:
            continue
        ps = [f'static_cast<u32>(p{i})' for i in range(len(r.params))] + ['0'] * 3
        body = f'probe({r.code}, {len(r.params)}, {", ".join(ps[:3])})'
        stmt = f'return {body};' if r.result == 'u32' else f'{body};'
        out.append(f'extern "C" {prototype(r, True)} {{ {stmt} }}')
    write(os.path.join(out_dir, 'probes.cc'), '\n'.join(out) + '\n')


def main(argv):
    m = Map(argv[1])
    if len(argv) > 3 and argv[3] == '--probes':
        skip = set(argv[4].split(',')) if len(argv) > 4 else set()
        unknown = skip - set(m.routines)
        if unknown:
            raise SystemExit(f'unknown routines to skip: {sorted(unknown)}')
        probes(m, argv[2], skip)
    else:
        generate(m, argv[2])


if __name__ == '__main__':
    main(sys.argv)
