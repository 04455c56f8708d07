// Random combat states for the cross-checks against the host models, shaped so that every
// rule's branch is reached often.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "battle_combat_model.h"

namespace battle_combat_test {

// Draws repeatable test states from one 64-bit xorshift word, so equal seeds give equal cases. A
// zero seed would yield nothing but zeros, so x must start non-zero. fill overwrites a whole
// object with raw bits, and the shape functions then redraw chosen fields from narrower ranges, so
// fill has to run first. Every draw advances the same state, so adding or reordering one changes
// all later values.
struct Random {
  std::uint64_t x;
  std::uint64_t next64() {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    return x;
  }
  u32 next() { return static_cast<u32>(next64() >> 11); }
  u32 below(u32 n) { return next() % n; }
  // A bit survives the three ANDs one time in eight, so most status bits stay clear.
  u16 sparse() { return static_cast<u16>(next() & next() & next()); }
  template <class T, std::size_t N>
  T pick(const T (&values)[N]) {
    return values[below(N)];
  }
};

template <class T>
inline void fill(Random& r, T& object) {
  // Rounded up to whole 64-bit words; the raw copy needs a trivially copyable T.
  std::uint64_t words[(sizeof(T) + 7) / 8];
  for (std::uint64_t& v : words) v = r.next64();
  std::memcpy(&object, words, sizeof(T));
}

// The fields the values, formulas and rolls read, drawn from the ranges that reach their
// branches.
inline void shape_combatant(Random& r, kit::Combatant& c) {
  auto& p = c.pilot;
  const u32 v = r.next();
  p.attack = static_cast<u8>(v), p.defense = static_cast<u8>(v >> 8);
  p.ether = static_cast<u8>(v >> 16), p.bodyDefense = static_cast<u8>(v >> 24);
  p.etherDefense = static_cast<u8>(r.next()), c.gear.attack = static_cast<u8>(r.next());
  p.characterId = r.pick<u8>({0, 1, 2, 3, 4, 7, 8, 10, 5});
  c.battleFlags = static_cast<u8>((r.below(3) == 0 ? 0x80 : 0) | (r.below(4) == 0 ? 1 : 0));
  for (auto& s : p.statusWords) s = r.sparse();
  p.traitFlags = r.sparse(), p.protectionFlags = r.sparse() & 0x3FFF;
  if (r.below(8) == 0) p.protectionFlags |= r.pick<u16>({0x4000, 0x8000});
  p.weakness = static_cast<u16>(r.next() & 0x7F);
  p.maxHp = static_cast<u16>(r.below(4) == 0 ? r.below(12) : r.next());
  // The sum is taken in 32 bits, so a maximum of 0 divides by 1 and 65535 by 65536, never by 0.
  p.hp = static_cast<u16>(r.below(u32(p.maxHp) + 1));
  c.gear.maxHp = r.below(3) == 0 ? r.next() : r.below(200000);
  c.gear.hp = r.below(c.gear.maxHp + 1);
  c.gear.status80 = r.sparse(), c.gear.status82 = r.sparse();
  c.gear.status84.half = {r.sparse(), r.sparse()};
}

inline void shape_command(Random& r, kit::CommandDescriptor& c, u32 formula) {
  c.flagsA = r.sparse();
  c.power = static_cast<u8>(r.next());
  c.amountKind = r.pick<u8>({0, 1, 2, 3, 4, 5, 6, 7, 8, 255});
  c.defenseKind = r.pick<u8>({0, 1, 2, 3, 255});
  c.chanceSource = r.pick<u8>({0, 1, 2});
  c.chance = static_cast<u8>(r.next());
  c.itemKinds = static_cast<u8>(r.next());
  c.attributes[2] = static_cast<u8>(r.next() & r.next());
  c.statusGroup = static_cast<u8>(r.next());
  if (formula == 2) c.statusGroup = r.pick<u8>({0, 2, 5, 7, 9, 3});
  // Half the draws set exactly one bit, which rules that compare the whole word need.
  c.statusBits = r.below(2) ? r.sparse() : static_cast<u16>(1u << r.below(16));
}

}  // namespace battle_combat_test
