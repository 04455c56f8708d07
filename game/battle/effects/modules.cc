// What the effect modules share: a task's end through its own destroy word, the depth and
// matrices a band or strip column is drawn with, and the copies' packets.
#include "battle/effects/modules.h"

#include "dispatch/dispatchers.h"
#include "gte/gte.h"
#include "models/models.h"
#include "runtime/memory.h"
#include "system/gpu.h"

namespace battle_modules {

using namespace sprite;

namespace {

constexpr u32 kNoView = 1u << 24;       // in `render`: drawn under the renderer's own matrix
constexpr u32 kFrontmost = 1u << 25;    // with kNoView: at the table's last entry
constexpr u32 kParentDepth = 1u << 29;  // drawn at the parent's depth
constexpr s32 kLastEntry = static_cast<s32>(kSpriteOtEntries) - 1;
// The packet's length without its 4-byte tag, in words: (40 - 4) / 4.
constexpr u8 kCellWords = 9;

// Entry 0 is refused as well, which leaves 0 free to mean "draw nothing" in what project_and_load
// answers.
bool in_table(s32 depth) { return depth >= 1 && depth <= kLastEntry; }

// The mask keeps the shift count within 0 to 31, as a 32-bit shift requires.
s32 ot_shift() { return at<s32>(models::kOtDepthShift) & 31; }

}  // namespace

void end_task(u32 task) { qel_icall_void_i32_6a4c9609(folded<Task>(task).destroy, task); }

s32 project_and_load(u32 sprite) {
  Sprite& s = sprite_at(sprite);
  SVECTOR at_sprite = {static_cast<s16>(s.x >> 16), static_cast<s16>(s.y >> 16),
                       static_cast<s16>(s.z >> 16), 0};
  s32 screen = 0, interpolation = 0;
  u32 flag = 0;
  set_rotation(kViewMatrix);
  qel_gte_SetTransMatrix(kViewMatrix);
  const s32 z = RotTransPers(address_of(&at_sprite), address_of(&screen),
                             address_of(&interpolation), address_of(&flag));
  // With a shift of 2, a z of 400 and a bias of -4 the depth is 96. A point behind the screen gets
  // 0, which the table test below refuses.
  s.depth = (flag & kBehind) != 0 ? 0 : static_cast<s16>(s.depth_bias + (z >> ot_shift()));
  if ((s.render & kNoView) == 0) {
    // The parent's depth is taken as it stands in its record, not projected here, so this flag
    // needs a sprite with a parent.
    const s32 depth = (s.render & kParentDepth) != 0 ? sprite_at(s.parent).depth : s.depth;
    if (!in_table(depth)) return 0;
    sprite_set_draw_matrix(sprite);
    return depth;
  }
  // From here the renderer's matrix replaces the view loaded above. Its translation is the whole
  // part of the 16.16 position, and the projected z no longer counts: the bias alone is the depth.
  sprite_update_orientation(sprite);
  SpriteRenderer& r = renderer_of(s);
  r.translation[0] = s.x >> 16;
  r.translation[1] = s.y >> 16;
  r.translation[2] = s.z >> 16;
  const u32 matrix = s.renderer + __builtin_offsetof(SpriteRenderer, matrix);
  set_rotation(matrix);
  qel_gte_SetTransMatrix(matrix);
  const s32 depth = (s.render & kFrontmost) != 0 ? kLastEntry : s.depth_bias;
  return in_table(depth) ? depth : 0;
}

// Takes queue space without a test, so the caller checks the room for its cells first.
u32 take_cell(const SpritePart& part) {
  const u32 packet = queue_take(kCellBytes);
  at<u8>(packet + 3) = kCellWords;
  at<u32>(packet + 4) = part.colour;
  at<u16>(packet + 14) = part.clut;
  at<u16>(packet + 22) = part.tpage;
  return packet;
}

void cell_corners(const SpritePart& part, s32 dx, s32 dy, u32 shift, SVECTOR (&c)[4]) {
  s32 left = part.x, right = part.x + part.w, top = part.y, bottom = part.y + part.h;
  if ((part.flags & kPartSwapColumns) != 0) {
    const s32 t = left;
    left = right;
    right = t;
  }
  if ((part.flags & kPartSwapRows) != 0) {
    const s32 t = top;
    top = bottom;
    bottom = t;
  }
  // The corners run round the outline from the top left. A part at x -8, 16 wide, gives -8, 8, 8,
  // -8, or 8, -8, -8, 8 with its columns swapped; dx is added after the swap, so mirroring does
  // not turn the offset.
  const s32 xs[4] = {left, right, right, left}, ys[4] = {top, top, bottom, bottom};
  for (u32 i = 0; i < 4; ++i) {
    c[i].vx = static_cast<s16>(shifted(xs[i] + dx, shift));
    c[i].vy = static_cast<s16>(shifted(ys[i] + dy, shift));
    c[i].vz = 0;
  }
}

void cell_texture(u32 packet, const SpritePart& part) {
  // The last texel inside the part: u 240 with width 16 gives 255, where 256 would wrap to 0 in a
  // byte.
  const u8 u1 = static_cast<u8>(part.u + part.w - 1), v1 = static_cast<u8>(part.v + part.h - 1);
  at<u8>(packet + 12) = part.u;
  at<u8>(packet + 13) = part.v;
  at<u8>(packet + 20) = u1;
  at<u8>(packet + 21) = part.v;
  at<u8>(packet + 28) = part.u;
  at<u8>(packet + 29) = v1;
  at<u8>(packet + 36) = u1;
  at<u8>(packet + 37) = v1;
}

s32 project_cell(u32 packet, SVECTOR (&c)[4], u32& flag) {
  s32 interpolation = 0;
  flag = 0;
  // POLY_FT4 wants its corners row by row, so the last two trade places; in outline order the quad
  // would cross itself.
  return RotAverage4(address_of(&c[0]), address_of(&c[1]), address_of(&c[2]), address_of(&c[3]),
                     packet + 8, packet + 16, packet + 32, packet + 24, address_of(&interpolation),
                     address_of(&flag));
}

}  // namespace battle_modules
