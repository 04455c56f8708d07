// The battle sprite commands that change how a sprite is drawn and the battle's drawing state
// (render bits, anchors and draw offset, part palettes, animations, the pause of the battle's
// sprites, the stage drawing over a saved background, the geometry offset), and the one-step
// state commands (flags, renderer turns and lights, the monitor's sprite, the slot mark, the
// rate from the camera range, the resource bound).
#include "battle/battle.h"
#include "battle/mode/event_script.h"
#include "battle/objects/object_life.h"
#include "battle/sprites/commands.h"
#include "battle/sprites/sprites.h"
#include "mode/global_addresses.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "sprite/sprite.h"
#include "system/geometry.h"

namespace battle_sprite_commands {
namespace {

using namespace sprite;

constexpr u32 kRenderNoView = 1u << 24, kRenderBit25 = 1u << 25, kRenderBit29 = 1u << 29;
constexpr u32 kRenderBit31 = 1u << 31;
constexpr u32 kOwnsChildren = 1u << 5;
constexpr u32 kMotionAlternate = 1u << 31;
constexpr u32 kFlagsBit1 = 1u << 1;
constexpr u32 kShareRate = 1u << 9;
constexpr u32 kFlagsScaleShiftThree = 3u << 8;
constexpr s32 kLeastRateRange = 513;
constexpr u32 kSlotMarkBase = 2;
constexpr u32 kAnchorCount = 8;
constexpr s32 kGeomX = 160, kGeomY = 112, kGeomLowY = 164;

void mark_dirty(Sprite& s) { s.render |= kRenderDirty; }

void clear_anchors(Sprite& s) {
  s.flags |= kFlagsKeepGroups;
  if (s.renderer == 0) return;
  SpriteRenderer& r = renderer_of(s);
  if (r.entries == 0) return;
  for (u32 n = 0; n < kAnchorCount; ++n)
    folded<SpriteRendererEntry>(r.entries + sizeof(SpriteRendererEntry) * n) = {};
  r.offset_x = 0;
  r.offset_y = 0;
}

// Buffer 0's background settings are saved; both buffers then start every frame from black.
void stage_drawing_off() {
  at<u8>(battle::kStageDrawingOff) = 1;
  BattleArea& area = battle::area();
  const DRAWENV& first = area.buffers[0].drawEnv;
  at<u8>(game_globals::battle_saved_background_flag) = first.isbg;
  u8* saved = &at<u8>(game_globals::battle_saved_background_color);
  saved[0] = first.r0;
  saved[1] = first.g0;
  saved[2] = first.b0;
  for (FrameBuffer& b : area.buffers) {
    b.drawEnv.isbg = 1;
    b.drawEnv.r0 = b.drawEnv.g0 = b.drawEnv.b0 = 0;
  }
}

void stage_drawing_on() {
  at<u8>(battle::kStageDrawingOff) = 0;
  const u8* saved = &at<u8>(game_globals::battle_saved_background_color);
  for (FrameBuffer& b : battle::area().buffers) {
    b.drawEnv.isbg = at<u8>(game_globals::battle_saved_background_flag);
    b.drawEnv.r0 = saved[0];
    b.drawEnv.g0 = saved[1];
    b.drawEnv.b0 = saved[2];
  }
}

// A slot byte past the slot sprites, or a slot without a sprite, starts nothing.
void animate_slot_sprite(u32 argument) {
  const u32 slot = operand(argument, 1);
  if (slot >= battle::kSlotCount) return;
  const u32 s = battle::area().sprites[slot];
  if (s != 0) sprite_start_animation(s, operand(argument, 0));
}

// A column sum past 63 spills into the row through the OR, as the console's does.
void shift_part_palettes(const Sprite& s, u32 argument) {
  const u32 n = (s.flags >> kFlagsPartCountShift) & 63;
  if (n == 0) return;
  const u32 dx = operand(argument, 0), dy = operand(argument, 1);
  const u32 parts = renderer_of(s).parts[1];
  for (u32 k = 0; k < n; ++k) {
    SpritePart& p = folded<SpritePart>(parts + sizeof(SpritePart) * k);
    p.clut = static_cast<u16>(((p.clut & 0x7FC0u) + dy * 64) | ((p.clut & 0x3Fu) + dx));
  }
}

void offset_from_anchor(Sprite& s, u32 argument) {
  if (s.renderer == 0 || (s.render & kRenderSidesMask) != kRenderSidesParts) return;
  SpriteRenderer& r = renderer_of(s);
  const u32 n = operand(argument, 0);
  if (r.entries == 0 || n >= kAnchorCount) return;
  const SpriteRendererEntry& e =
      folded<SpriteRendererEntry>(r.entries + sizeof(SpriteRendererEntry) * n);
  r.offset_y = e.dy;
  r.offset_x = e.dx;
}

void turn_renderer(Sprite& s, u32 angle, u32 argument) {
  if (s.renderer == 0) return;
  s16& a = folded<s16>(s.renderer + angle);
  a = static_cast<s16>(a + signed_operand(argument, 0));
  mark_dirty(s);
}

// The lights of a sprite without a renderer are left alone.
void light_vector(const Sprite& s, u32 member, bool add, u32 argument) {
  if (s.renderer == 0) return;
  const u32 out = s.renderer + member;
  if (add)
    battle_sprite_add_script_vector(out, argument);
  else
    battle_sprite_set_script_vector(out, argument);
}

void rate_from_camera_range(Sprite& s) {
  const s32 v = static_cast<s16>(at<u16>(game_globals::mode_battle_camera_range));
  if (v < kLeastRateRange) return;
  s.rate = static_cast<u16>(v);
  s.flags = (s.flags & ~kFlagsShiftMask) | kFlagsScaleShiftThree;
  mark_dirty(s);
}

void bind(u32 sprite, bool alternate) {
  Sprite& s = sprite_at(sprite);
  sprite_bind_resource(sprite, alternate ? s.resource : s.animations);
  set_bit(sprite_at(sprite).b0, kBoundAlternate, alternate);
}

// The executable's first word reads -1 while no development monitor is attached.
bool monitor_attached() { return at<s32>(mode::kExecutableFirstWord) != -1; }

}  // namespace

bool run_display_command(u32 sprite, u32 command, u32 argument) {
  Sprite& s = sprite_at(sprite);
  switch (command) {
    case 8:
      clear_anchors(s);
      return true;
    case 17:
      at<u8>(kBattleSpritesPaused) = 1;
      return true;
    case 18:
      stage_drawing_off();
      return true;
    case 19:
      at<u8>(kBattleSpritesPaused) = 0;
      return true;
    case 20:
      stage_drawing_on();
      return true;
    case 21:
      s.render |= kRenderNoView;
      return true;
    case 22:
      s.render |= kRenderBit25;
      return true;
    case 31:
      s.render &= ~kRenderNoGround;
      battle_sprite_update_ground(sprite);
      return true;
    case 38:
      animate_slot_sprite(argument);
      return true;
    case 39:
      shift_part_palettes(s, argument);
      return true;
    case 47:
      battle_request_single_action_start(sprite);
      return true;
    case 48:
      offset_from_anchor(s, argument);
      return true;
    case 49:
      SetGeomOffset(kGeomX, kGeomY);
      return true;
    case 50:
      SetGeomOffset(kGeomX, kGeomLowY);
      return true;
    case 51:
      if (s.animations != 0) sprite_start_animation(sprite, operand(argument, 0));
      return true;
    case 53:
      s.render |= kRenderSpreadGroups;
      return true;
    case 54:
      s.render &= ~kRenderSpreadGroups;
      return true;
    default:
      return false;
  }
}

bool run_state_command(u32 sprite, u32 command, u32 argument) {
  Sprite& s = sprite_at(sprite);
  switch (command) {
    case 55:
      at<u8>(battle::kImageUploadRequested) = 1;
      return true;
    case 57:
      return true;
    case 59:
      s.render |= kRenderBit29;
      return true;
    case 60:
      s.render &= ~kRenderBit29;
      return true;
    case 63:
      s.render |= kRenderNoGround;
      return true;
    case 66:
      s.motion &= ~kOwnsChildren;
      return true;
    case 67:
      s.render |= kRenderBit31;
      return true;
    case 68:
      if (monitor_attached()) at<u32>(game_globals::battle_sprite_for_debugger) = sprite;
      return true;
    case 69:
      if (monitor_attached()) at<u32>(game_globals::battle_sprite_for_debugger) = 0;
      return true;
    case 72:
      s.flags |= kFlagsScaleFirst;
      return true;
    case 73:
      turn_renderer(s, __builtin_offsetof(SpriteRenderer, angle_x), argument);
      return true;
    case 74:
      turn_renderer(s, __builtin_offsetof(SpriteRenderer, angle_y), argument);
      return true;
    case 75:
      turn_renderer(s, __builtin_offsetof(SpriteRenderer, angle_z), argument);
      return true;
    case 76:
      s.flags |= kFlagsBit1;
      return true;
    case 83:
      s.motion &= ~(kMirror | kFrameFlip);
      s.render &= ~(kRenderFlip | kRenderFlipY);
      return true;
    case 87:
      battle_set_object_drawing(1);
      return true;
    case 88:
      battle_set_object_drawing(0);
      return true;
    case 89:
      at<u8>(game_globals::battle_screen_fade_blocked) = 0;
      return true;
    case 90:
      at<u8>(game_globals::battle_screen_fade_blocked) = 1;
      return true;
    case 91:
      light_vector(s, __builtin_offsetof(SpriteRenderer, light_angles), false, argument);
      return true;
    case 92:
      light_vector(s, __builtin_offsetof(SpriteRenderer, light_colour), false, argument);
      return true;
    case 93:
      light_vector(s, __builtin_offsetof(SpriteRenderer, light_angles), true, argument);
      return true;
    case 94:
      light_vector(s, __builtin_offsetof(SpriteRenderer, light_colour), true, argument);
      return true;
    case 95:
      at<u8>(game_globals::battle_unread_sprite_slot_mark) = 1;
      return true;
    case 96:
      at<u8>(game_globals::battle_unread_sprite_slot_mark) =
          static_cast<u8>(slot_of(sprite) + kSlotMarkBase);
      return true;
    case 99:
      rate_from_camera_range(s);
      return true;
    case 100:
      s.b0 |= kShareRate;
      rate_from_camera_range(s);
      return true;
    case 102:
      at<u8>(game_globals::battle_camera_skip_gear_heights) = 1;
      return true;
    case 104:
      bind(sprite, (s.motion & kMotionAlternate) != 0);
      return true;
    case 105:
      bind(sprite, (s.b0 & kBoundAlternate) != 0);
      return true;
    default:
      return false;
  }
}

}  // namespace battle_sprite_commands
