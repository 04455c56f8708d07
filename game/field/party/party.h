// The party in a field: the three slots with their party actors, counterpart actors, sprite
// blocks and file numbers, the slot records in the script variables, the follower trail, the
// member sprite a join reads, and the lookups every party command shares. The slot tables are
// the mode kernel's; the rest are field globals at their console addresses.
//
// The files: slots, party actors, sprite blocks and slot records in slots.cc, the follower trail
// in trail.cc, joining, leaving and the roster commands in membership.cc, the joined member's
// sprite in apply_sprite.cc, party characters on map actors in map_actors.cc, the character
// operand and slot lookups in character_lookup.cc, gathering in gathering.cc, gears boarded and
// left in gears.cc, character and gear values in values.cc, inventory and gold in inventory.cc.
#pragma once

#include "field/field.h"
#include "field/frame.h"
#include "field/global_addresses.h"
#include "field/map_load.h"
#include "field/script/script.h"
#include "mode/mode.h"
#include "runtime/memory.h"
#include "runtime/types.h"
#include "sprite/sprite.h"

namespace field_party {

constexpr u32 kSlots = 3;
constexpr s32 kNone = 255;
constexpr u32 kSpriteBlockBytes = 0x14000;
constexpr u16 kOwnerField = 8;

// The member sprite a join reads (field globals).
constexpr u32 kSpriteLoadBuffer = game_globals::field_sprite_load_buffer;  // pointer
// field::kPartySpriteLoadPending: s32, 255 none, 1 started.
constexpr u32 kSpriteLoadMember = game_globals::field_sprite_load_member;  // s32
constexpr u32 kSpriteLoadSlot = game_globals::field_sprite_load_slot;      // s32
constexpr s32 kLoadStarted = 1;

// Per character, its entry within the party range of the map's sprite bank (overlay data).
constexpr u32 kCharacterSpriteIds = game_globals::field_character_sprite_ids;  // u8[11]
constexpr u32 kCharacters = 11;

// The follower trail: 32 entries written downward from the write index (element 0 of the
// indices); elements 1 and 2 are the followers' read indices.
constexpr u32 kTrailRecords = game_globals::field_trail_records;  // FieldHistory[32]
constexpr u32 kTrailIndices = game_globals::field_trail_indices;  // s32[3]
constexpr u32 kTrailEntries = 32;
constexpr u32 kTrailMask = kTrailEntries - 1;
constexpr u32 kSlot1Behind = 10;  // the followers read this many entries behind the newest
constexpr u32 kSlot2Behind = 20;

// The map's sprite files in directory 4: character c's is file c + 5, gear g's file 21 + g (21
// for a character without gear).
constexpr u32 kSpriteDirectory = 4;
constexpr s32 kCharacterFileBase = 5;
constexpr s32 kGearFileBase = 21;
constexpr s32 kGearFileIdBase = kGearFileBase - kCharacterFileBase;  // 16

// The slot records: three script variables per slot (byte addresses).
constexpr u32 kSlotRecords = 42;
constexpr u32 kSlotRecordBytes = 6;
constexpr u32 kMapNumberMask = 0xFFF;
constexpr u32 kRecordLayerShift = 14;
constexpr u32 kPartyMemberVariables = 62;  // byte addresses 62, 64, 66

// `mode_field_map_id`'s gear-file bits; readers test the word's second byte above 63.
constexpr u32 kGearFileBits = 0xC000;
inline bool uses_gear_files() { return ((at<u32>(mode::kFieldMapId) >> 8) & 0xFF) > 63; }

// Overlay data the value, gear and gathering commands read: four masks over the party slots
// (bit s for slot s), chosen by a command's flag byte; the heading of each direction number.
constexpr u32 kSlotMasks = game_globals::field_slot_masks;            // u16[4]
constexpr u32 kDirectionTable = game_globals::field_direction_table;  // s16[8]
constexpr u32 kDirections = 8;

// Per slot, 1 when the board-or-leave routine handles it (mode kernel memory).
constexpr u32 kGearRefreshFlags = game_globals::field_gear_refresh_flags;  // s16[3]

// Character operands: 252 none, 253 to 255 the characters of slots 0 to 2.
constexpr s32 kCharacterNone = 252;
constexpr s32 kCharacterOfSlot0 = 253;

// One trail entry (72 bytes): the controlled actor's state as one motion update left it. The
// unnamed bytes are never written.
struct FieldHistory {
  u32 flags;
  u32 layer_flags;
  s16 position[3];  // whole units
  s16 unk0E;
  u16 model84;  // the sprite's ground
  s16 animation;
  s16 heading;  // 12 bits
  s16 triangle[4];
  u8 unk1E[2];
  s32 model_velocity[3];
  u8 unk2C[4];
  s32 motion[3];  // the actor's floor normal
  u8 unk3C[4];
  u32 floor_attribute;
  u8 layer;
  u8 unk45[3];
};
static_assert(sizeof(FieldHistory) == 72);
static_assert(__builtin_offsetof(FieldHistory, model_velocity) == 32);
static_assert(__builtin_offsetof(FieldHistory, floor_attribute) == 64);

// Typed slot tables (mode kernel memory, s32[3] each, 255 for none; the sprite blocks are
// pointers, the file ids disc file numbers less 5).
inline s32& member(u32 slot) { return at<s32>(mode::kPartyMembers + 4 * slot); }
inline s32& party_actor(u32 slot) { return at<s32>(field::kModePartyActors + 4 * slot); }
inline s32& stand_in_actor(u32 slot) { return at<s32>(field::kModePartyStandInActors + 4 * slot); }
inline u32& sprite_block(u32 slot) { return at<u32>(mode::kPartySpriteBlocks + 4 * slot); }
inline s32& file_id(u32 slot) { return at<s32>(mode::kPartyFileIds + 4 * slot); }
inline s32& trail_index(u32 slot) { return at<s32>(kTrailIndices + 4 * slot); }
inline FieldHistory& trail_entry(u32 k) {
  return at<FieldHistory>(kTrailRecords + sizeof(FieldHistory) * (k & kTrailMask));
}

inline GameData& game_data() { return folded<GameData>(at<u32>(mode::kGameCurrentData)); }
inline FieldWork& work() { return field::work(); }
inline s32 actor_count() { return at<s32>(field::kEventActorCount); }

// Descriptors and actors by index, with their sprites.
using field_script::actor;
using field_script::descriptor;
using field_script::descriptor_address;
inline Sprite& model_sprite(const FieldDescriptor& d) { return folded<Sprite>(d.model); }

// Bits the party commands set on the actors they make party actors, counterparts and followers.
constexpr u32 kFlagTalkBlocked = 0x20000;  // `flags`: no talking or touching
constexpr u32 kLayerTalkReady = 0x400;     // `layer_flags`
constexpr u32 kFlagBlockBits = FieldActor::kFlagBlockClasses;
constexpr u32 kBlockedByClass7 = 0x400;
constexpr u16 kDescriptorHidden = 0x20;

// The leader's flags: the controlled actor's bit set (0x4400), bit 0x80 clear.
inline void mark_controlled(FieldActor& a) { a.flags = (a.flags & ~0x4480u) | 0x4400u; }

// Every party command that gives an actor a sprite first makes its descriptor kind 4.
inline void make_moved_kind(FieldDescriptor& d) {
  d.flags = static_cast<u16>((d.flags & 0xF07F) | (FieldDescriptor::kKindMoved << 7));
}

// A mask bit of a character number on the 16-bit roster masks (the shift count modulo 32).
inline u16 character_bit(s32 character) {
  return static_cast<u16>(1u << (static_cast<u32>(character) & 31));
}

// The forms in which the party makes an actor's sprite.
void create_party_block_sprite(s32 index, u32 slot);  // kind 1, block of the slot
void create_set_sprite(s32 index, u32 slot);          // kind 2, block of the slot
void create_removal_sprite(s32 index);                // kind 1, block 0
void create_bank_sprite(s32 index, s32 entry);        // kind 0, entry of the map's sprite bank
void recreate_bank_sprite(s32 index);                 // the actor's own map-bank sprite again

// Makes actor `index` the interpreter's current actor (descriptor, actor, index).
void make_current(s32 index);

// The interpreter's state the party commands keep around running other actors' scripts.
struct InterpreterState {
  u32 descriptor;
  u32 actor;
  s32 index;
  u16 pc;
  s32 yield_requested;
  s32 batch_limit;
};
InterpreterState keep_interpreter();
void restore_interpreter(const InterpreterState& s);

// Refills the trail: all 32 entries the controlled actor's present state, every index 0.
void refill_trail();

// A join or leave that must wait runs again next frame: pc back onto the extended prefix.
inline void retry_extended() {
  field_script::current().pc = static_cast<u16>(field_script::current().pc - 1);
  field_script::yield_requested() = 1;
}

}  // namespace field_party

extern "C" {
// The character operand resolved (252 none, 253 to 255 the characters of slots 0 to 2), and the
// slot that holds a character (-1 when none; the search ends at the first empty slot).
s32 field_event_resolve_character(s32 value);
s32 field_party_find_character_slot(s32 character);

// The per-slot steps of the value commands: the member's gear HP added (up to its maximum) or
// taken (down to 1), its HP or EP reduced (down to 1), its EP restored (up to its maximum).
void field_party_add_gear_hp(s32 slot, s32 amount);
void field_party_take_gear_hp(s32 slot, s32 amount);
void field_party_reduce_slot_hp(s32 slot, s32 amount);
void field_party_reduce_slot_ep(s32 slot, s32 amount);
void field_party_restore_slot_ep(s32 slot, s32 amount);

// The inventory: an item number's category arrays (console addresses, 0 for a number past the
// last category) and the slot that holds it (-1 when none; 0 for a number past the last
// category).
u32 field_inventory_get_count_array(s32 number);
u32 field_inventory_get_id_array(s32 number);
s32 field_inventory_find_slot(s32 number);

// Gears: the member of a slot boards its gear (the current actor is the slot's counterpart) or
// leaves it; every slot whose refresh flag is 1 takes its in-gear byte's state (toggle 0) or
// changes state (toggle 1).
void field_party_board_gear(s32 slot);
void field_party_leave_gear(s32 slot);
void field_party_board_or_leave_gears(s32 toggle);

// Gathering: steers the slot's party actor toward (x, z) and puts it there on arrival, facing
// direction 0-7 or (255) the heading it turns to; 0 once arrived (or nothing to walk), -1 while
// still walking.
s32 field_party_walk_member_toward(s32 slot, s32 x, s32 z, s32 direction);

// Slots and party actors.
void field_party_alloc_sprite_blocks();
void field_party_free_sprite_blocks();
s32 field_party_find_free_slot(s32 character, u32 result);
void field_party_remove_slot_member(s32 slot);
void field_party_close_up_slot(s32 slot);
void field_party_record_slot_map(s32 slot);
void field_party_record_slot_position(s32 slot);
void field_event_store_party_members();

// The follower trail.
void field_record_movement_history(s32 index);
void field_party_place_at_controlled();

// Joining: starts reading the member's sprite file into a new heap buffer.
void field_party_read_member_sprite(s32 character, s32 slot);

// The field frame's follower stage: the followers replay the trail or settle on their idle
// animations.
void field_run_follower_stage();
}
