// Character and gear values: the scripts' HP, EP, gear HP and fuel commands with their clamps,
// the restores, whole records copied, the gear a character pilots, the two byte fields kept at a
// sum, skill flags, the boost flag and the running actor's character. Numbers that name no
// character or gear leave the records alone.
#include "dispatch/routines.h"
#include "field/party/party.h"

using namespace field_party;

namespace {

constexpr u32 kGears = 20;
constexpr u16 kFlagCopiedTo9 = 0x2000;
constexpr u16 kFlagCopiedTo10 = 0x1000;
constexpr u16 kFlagBoostAndSkills = 0x4000;

CharacterRecord* character_record(s32 c) {
  if (static_cast<u32>(c) >= kCharacters) return nullptr;
  return &game_data().characters[c];
}

GearRecord* gear_record(s32 g) {
  if (static_cast<u32>(g) >= kGears) return nullptr;
  return &game_data().gears[g];
}

// The member of a slot byte's slot; none for an empty slot or a byte that names no slot.
CharacterRecord* slot_character(u32 slot) {
  if (slot >= kSlots || member(slot) == kNone) return nullptr;
  return character_record(member(slot));
}

GearRecord* slot_gear(u32 slot) {
  if (slot_character(slot) == nullptr) return nullptr;
  const u8 gear = mode_get_character_gear_id(static_cast<u32>(member(slot)));
  return gear == kNone ? nullptr : gear_record(gear);
}

// Reductions stop at 1: no script leaves a character or a gear at 0 HP.
u16 reduced(u16 value, s32 amount) {
  const s32 v = static_cast<s32>(value) - amount;
  return v <= 0 ? 1 : static_cast<u16>(v);
}

// The slot-mask family: the amount (an immediate when the flag byte has bit 7), then each
// filled slot whose bit the mask the flag byte's low bits choose has. The step is a template
// argument so that the call stays direct.
template <void (*Step)(s32 slot, s32 amount)>
void for_masked_slots() {
  const u32 flags = field_script::operand_byte(3);
  const s32 amount = static_cast<s32>(field_event_read_selected_operand_80(1, flags));
  const u16 mask = at<u16>(kSlotMasks + 2 * (flags & 3));
  for (u32 s = 0; s < kSlots; ++s) {
    if (member(s) != kNone && (mask & (1u << s)) != 0) Step(static_cast<s32>(s), amount);
  }
  field_script::advance(4);
}

void set_slot_value(bool hp) {
  CharacterRecord* r = slot_character(field_script::operand_byte(1));
  if (r != nullptr) {
    const s32 value = field_event_read_imm_or_var(2);
    const u16 maximum = hp ? r->maxHp : r->maxEp;
    (hp ? r->hp : r->ep) = value > static_cast<s32>(maximum) ? maximum : static_cast<u16>(value);
  }
  field_script::advance(4);
}

void store_slot_value(bool hp) {
  const CharacterRecord* r = slot_character(field_script::operand_byte(3));
  if (r != nullptr) field_event_write_variable(field_event_read_u16(1), hp ? r->hp : r->ep);
  field_script::advance(4);
}

}  // namespace

extern "C" {

void field_party_add_gear_hp(s32 slot, s32 amount) {
  GearRecord* g = slot_gear(static_cast<u32>(slot));
  if (g == nullptr) return;
  g->hp += static_cast<u32>(amount);
  if (g->maxHp < g->hp) g->hp = g->maxHp;
}

void field_party_take_gear_hp(s32 slot, s32 amount) {
  GearRecord* g = slot_gear(static_cast<u32>(slot));
  if (g == nullptr) return;
  const s32 v = static_cast<s32>(g->hp - static_cast<u32>(amount));
  g->hp = v <= 0 ? 1 : static_cast<u32>(v);
}

void field_party_reduce_slot_hp(s32 slot, s32 amount) {
  CharacterRecord* r = slot_character(static_cast<u32>(slot));
  if (r != nullptr) r->hp = reduced(r->hp, amount);
}

void field_party_reduce_slot_ep(s32 slot, s32 amount) {
  CharacterRecord* r = slot_character(static_cast<u32>(slot));
  if (r != nullptr) r->ep = reduced(r->ep, amount);
}

void field_party_restore_slot_ep(s32 slot, s32 amount) {
  CharacterRecord* r = slot_character(static_cast<u32>(slot));
  if (r == nullptr) return;
  r->ep = static_cast<u16>(r->ep + amount);
  if (r->maxEp < r->ep) r->ep = r->maxEp;
}

void field_event_add_gear_hp() { for_masked_slots<field_party_add_gear_hp>(); }
void field_event_take_gear_hp() { for_masked_slots<field_party_take_gear_hp>(); }
void field_event_reduce_party_hp() { for_masked_slots<field_party_reduce_slot_hp>(); }
void field_event_reduce_party_ep() { for_masked_slots<field_party_reduce_slot_ep>(); }
void field_event_restore_party_ep_7c() { for_masked_slots<field_party_restore_slot_ep>(); }

void field_event_set_party_hp() { set_slot_value(true); }
void field_event_set_party_ep() { set_slot_value(false); }
void field_event_store_party_hp() { store_slot_value(true); }
void field_event_store_party_ep() { store_slot_value(false); }

void field_event_restore_all_hp() {
  for (CharacterRecord& r : game_data().characters) r.hp = r.maxHp;
  field_script::advance(1);
}

void field_event_restore_all_ep() {
  for (CharacterRecord& r : game_data().characters) r.ep = r.maxEp;
  field_script::advance(1);
}

void field_event_restore_character() {
  CharacterRecord* r = character_record(field_event_read_imm_or_var(1));
  if (r != nullptr) {
    r->hp = r->maxHp;
    r->ep = r->maxEp;
  }
  field_script::advance(3);
}

void field_event_restore_gears() {
  for (GearRecord& g : game_data().gears) {
    g.hp = g.maxHp;
    g.fuel = g.maxFuel;
  }
  field_script::advance(1);
}

void field_event_copy_character() {
  const s32 from = field_event_read_imm_or_var(1);
  const s32 to = field_event_read_imm_or_var(3);
  if (character_record(from) != nullptr && character_record(to) != nullptr) {
    GameData& g = game_data();
    if (from != to) {
      g.characters[to] = g.characters[from];
      g.skills[to] = g.skills[from];
    }
    if (to == 9) g.flags |= kFlagCopiedTo9;
    if (to == 10) g.flags |= kFlagCopiedTo10;
  }
  field_script::advance(5);
}

void field_event_copy_gear() {
  GearRecord* from = gear_record(field_event_read_imm_or_var(1));
  GearRecord* to = gear_record(field_event_read_imm_or_var(3));
  if (from != nullptr && to != nullptr && from != to) *to = *from;
  field_script::advance(5);
}

void field_event_set_gear() {
  CharacterRecord* r = character_record(field_event_read_imm_or_var(1));
  if (r != nullptr) r->gearId = static_cast<u8>(field_event_read_imm_or_var(3));
  field_script::advance(5);
}

void field_event_store_gear() {
  const s32 c = field_event_resolve_character(field_event_read_imm_or_var(1));
  const CharacterRecord* r = character_record(c);
  if (c == kNone) {
    field_event_write_variable(field_event_read_u16(3), kNone);
  } else if (r != nullptr) {
    field_event_write_variable(field_event_read_u16(3), r->gearId);
  }
  field_script::advance(5);
}

void field_event_set_character_78() {
  const s32 value = field_event_read_imm_or_var(1);
  CharacterRecord* r =
      character_record(field_event_resolve_character(field_event_read_imm_or_var(3)));
  if (r != nullptr) {
    const s32 rest = value - r->field77;
    r->field78 = rest < 0 ? 0 : static_cast<u8>(rest);
  }
  field_script::advance(5);
}

void field_event_store_character_sum() {
  const s32 c = field_event_resolve_character(field_event_read_imm_or_var(3));
  const CharacterRecord* r = character_record(c);
  if (c == kNone) {
    field_event_write_variable(field_event_read_u16(1), 0);
  } else if (r != nullptr) {
    field_event_write_variable(field_event_read_u16(1), r->field77 + r->field78);
  }
  field_script::advance(5);
}

void field_event_set_skill_record_flags() {
  const s32 c = field_event_read_imm_or_var(1);
  if (character_record(c) != nullptr) {
    game_data().skills[c].flags1A |= static_cast<u16>(field_event_read_imm_or_var(3));
  }
  field_script::advance(5);
}

void field_event_unlock_boost_and_skills() {
  game_data().flags |= kFlagBoostAndSkills;
  field_script::advance(1);
}

// None (255) is a character byte too; other numbers past the records leave the byte.
void field_event_set_character() {
  const s32 c = field_event_resolve_character(field_event_read_imm_or_var(1));
  if (c == kNone || character_record(c) != nullptr) {
    field_script::current().character = static_cast<u8>(c);
  }
  field_script::advance(3);
}

}  // extern "C"
