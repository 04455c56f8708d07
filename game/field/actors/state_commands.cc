// The actors' state commands: disable, enable, show and remove actors, their flag words, talk and
// touch blocks, the link actor, off-screen update, motion divisor, the field's jump and tween
// settings, and the actor block (a file of extra animations for the running actor's sprite).
#include "dialogue/field_dialogue.h"
#include "dispatch/routines.h"
#include "field/actors/actors.h"
#include "field/global_addresses.h"
#include "field/script/script.h"
#include "field/view/audio.h"
#include "system/cd.h"
#include "system/system.h"

using field_script::advance;
using field_script::current;
using field_script::current_index;
using field_script::operand_byte;

namespace {

constexpr u16 kDescriptorDisabled = 0x20;
constexpr u32 kFlagHidden = 0x1;
constexpr u32 kFlagTalkTouchBlocked = 0x20000;
constexpr u32 kFlagTouchBlocked = 0x800000;
constexpr u32 kLayerOffscreenUpdate = 0x400;
constexpr u32 kLayerSpriteHidden = 0x2000000;
constexpr s16 kNoAnimation = 255;
constexpr u32 kMotionDivisorShift = 7;
constexpr u32 kMotionDivisorBits = 0xFFF;
constexpr s16 kNoBlock = -1;
constexpr s32 kFirstBlockFile = 1914;
constexpr u32 kBlockDirectory = 4;
constexpr u32 kBlockSlack = 8;
constexpr s32 kBlockReadFlags = 128;

s32& block_loading() { return at<s32>(field::kActorBlockLoading); }

// The actor the byte at pc + 1 names, or none for an empty party slot.
s32 named_actor() { return field_event_read_actor_index(1); }
bool named(s32 index) { return index != field::kNoActor; }

void set_flags(u32 set, u32 clear, u32 length) {
  FieldActor& a = current();
  a.flags = (a.flags & ~clear) | set;
  advance(length);
}

// Extended commands that wait move pc back onto the extended prefix.
void stay_extended() { advance(static_cast<u32>(-1)); }

// Each operand bit of the flags command and the `flags` bit it rewrites.
struct FlagBit {
  u32 operand, flag;
};
constexpr FlagBit kFlagBits[] = {{0x01, 0x80}, {0x04, 0x20}, {0x08, 0x10},
                                 {0x10, 0x08}, {0x20, 0x04}, {0x40, 0x8000000}};
constexpr u32 kRewrittenFlags = 0x080000BC;

}  // namespace

void field_actors::clear_own_window() {
  s32 k = 0;
  if (field_event_find_own_window(address_of(&k)) == 0) {
    field_dialogue::dialogue_window(static_cast<u32>(k)).cleared = 0;
  }
}

extern "C" {

void field_event_disable_actor() {
  const s32 i = named_actor();
  if (named(i)) field_script::descriptor(i).flags |= kDescriptorDisabled;
  advance(2);
}

void field_event_disable_self() {
  field_script::descriptor(current_index()).flags |= kDescriptorDisabled;
  advance(1);
}

void field_event_enable_actor() {
  const s32 i = named_actor();
  if (named(i)) {
    FieldActor& a = field_script::actor(i);
    if ((a.layer_flags & FieldActor::kLayerRemoved) == 0) {
      field_script::descriptor(i).flags &= ~kDescriptorDisabled;
      a.layer_flags &= ~kLayerSpriteHidden;
    }
  }
  advance(2);
}

void field_event_enable_self() {
  field_script::descriptor(current_index()).flags &= ~kDescriptorDisabled;
  FieldActor& a = current();
  a.current_animation = kNoAnimation;
  a.layer_flags &= ~kLayerSpriteHidden;
  advance(1);
}

void field_event_show_actor() {
  const s32 i = named_actor();
  if (named(i)) field_script::actor(i).flags &= ~kFlagHidden;
  advance(2);
}

void field_event_remove_actor() {
  const s32 i = named_actor();
  if (named(i)) {
    FieldActor& a = field_script::actor(i);
    a.flags |= kFlagHidden;
    a.layer_flags |= FieldActor::kLayerRemoved;
    field_script::descriptor(i).flags |= kDescriptorDisabled;
    field_actors::clear_own_window();
  }
  advance(2);
}

void field_event_set_actor_flags() {
  const u32 v = static_cast<u32>(field_event_read_imm_or_var(1));
  u32 set = 0;
  for (const FlagBit& b : kFlagBits) {
    if (v & b.operand) set |= b.flag;
  }
  set_flags(set, kRewrittenFlags, 3);
}

void field_event_set_flag_bits() {
  const u8 mode = operand_byte(1);
  const u32 m = field_event_read_u16(2);
  FieldActor& a = current();
  if (mode < 8) {
    u32& word = (mode & 2) ? a.layer_flags : a.flags;
    const u32 bits = (mode & 1) ? m << 16 : m;
    word = (mode & 4) ? word & ~bits : word | bits;
  }
  advance(4);
}

void field_event_block_talk_touch() { set_flags(kFlagTalkTouchBlocked, 0, 1); }
void field_event_block_touch() { set_flags(kFlagTouchBlocked, 0, 1); }
void field_event_unblock_talk_touch() { set_flags(0, kFlagTalkTouchBlocked, 1); }
void field_event_unblock_touch() { set_flags(0, kFlagTouchBlocked, 1); }

void field_event_set_link_actor() {
  const s32 i = named_actor();
  if (named(i)) current().link_actor = static_cast<u8>(i);
  advance(2);
}

void field_event_clear_link_actor() {
  current().link_actor = FieldActor::kNoActor;
  advance(1);
}

void field_event_set_offscreen_update() {
  FieldActor& a = current();
  const u8 b = operand_byte(1);
  if (b == 0) a.layer_flags &= ~kLayerOffscreenUpdate;
  if (b == 1) a.layer_flags |= kLayerOffscreenUpdate;
  advance(2);
}

void field_event_set_motion_divisor() {
  const s32 v = field_event_read_imm_or_var(1);
  current().motion_divisor = static_cast<u16>(v);
  Sprite& s = field_actors::sprite_of(field_script::descriptor(current_index()));
  s.motion = (s.motion & ~(kMotionDivisorBits << kMotionDivisorShift)) |
             ((static_cast<u32>(v) & kMotionDivisorBits) << kMotionDivisorShift);
  advance(3);
}

void field_event_set_jump_mode() {
  FieldWork& w = field::work();
  w.jump_mode = static_cast<s16>(field_event_read_imm_or_var(1));
  w.animation_mode = static_cast<s16>(field_event_read_imm_or_var(3));
  w.repeat_delay = static_cast<s16>(field_event_read_imm_or_var(5));
  w.repeat_remaining = 0;
  advance(7);
}

void field_event_set_tween_slots() {
  field::work().tween_slot_count = static_cast<s16>(field_event_read_imm_or_var(1));
  advance(3);
}

// Only one block load is outstanding in the whole field: a later one waits until it is applied.
void field_event_load_actor_block() {
  field_script::yield_requested() = 1;
  if (block_loading() != 0 || at<s32>(field_audio::kStreamRunning) != 0 ||
      field_music_is_stream_or_disc_busy() != 0) {
    stay_extended();
    return;
  }
  FieldActor& a = current();
  if (a.actor_block_file != kNoBlock) {
    heap_free(a.actor_block);
    a.actor_block_file = kNoBlock;
  }
  const s32 f = field_event_read_imm_or_var(1) + kFirstBlockFile;
  cd_select_directory(kBlockDirectory, 0);
  const u32 size = static_cast<u32>(cd_get_aligned_file_size(f));
  a.actor_block_file = static_cast<s16>(f);
  a.actor_block = heap_alloc(size + kBlockSlack, 0);
  cd_read_file(f, a.actor_block, 0, kBlockReadFlags);
  if (field_script::runs_per_frame() == 0) cd_sync_reads(0);
  block_loading() = 1;
  advance(3);
}

// Without a loaded block (none yet, or freed, which keeps the stale pointer) nothing is handed
// to the sprite; the load still counts as applied, or a freed load would hold every later one.
void field_event_apply_actor_block() {
  field_script::yield_requested() = 1;
  if (field_music_is_stream_or_disc_busy() != 0) {
    stay_extended();
    return;
  }
  block_loading() = 0;
  const FieldActor& a = current();
  if (a.actor_block_file != kNoBlock) {
    sprite_set_alternate_resource(field_script::descriptor(current_index()).model, a.actor_block);
  }
  advance(1);
}

void field_event_free_actor_block() {
  field_script::yield_requested() = 1;
  FieldActor& a = current();
  if (a.actor_block_file != kNoBlock) {
    heap_free(a.actor_block);
    a.actor_block_file = kNoBlock;
  }
  advance(1);
}

}  // extern "C"
