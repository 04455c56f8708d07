// The party's slots and party actors: the three sprite blocks, the free-slot search, a slot's
// member taken out and the later slots closed up, the slot records in the script variables, and
// the commands that bind the running actor to a slot as its counterpart, report its slot and
// switch the party to its gear files. Also the sprite forms and interpreter state the party
// commands share.
#include "dispatch/routines.h"
#include "field/actors/actors.h"
#include "field/party/party.h"
#include "system/clib.h"
#include "system/system.h"

using namespace field_party;

namespace {

constexpr u32 kSourceBank = 0x80;  // `sprite_source` bit 7: an entry of the map's sprite bank
constexpr u32 kKindShift = 28;     // of `sprite_layout`
constexpr u32 kOptionBits = 0xF;   // of `split_flags`, with the start flag above
constexpr u32 kStartFlagShift = 4;
constexpr s32 kHiddenCharacter = 7;  // bound from its record, but never shown
constexpr u32 kLayerShownAsStandIn = 0xC00;
constexpr u32 kLayerOwnSprite = FieldActor::kLayerDefaultSprite;

u32 bank_entry(s32 n) {
  const u32 bank = at<FieldComponents>(field::kViewComponents).sprites;
  return bank + folded<u32>(bank + 4 + 4 * static_cast<u32>(n));
}

bool valid_slot(s32 slot) { return static_cast<u32>(slot) < kSlots; }
u32 record_variable(u32 slot, u32 k) { return kSlotRecords + kSlotRecordBytes * slot + 2 * k; }
u32 map_number() { return at<u32>(mode::kFieldMapId) & kMapNumberMask; }

// Places the running actor from slot s's record; a record of another map reads as (0, 0) on
// layer 0, and hides the actor.
void place_from_record(u32 s, s32 character) {
  const s32 c = field_script::current_index();
  FieldActor& a = field_script::current();
  FieldDescriptor& d = descriptor(c);
  const u16 w = static_cast<u16>(field_event_read_variable(record_variable(s, 0)));
  s32 x = field_event_read_variable(record_variable(s, 1));
  s32 z = field_event_read_variable(record_variable(s, 2));
  a.layer = static_cast<s16>(w >> kRecordLayerShift);
  const bool elsewhere = (w & 0x3FFF) != map_number();
  if (elsewhere) {
    x = z = 0;
    a.layer = 0;
  }
  const bool hidden = game_data().inGear[s] != 0 || character == kHiddenCharacter || elsewhere;
  make_moved_kind(d);
  create_party_block_sprite(c, s);
  d.flags &= static_cast<u16>(~kDescriptorHidden);
  if (elsewhere) a.layer = 0;
  field_event_place_actor_on_floor(x, z);
  field_event_sync_actor_position();
  a.flags = (a.flags & ~kFlagBlockBits) | kBlockedByClass7;
  if (hidden) d.flags |= kDescriptorHidden;
  if (a.layer >= at<FieldComponents>(field::kViewComponents).layer_count) a.layer = 0;
}

}  // namespace

namespace field_party {

void create_party_block_sprite(s32 index, u32 slot) {
  field_actor_create_sprite(index, static_cast<s32>(slot), sprite_block(slot), 1, 0,
                            static_cast<s32>(slot), 1);
}

void create_set_sprite(s32 index, u32 slot) {
  field_actor_create_sprite(index, static_cast<s32>(slot), sprite_block(slot), 2, 0,
                            static_cast<s32>(slot), 1);
}

void create_removal_sprite(s32 index) {
  field_actor_create_sprite(index, 0, sprite_block(0), 1, 0, 0, 1);
}

void create_bank_sprite(s32 index, s32 entry) {
  field_actor_create_sprite(index, entry, bank_entry(entry), 0, 0,
                            static_cast<s32>(static_cast<u32>(entry) | kSourceBank), 1);
}

void recreate_bank_sprite(s32 index) {
  const FieldActor& a = actor(index);
  field_actor_create_sprite(index, a.sprite_slot, bank_entry(a.sprite_source & 0x7F),
                            static_cast<s32>((a.sprite_layout >> kKindShift) & 3),
                            static_cast<s32>(a.split_flags & kOptionBits), a.sprite_source,
                            static_cast<s32>((a.split_flags >> kStartFlagShift) & 1));
}

void make_current(s32 index) {
  at<u32>(field::kCurrentEventDescriptor) = descriptor_address(index);
  at<u32>(field::kCurrentEventActor) = descriptor(index).actor;
  field_script::current_index() = index;
}

InterpreterState keep_interpreter() {
  return {at<u32>(field::kCurrentEventDescriptor), at<u32>(field::kCurrentEventActor),
          field_script::current_index(),           field_script::current().pc,
          field_script::yield_requested(),         field_script::batch_limit()};
}

void restore_interpreter(const InterpreterState& s) {
  at<u32>(field::kCurrentEventDescriptor) = s.descriptor;
  at<u32>(field::kCurrentEventActor) = s.actor;
  field_script::current_index() = s.index;
  field_script::yield_requested() = s.yield_requested;
  field_script::batch_limit() = s.batch_limit;
  field_script::current().pc = s.pc;
}

}  // namespace field_party

extern "C" {

void field_party_alloc_sprite_blocks() {
  heap_select_owner_tag(kOwnerField, 0);
  for (u32 s = 0; s < kSlots; ++s) sprite_block(s) = heap_alloc(kSpriteBlockBytes, 0);
  for (u32 s = 0; s < kSlots; ++s) heap_protect_block(sprite_block(s));
}

void field_party_free_sprite_blocks() {
  for (u32 s = 0; s < kSlots; ++s) heap_unprotect_block(sprite_block(s));
  for (u32 s = 0; s < kSlots; ++s) heap_free(sprite_block(s));
}

s32 field_party_find_free_slot(s32 character, u32 result) {
  for (u32 s = 0; s < kSlots; ++s) {
    if (member(s) == character) return -1;
    if (member(s) == kNone) {
      folded<s32>(result) = static_cast<s32>(s);
      return 0;
    }
  }
  return -1;
}

// The party actor is reset and removed as the running actor; the running actor's pc is put back
// afterwards, so a member that removes itself still finds the command that called this.
void field_party_remove_slot_member(s32 slot) {
  const u32 s = static_cast<u32>(slot);
  const s32 a = party_actor(s);
  if (a != kNone) {
    const u32 kept_descriptor = at<u32>(field::kCurrentEventDescriptor);
    const u32 kept_actor = at<u32>(field::kCurrentEventActor);
    const s32 kept_index = field_script::current_index();
    const u16 kept_pc = field_script::current().pc;
    make_current(a);
    field_actor_reset(a);
    field_script::current_index() = a;
    make_moved_kind(descriptor(a));
    create_removal_sprite(a);
    FieldActor& removed = actor(a);
    removed.flags |= FieldActor::kFlagScriptSuspended;
    removed.layer_flags |= FieldActor::kLayerRemoved;
    field_script::yield_requested() = 0;
    at<u32>(field::kCurrentEventDescriptor) = kept_descriptor;
    at<u32>(field::kCurrentEventActor) = kept_actor;
    field_script::current_index() = kept_index;
    removed.pc = kept_pc;
    removed.flags |= kFlagTalkBlocked;
    removed.layer_flags |= kLayerTalkReady;
    party_actor(s) = kNone;
  }
  member(s) = kNone;
  file_id(s) = kNone;
}

void field_party_close_up_slot(s32 slot) {
  const u32 s = static_cast<u32>(slot), n = s + 1;
  const s32 m = party_actor(n);
  if (m != kNone) libc_memcpy(sprite_block(s), sprite_block(n), kSpriteBlockBytes);
  file_id(s) = file_id(n);
  member(s) = member(n);
  party_actor(s) = m;
  if (m != kNone) {
    if (actor(m).sprite_source & kSourceBank) {
      recreate_bank_sprite(m);
    } else {
      create_party_block_sprite(m, s);
    }
  }
  member(n) = kNone;
  file_id(n) = kNone;
  party_actor(n) = kNone;
}

void field_party_record_slot_map(s32 slot) {
  if (!valid_slot(slot)) return;
  const u32 s = static_cast<u32>(slot);
  field_event_write_variable(record_variable(s, 0), static_cast<s32>(map_number()));
  field_event_write_variable(record_variable(s, 1), 0);
  field_event_write_variable(record_variable(s, 2), 0);
}

void field_party_record_slot_position(s32 slot) {
  if (!valid_slot(slot)) return;
  const u32 s = static_cast<u32>(slot);
  if (party_actor(s) == kNone) return;
  const FieldActor& a = actor(party_actor(s));
  const u32 w = (static_cast<u32>(a.layer) << kRecordLayerShift) | map_number();
  field_event_write_variable(record_variable(s, 0), static_cast<s32>(w));
  field_event_write_variable(record_variable(s, 1), a.position[0] >> 16);
  field_event_write_variable(record_variable(s, 2), a.position[2] >> 16);
}

void field_event_store_party_members() {
  for (u32 s = 0; s < kSlots; ++s)
    field_event_write_variable(kPartyMemberVariables + 2 * s, member(s));
}

// A negative slot (from a variable) binds nothing and only advances.
void field_event_become_party_slot() {
  s32 slot = field_event_read_imm_or_var(1);
  if (slot < 0) {
    field_script::advance(3);
    return;
  }
  if (slot > 1) slot = 2;
  const u32 s = static_cast<u32>(slot);
  const s32 c = field_script::current_index();
  stand_in_actor(s) = c;
  const s32 character = member(s);
  if (character == kNone || mode_get_character_gear_id(static_cast<u32>(character)) == 255) {
    field_event_show_first_sprite();
    field_script::advance(2);
    actor(c).layer_flags |= kLayerOwnSprite;
    return;
  }
  place_from_record(s, character);
  FieldActor& a = actor(c);
  a.flags |= kFlagTalkBlocked;
  a.layer_flags |= kLayerShownAsStandIn;
  field_script::advance(3);
}

void field_event_store_party_slot() {
  const s32 c = field_script::current_index();
  s32 found = kNone;
  for (u32 s = 0; s < kSlots && found == kNone; ++s) {
    if (party_actor(s) == c) found = static_cast<s32>(s);
  }
  field_event_write_variable(field_event_read_u16(1), found);
  field_script::advance(3);
}

// The actors already on the field keep their sprites until a command makes them again.
void field_event_switch_party_to_gears() {
  at<u32>(mode::kFieldMapId) |= kGearFileBits;
  mode_wait_for_disc_idle();
  mode_sync_party_files();
  mode_unpack_party_files();
  work().party_gear_mode = field_script::operand_byte(1);
  field_script::advance(2);
}

}  // extern "C"
