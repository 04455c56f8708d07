// The streak and the parent line: draw callbacks that turn a sprite into one flat line, back
// along its velocity or to its parent, with a mode packet for its blend.
#include "battle/effects/effects.h"
#include "dispatch/routines.h"
#include "gte/gte.h"
#include "models/models.h"
#include "runtime/memory.h"
#include "sprite/sprite.h"
#include "system/geometry.h"
#include "system/gpu.h"

namespace {

using namespace sprite;

constexpr u32 kLineBytes = 16, kModeBytes = 8;
constexpr u32 kNoView = 1u << 24;  // in `render`: the streak is in screen space
constexpr u32 kBlendField = 31;    // a `render` low byte above this has a blend
constexpr u32 kTexturePageCommand = 0xE1000000;

SVECTOR whole_position(const Sprite& s) {
  return {static_cast<s16>(s.x >> 16), static_cast<s16>(s.y >> 16), static_cast<s16>(s.z >> 16), 0};
}

s32 project(SVECTOR& v, u32 screen) {
  s32 interpolation = 0;
  u32 flag = 0;
  return RotTransPers(address_of(&v), screen, address_of(&interpolation), address_of(&flag));
}

// Projects both ends into a line packet and links it, with the blend's mode packet after it; the
// far end is the parent's position, or the streak's tail back along the velocity.
void draw_line(u32 sprite, u32 matrix, const Sprite* parent) {
  Sprite& s = sprite_at(sprite);
  if (s.frame != 0) return;
  if (!queue_has_room(kLineBytes)) return;
  const u32 line = queue_take(kLineBytes);
  SVECTOR near = whole_position(s);
  set_rotation(matrix);
  qel_gte_SetTransMatrix(matrix);
  const s32 depth = project(near, line + 8) >> (at<s32>(models::kOtDepthShift) & 31);
  s.depth = static_cast<s16>(depth);
  SVECTOR far = near;
  if (parent != nullptr) {
    far = whole_position(*parent);
  } else {
    const s32 n = (s.height + 8) & 31;
    far.vx = static_cast<s16>(near.vx - (s.speed_x >> n));
    far.vy = static_cast<s16>(near.vy - (s.speed_y >> n));
    far.vz = static_cast<s16>(near.vz - (s.speed_z >> n));
  }
  project(far, line + 12);
  at<u8>(line + 3) = 3;
  at<u32>(line + 4) = at<u32>(sprite + __builtin_offsetof(Sprite, red));
  // The projected depth can pass the table's end: such a line is not linked.
  if (depth < 0 || depth >= static_cast<s32>(kSpriteOtEntries)) return;
  const u32 entry = at<u32>(kSpriteOt) + 4 * static_cast<u32>(depth);
  AddPrim(entry, line);
  const u32 low = s.render & 0xFF;
  if (!queue_has_room(kModeBytes) || low <= kBlendField) return;
  const u32 mode = queue_take(kModeBytes);
  at<u8>(mode + 3) = 1;
  at<u32>(mode + 4) = kTexturePageCommand | ((low + 96) & 0x60);
  AddPrim(entry, mode);
}

}  // namespace

extern "C" {

void battle_streak_draw(u32 node) {
  const u32 sprite = folded<Task>(node).data;
  const Sprite& s = sprite_at(sprite);
  draw_line(sprite, (s.render & kNoView) != 0 ? battle_effects::kScreenSpaceMatrix : kViewMatrix,
            nullptr);
}

// A sprite without a parent has no far end: it draws nothing.
void battle_parent_line_draw(u32 node) {
  const u32 sprite = folded<Task>(node).data;
  const u32 parent = sprite_at(sprite).parent;
  if (parent == 0) return;
  draw_line(sprite, kViewMatrix, &sprite_at(parent));
}

}  // extern "C"
