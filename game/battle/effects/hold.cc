// The held band: the sprite kept where it stands, its motion collected as a scroll of copies of
// its frame repeated across the screen; and the frame bounds and copy queue the scrolling band
// shares.
#include "battle/effects/modules.h"
#include "dispatch/routines.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/gpu.h"

namespace {

using namespace sprite;
using namespace battle_modules;

constexpr s16 kBoxStart = 1024;
constexpr s32 kScreenRight = 320;
constexpr u32 kMostParts = kFlagsPartCountMask >> kFlagsPartCountShift;

HoldTask& hold_at(u32 task) { return folded<HoldTask>(folded<Task>(task).data); }

// The screen x of the band's probe point; false when the point leaves the vectors' range, which
// ends a sweep that would otherwise wrap around and never leave the screen.
bool probe(s32 x, s32 y, s32& screen_x) {
  if (x < -32768 || x > 32767) return false;
  SVECTOR p = {static_cast<s16>(x), static_cast<s16>(y), 0, 0};
  s32 screen = 0, interpolation = 0;
  u32 flag = 0;
  RotTransPers(address_of(&p), address_of(&screen), address_of(&interpolation), address_of(&flag));
  screen_x = static_cast<s16>(screen & 0xFFFF);
  return true;
}

}  // namespace

extern "C" {

void battle_module_hold_update(u32 task) {
  HoldTask& t = hold_at(task);
  Sprite& s = sprite_at(t.sprite);
  t.offset[0] += s.speed_x;
  t.offset[1] += s.speed_y;
  t.offset[2] += s.speed_z;
  s.x -= s.speed_x;
  s.y -= s.speed_y;
  s.z -= s.speed_z;
}

u32 battle_module_hold_get_cell_bounds(u32 sprite, u32 width, u32 height, u32 box) {
  const Sprite& s = sprite_at(sprite);
  s16* b = &at<s16>(box);  // top, left, bottom, right
  b[0] = b[1] = kBoxStart;
  b[2] = b[3] = -kBoxStart;
  const u32 count = part_count(s);
  const u32 parts = frame_parts(s);
  for (u32 i = 0; i < count; ++i) {
    qel_loop_poll();
    const SpritePart& p = folded<SpritePart>(parts + sizeof(SpritePart) * i);
    if (p.x < b[1]) b[1] = p.x;
    if (p.y < b[0]) b[0] = p.y;
    if (p.x + p.w > b[3]) b[3] = static_cast<s16>(p.x + p.w);
    if (p.y + p.h > b[2]) b[2] = static_cast<s16>(p.y + p.h);
  }
  at<s32>(width) = count == 0 ? -kBoxStart - b[1] : b[3] - b[1];
  at<s32>(height) = b[2] - b[0];
  return count;
}

void battle_module_hold_queue_cells(u32 parts, u32 count, s32 dx, s32 dy, s32 depth, u32 sprite) {
  // A frame has at most as many parts as its count field holds; more would wrap the room test.
  if (count == 0 || count > kMostParts || !queue_has_room(kCellBytes * count)) return;
  const u32 shift = coordinate_shift(sprite_at(sprite));
  for (u32 i = 0; i < count; ++i) {
    qel_loop_poll();
    const SpritePart& p = folded<SpritePart>(parts + sizeof(SpritePart) * i);
    const u32 packet = take_cell(p);
    SVECTOR c[4];
    cell_corners(p, dx, dy, shift, c);
    u32 flag = 0;
    project_cell(packet, c, flag);
    cell_texture(packet, p);
    AddPrim(ot_entry(depth), packet);
  }
}

// A frame without parts or not wider than nothing is not swept: the sweep would never leave the
// screen. It draws nothing.
void battle_module_hold_draw(u32 node) {
  const HoldTask& t = hold_at(node);
  const u32 sprite = t.sprite;
  const s32 depth = project_and_load(sprite);
  if (depth == 0) return;
  s32 width = 0, height = 0;
  s16 box[4] = {};
  const u32 count = battle_module_hold_get_cell_bounds(sprite, address_of(&width),
                                                       address_of(&height), address_of(&box[0]));
  if (count == 0 || width <= 0) return;
  const s32 top = box[0], left = box[1], right = box[3];
  const u32 parts = frame_parts(sprite_at(sprite));
  const s32 start = t.offset[0] >> 16, dy = t.offset[1] >> 16;
  s32 sx = start, screen_x = 0;
  if (probe(sx + left, top, screen_x) && screen_x <= kScreenRight) {
    do {
      qel_loop_poll();
      battle_module_hold_queue_cells(parts, count, sx, dy, depth, sprite);
      sx += width;
    } while (probe(sx + left, top, screen_x) && screen_x <= kScreenRight);
  }
  sx = start;
  if (!probe(sx + right, top, screen_x) || screen_x < 0) return;
  do {
    qel_loop_poll();
    battle_module_hold_queue_cells(parts, count, sx, dy, depth, sprite);
    const bool on = probe(sx - width + right, top, screen_x);
    sx -= width;
    if (!on) return;
  } while (screen_x >= 0);
}

}  // extern "C"
