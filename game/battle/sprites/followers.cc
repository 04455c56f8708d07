// The object follower: a slot sprite without images for a combatant that is a battle object. It
// keeps to the root of the slot's object, can run a script like any battle sprite, and takes the
// object's height and a drawing depth each frame without drawing anything. Its destroy is also
// every two-node task's default one.
#include "battle/battle.h"
#include "battle/objects/object_life.h"
#include "battle/objects/objects.h"
#include "battle/sprites/sprites.h"
#include "models/models.h"
#include "runtime/memory.h"
#include "sprite/sprite.h"
#include "system/geometry.h"
#include "system/system.h"
#include "system/task.h"

namespace {

using namespace battle_sprites;
using namespace sprite;

// The kind is a four-bit field in bits 13 to 16, and 0x8000 sets it to 4.
constexpr u32 kKindBits = 0x1E000;
constexpr u32 kFollowerKind = 0x8000;
constexpr u16 kFollowerWord82 = 8192;
constexpr s16 kFollowerScale = 8192;  // twice the natural size

u32 slot_of(const Sprite& s) { return (s.motion & kBattleSlotMotion) << 2 | s.frame_bits >> 30; }
u32 object_of(u32 slot) { return at<u32>(battle::kObjects + 4 * slot); }

void tick_and_move(u32 sprite) {
  sprite_vm_tick(sprite);
  sprite_move(sprite);
}

void take_height(Sprite& s, u32 slot) {
  const u16 h = static_cast<u16>(battle_get_object_height(slot));
  s.height = h;
  s.extent_depth = h >> 1;
}

}  // namespace

extern "C" {

// Does nothing for a slot out of range or one that already has a sprite, so a repeated call leaves
// the first follower in place.
void battle_object_follower_create(s32 slot) {
  if (slot < 0 || slot >= static_cast<s32>(battle::kSlotCount)) return;
  const u32 s = static_cast<u32>(slot);
  BattleArea& area = battle::area();
  if (area.sprites[s] != 0) return;
  // Cleared while the task is allocated and the sprite set up, then put back to its former value
  // near the end.
  u8& new_tasks_active = at<u8>(task::kNewTasksActive);
  const u8 saved = new_tasks_active;
  new_tasks_active = 0;
  // One block holds the main node, the draw node and the sprite itself, which is why a single free
  // releases all three.
  const u32 block = task_alloc_two_node_task(kSpriteTaskBytes, 0, kFollowerUpdate, kFollowerDraw,
                                             kFollowerDestroy);
  const u32 sprite = block + kSpriteInTask;
  // Both nodes carry the sprite's address, because update is handed the main node and draw the
  // draw node.
  folded<Task>(block).data = sprite;
  folded<Task>(block + task::kDrawNodeOffset).data = sprite;
  sprite_reset_defaults(sprite);
  sprite_attach_inline_storage(sprite);
  Sprite& sp = sprite_at(sprite);
  sp.flags = (sp.flags & ~kKindBits) | kFollowerKind;
  sp.block = block;
  sp.render &= ~kRenderSidesMask;
  sp.frame_bits &= ~kSequencerOwned;
  SpriteSequencer& sequencer = folded<SpriteSequencer>(sp.sequencer);
  sequencer.word8 = 0;
  sequencer.value = 0;
  sp.x = shifted(area.slots[s].x, 16);
  sp.z = shifted(area.slots[s].z, 16);
  sp.y = 0;
  sp.height = static_cast<u16>(battle_get_object_height(s));
  sp.gravity_scale = static_cast<s16>(kFollowerWord82);
  sp.extent_depth = sp.height >> 1;
  sprite_set_scale(sprite, kFollowerScale);
  sp.image = kSharedSource;
  area.sprites[s] = sprite;
  area.tasks[s] = block;
  sp.resource = 0;
  sp.animations = 0;  // what marks a follower among the slot sprites
  new_tasks_active = saved;
  // The slot is split for slot_of to join again: slot 6 leaves 2 in the top two bits of frame_bits
  // and 1 in motion, and 1 << 2 | 2 gives 6.
  sp.frame_bits = (sp.frame_bits & ~kBattleSlotFrameBits) | (s & 3) << 30;
  sp.motion = (sp.motion & ~kBattleSlotMotion) | (s >> 2 & 3);
}

void battle_object_follower_update(u32 task) {
  const u32 sprite = folded<Task>(task).data;
  const u32 object = object_of(slot_of(sprite_at(sprite)));
  if (object == 0) return;
  // A script whose countdown is already zero when the frame starts is dropped before it can tick.
  if (sprite_at(sprite).countdown == 0) sprite_at(sprite).script = 0;
  if (sprite_at(sprite).script != 0) {
    tick_and_move(sprite);
    // The flag is read after the first tick, so a script that sets it there gets its second step
    // in the same frame.
    if ((sprite_at(sprite).motion & kDoubleStep) != 0) tick_and_move(sprite);
  }
  const ModelPart& root = battle_objects::part(folded<BattleObject>(object).hierarchy);
  // Written after the script has moved the sprite, so the root's position wins over any movement
  // from the script.
  Sprite& s = sprite_at(sprite);
  s.x = shifted(root.translation[0], 16);
  s.y = shifted(root.translation[1], 16);
  s.z = shifted(root.translation[2], 16);
}

void battle_object_follower_draw(u32 node) {
  const u32 sprite = folded<Task>(node).data;
  take_height(sprite_at(sprite), slot_of(sprite_at(sprite)));
  s32 z = 0;
  Sprite& t = sprite_at(sprite);
  if (!project_through_camera(sprite, z)) {
    // A failed projection leaves depth 0 rather than last frame's value.
    t.depth = 0;
    return;
  }
  // The mask keeps the shift count within 0 to 31, the range defined for a 32-bit value.
  const u32 shift = static_cast<u32>(at<s32>(models::kOtDepthShift)) & 31;
  t.depth = static_cast<s16>((z >> shift) + static_cast<u16>(t.depth_bias));
}

// Both nodes lie inside the block, so they must leave their lists before the memory is freed.
void battle_object_follower_destroy(u32 task) {
  task_unlink_draw_node(task + task::kDrawNodeOffset);
  task_unlink_main_node(task);
  heap_free(task);
}

}  // extern "C"
