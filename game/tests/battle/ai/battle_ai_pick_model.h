// Host models of the enemy AI machine's pieces, written from their rules: the game's generator
// and the picking procedures over a battle as the pickers see it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace battle_ai_model {

using u32 = std::uint32_t;
using u16 = std::uint16_t;
using u8 = std::uint8_t;
using s16 = std::int16_t;
using s32 = std::int32_t;

// Slots 0 to 2 are the party and 3 to 10 the enemies, which is why the searches below run over 0
// to 3 or 3 to 11.
constexpr u32 kSlotCount = 11;
using Ins = std::array<u8, 4>;

// The game's rand, from its rule.
struct Rand {
  u32 seed;
  u32 draws = 0;
  // The product wraps at 32 bits, as the generator needs. The result is bits 16 to 30 of the new
  // seed, so from 0 to 32767.
  u32 next() {
    seed = seed * 1103515245u + 12345u;
    ++draws;
    return (seed >> 16) & 0x7FFF;
  }
  // A random byte from 0 to top: no draw for 0.
  u32 byte_upto(u32 top) { return top == 0 ? 0 : (next() & 0xFF) % (top + 1); }
};

// A random battle as the pickers see it, and the pickers from their rules.
struct Battle {
  std::array<bool, kSlotCount> present{}, gear{};
  std::array<u8, kSlotCount> hidden{}, state{}, group{}, character{};
  std::array<u16, kSlotCount> status{}, hp{}, max_hp{}, status7c{};
  std::array<s16, kSlotCount> timer{};
  std::array<u32, kSlotCount> gear_hp{};

  // The mask 0xC002 bars bits 15, 14 and 1. A nonzero flag lets slots with state bit 0x20 through
  // as well.
  bool targetable(u32 s, u32 flag) const {
    return present[s] && hidden[s] == 0 && (status[s] & 0xC002) == 0 &&
           (flag != 0 || (state[s] & 0x20) == 0);
  }
  // Only bits 14 and 15 can bring the status to 0x4000, so a status of 0x0002 is visible though
  // not targetable.
  bool visible(u32 s) const { return present[s] && hidden[s] == 0 && status[s] < 0x4000; }
  u16 attribute(u32 s, u32 n) const { return n == 0 ? max_hp[s] : n == 1 ? hp[s] : status7c[s]; }
};

// The registers come by value, so clearing one below stays inside the model. The generator comes
// by reference, so the caller can compare seeds and with them the number of draws.
inline u16 model_pick(const Battle& b, u32 own, const Ins& i, u16 old_dst, std::array<u16, 8> vars,
                      Rand& rand) {
  const u32 op = i[0], flag = i[2];
  // A slot already tried is drawn again and costs a random number each time. When no slot
  // qualifies, this takes at least three draws before it gives 0.
  const auto party_draw = [&](auto ok) -> u16 {
    bool tried[3] = {};
    for (;;) {
      const u32 r = rand.byte_upto(2);
      if (!tried[r]) {
        if (ok(r)) return static_cast<u16>(1u << r);
        tried[r] = true;
      }
      if (tried[0] && tried[1] && tried[2]) return 0;
    }
  };
  // The candidates are collected before the draw, so one random number at most is spent. A single
  // candidate asks for a byte up to 0, which draws nothing.
  const auto list_draw = [&](u32 first, u32 end, auto ok) -> u16 {
    std::vector<u32> list;
    for (u32 s = first; s < end; ++s) {
      if (ok(s)) list.push_back(s);
    }
    if (list.empty()) return 0;
    return static_cast<u16>(1u << list[rand.byte_upto(static_cast<u32>(list.size() - 1))]);
  };
  // Ties go to the later slot, as the comparison is "at most", and with no candidate the result is
  // slot 0's bit rather than 0. In the byte form a negative value counts by its low byte
  // afterwards: timers -20, 200, 250 take slot 0, then slot 1, because 200 is below 236, and stay
  // there.
  const auto lowest = [&](u32 first, u32 end, auto ok, auto value, bool as_byte, u32 start) {
    u32 chosen = 0;
    long long min = start;
    for (u32 s = first; s < end; ++s) {
      if (!ok(s)) continue;
      const long long v = value(s);
      const long long against = as_byte ? (static_cast<u32>(min) & 0xFF) : min;
      if (v <= against)
        chosen = s,
        min = as_byte ? static_cast<long long>(static_cast<u32>(static_cast<s32>(v))) : v;
    }
    return static_cast<u16>(1u << chosen);
  };
  const auto foot = [&](u32 s) { return b.targetable(s, flag) && !b.gear[s]; };
  const auto gear = [&](u32 s) { return b.targetable(s, flag) && b.gear[s]; };
  const auto own_group = [&](u32 s) { return b.group[s] == b.group[own]; };
  const auto timer = [&](u32 s) { return static_cast<long long>(b.timer[s]); };
  const auto hp = [&](u32 s) { return static_cast<long long>(b.hp[s]); };
  const auto any = [&](u32 s) { return b.targetable(s, flag); };
  (void)old_dst;
  switch (op) {
    case 64:
      return party_draw(foot);
    case 65:
      return party_draw([&](u32 s) { return foot(s) && own_group(s); });
    case 66:
      return list_draw(3, 11, [&](u32 s) { return foot(s) && own_group(s); });
    case 67:
      return party_draw([&](u32 s) { return foot(s) && !own_group(s); });
    case 68:
      return list_draw(3, 11, [&](u32 s) { return foot(s) && !own_group(s); });
    case 69:
      return lowest(0, 3, any, timer, true, 255);
    case 70:
      return lowest(
          3, 11, [&](u32 s) { return s != own && any(s); }, timer, true, 255);
    case 71:
      return lowest(0, 3, any, hp, false, 0xFFFF);
    case 72:
      return lowest(3, 11, any, hp, false, 0xFFFF);
    case 73:
      return party_draw([&](u32 s) { return gear(s) && own_group(s); });
    case 74:
      return party_draw(gear);
    case 75:
      return list_draw(3, 11, gear);
    case 84:
      return list_draw(0, 11, [&](u32 s) { return b.visible(s) && b.character[s] == flag; });
    case 86:
      // This pick wants the hidden bit 0x80, so it can't use targetable, which demands a hidden
      // byte of 0.
      return list_draw(3, 11, [&](u32 s) {
        return b.present[s] && (b.status[s] & 0xC002) == 0 &&
               (flag != 0 || (b.state[s] & 0x20) == 0) && (b.hidden[s] & 0x80) != 0;
      });
    case 87:
      // Bit 15 must be set with bits 14 and 1 clear; presence is not asked.
      return party_draw([&](u32 s) { return (b.status[s] & 0xC002) == 0x8000; });
    case 90:
      return lowest(
          0, 3, gear, [&](u32 s) { return static_cast<long long>(b.gear_hp[s]); }, false,
          0xFFFFFFFF);
    case 91:
      return lowest(3, 11, gear, hp, false, 0xFFFFFFFF);
    // Opcodes 92 to 97: 93 and 95 search the enemies, the others the party; 94, 95 and 97 want a
    // gear; 96 and 97 also accept state bit 0x20.
    default: {
      const bool party = op != 93 && op != 95;
      const bool in_gear = op == 94 || op == 95 || op == 97;
      const u32 f = op >= 96 ? 1 : 0;
      vars[i[2]] = 0;  // cleared before the mask is read
      const u16 m = vars[i[3]];
      return list_draw(party ? 0 : 3, party ? 3 : 11, [&](u32 s) {
        return b.targetable(s, f) && (!in_gear || b.gear[s]) && (b.attribute(s, i[1]) & m) != 0;
      });
    }
  }
}

}  // namespace battle_ai_model
