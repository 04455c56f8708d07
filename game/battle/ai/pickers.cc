// The enemy AI's target pickers: 23 rows over four procedures (a party draw that remembers the
// slots it tried, a draw from a list of candidates, the candidate with the lowest value and a
// draw among the slots whose attribute meets a mask). Each stores one slot's bit, or 0 (slot
// 0's bit for the lowest value) when no slot qualifies, in a halfword register. How many random
// numbers each draws is part of the battle's one random sequence.
#include "battle/ai/script.h"
#include "mode/mode.h"
#include "runtime/runtime.h"

namespace {

using namespace battle;
using namespace battle::ai;

constexpr u16 kExcluded = 0xC002, kKnockedOut = 0x8000;
constexpr u8 kStateBit = 0x20, kHiddenBit = 0x80;
constexpr u32 kAllSlots = 11;

u8 draw(u32 top) { return mode_get_random_byte_in_range(0, static_cast<s32>(top)); }
u16 pilot_status(u32 s) { return combatant(s).pilot.statusWords[1]; }

struct Test {
  enum Footing : u8 { kAny, kOnFoot, kInGear } footing = kAny;
  enum Grouping : u8 { kAnyGroup, kOwnGroup, kOtherGroup } grouping = kAnyGroup;
  u32 flag = 0;
  u32 own = 0;
  bool passes(u32 s) const {
    if (!targetable(s, flag)) return false;
    if (footing == kOnFoot && in_gear(s)) return false;
    if (footing == kInGear && !in_gear(s)) return false;
    if (grouping == kOwnGroup && group_of(s) != group_of(own)) return false;
    if (grouping == kOtherGroup && group_of(s) == group_of(own)) return false;
    return true;
  }
};

// Draws among slots 0 to 2 until one qualifies or all three were tried; a draw of a tried slot
// still costs a random number.
template <class Condition>
u16 party_draw(Condition qualifies) {
  bool tried[kPartySlotCount] = {};
  for (;;) {
    const u32 r = draw(kPartySlotCount - 1);
    if (r < kPartySlotCount && !tried[r]) {
      if (qualifies(r)) return bit_of(r);
      tried[r] = true;
    }
    if (tried[0] && tried[1] && tried[2]) return 0;
    qel_loop_poll();
  }
}

template <class Condition>
u16 list_draw(u32 first, u32 end, Condition qualifies) {
  u8 list[kAllSlots] = {};
  u32 n = 0;
  for (u32 s = first; s < end; ++s) {
    if (qualifies(s)) list[n++] = static_cast<u8>(s);
  }
  return n == 0 ? 0 : bit_of(list[draw(n - 1)]);
}

// Of equal values the later slot wins; nothing qualifying leaves slot 0.
template <class Condition, class Value, class Fits>
u16 lowest(u32 first, u32 end, u32 start, Condition qualifies, Value value, Fits fits) {
  u32 chosen = 0, min = start;
  for (u32 s = first; s < end; ++s) {
    if (!qualifies(s)) continue;
    const u32 v = value(s);
    if (fits(v, min)) chosen = s, min = v;
  }
  return bit_of(chosen);
}

// The running minimum of the turn timers is compared as a byte with the signed timer.
bool timer_fits(u32 v, u32 min) { return static_cast<s32>(v) <= static_cast<s32>(min & 0xFF); }
bool unsigned_fits(u32 v, u32 min) { return v <= min; }

u16 attribute_list(Registers r, u32 first, u32 end, u8 attribute, u8 dst, u8 mask_reg, Test t) {
  r.set_half(dst, 0);
  u8 list[kAllSlots] = {};
  u32 n = 0;
  for (u32 s = first; s < end; ++s) {
    if (!t.passes(s)) continue;
    const u16 v = battle_access_combatant_attr16(static_cast<u8>(s), attribute, 0, 1);
    if ((v & r.half(mask_reg)) != 0) list[n++] = static_cast<u8>(s);
  }
  return n == 0 ? 0 : bit_of(list[draw(n - 1)]);
}

}  // namespace

namespace battle::ai {

bool run_picker(u8 op, u32 enemy, u8 b1, u8 b2, u8 b3) {
  Registers r = registers(enemy);
  const u32 own = own_slot(enemy);
  using F = Test::Footing;
  using G = Test::Grouping;
  const auto test = [&](F footing, G grouping) { return Test{footing, grouping, b2, own}; };
  const auto by = [](Test t) { return [t](u32 s) { return t.passes(s); }; };
  const auto timer = [](u32 s) {
    return static_cast<u32>(static_cast<s32>(turn_queue().timers[1][s]));
  };
  const auto pilot_hp = [](u32 s) { return static_cast<u32>(combatant(s).pilot.hp); };
  const auto gear_hp = [](u32 s) { return combatant(s).gear.hp; };
  const u32 enemies = kPartySlotCount;
  switch (op) {
    case 64:
      r.set_half(b1, party_draw(by(test(F::kOnFoot, G::kAnyGroup))));
      return true;
    case 65:
      r.set_half(b1, party_draw(by(test(F::kOnFoot, G::kOwnGroup))));
      return true;
    case 66:
      r.set_half(b1, list_draw(enemies, kSlotCount, by(test(F::kOnFoot, G::kOwnGroup))));
      return true;
    case 67:
      r.set_half(b1, party_draw(by(test(F::kOnFoot, G::kOtherGroup))));
      return true;
    case 68:
      r.set_half(b1, list_draw(enemies, kSlotCount, by(test(F::kOnFoot, G::kOtherGroup))));
      return true;
    case 69:
      r.set_half(b1, lowest(0, enemies, 255, by(test(F::kAny, G::kAnyGroup)), timer, timer_fits));
      return true;
    case 70: {
      const Test t = test(F::kAny, G::kAnyGroup);
      const auto others = [t, own](u32 s) { return s != own && t.passes(s); };
      r.set_half(b1, lowest(enemies, kSlotCount, 255, others, timer, timer_fits));
      return true;
    }
    case 71:
      r.set_half(
          b1, lowest(0, enemies, 0xFFFF, by(test(F::kAny, G::kAnyGroup)), pilot_hp, unsigned_fits));
      return true;
    case 72:
      r.set_half(b1, lowest(enemies, kSlotCount, 0xFFFF, by(test(F::kAny, G::kAnyGroup)), pilot_hp,
                            unsigned_fits));
      return true;
    case 73:
      r.set_half(b1, party_draw(by(test(F::kInGear, G::kOwnGroup))));
      return true;
    case 74:
      r.set_half(b1, party_draw(by(test(F::kInGear, G::kAnyGroup))));
      return true;
    case 75:
      r.set_half(b1, list_draw(enemies, kSlotCount, by(test(F::kInGear, G::kAnyGroup))));
      return true;
    case 84: {
      const auto character = [b2](u32 s) {
        return visible_and_alive(s) && combatant(s).pilot.characterId == b2;
      };
      r.set_half(b1, list_draw(0, kSlotCount, character));
      return true;
    }
    case 86: {
      const auto hidden = [b2](u32 s) {
        const u8 state = static_cast<u8>(combatant(s).pilot.statusWords[5]);
        return turn_queue().present[s] != 0 && (pilot_status(s) & kExcluded) == 0 &&
               (b2 != 0 || (state & kStateBit) == 0) && (slot_record(s).hidden & kHiddenBit) != 0;
      };
      r.set_half(b1, list_draw(enemies, kSlotCount, hidden));
      return true;
    }
    case 87: {
      const auto down = [](u32 s) { return (pilot_status(s) & kExcluded) == kKnockedOut; };
      r.set_half(b1, party_draw(down));
      return true;
    }
    case 90:
      r.set_half(b1, lowest(0, enemies, 0xFFFFFFFF, by(test(F::kInGear, G::kAnyGroup)), gear_hp,
                            unsigned_fits));
      return true;
    case 91:
      r.set_half(b1, lowest(enemies, kSlotCount, 0xFFFFFFFF, by(test(F::kInGear, G::kAnyGroup)),
                            pilot_hp, unsigned_fits));
      return true;
    case 92:
    case 93:
    case 94:
    case 95:
    case 96:
    case 97: {
      const bool party = op != 93 && op != 95;
      const bool gear = op == 94 || op == 95 || op == 97;
      const Test t{gear ? F::kInGear : F::kAny, G::kAnyGroup, op >= 96 ? 1u : 0u, own};
      r.set_half(
          b2, attribute_list(r, party ? 0 : enemies, party ? enemies : kSlotCount, b1, b2, b3, t));
      return true;
    }
    default:
      return false;
  }
}

}  // namespace battle::ai
