// Joining and leaving the party: the join commands take the first free slot and start reading
// the member's sprite file (the apply command that follows finishes it), the leave command
// empties the member's slot and moves the later members up, and the roster commands set, clear
// and test the saved game's masks.
#include "dispatch/routines.h"
#include "field/party/party.h"
#include "field/view/audio.h"
#include "system/cd.h"
#include "system/clib.h"
#include "system/gpu.h"
#include "system/system.h"

using namespace field_party;

namespace {

constexpr u32 kReadWhole = 0x80;

bool running_per_frame() { return field_script::runs_per_frame() != 0; }

// Whether a join must wait: an earlier join not applied yet, or the music on the disc.
bool join_must_wait() {
  return at<s32>(field::kPartySpriteLoadPending) != kNone ||
         at<s32>(field_audio::kStreamRunning) != 0 || field_music_is_stream_or_disc_busy() != 0;
}

// The join of both forms, with its character read; `length` is the form's own length, and a
// join that adds nobody also skips the two bytes of the apply command after it.
void join(s32 character, u32 length) {
  cd_sync_reads(0);
  s32 slot = 0;
  if (field_party_find_free_slot(character, reinterpret_cast<u32>(&slot)) != 0) {
    game_data().joined |= character_bit(character);
    field_script::advance(length + 2);
    return;
  }
  game_data().inGear[slot] = 0;
  member(static_cast<u32>(slot)) = character;
  field_party_read_member_sprite(character, slot);
  field_script::advance(length);
}

// At map set-up only the tables move: slot n's member, block, file and in-gear byte to slot m.
void move_slot_tables(u32 n, u32 m) {
  GameData& g = game_data();
  libc_memcpy(sprite_block(m), sprite_block(n), kSpriteBlockBytes);
  member(m) = member(n);
  file_id(m) = file_id(n);
  g.inGear[m] = g.inGear[n];
  member(n) = kNone;
  file_id(n) = kNone;
  g.inGear[n] = 0;
}

void empty_slot_tables(u32 m) {
  member(m) = kNone;
  file_id(m) = kNone;
  game_data().inGear[m] = 0;
}

void leave_at_setup(u32 s) {
  if (s == 2) {
    empty_slot_tables(2);
  } else if (s == 1) {
    if (member(2) == kNone) {
      empty_slot_tables(1);
    } else {
      move_slot_tables(2, 1);
    }
  } else if (member(1) == kNone) {
    empty_slot_tables(0);
  } else {
    move_slot_tables(1, 0);
    if (member(2) != kNone) move_slot_tables(2, 1);
  }
}

void leave_in_frames(u32 s) {
  u8* in_gear = game_data().inGear;
  if (s == 0) in_gear[0] = in_gear[1];
  if (s <= 1) in_gear[1] = in_gear[2];
  in_gear[2] = 0;
  field_party_remove_slot_member(static_cast<s32>(s));
  for (u32 k = s; k < kSlots - 1; ++k) field_party_close_up_slot(static_cast<s32>(k));
  FieldWork& w = work();
  if (member(0) == kNone || party_actor(0) == kNone) {
    w.controlled = 0;
    return;
  }
  w.controlled = party_actor(0);
  mark_controlled(actor(party_actor(0)));
}

}  // namespace

extern "C" {

void field_party_read_member_sprite(s32 character, s32 slot) {
  at<s32>(kSpriteLoadSlot) = slot;
  at<s32>(kSpriteLoadMember) = character;
  cd_select_directory(kSpriteDirectory, 0);
  if (!running_per_frame()) cd_sync_reads(0);
  s32 file;
  if (!uses_gear_files()) {
    file = character + kCharacterFileBase;
    file_id(static_cast<u32>(slot)) = character;
  } else {
    const u8 gear = mode_get_character_gear_id(static_cast<u32>(character));
    file = gear == 255 ? kGearFileBase : kGearFileBase + gear;
    file_id(static_cast<u32>(slot)) = file - kCharacterFileBase;
  }
  const u32 buffer = heap_alloc(static_cast<u32>(cd_get_aligned_file_size(file)), 0);
  at<u32>(kSpriteLoadBuffer) = buffer;
  cd_read_file(file, buffer, 0, kReadWhole);
  if (!running_per_frame()) cd_sync_reads(0);
  at<s32>(field::kPartySpriteLoadPending) = kLoadStarted;
}

void field_event_join_party() {
  if (join_must_wait()) {
    retry_extended();
    return;
  }
  const s32 character = field_event_read_imm_or_var(1);
  if (character == kNone) {
    cd_sync_reads(0);
    field_script::advance(5);
    return;
  }
  join(character, 3);
}

void field_event_join_party_byte() {
  if (join_must_wait()) {
    retry_extended();
    return;
  }
  join(field_script::operand_byte(1), 2);
}

void field_event_leave_party() {
  if (at<s32>(field::kPartySpriteLoadPending) != kNone) {
    retry_extended();
    return;
  }
  _sync();
  const s32 character = field_event_resolve_character(field_script::operand_byte(1));
  const s32 s = field_party_find_character_slot(character);
  if (s >= 0) {
    if (running_per_frame()) {
      leave_in_frames(static_cast<u32>(s));
    } else {
      leave_at_setup(static_cast<u32>(s));
    }
  }
  field_script::advance(2);
}

void field_event_set_party_bit() {
  const s32 character = field_event_resolve_character(field_event_read_imm_or_var(1));
  if (character != kNone) game_data().available |= character_bit(character);
  field_script::advance(3);
}

void field_event_clear_party_bit() {
  const s32 character = field_event_resolve_character(field_event_read_imm_or_var(1));
  if (character != kNone) game_data().available &= static_cast<u16>(~character_bit(character));
  field_script::advance(3);
}

void field_event_set_party_lock() {
  const u8 mode = field_script::operand_byte(1);
  const s32 character = field_event_resolve_character(field_event_read_imm_or_var(2));
  if (character != kNone) {
    u16& locked = game_data().locked;
    locked = mode == 0 ? static_cast<u16>(locked | character_bit(character))
                       : static_cast<u16>(locked & ~character_bit(character));
  }
  field_script::advance(4);
}

void field_event_branch_unless_in_party() {
  const s32 character = field_script::operand_byte(1);
  for (u32 s = 0; s < kSlots; ++s) {
    if (member(s) == character) {
      field_script::advance(4);
      return;
    }
  }
  field_script::current().pc = field_event_read_u16(2);
}

}  // extern "C"
