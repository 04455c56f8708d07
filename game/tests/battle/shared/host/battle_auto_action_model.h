// A host model of the automatic party action's draws, written from its rules: the behaviour,
// its variant and the target a member acting by itself takes from the generator's seed.
#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

namespace battle_auto_action_model {

using u32 = std::uint32_t;
using u16 = std::uint16_t;
using u8 = std::uint8_t;

constexpr u32 kSlotCount = 11;

// The game's rand, from its rule.
struct Rand {
  u32 seed;
  u32 next() {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7FFF;
  }
  // The low eight bits modulo 11 give 0 to 10; since 256 is 23 * 11 + 3, results 0 to 2 come up
  // slightly more often.
  u32 byte_upto_ten() { return (next() & 0xFF) % 11; }
};

constexpr u8 kArtCounts[11] = {2, 4, 11, 10, 10, 4, 4, 3, 2, 11, 4};
constexpr u16 kArtMasks[11] = {0xC000, 0xF000, 0xBFE0, 0xC3C0, 0xDF80, 0x1000,
                               0xF000, 0xE000, 0xC000, 0xBFE0, 0xF000};

struct Member {
  u32 seed;
  u8 actor;
  u8 id;
  bool in_gear;
  u16 seals;  // status group 0
  u16 board_mask;
  u16 learnt;
  u16 attackable;
  u16 ep;
  u8 cost;  // of every art
  u8 cursor;
};

enum Kind : u32 { kDefend = 0, kAttack = 1, kArt = 2, kBoard = 4 };
struct Outcome {
  u32 kind;
  u32 variant;
  u32 target;
  u32 seed;
  bool operator==(const Outcome&) const = default;
};
inline std::ostream& operator<<(std::ostream& o, const Outcome& r) {
  return o << "{kind " << r.kind << ", variant " << r.variant << ", target " << r.target
           << ", seed " << r.seed << "}";
}

// The automatic action's draws, from the rules.
inline Outcome model(const Member& m) {
  Rand r{m.seed};
  u32 kind = kAttack, variant = 0;
  bool chosen = false;
  if (!m.in_gear) {
    // The draw stands first in the condition so that it is spent even when the seals or board mask
    // rule boarding out; reordering would shift every later draw.
    if (r.next() % 100 <= 9 && (m.seals & 0x0100) == 0 && m.board_mask == 0) {
      kind = kBoard;
      chosen = true;
    }
    if (!chosen) {
      const u32 count = m.id <= 10 ? kArtCounts[m.id] : 0;
      const u32 mask = m.id <= 10 ? kArtMasks[m.id] : 0;
      if (r.next() % 100 <= 24 && (m.seals & 0x0020) == 0) {
        const u32 r3 = r.next();
        const u32 art = count == 0 ? r3 : r3 % count;
        // Art 0 is the top bit: id 0 has count 2 and mask 0xC000, so art 1 tests 0x4000. With a
        // count of 0 the raw draw is kept, and the modulo 32 keeps the shift defined.
        if ((mask & m.learnt & (0x8000u >> (art % 32))) != 0) {
          kind = kArt;
          variant = art;
          chosen = true;
        }
      }
    }
    if (!chosen && m.id == 8) {
      kind = kDefend;
      chosen = true;
    }
  }
  if (!chosen) {
    kind = kAttack;
    // A draw of 80 to 99 settles variant 2 at once; only lower ones spend a second draw.
    if (r.next() % 100 > 79) {
      variant = 2;
    } else {
      variant = r.next() % 100 > 59 ? 1 : 0;
    }
  }
  u32 target = m.cursor;
  if (kind == kAttack || kind == kArt) {
    std::vector<u32> candidates;
    for (u32 s = 0; s < kSlotCount; ++s) {
      if ((m.attackable >> s & 1) != 0) candidates.push_back(s);
    }
    bool other = false;
    for (const u32 s : candidates) other = other || s != m.actor;
    // Without a candidate besides the actor, the loop below would never end.
    if (!other) {
      kind = kDefend;
      variant = 0;
    } else {
      // Padding to eleven entries keeps every index valid; a draw landing on 255 or the actor is
      // repeated, and each repeat advances the seed.
      candidates.resize(kSlotCount, 255);
      do {
        target = candidates[r.byte_upto_ten()];
      } while (target == 255 || target == m.actor);
    }
  }
  // Checked after targeting, so an unaffordable art still keeps its drawn target and advanced
  // seed.
  if (kind == kArt && m.ep < m.cost) kind = kDefend;
  if (kind == kDefend) variant = 0;
  return {kind, variant, target, r.seed};
}

}  // namespace battle_auto_action_model
