// Party characters on map actors: the running actor shows a character and, when it is a member,
// becomes its slot's party actor (slot 0's also the controlled actor and the camera's), placed
// at the map's entrance; or it only takes a member's sprite.
#include "dispatch/routines.h"
#include "field/actors/actors.h"
#include "field/party/party.h"

using namespace field_party;

namespace {

constexpr u32 kBlockedByClass6 = 0x200;
constexpr u32 kFlagSpriteBits = 0x180;
constexpr u32 kSetSpriteBits = 0x100;
constexpr u8 kEntranceTable = 255;
constexpr u8 kFromVariable = 255;
constexpr u32 kEntranceVariable = 2;  // byte addresses of the variables the entrance reads
constexpr u32 kCameraDirectionVariable = 8;
constexpr u32 kActorDirectionVariable = 6;
constexpr u32 kEntranceBytes = 7;

// A character that is not a member: the actor shows block 0's sprite but is removed, and its
// run ends for this frame.
void remove_running_actor(s32 c) {
  create_removal_sprite(c);
  FieldActor& a = actor(c);
  a.flags |= FieldActor::kFlagScriptSuspended;
  field_script::yield_ends_run() = 1;
  field_script::yield_requested() = 1;
  a.layer_flags |= FieldActor::kLayerRemoved;
}

// The member's sprite: its slot's block, or in gear mode its entry of the map's sprite bank
// (exchanged with the counterpart's model while the member pilots its gear).
void show_member(s32 c, u32 s, s32 character) {
  FieldActor& a = actor(c);
  const s32 gear_mode = work().party_gear_mode;
  if (gear_mode == 0) {
    create_party_block_sprite(c, s);
    a.flags = (a.flags & ~kFlagBlockBits) | kBlockedByClass7;
    return;
  }
  create_bank_sprite(c, gear_mode + at<u8>(kCharacterSpriteIds + static_cast<u32>(character)));
  a.flags = (a.flags & ~kFlagBlockBits) | kBlockedByClass7;
  // Without a counterpart bound there is no model to exchange with.
  const s32 k = stand_in_actor(s);
  if (game_data().inGear[s] == 0 || k == kNone) return;
  FieldDescriptor& own = descriptor(c);
  FieldDescriptor& other = descriptor(k);
  const u32 model = own.model;
  own.model = other.model;
  other.model = model;
  a.flags = (a.flags & ~kFlagBlockBits) | kBlockedByClass6;
}

u8 entrance_byte(u32 n, u32 offset) { return field_script::code_byte(kEntranceBytes * n + offset); }
// The entrance's x and z are halfwords; whole-unit coordinates are signed.
s16 entrance_half(u32 n, u32 offset) {
  return static_cast<s16>(entrance_byte(n, offset) | entrance_byte(n, offset + 1) << 8);
}
u32 direction(u8 recorded, u32 variable) {
  return recorded == kFromVariable ? static_cast<u32>(field_event_read_variable(variable))
                                   : recorded;
}

// The map's entrance record the variable at byte address 2 chooses: the actor's layer and spot,
// the camera's direction and the actor's.
void place_at_entrance(FieldActor& a) {
  if (field_script::code_byte(0) != kEntranceTable) return;
  const u32 n = static_cast<u32>(field_event_read_variable(kEntranceVariable)) & 0xFFFF;
  a.layer = entrance_byte(n, 5);
  field_event_place_actor_on_floor(entrance_half(n, 1), entrance_half(n, 3));
  const u32 v = ((direction(entrance_byte(n, 6), kCameraDirectionVariable) + 4) & 7) * 512;
  FieldView& view = field::view();
  view.heading_angles.vy = static_cast<s16>(v);
  view.heading = v;
  view.heading_high = static_cast<s32>(v << 16);
  const u32 h =
      (((direction(entrance_byte(n, 7), kActorDirectionVariable) + 6) & 7) * 512) | 0x8000;
  a.heading = a.heading_goal = a.facing = static_cast<s16>(h);
}

}  // namespace

extern "C" {

void field_event_become_party_character() {
  const s32 character = field_event_resolve_character(field_event_read_imm_or_var(1));
  const s32 s = field_party_find_character_slot(character);
  const s32 c = field_script::current_index();
  FieldActor& a = actor(c);
  a.party_character = static_cast<s16>(character);
  make_moved_kind(descriptor(c));
  if (s < 0) {
    remove_running_actor(c);
  } else {
    const u32 slot = static_cast<u32>(s);
    if (slot == 0) {
      work().controlled = c;
      work().camera_actor = static_cast<u16>(c);
      mark_controlled(a);
    }
    party_actor(slot) = c;
    show_member(c, slot, character);
    descriptor(c).flags &= static_cast<u16>(~kDescriptorHidden);
    place_at_entrance(a);
    field_event_sync_actor_position();
    a.layer_flags &= ~FieldActor::kLayerDefaultSprite;
  }
  a.flags |= kFlagTalkBlocked;
  a.layer_flags |= kLayerTalkReady;
  field_script::advance(3);
}

// The actor takes the sprite only: it does not become the slot's party actor.
void field_event_set_party_sprite() {
  const s32 character = field_event_resolve_character(field_event_read_imm_or_var(1));
  const s32 s = field_party_find_character_slot(character);
  const s32 c = field_script::current_index();
  make_moved_kind(descriptor(c));
  if (s < 0) {
    remove_running_actor(c);
  } else {
    create_set_sprite(c, static_cast<u32>(s));
    descriptor(c).flags &= static_cast<u16>(~kDescriptorHidden);
    field_event_sync_actor_position();
    FieldActor& a = actor(c);
    a.flags = (a.flags & ~kFlagSpriteBits) | kSetSpriteBits;
  }
  field_script::advance(3);
}

}  // extern "C"
