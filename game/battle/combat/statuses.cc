// The status rolls on foot and in a gear, the turn counter of a status on foot and its battle
// message. A roll draws one percent number once the target fights the right way.
#include "battle/combat/combat.h"
#include "battle/turn/turn.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"

using namespace battle;
using namespace battle::combat;

namespace {

// A status's bits (exact, or any of a group's) and the value it gives.
struct BitsTo {
  u16 bits;
  u8 value;
};

// The battle messages of statuses on foot, by kind; a pair not listed leaves the message.
constexpr BitsTo kKind0Messages[] = {{0x0001, 8}, {0x0200, 5}, {0x0400, 4},
                                     {0x0800, 3}, {0x1000, 2}, {0x2000, 1}};
constexpr BitsTo kKind2Messages[] = {{0x0001, 13}, {0x0020, 7},  {0x0400, 12},
                                     {0x0800, 11}, {0x1000, 10}, {0x2000, 9}};
// Rows match the whole word, so 0x1800 needs its own: a word carrying both 0x0800 and 0x1000 shows
// 19, not 18 or 17.
constexpr BitsTo kKind5Messages[] = {{0x0800, 18}, {0x1000, 17}, {0x1800, 19},
                                     {0x2000, 16}, {0x4000, 15}, {0x8000, 14}};
constexpr BitsTo kKind7Messages[] = {{0x0001, 26}, {0x0004, 26}, {0x0002, 25}, {0x0008, 25},
                                     {0x1000, 24}, {0x4000, 22}, {0x8000, 21}};
constexpr BitsTo kElementMessages[] = {{0x0100, 33}, {0x0200, 34}, {0x0400, 31}, {0x0800, 32},
                                       {0x1000, 30}, {0x2000, 29}, {0x4000, 28}, {0x8000, 27}};

// The turn counters of statuses on foot, by kind (kind 9 by group, below).
constexpr BitsTo kKind0Timers[] = {{0x2000, 0}, {0x1000, 1}};
constexpr BitsTo kKind2Timers[] = {{0x1000, 2}, {0x0800, 3}};
constexpr BitsTo kKind5Timers[] = {{0x8000, 4}, {0x4000, 5}};
constexpr BitsTo kKind7Timers[] = {{0x8000, 9}, {0x4000, 10}, {0x1000, 11}};
constexpr u8 kElementHighTimer = 12, kElementLowTimer = 13;

// In a gear: kind 0 by bits (timer or none, message or none), kind 1 likewise.
constexpr u8 kNone = 255;
// One status word's effects in a gear; either number may be kNone, which must be tested before it
// is used as an index or a message.
struct GearStatus {
  u16 bits;
  u8 timer;
  u8 message;
};
// Timer numbers index the same statusTimers array as the on-foot ones but with a different
// meaning: 0 belongs to 0x0400 here and to kind 0's 0x2000 on foot.
constexpr GearStatus kGearKind0[] = {
    {0x0010, 5, 42},        {0x0020, 4, 41},     {0x0080, 3, 39},
    {0x0100, 2, 38},        {0x0200, 1, 37},     {0x0400, 0, 36},
    {0x1000, kNone, kNone}, {0x0004, kNone, 43}, {0x0040, kNone, 40}};
constexpr GearStatus kGearKind1[] = {{0x0020, 12, 22},    {0x0040, 11, 21},    {0x1000, 10, 45},
                                     {0x0001, kNone, 26}, {0x0004, kNone, 26}, {0x0002, kNone, 25},
                                     {0x0008, kNone, 25}, {0x0400, kNone, 47}, {0x0800, kNone, 46}};
constexpr u8 kGearElementHighTimer = 7, kGearElementLowTimer = 8;
constexpr u8 kGearDefenseMessage = 40;
constexpr u8 kGearDefenseMost = 99;
// Stands in for the command's power when the status comes from a gear entry.
constexpr u8 kGearEntryDuration = 5;

constexpr u16 kElementHigh = 0xF000, kElementLow = 0x0F00;
constexpr u16 kOpposedA = 0x0001 | 0x0004, kOpposedB = 0x0002 | 0x0008;
constexpr u16 kOpposedBits = kOpposedA | kOpposedB;

// Exact match, not a bit test: 0x0600 finds neither 0x0200 nor 0x0400 and gives `otherwise`.
template <u32 N>
u8 lookup(const BitsTo (&table)[N], u16 bits, u8 otherwise) {
  for (const BitsTo& e : table) {
    if (e.bits == bits) return e.value;
  }
  return otherwise;
}

// Points into the constant table, so the result stays valid; null means the word is not listed,
// and callers must check for it.
template <u32 N>
const GearStatus* gear_status(const GearStatus (&table)[N], u16 bits) {
  for (const GearStatus& e : table) {
    if (e.bits == bits) return &e;
  }
  return nullptr;
}

u8& message() { return work_area().message; }

// The element rules of a status word pair: a group held permanently refuses a new value (57);
// otherwise the new value replaces the group's old one.
bool clear_element_groups(StatusPair& word, u16 bits) {
  // True exactly when one of the top four bits is set, since the lower twelve reach at most
  // 0x0FFF.
  if (bits >= 0x1000) {
    if (word.half.permanent > 0x0FFF) {
      message() = kMessageElementHeld;
      return false;
    }
    // Emptying the group lets the caller simply or the new value in: active 0x4100 with bits
    // 0x2000 becomes 0x0100 here and 0x2100 after the or.
    word.half.active &= 0x0FFF;
  }
  if (bits & kElementLow) {
    if (word.half.permanent & kElementLow) {
      message() = kMessageElementHeld;
      return false;
    }
    word.half.active &= static_cast<u16>(~kElementLow);
  }
  return true;
}

// An opposed status cancels the one it faces instead of being added: true when it did.
bool cancel_opposed(u16& word, u16 bits) {
  // Either bit of one pair removes both bits of the other: word 0x0005 with bits 0x0002 becomes 0,
  // and 0x0002 itself is not stored.
  if ((bits & kOpposedB) && (word & kOpposedA)) {
    word &= static_cast<u16>(~0x0005);
    return true;
  }
  if ((bits & kOpposedA) && (word & kOpposedB)) {
    word &= static_cast<u16>(~0x000A);
    return true;
  }
  return false;
}

// Gives an index into statusTimers, or kNone for a status that keeps no counter.
u8 timer_on_foot(u8 kind, u16 bits) {
  switch (kind) {
    case 0:
      return lookup(kKind0Timers, bits, kNone);
    case 2:
      return lookup(kKind2Timers, bits, kNone);
    case 5:
      return lookup(kKind5Timers, bits, kNone);
    case 7:
      return lookup(kKind7Timers, bits, kNone);
    case 9:
      // The high group is tested first, so a word with bits in both groups uses timer 12.
      if (bits & kElementHigh) return kElementHighTimer;
      if (bits & kElementLow) return kElementLowTimer;
      return kNone;
    default:
      return kNone;
  }
}

u8 element_message(u16 bits) { return lookup(kElementMessages, bits, kNone); }

}  // namespace

extern "C" {

// Returns 1 when the status was stored or cancelled its opposite, 0 when the roll missed or the
// target refused it. An unlisted kind also returns 1 but changes nothing.
u32 battle_resolve_status_roll(u8 chance, u8 kind, u16 bits) {
  if (rides_gear(slot_combatant(target_slot()))) return 0;
  // The comparison lets equality through: a chance of 30 passes on 0 to 30, which is 31 of the 100
  // values.
  if (percent_roll() > chance) return 0;
  CharacterRecord& p = target().pilot;
  switch (kind) {
    case 0:
      // One overlapping bit in status7E refuses the whole word. Bit 0x0002 is left out here and in
      // the or below.
      if (p.status7E & bits & 0xFFFD) return 0;
      // Kind 0's 0x1000 and kind 5's 0x8000 displace each other, the later one winning; kind 5
      // does the reverse below. A permanent 0x8000 is untouched.
      if (bits & 0x1000) p.status84.half.active &= static_cast<u16>(~0x8000);
      p.status7C |= bits & 0xFFFD;
      if (bits & kStatusOutOfAction) {
        if (battle_can_put_member_out_of_action() != 0) {
          p.status7C |= kStatusOutOfAction;
          message() = kMessagePutOutOfAction;
          // Assigned rather than or'ed: every bit but 0x0010 ends up set, whatever was there
          // before.
          p.status7A = 0xFFEF;
        } else {
          message() = kMessageNotPutOutOfAction;
        }
      }
      break;
    case 2:
      if (p.status82 & bits) return 0;
      p.status80 |= bits;
      if (bits & 0x0800) p.status7A |= 0x0020;
      break;
    case 5:
      // Kind 0's bit 0x0001, active or in status7E, shuts out all kind 5 statuses; kind 2's 0x0001
      // does the same to kind 7 below.
      if ((p.status7C | p.status7E) & 0x0001) return 0;
      if (bits & 0x8000) p.status7C &= static_cast<u16>(~0x1000);
      p.status84.half.active |= bits;
      break;
    case 7:
      if ((p.status80 | p.status82) & 0x0001) return 0;
      // A cancelled pair counts as success but returns before the message call, so the message
      // stays as it was.
      if (cancel_opposed(p.status88.half.active, bits)) return 1;
      // Words without opposed bits also pass status8C's element rules, although they are stored in
      // status88: 0x8000 empties the active high group there, or is refused if that group is
      // permanent.
      if ((bits & kOpposedBits) == 0 && !clear_element_groups(p.status8C, bits)) return 0;
      p.status88.half.active |= bits;
      break;
    case 9:
      if (!clear_element_groups(p.status8C, bits)) return 0;
      p.status8C.half.active |= bits;
      break;
    default:
      break;
  }
  // Refusals and cancellations have already returned. A listed word replaces an out-of-action
  // message set above; an unlisted one leaves it.
  battle_status_show_message(kind, bits);
  return 1;
}

void battle_status_set_duration(u8 slot, u8 kind, u16 bits, u8 duration) {
  const u8 index = timer_on_foot(kind, bits);
  // Both checks must come before the slot is used: kNone would index far past the timers.
  if (index == kNone || slot >= kSlotCount) return;
  u32 d = duration;
  if (attacker().pilot.status88.half.permanent & 0x2000) d *= 2;
  if (kind == 5 || kind == 7 || kind == 9) {
    const u16 lasting = either(target().pilot.status88);
    if (lasting & kOpposedA) d *= 2;
    // Cuts to a byte between doubling and halving, so the order shows in the result: 200 doubled
    // is 400, kept as 144, then halved to 72.
    d &= 0xFF;
    if (lasting & kOpposedB) d /= 2;
    if (slot_combatant(slot).pilot.flags32 & 0x0040) d *= 2;
  }
  slot_combatant(slot).statusTimers[index] = static_cast<u8>(d);
}

void battle_status_show_message(u8 kind, u16 bits) {
  u8 m = kNone;
  switch (kind) {
    case 0:
      m = lookup(kKind0Messages, bits, kNone);
      break;
    case 2:
      m = lookup(kKind2Messages, bits, kNone);
      break;
    case 5:
      m = lookup(kKind5Messages, bits, kNone);
      break;
    case 7:
      m = lookup(kKind7Messages, bits, kNone);
      break;
    case 9:
      m = element_message(bits);
      break;
    default:
      break;
  }
  // kNone must not reach the work area; skipping it keeps the message already there.
  if (m != kNone) message() = m;
}

// The counterpart for riders: returns 0 at once for a target on foot, before drawing a number. A
// nonzero from_gear_entry takes the status from the attacker's first gear entry instead of the
// command.
u32 battle_resolve_gear_status_roll(u8 from_gear_entry) {
  Combatant& holder = slot_combatant(target_slot());
  if (!rides_gear(holder)) return 0;
  const CommandDescriptor& cmd = command();
  u16 bits = cmd.statusBits;
  u8 chance = cmd.chance, kind = cmd.statusGroup, duration = cmd.power;
  if (from_gear_entry != 0) {
    const GearEntry& e = attacker_gear().entries[0];
    bits = e.field0, chance = e.value10, kind = e.value11, duration = kGearEntryDuration;
  }
  // The chance is signed here: a byte of 128 or more is negative and never passes, whereas on foot
  // the same byte always does.
  if (static_cast<s32>(percent_roll()) > static_cast<s8>(chance)) return 0;

  GearRecord& g = target_gear();
  CharacterRecord& p = target().pilot;
  u8* timers = holder.statusTimers;
  switch (kind) {
    case 0: {
      // 0x0020 meeting 0x8000 removes it from the gear and the pilot's active half, and is not
      // added itself.
      if ((bits & 0x0020) && (g.status80 & 0x8000)) {
        g.status80 &= static_cast<u16>(~0x8000);
        p.status84.half.active &= static_cast<u16>(~0x8000);
        return 1;
      }
      if (g.field7E & bits) return 0;
      if (const GearStatus* s = gear_status(kGearKind0, bits)) {
        if (s->timer != kNone) timers[s->timer] = duration;
        if (s->message != kNone) message() = s->message;
        // Three gear statuses are mirrored in the pilot's words, which code reading only the pilot
        // then sees.
        if (bits == 0x0020) p.status7C |= 0x1000;
        if (bits == 0x0400) p.status7C |= 0x2000;
        if (bits == 0x1000) p.status80 |= 0x2000;
      }
      // Outside the lookup, so an unlisted word is still stored, without timer or message.
      g.status7C |= bits;
      break;
    }
    case 1: {
      if (cancel_opposed(g.status80, bits)) return 1;
      g.status80 |= bits;
      if (const GearStatus* s = gear_status(kGearKind1, bits)) {
        if (s->timer != kNone) timers[s->timer] = duration;
        // Needs no kNone test, because every kGearKind1 row has a message.
        message() = s->message;
      }
      break;
    }
    case 3: {
      StatusPair& w = g.status84;
      if (bits >= 0x1000) {
        if (w.half.permanent > 0x0FFF) return 0;
        // Replaces only the high group: active 0x4200 with bits 0x1000 becomes 0x1200. Unlike on
        // foot, a permanent group refuses without a message.
        w.half.active = static_cast<u16>((w.half.active & 0x0FFF) | bits);
        timers[kGearElementHighTimer] = duration;
      }
      if (bits & kElementLow) {
        if (w.half.permanent & kElementLow) return 0;
        w.half.active = static_cast<u16>((w.half.active & 0xF0FF) | bits);
        timers[kGearElementLowTimer] = duration;
      }
      const u8 m = element_message(bits);
      if (m != kNone) message() = m;
      break;
    }
    case 10:
      // Removes the named bits from the active half only; permanent ones stay.
      g.status84.half.active &= static_cast<u16>(~bits);
      break;
    case 11:
      // For this kind `bits` is an amount, not a mask: defense 95 raised by 10 stops at 99.
      // Field7E's 0x0040 blocks both the raise and its message.
      if ((g.field7E & 0x0040) == 0) {
        const u8 raised = static_cast<u8>(g.defense + bits);
        g.defense = raised > kGearDefenseMost ? kGearDefenseMost : raised;
        message() = kGearDefenseMessage;
      }
      break;
    case 12:
      work_area().resultCode[target_slot()] = kResultDamage;
      // Here `bits` is a divisor: 3000 HP with 4 records 750 damage. The gear's HP is not changed
      // here.
      work_area().damage[target_slot()] = qel_mips_divu(g.hp, bits);
      break;
    case 13:
      work_area().resultCode[target_slot()] = kResultDamage;
      work_area().damage[target_slot()] = g.hp - 1;
      break;
    case 14:
      g.status80 = 0;
      g.status84.half.active = 0;
      // The value 1 extends the clearing to status82 and the permanent half; other values leave
      // them.
      if (bits == 1) g.status82 = 0, g.status84.half.permanent = 0;
      break;
    case 15:
      // Kinds 15 and 16 clear and set one pair of bits, which must change together in gear and
      // pilot.
      g.status7C &= static_cast<u16>(~0x0001);
      p.status7C &= static_cast<u16>(~0x0080);
      break;
    case 16:
      g.status7C |= 0x0001;
      p.status7C |= 0x0080;
      break;
    default:
      break;
  }
  return 1;
}

}  // extern "C"
