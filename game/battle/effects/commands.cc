// The sprite commands that attach effects: trails, links, the streak, parent-line, orbit and
// unlit-model redirections of the sprite's own nodes, the resident module's tasks and their
// removal, and the camera moves framing the acting sprite's or the partner's slot.
#include "battle/sprites/commands.h"

#include "battle/effects/effects.h"
#include "battle/effects/modules.h"
#include "battle/scene/scene.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "sprite/sprite.h"
#include "system/task.h"

namespace {

using namespace sprite;
using namespace battle_modules;
using battle_sprite_commands::operand;
using battle_sprite_commands::relative_block;
using battle_sprite_commands::signed_operand;
using battle_sprite_commands::slot_bit;

constexpr u32 kUnlitModelDraw = 0x80025A88;
constexpr u8 kLineColourFlags = 0x40;
constexpr u32 kSpinBytes = sizeof(SpinTask), kHoldBytes = sizeof(HoldTask);
constexpr u32 kScrollBytes = sizeof(ScrollTask);
// Each link found is destroyed, so the main list runs out of them; the bound only guards a
// destroy that leaves its task linked.
constexpr u32 kMostLinks = 4096;

u32 draw_node(const Sprite& s) { return s.block + task::kDrawNodeOffset; }

void redirect_to_line(u32 sprite, u32 routine) {
  Sprite& s = sprite_at(sprite);
  s.frame = 1;
  task_set_draw_callback(draw_node(s), routine);
  s.colour_flags = kLineColourFlags;
}

// A band task owned by the sprite's task, which now owns children and so ends it with itself.
u32 start_band(u32 sprite, u32 bytes, u32 draw) {
  Sprite& s = sprite_at(sprite);
  const u32 block = task_alloc_two_node_task(bytes, s.block, kBandUpdate, draw, 0);
  if (block != 0) s.motion |= kOwnsChildren;
  return block;
}

}  // namespace

extern "C" {

void battle_sprite_command_start_trail(u32 sprite, u32 argument) {
  sprite_alloc_group_entries(sprite);
  battle_trail_start(sprite, sprite_vm_resolve_variable(sprite, argument));
}

void battle_sprite_command_stop_trail(u32 sprite, u32) {
  const u32 t = task_find_owned_with_update(sprite_at(sprite).block, battle_effects::kTrailUpdate);
  if (t != 0) end_task(t);
}

void battle_sprite_command_start_link(u32 sprite, u32 argument) {
  battle_link_start(sprite, operand(argument, 0));
}

void battle_sprite_command_clear_links(u32, u32) {
  for (u32 n = 0; n < kMostLinks; ++n) {
    qel_loop_poll();
    const u32 t = task_find_by_update();
    if (t == 0) return;
    end_task(t);
  }
}

void battle_sprite_command_draw_as_streak(u32 sprite, u32) {
  redirect_to_line(sprite, battle_effects::kStreakDraw);
}

void battle_sprite_command_frame_acting_slot(u32, u32) {
  battle_camera_start_move(static_cast<s32>(slot_bit(at<u32>(game_globals::battle_acting_sprite))));
}

void battle_sprite_command_frame_partner_slot(u32 sprite, u32) {
  battle_camera_start_move(static_cast<s32>(slot_bit(sprite_at(sprite).partner)));
}

void battle_sprite_command_start_waving_strips(u32 sprite, u32 argument) {
  const u32 p = relative_block(argument);
  const u32 block =
      task_alloc_two_node_task(kSpinBytes, sprite_at(sprite).block, kSpinUpdate, kSpinDraw, 0);
  if (block == 0) return;
  SpinTask& t = folded<SpinTask>(block);
  t.sprite = sprite;
  t.phase = operand(p, 0) << 4;
  t.amplitude = operand(p, 1);
  t.amplitude_step = signed_operand(p, 2) * 8;
  t.phase_step = operand(p, 3) * 8;
  t.phase_step_growth = signed_operand(p, 4) * 8;
  t.phase_speed = operand(p, 5);
}

void battle_sprite_command_destroy_owned_tasks(u32 sprite, u32) {
  task_destroy_owned_by(sprite_at(sprite).block);
}

void battle_sprite_command_draw_line_to_parent(u32 sprite, u32) {
  redirect_to_line(sprite, battle_effects::kParentLineDraw);
}

void battle_sprite_command_orbit(u32 sprite, u32) {
  Sprite& s = sprite_at(sprite);
  s.frame = 1;
  task_set_draw_callback(s.block, battle_effects::kOrbitUpdate);
}

void battle_sprite_command_start_hold_module(u32 sprite, u32) {
  const u32 block = start_band(sprite, kHoldBytes, kHoldDraw);
  if (block == 0) return;
  HoldTask& t = folded<HoldTask>(block);
  t.sprite = sprite;
  t.offset[0] = t.offset[1] = t.offset[2] = 0;
}

void battle_sprite_command_start_scroll_module(u32 sprite, u32) {
  const u32 block = start_band(sprite, kScrollBytes, kScrollDraw);
  if (block == 0) return;
  const Sprite& s = sprite_at(sprite);
  ScrollTask& t = folded<ScrollTask>(block);
  t.sprite = sprite;
  t.scroll = t.unused_3c[0] = t.unused_3c[1] = 0;
  t.anchor[0] = s.x;
  t.anchor[1] = s.y;
  t.anchor[2] = s.z;
}

void battle_sprite_command_draw_as_unlit_model(u32 sprite, u32) {
  task_set_draw_callback(draw_node(sprite_at(sprite)), kUnlitModelDraw);
}

}  // extern "C"
