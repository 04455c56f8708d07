// The battle menu run's doubles, for a module with the real frame loop, loads, action list,
// menu, resolution and sprite animation starts: the sprite scripts (an animation the real start
// began runs for some frames, a walk leg for others, counted once a frame in the frame's
// pending-frames step, firing the sprite's completion callback when it ends) and the sprite's
// facing, the battle sprites' walking and facing routines that set the menu's states as their
// own would, the command file's single actions, the camera's and the HUD's calls the menu
// makes, and the suite's extra entries.
// Its cells lie outside the console's memory map beside the loads suite's, as the real heap
// takes the whole of RAM.
#include "battle/ai/ai.h"
#include "battle/battle.h"
#include "battle/hud/hud.h"
#include "battle/mode/event_script.h"
#include "battle/resolve/resolve.h"
#include "battle/scene/scene.h"
#include "battle/turn/turn.h"
#include "runtime/memory.h"
#include "sprite/sprite.h"
#include "system/system.h"
#include "tests/battle/loads/battle_loads_ids.h"
#include "tests/battle/menu/battle_menu_sprite_doubles.h"

using namespace battle_loads_test;

namespace {

u32& cell(u32 address) { return at<u32>(address); }
using battle_menu_doubles::menu;
using battle_menu_doubles::sprite_of;

// The menu's state at every frame's scripts, each change once.
void note_state() {
  const BattleMenu* m = menu();
  const u32 state = m == nullptr ? 0xFFFFFFFF : static_cast<u32>(m->state);
  const u32 n = cell(kMenuStatesSeen);
  if (n != 0 && cell(kMenuStates + 4 * (n - 1)) == state) return;
  if (n >= kMenuStatesCapacity) return;
  cell(kMenuStates + 4 * n) = state;
  cell(kMenuStatesSeen) = n + 1;
}

// An animation the real start began runs for its frames.
void step_sprites() {
  for (u32 s = 0; s < battle::kSlotCount; ++s) {
    const u32 sprite = battle::area().sprites[s];
    if (sprite == 0) continue;
    Sprite& p = sprite_of(sprite);
    if ((p.frame_bits & sprite::kStateMask) >> sprite::kStateShift == sprite::kStateStarted) {
      p.frame_bits &= ~sprite::kStateMask;
      p.countdown = static_cast<u16>(cell(kAnimationFrames));
    }
    battle_menu_doubles::step_sprite(p);
  }
}

}  // namespace

extern "C" {

// The frame's pending-frames step stands for the sprite scripts.
void sprite_build_pending_frames() {
  note_state();
  step_sprites();
}

void sprite_set_facing(u32 sprite, s16 facing) { sprite_of(sprite).facing = facing; }

// The text of an enemy's name.
u32 text_get_resource_entry(u32 table, u32 n) { return table + 16 * n; }
s32 window_render_text_line(u32, u32, s16, u32 plane) { return 40 + static_cast<s32>(plane); }

// The battle sprites' walks and facings.
void battle_walk_next_path_point(u32 sprite) {
  battle_menu_doubles::start_walk(sprite, battle::kMenuWalking, 2, cell(kWalkFrames));
}
void battle_walk_beside_target(u32 sprite, u32) {
  battle_menu_doubles::start_walk(sprite, battle::kMenuBesideTarget, 3, cell(kWalkFrames));
}
void battle_sprite_arrive_at_target(u32 sprite, u32) {
  battle_menu_set_state(battle::kMenuEvents);
  sprite_start_animation(sprite, 1);
}
void battle_face_first_target(u32 sprite) { battle_menu_doubles::face_first_target(sprite); }
void battle_sprites_face_each_other(u32, u32) {}
void battle_slot_sprite_face_side(u8) {}
void battle_wait_sprites_settled() {}
s32 battle_get_ground_distance(s32 a, s32 b) { return battle_menu_doubles::ground_distance(a, b); }
void battle_sprite_update_ground(u32 sprite) { sprite_of(sprite).ground = 7; }
u32 battle_plan_approach_route(u8, u8) { return 0; }

// The camera.
void battle_camera_start_move(s32) {}
void battle_camera_frame_slots(s32) {}
void battle_camera_set_framing_pitch() {}
void battle_camera_set_resume_mode(s32) {}

// The HUD.
u32 qel_adapt_battle_menu_set_acting_slot(u32 slot) {
  const u32 sprite = battle::area().sprites[slot % battle::kSlotCount];
  if (BattleMenu* m = menu()) {
    m->slot = static_cast<s32>(slot);
    m->sprite = sprite;
  }
  return sprite;
}
void battle_upload_image_and_wait(u32, u32) {}
void battle_total_popup_hide() {}
void battle_ammo_window_release(u8) {}
void battle_area_event_run_control(u32, u32) {}

// The command file's single actions: started on the acting sprite itself, its first animation
// of the alternate resource.
void battle_request_single_action_start(u32) { at<s32>(battle::kSingleActionStartRequest) = 1; }
void battle_single_action_set_actor(u32 sprite) { cell(kSingleActor) = sprite; }
void battle_single_action_load_during_motion(u32, u32) {}
u32 battle_start_command_file_once() { return 0x1234; }
u32 battle_single_action_start() {
  if (cell(kSingleActor) != 0) sprite_start_animation(cell(kSingleActor), -1);
  return 1;
}
void battle_area_event_step_gear() {}
s32 battle_knock_down_slots() { return 0; }
void battle_start_object_script_on_own_stack(u32, u32, u32) {}

// Every slot's sprite on its home point, its slot number in its motion and frame bits, with an
// image record, a sequencer whose record names a command file (the members' one, the others'
// another) and one animation resource
// of sixteen empty animations; the turn state in a block of its own.
void place_sprites(u32 member_file, u32 enemy_file) {
  constexpr u32 kAnimations = 16;
  const u32 resource = heap_alloc(16 + 2 + 2 * kAnimations + 8, 0);
  const u32 table = resource + 16;
  const u32 entry = table + 2 + 2 * kAnimations;
  folded<u32>(resource + 4) = table - resource;
  folded<u32>(resource + 8) = entry - resource;
  folded<u32>(resource + 12) = entry - resource;
  folded<u16>(table) = 0;
  for (u32 a = 0; a < kAnimations; ++a)
    folded<u16>(table + 2 + 2 * a) = static_cast<u16>(entry - table);
  for (u32 k = 0; k < 8; ++k) folded<u8>(entry + k) = 0;
  if (at<u32>(battle::kTurnState) == 0) {
    const u32 turn = heap_alloc(sizeof(TurnState), 0);
    for (u32 k = 0; k < sizeof(TurnState); ++k) folded<u8>(turn + k) = 0;
    at<u32>(battle::kTurnState) = turn;
  }
  for (u32 s = 0; s < battle::kSlotCount; ++s) {
    const u32 sprite = heap_alloc(sizeof(Sprite), 0);
    const u32 image = heap_alloc(sizeof(SpriteImage), 0);
    const u32 sequencer = heap_alloc(64, 0);
    for (u32 k = 0; k < sizeof(Sprite); ++k) folded<u8>(sprite + k) = 0;
    for (u32 k = 0; k < sizeof(SpriteImage); ++k) folded<u8>(image + k) = 0;
    for (u32 k = 0; k < 64; ++k) folded<u8>(sequencer + k) = 0;
    folded<u32>(sequencer) = s < 3 ? member_file : enemy_file;
    Sprite& p = sprite_of(sprite);
    const BattleSlot& home = battle::area().slots[s];
    p.x = static_cast<s32>(static_cast<u32>(static_cast<u16>(home.x)) << 16);
    p.z = static_cast<s32>(static_cast<u32>(static_cast<u16>(home.z)) << 16);
    p.motion = s >> 2;
    p.frame_bits = (s & 3) << 30;
    p.image = image;
    p.sequencer = sequencer;
    p.animations = resource;
    p.resource = resource;
    p.b0 = 9;
    battle::area().sprites[s] = sprite;
  }
}

// A module built on this one adds its own entries here.
__attribute__((weak)) u32 battle_menu_run_more(u32) { return 0xFFFFFFFF; }

// The suite's entries.
u32 battle_loads_run_more(u32 entry) {
  const u32* args = &at<u32>(kArgs);
  switch (entry) {
    case kPlaceSprites:
      place_sprites(args[0], args[1]);
      return 0;
    case kPlayActionList:
      battle_action_list_play(static_cast<u8>(args[0]));
      return 0;
    case kOpenTurn:
      battle_menu_open_turn(0, static_cast<s32>(args[0]), static_cast<s32>(args[1]),
                            static_cast<s32>(args[2]));
      return 0;
    case kCancelTurn:
      battle_cancel_turn();
      return 0;
    case kCommitAction:
      battle::turn_state().stepCommand = static_cast<u8>(args[3]);
      battle_commit_action(static_cast<u8>(args[0]), static_cast<u16>(args[1]),
                           static_cast<u16>(args[2]));
      return 0;
  }
  return battle_menu_run_more(entry);
}

}  // extern "C"
