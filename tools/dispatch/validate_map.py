#!/usr/bin/env python3
"""Checks the dispatch map source against the counts, the nesting of the maps and the same-code
statements that the dispatch design fixes. validate_map.py MAP; exits non-zero on a failure."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dispatch_map import Map  # noqa: E402

failures = []


def expect(what, got, want):
    if got != want:
        failures.append(f'{what}: {got!r}, expected {want!r}')


m = Map(sys.argv[1])
rows = {d: {r.address: r for r in m.rows_of(d)} for d in m.dispatchers}


def checks(rs):
    return [c for r in rs for c in r.candidates if c.length]


def routines(rs):
    return {c.routine for r in rs for c in r.candidates if c.action == 'call'}


def plain(r):
    return len(r.candidates) == 1 and not r.candidates[0].length


def calls(r):
    return r.candidates[0].action == 'call'


def key(r):
    return [(c.length, c.group, c.action, c.routine, tuple(c.args), c.answer) for c in r.candidates]


# Dispatchers and the sizes of their maps.
expect('dispatcher numbers', sorted(m.dispatchers), [0, 1, 2, 3] + list(range(5, 16)))
sizes = {0: 21, 1: 182, 2: 182, 3: 208, 5: 301, 6: 301, 7: 301, 8: 306, 9: 570, 10: 672,
         11: 672, 12: 736, 13: 736, 14: 736, 15: 740}
for d, n in sizes.items():
    expect(f'rows of dispatcher {d}', len(rows[d]), n)
for d, (args, result) in {0: (0, False), 1: (1, True), 2: (1, True), 3: (2, False), 5: (3, True),
                          6: (3, True), 7: (3, True), 8: (3, True), 9: (0, False),
                          10: (1, False), 11: (1, False), 12: (2, False), 13: (2, False),
                          14: (2, False), 15: (3, False)}.items():
    expect(f'dispatcher {d} signature', (m.dispatchers[d].arguments,
                                         m.dispatchers[d].gives_result), (args, result))
expect('dispatchers cutting the first argument to a byte',
       [d for d in m.dispatchers if m.dispatchers[d].byte_first], [12])
expect('unaligned rows', [r.address for r in m.rows if r.address % 4], [])


# Nesting: a map that passes more arguments holds the rows of one that passes fewer.
def holds(big, small, same=True):
    for a, r in rows[small].items():
        if a not in rows[big]:
            failures.append(f'dispatcher {big} lacks {a:#010x} of dispatcher {small}')
        elif same and key(rows[big][a]) != key(r):
            failures.append(f'dispatcher {big} differs at {a:#010x} from dispatcher {small}')


for big, small in [(1, 0), (3, 1), (5, 3), (8, 5), (10, 9), (12, 10), (15, 12)]:
    holds(big, small, same=(big, small) not in [(12, 10)])
for a, b in [(1, 2), (5, 6), (5, 7), (10, 11), (12, 13), (12, 14)]:
    expect(f'maps of {a} and {b} are one', {k: key(r) for k, r in rows[a].items()},
           {k: key(r) for k, r in rows[b].items()})
# Every candidate of 10 is one of 12; only 0x8008CF9C gains a (first) candidate.
for a, r in rows[10].items():
    big = rows[12][a]
    if key(big) != key(r):
        expect(f'row {a:#010x} of 12 after its first candidate', key(big)[1:], key(r))
        expect('the row that gains a candidate', a, 0x8008CF9C)
expect('the gained candidate', rows[12][0x8008CF9C].candidates[0].routine,
       'arena_spark_place_at_origin')

# Dispatchers 0 to 3.
d3 = list(rows[3].values())
p = [r for r in d3 if plain(r) and calls(r)]
expect('plain rows of dispatcher 3', len(p), 37)
expect('plain rows span', (min(r.address for r in p), max(r.address for r in p)),
       (0x8002CF34, 0x800465EC))
expect('plain rows of dispatchers 1 and 2', len([r for r in rows[1].values() if plain(r) and calls(r)]), 18)
expect('plain rows of dispatcher 0', len([r for r in rows[0].values() if plain(r)]), 2)
checked = [r for r in d3 if r.candidates[0].length and calls(r)]
expect('checked rows of dispatcher 3', len(checked), 157)
expect('check lengths of its checked rows',
       sorted((r.candidates[0].length, r.address) for r in checked if r.candidates[0].length != 32),
       [(20, 0x8003F190), (24, 0x80076BC4)])
expect('checked rows below the overlays', [r.address for r in checked if r.address < 0x80071A58],
       [0x8003F190])
expect('checked rows of dispatchers 1 and 2',
       len([r for r in rows[1].values() if r.candidates[0].length and calls(r)]), 150)
expect('checked rows of dispatcher 0',
       len([r for r in rows[0].values() if r.candidates[0].length and calls(r)]), 11)
answers = {r.address: r.candidates[0].answer for r in d3
           if r.candidates[0].action == 'answer' and r.candidates[0].length}
expect('answers under an 8-byte check', answers,
       {0x80071A50: 1, 0x80076A14: 1, 0x80078948: 1, 0x800834D0: 1, 0x8007A568: 3,
        0x8007BA08: 3, 0x80088F54: 3, 0x80088F5C: 3})
for a in answers:
    expect(f'{a:#010x} in every map of 0 to 3', all(a in rows[d] for d in (0, 1, 2, 3)), True)
    expect(f'{a:#010x} check length', rows[3][a].candidates[0].length, 8)
firsts = [r.address for r in d3 if r.candidates[0].answer == 'a']
expect('rows answering their first argument', firsts,
       [0x8003CD00, 0x8003CD4C, 0x8003CD84, 0x8003D5C4, 0x8003D5CC, 0x8003E358])
expect('first-argument answers in dispatcher 0', [a for a in firsts if a in rows[0]], [])
expect('rows of several candidates in 0 to 3', [r.address for r in d3 if len(r.candidates) > 1], [])
expect('checks of 0 to 3', len(checks(d3)), 165)
expect('distinct expected values of 0 to 3', len({c.group for c in checks(d3)}), 135)
expect('routines of 0 to 3', len(routines(d3)), 191)
expect('routines of 1 and 2', len(routines(rows[1].values())), 165)
expect('routines of 0', len(routines(rows[0].values())), 13)
twice = {}
for r in d3:
    if calls(r):
        twice.setdefault(r.candidates[0].routine, []).append(r.address)
expect('routines at two addresses in 0 to 3', {k: v for k, v in twice.items() if len(v) > 1},
       {'sound_seq_skip3_8e': [0x8003CD7C, 0x8003D5BC],
        'worldmap_scene13_camera_start': [0x80080578, 0x800813E8],
        'worldmap_spinning_pair_start': [0x80087710, 0x800877E0]})
for n in ('worldmap_scene13_camera_start', 'worldmap_spinning_pair_start'):
    expect(f'{n} same code', len({rows[3][a].candidates[0].group for a in twice[n]}), 1)
rules = [tuple(r.candidates[0].args) for r in d3 if calls(r)]
expect('rows of no argument in 0 to 3', rules.count(()), 16)
expect('rows of the first two arguments', rules.count(('a', 'b')), 21)  # with the s16 row
expect('rows of the second argument only', [r.address for r in d3 if calls(r) and r.candidates[0].args == ['b']],
       [0x80076C88, 0x80076CB4, 0x80076CD4, 0x80076D1C])
expect('first-two rows are of dispatcher 3 only',
       [r.address for r in d3 if calls(r) and len(r.candidates[0].args) == 2 and r.address in rows[1]], [])
expect('routines of dispatcher 0 take no argument',
       [r.address for r in rows[0].values() if calls(r) and r.candidates[0].args], [])
expect('the signed 16-bit second argument', m.routines['worldmap_actor_script_wait'].params, ['u32', 's16'])
for n in routines(rows[1].values()):
    want = 'void' if n == 'qel_thunk_sound_switch_modulator_off' else 'u32'
    expect(f'{n} result', m.routines[n].result, want)

# Dispatcher 9.
d9 = list(rows[9].values())
expect('plain rows of 9', sorted(r.address < 0x8006FAF0 for r in d9 if plain(r)), [True] * 13)
expect('checked rows of 9 above the overlays', all(r.address >= 0x8006FAF0 for r in d9 if not plain(r)), True)
expect('checked rows of 9', len([r for r in d9 if not plain(r)]), 557)
expect('rows of 9 with two checks', [r.address for r in d9 if len(r.candidates) > 1], [0x800737EC])
c9 = checks(d9)
expect('checks of 9', len(c9), 558)
expect('checks of 9 leading to a routine', len([c for c in c9 if c.action == 'call']), 545)
expect('short checks of 9 to routines', sorted((c.length, r.address) for r in d9 for c in r.candidates
                                               if c.action == 'call' and c.length not in (0, 32)),
       [(16, 0x8009E268), (24, 0x800BF5E8)])
empties = [c for c in c9 if c.action == 'return']
expect('empty-routine checks of 9', (len(empties), {c.length for c in empties}, {c.group for c in empties}),
       (13, {8}, {'empty'}))
expect('the empty routine', m.known.get('empty'), bytes.fromhex('0800e003' '00000000'))
expect('routines of 9', len(routines(d9)), 552)
field = [r for r in d9 if r.candidates[0].overlay == 'field']
expect('field rows of 9', len(field), 473)
expect('field rows are 32-byte checks', {c.length for r in field for c in r.candidates}, {32})
expect('field routines of 9', len(routines(field)), 467)
expect('field span', (min(r.address for r in field), max(r.address for r in field)), (0x8007781C, 0x800A2FC0))
shared = sum(1 for i, r in enumerate(field) if any(o.candidates[0].group == r.candidates[0].group for o in field[:i]))
expect('field rows with the code of an earlier one', shared, 137)
expect('other rows of 9', len(d9) - len(field), 97)
expect('other checked rows of 9', len([r for r in d9 if r not in field and not plain(r)]), 84)
expect('routines of 9 outside the field', len(routines([r for r in d9 if r not in field])), 85)
multi = {}
for r in field:
    multi.setdefault(r.candidates[0].routine, []).append(r)
multi = {k: v for k, v in multi.items() if len(v) > 1}
expect('field routines at several addresses', {k: [r.address for r in v] for k, v in multi.items()},
       {'field_event_set_template_pairs': [0x80088CF8, 0x80088D18],
        'field_event_nop_0f': [0x800923E4, 0x80092404, 0x800A2FC0],
        'field_event_restore_party_ep_7c': [0x80096F18, 0x80097108],
        'field_event_wait_camera_flags': [0x8009A58C, 0x8009A5E0],
        'field_event_turn_camera_step': [0x8009B824, 0x8009B884]})
for k, v in multi.items():
    if k != 'field_event_set_template_pairs':
        expect(f'{k} same code at every address', len({r.candidates[0].group for r in v}), 1)
expect('template pairs constants', [rows[9][a].candidates[0].args for a in (0x80088CF8, 0x80088D18)], [[0], [4]])
expect('routines of 9 take no argument',
       sorted({c.routine for r in d9 for c in r.candidates if c.action == 'call' and c.args}),
       ['field_event_set_template_pairs'])
overlays = {}
for c in c9:
    overlays.setdefault(c.group, set()).add(c.overlay)
expect('groups of 9 shared by overlays', [g for g, o in overlays.items() if len(o - {'any'}) > 1], [])

# Dispatchers 10 and 11.
d10 = list(rows[10].values())
expect('plain rows of 10', len([r for r in d10 if plain(r)]), 32)
expect('rows of one check in 10', len([r for r in d10 if len(r.candidates) == 1 and r.candidates[0].length
                                       and r.candidates[0].action == 'call']), 624)
expect('rows of several candidates in 10', {r.address: len(r.candidates) for r in d10 if len(r.candidates) > 1},
       {0x800737EC: 2, 0x801FC000: 3, 0x801FC0EC: 2})
expect('empty-routine rows of 10', len([r for r in d10 if r.candidates[0].action == 'return'
                                        and r.candidates[0].length]), 13)
c10 = checks(d10)
lengths = {}
for c in c10:
    lengths[c.length] = lengths.get(c.length, 0) + 1
expect('check lengths of 10', lengths, {32: 628, 8: 13, 20: 1, 16: 1, 24: 1})
added = [r for a, r in rows[10].items() if a not in rows[9]]
expect('rows 10 adds', len(added), 102)
expect('plain routine rows 10 adds', len([r for r in added if plain(r) and calls(r)]), 18)
expect('row answered without a check', [r.address for r in d10 if plain(r) and not calls(r)], [0x80025710])
cand10 = [c for r in d10 for c in r.candidates if c.action == 'call']
expect('one-argument candidates of 10', len([c for c in cand10 if c.args == ['a']]), 98 + 2)
expect('candidates of 10 called without the argument', len([c for c in cand10 if not c.args]), 558)
expect('narrowed one-argument routines of 10',
       sorted(n for n in routines(d10) if m.routines[n].params[:1] == ['u8']),
       ['battle_action_list_play', 'battle_window_init_prims'])
expect('console_printf rows', [r.address for r in d10 if calls(r) and r.candidates[0].routine == 'console_printf'],
       [0x8003700C, 0x800379C8])
expect('console_printf arguments', rows[10][0x8003700C].candidates[0].args, ['a', 0])

expect('checked rows of 10 below the overlays',
       [r.address for r in d10 if r.candidates[0].length and r.address < 0x80070CFC], [0x8003F190])

# Dispatchers 12 to 14.
d12 = list(rows[12].values())
expect('plain rows of 12', len([r for r in d12 if plain(r) and calls(r)]), 74)
expect('plain span of 12', (min(r.address for r in d12 if plain(r)), max(r.address for r in d12 if plain(r))),
       (0x80019524, 0x8004696C))
single = [r for r in d12 if len(r.candidates) == 1 and r.candidates[0].length and calls(r)]
expect('rows of one check in 12', len(single), 644)
expect('short checks of 12', sorted((r.candidates[0].length, r.address) for r in single if r.candidates[0].length != 32),
       [(16, 0x8009E268), (20, 0x8003F190), (24, 0x800BF5E8)])
expect('rows of several candidates in 12', {r.address: len(r.candidates) for r in d12 if len(r.candidates) > 1},
       {0x800737EC: 2, 0x8008CF9C: 2, 0x801FC000: 3, 0x801FC0EC: 2})
expect('rows of 12 calling nothing', len([r for r in d12 if not calls(r)]), 14)
expect('checks of 12', len(checks(d12)), 666)
expect('distinct expected values of 12', len({c.group for c in checks(d12)}), 494)
expect('routines of 12', len(routines(d12)), 716)
added12 = [r for a, r in rows[12].items() if a not in rows[10]]
expect('rows 12 adds', (len(added12), len([r for r in added12 if plain(r)])), (64, 43))
cls = {}
for n in routines(d12):
    r = m.routines[n]
    rule = [c.args for row in d12 for c in row.candidates if c.routine == n][0]
    cls.setdefault((len(rule), tuple(r.params[1:]), r.signed8), []).append(n)
expect('class sizes of 12', {k: len(v) for k, v in cls.items()},
       {(0, (), False): 556, (1, (), False): 99, (2, ('u32',), False): 54, (1, (), True): 3,
        (2, ('u32',), True): 3, (2, ('u16',), True): 1})
expect('first parameters of 14 cut to a byte', sorted(n for n in routines(d12) if m.routines[n].params[:1] == ['u8']),
       ['battle_action_list_play', 'battle_window_init_prims', 'cd_advance_command_state',
        'cd_copy_file_sector', 'cd_copy_list_sector', 'stream_store_sector'])
expect('routines of 12 given a byte sign-extended', sorted(n for n in routines(d12) if m.routines[n].signed8),
       ['arena_menu_show_page', 'arena_select_enter', 'battle_event_script_turn_actor_to_target',
        'console_draw_char', 'field_camera_turn_one_octant', 'worldmap_stream_on_command_done',
        'worldmap_stream_on_data_ready'])
expect('sixteen-bit second parameter', m.routines['battle_event_script_turn_actor_to_target'].params, ['u32', 'u16'])
cands = [c for r in d12 for c in r.candidates]
expect('candidates of 14', len(cands), 741)
telling = {'console_printf', 'field_event_set_template_pairs'} | {
    n for n in routines(d12) if {'u8', 'u16'} & set(m.routines[n].params)}
kinds = {'none': 0, 'first': 0, 'both': 0, 'empty': 0, 'telling': 0}
for c in cands:
    if c.action != 'call':
        kinds['empty'] += 1
    elif c.routine in telling:
        kinds['telling'] += 1
    else:
        kinds[{0: 'none', 1: 'first', 2: 'both'}[len(c.args)]] += 1
expect('candidates of 14 by argument rule', kinds, {'none': 562, 'first': 98, 'both': 55, 'empty': 14, 'telling': 12})
guarded = [r for r in d12 if len(r.candidates) == 1 and r.candidates[0].length]
expect('direct, guarded and shared rows of 14',
       (len([r for r in d12 if plain(r)]), len(guarded), len([r for r in d12 if len(r.candidates) > 1])),
       (75, 657, 4))
expect('unchecked rows of 14 beyond the resident code', [r.address for r in d12 if plain(r) and r.address > 0x8004696C], [])
expect('checked rows of 14 in the resident code',
       [r.address for r in d12 if not plain(r) and r.address <= 0x8004696C], [0x8003F190])
expect('lengths of 14 candidates', sorted({c.length for c in checks(d12)}), [8, 16, 20, 24, 32])
expect('32-byte candidates of 14', len([c for c in checks(d12) if c.length == 32]), 650)

# Dispatchers 5 to 8 and 15.
d5 = list(rows[5].values())
add5 = [r for r in d5 if r.address not in rows[3]]
expect('rows 5 adds', (len(add5), len([r for r in add5 if plain(r)])), (93, 82))
expect('its checked rows', sorted((r.address, r.candidates[0].length) for r in add5 if not plain(r))[:3],
       [(0x80076C18, 32), (0x80076CF4, 32), (0x80076D8C, 24)])
expect('plain rows 5 adds are sound and model routines',
       [r.address for r in add5 if plain(r) and not r.candidates[0].routine.startswith(('sound_seq_', 'model_prepare_'))], [])
expect('model_prepare_f3_lit', [r.address for r in add5 if r.candidates[0].routine == 'model_prepare_f3_lit'],
       [0x8002CDCC, 0x8002CF58])
curves = {r.address: r.candidates[0].group for r in add5 if r.candidates[0].routine.startswith('battle_frame_curve')}
expect('frame curves share code', [curves[a] for a in (0x800A3578, 0x800A35C8, 0x801E08D4, 0x801E0938, 0x801E0988)],
       [curves[0x800A3514]] * 5)
expect('the high cosine', curves[0x801E0850], curves[0x800A3490])
open8 = [a for a, r in rows[8].items() if r.candidates[0].action == 'open']
expect("dispatcher 8's further addresses", open8, [0x80092894, 0x801FC000])
# The script runner's in-place work, numbered in address order: the player's position, the
# emitters' position, the sound effect's volume slide.
back = {a: (r.candidates[0].answer, r.candidates[0].length, r.candidates[0].overlay)
        for a, r in rows[8].items() if r.candidates[0].action == 'back'}
expect('rows handing their work back', back,
       {0x80076C3C: (1, 32, 'worldmap'), 0x80076C68: (2, 32, 'worldmap'),
        0x80076D50: (3, 32, 'worldmap')})
expect('rows handing work back in other dispatchers',
       [r.address for d in m.dispatchers if d != 8 for r in rows[d].values()
        if any(c.action == 'back' for c in r.candidates)], [])
add15 = sorted(a for a in rows[15] if a not in rows[12])
expect("dispatcher 15's further addresses", add15, [0x800768D8, 0x80092784, 0x800A7120, 0x801E8978])
expect('their checks', {rows[15][a].candidates[0].length for a in add15}, {32})

# Same code: a group's checks are all of one length.
lengths = {}
for c in checks(m.rows):
    lengths.setdefault(c.group, set()).add(c.length)
expect('groups of several lengths', [g for g, s in lengths.items() if len(s) > 1], [])

for f in failures:
    print(f)
sys.exit(1 if failures else 0)
