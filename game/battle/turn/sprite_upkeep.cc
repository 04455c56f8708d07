// The end of every turn puts each combatant on foot back in order: sprites left in a hit or
// fall pose get up, sprites knocked away walk home, everyone faces the other side, the newly
// defeated are knocked down, each sprite takes the pose of its shown condition, and the effect
// sprites that mark three statuses come and go with them. Slots shown by their gear are left to
// the gear's own model.
#include "battle/hud/hud.h"
#include "battle/objects/objects.h"
#include "battle/resolve/resolve.h"
#include "battle/turn/turn.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "runtime/runtime.h"
#include "sprite/sprite.h"
#include "system/task.h"

namespace battle {
namespace {

// Works on the sprites in two waiting passes and one final pass. get_up and walk_home each start
// animations for all the slots concerned and then wait for them to settle together, so the final
// pass reads poses and positions that have come to rest. That pass goes slot by slot through
// facing, knocking down, condition pose and status marks. foot_sprite filters out gear slots and
// empty ones, and condition 8 exempts a slot from every pose change driven by its condition.
constexpr u32 kLeavesPoseAlone = 8;
constexpr u32 kConditions = 9;
constexpr s8 kFallen = 21;
constexpr s32 kGettingUp = 16;
constexpr s32 kWalking = 3;
constexpr u16 kOwnIdle = 1;
constexpr u32 kHitPoses = 0x20C0A0;  // animations 5, 7, 14, 15 and 21
constexpr s32 kHomeSlack = 8;
constexpr u32 kWalkHome = 0x40;
constexpr u32 kAnimationByte = 175;
constexpr u32 kIdleByte = 176;
constexpr u32 kSequencerMarks = 12;
constexpr u32 kEffectChildFlags = 0x100;
// The status marks shown by effect sprites: mark bit and effect sprite id.
constexpr struct {
  u16 bit;
  u32 id;
} kMarkSprites[] = {{0x2000, 9}, {0x4000, 10}, {0x8000, 11}};

Sprite& sprite_of(u32 sprite) { return folded<Sprite>(sprite); }
s8 animation_of(u32 sprite) { return folded<s8>(sprite + kAnimationByte); }
u32 sprite_bit(u32 sprite) { return 1u << sprite_slot(sprite); }
// Anything outside 0 to 8 becomes 8, so the pose table is read only with conditions 0 to 7.
u32 condition_of(u32 slot) {
  const u32 c = battle_status_get_shown_condition(static_cast<u8>(slot));
  return c < kConditions ? c : kLeavesPoseAlone;
}
u16 condition_animation(u32 condition) { return at<u16>(kConditionAnimations + 2 * condition); }
// The sprite a slot on foot shows, or 0.
u32 foot_sprite(u32 slot) { return slot_record(slot).gear != 0 ? 0 : area().sprites[slot]; }

void get_up() {
  for (u32 k = 0; k < kSlotCount; ++k) {
    const u32 sprite = foot_sprite(k);
    if (sprite == 0) continue;
    const u32 condition = condition_of(k);
    if (condition == kLeavesPoseAlone) continue;
    const s8 a = animation_of(sprite);
    // The range test must come first, because a negative or large animation number would be an
    // invalid shift. Animation 14 finds its bit set and goes on; animation 16 does not.
    if (a < 0 || a > kFallen || (kHitPoses >> a & 1) == 0) continue;
    // A pose that is also the right one for the condition stays, so a sprite meant to lie down is
    // not raised.
    if (a == static_cast<s16>(condition_animation(condition))) continue;
    sprite_start_animation(sprite, kGettingUp);
    u16& down = at<u16>(kKnockedDownMask);
    down = static_cast<u16>(down & ~sprite_bit(sprite));
  }
  battle_wait_sprites_settled();
}

s32 distance(s32 a, s32 b) { return a > b ? a - b : b - a; }

void walk_home() {
  for (u32 k = 0; k < kSlotCount; ++k) {
    const u32 sprite = foot_sprite(k);
    if (sprite == 0 || condition_of(k) == kLeavesPoseAlone) continue;
    if (animation_of(sprite) == kFallen) continue;
    Sprite& s = sprite_of(sprite);
    const BattleSlot& home = slot_record(k);
    // Sprite positions carry 16 fraction bits, dropped by the shift before comparing. A sprite 8
    // units off on an axis stays put; 9 units off on either axis sends it walking.
    const s32 home_x = static_cast<u16>(home.x), home_z = static_cast<u16>(home.z);
    if (distance(s.x >> 16, home_x) <= kHomeSlack && distance(s.z >> 16, home_z) <= kHomeSlack) {
      continue;
    }
    s.motion |= kWalkHome;
    s.target_x = home.x;
    s.target_z = home.z;
    s.target_y = 0;
    sprite_start_animation(sprite, kWalking);
  }
  battle_wait_sprites_settled();
}

void take_condition_pose(u32 slot, u32 sprite) {
  const u32 condition = condition_of(slot);
  if (condition == kLeavesPoseAlone) return;
  s32 w = condition_animation(condition);
  // Entry value 1 stands for the sprite's own idle animation, so it is replaced before the
  // comparison with the pose now playing.
  if (w == kOwnIdle) w = folded<s8>(sprite + kIdleByte);
  if (w == kFallen && (at<u16>(kSlotsCountingWhileDown) & sprite_bit(sprite)) == 0) return;
  // Starting only on a difference keeps a running pose from jumping back to its beginning.
  if (slot_record(slot).hidden == 0 && w != animation_of(sprite)) sprite_start_animation(sprite, w);
}

// Packs scattered status bits into one word: 0x0800 in w124 becomes 0x2000, while 0x1000 and
// 0x2000 in w128 become 0x8000 and 0x4000. The eight element bits land in bits 5 to 12, clear of
// those three. A set top bit in w124 yields no marks, so shown ones are taken down.
u16 status_marks(u32 slot) {
  const CharacterRecord& p = combatant(slot).pilot;
  const u16 w124 = p.statusWords[1], w128 = p.statusWords[3];
  if (static_cast<s16>(w124) < 0) return 0;
  const u32 elements = (p.statusWords[9] | p.statusWords[10]) >> 8 & 0xFF;
  return static_cast<u16>((w128 >> 13 & 1) << 14 | (w128 >> 12 & 1) << 15 | (w124 >> 11 & 1) << 13 |
                          elements << 5);
}

void add_effect_sprite(u32 sprite, u32 id) {
  const u32 resource = folded<SpriteImage>(sprite::kSharedSource).animation_table;
  if (resource == 0) return;
  u8& new_tasks = at<u8>(task::kNewTasksActive);
  // The switch is off only while the child is created, then gets its former value back, even when
  // creation fails.
  const u8 kept = new_tasks;
  new_tasks = 0;
  const u32 header = resource + folded<u16>(resource + 2 + 2 * id);
  const u32 child = sprite_create_child(sprite, header, sprite::kSharedSource);
  if (child != 0) {
    folded<u8>(child + kAnimationByte) = static_cast<u8>(id);
    sprite_of(child).partner = sprite;
  }
  new_tasks = kept;
  if (child != 0) sprite_of(child).b0 |= kEffectChildFlags;
}

void show_status_marks(u32 slot, u32 sprite) {
  const u16 marks = status_marks(slot);
  const u32 sequencer = sprite_of(sprite).sequencer;
  u16 old = 0;
  // The sequencer remembers last turn's marks. Without one, old stays 0, and the search for an
  // existing effect sprite is what prevents duplicates.
  if (sequencer != 0) {
    u16& shown = folded<u16>(sequencer + kSequencerMarks);
    old = shown;
    shown = marks;
  }
  for (const auto& m : kMarkSprites) {
    if ((marks & m.bit) == 0 || (old & m.bit) != 0) continue;
    if (sprite_of(sprite).animations == 0) continue;
    if (battle_find_or_destroy_effect_sprites(sprite, m.id, 0) != 0) continue;
    add_effect_sprite(sprite, m.id);
  }
  for (const auto& m : kMarkSprites) {
    if ((old & m.bit) != 0 && (marks & m.bit) == 0) {
      battle_find_or_destroy_effect_sprites(sprite, m.id, 1);
    }
  }
}

}  // namespace
}  // namespace battle

using namespace battle;

extern "C" void battle_tidy_sprites_at_turn_end() {
  battle_update_alive_mask();
  battle_publish_panel_refresh_flags();
  get_up();
  walk_home();
  for (u32 k = 0; k < kSlotCount; ++k) {
    // Goes through every sprite, gear slots included, once the walking has settled.
    if (const u32 sprite = area().sprites[k]) sprite_of(sprite).motion &= ~kWalkHome;
  }
  for (u32 v = 0; v < kSlotCount; ++v) {
    const u32 sprite = foot_sprite(v);
    if (sprite == 0) continue;
    if (animation_of(sprite) != kFallen) battle_slot_sprite_face_side(static_cast<u8>(v));
    battle_knock_down_slots();
    take_condition_pose(v, sprite);
    show_status_marks(v, sprite);
    qel_loop_poll();
  }
}
