// The battle sprite task's callbacks: the script tick and move (twice for a double-step sprite),
// the projection through the battle camera into the sprite ordering table, and the release of
// the sprite's model packets, owned tasks and block. A set pause byte freezes all three's work.
#include "system/task.h"

#include "battle/battle.h"
#include "battle/sprites/sprites.h"
#include "gte/gte.h"
#include "models/models.h"
#include "runtime/memory.h"
#include "sprite/sprite.h"
#include "system/geometry.h"
#include "system/system.h"

namespace {

using namespace sprite;

constexpr u32 kBehindView = 1u << 15;

bool paused() { return at<u8>(kBattleSpritesPaused) != 0; }

void tick_and_move(u32 sprite) {
  sprite_vm_tick(sprite);
  sprite_move(sprite);
}

}  // namespace

bool battle_sprites::project_through_camera(u32 sprite, s32& depth) {
  const Sprite& s = sprite_at(sprite);
  SVECTOR position{static_cast<s16>(s.x >> 16), static_cast<s16>(s.y >> 16),
                   static_cast<s16>(s.z >> 16), 0};
  set_rotation(battle::kCameraMatrix);
  qel_gte_SetTransMatrix(battle::kCameraMatrix);
  u32 screen = 0, flag = 0;
  s32 interpolation = 0;
  depth = RotTransPers(address_of(&position), address_of(&screen), address_of(&interpolation),
                       address_of(&flag));
  return (flag & kBehindView) == 0;
}

extern "C" {

void battle_sprite_task_update(u32 node) {
  if (paused()) return;
  const u32 sprite = folded<Task>(node).data;
  tick_and_move(sprite);
  if ((sprite_at(sprite).motion & kDoubleStep) != 0) tick_and_move(sprite);
}

void battle_sprite_task_draw(u32 node) {
  if (paused()) return;
  const u32 sprite = folded<Task>(node).data;
  s32 depth = 0;
  Sprite& t = sprite_at(sprite);
  if (!battle_sprites::project_through_camera(sprite, depth)) {
    t.depth = 0;
    return;
  }
  const s32 index = t.depth_bias + (depth >> at<s32>(models::kOtDepthShift));
  t.depth = static_cast<s16>(index);
  if (index < 1 || index >= static_cast<s32>(kSpriteOtEntries)) return;
  sprite_draw(sprite, at<u32>(kSpriteOt) + 4 * static_cast<u32>(index));
}

void battle_sprite_task_destroy(u32 task) {
  const u32 sprite = folded<Task>(task).data;
  const Sprite& s = sprite_at(sprite);
  if (s.renderer != 0) {
    const u32 packets = renderer_of(s).parts[0];
    if (packets != 0) heap_free(packets);
  }
  task_destroy_owned_by(task);
  sprite_remove_pending(sprite);
  task_unlink_draw_node(task + task::kDrawNodeOffset);
  task_unlink_main_node(task);
  heap_free(task);
}

}  // extern "C"
