// The scrolling band: the sprite pinned where the band started, its frame drawn as sixteen
// copies toward +x from its origin, scrolled by its speed and cut off left of the origin.
#include "battle/effects/modules.h"
#include "dispatch/routines.h"
#include "gte/gte.h"
#include "models/models.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/gpu.h"

namespace {

using namespace sprite;
using namespace battle_modules;

constexpr u32 kCopies = 16;
constexpr s32 kLastEntry = static_cast<s32>(kSpriteOtEntries) - 1;

ScrollTask& scroll_at(u32 task) { return folded<ScrollTask>(folded<Task>(task).data); }

// One copy at sx: parts wholly left of x 0 and those at a refused depth take their packet and
// stay unlinked; a part across x 0 is cut there, its texture squeezed into what remains.
void queue_copy(const Sprite& s, u32 parts, u32 count, s32 sx) {
  const u32 shift = coordinate_shift(s);
  const s32 ot_shift = at<s32>(models::kOtDepthShift) & 31;
  for (u32 i = 0; i < count; ++i) {
    qel_loop_poll();
    const SpritePart& p = folded<SpritePart>(parts + sizeof(SpritePart) * i);
    const u32 packet = take_cell(p);
    SVECTOR c[4];
    cell_corners(p, sx, 0, shift, c);
    if (c[1].vx < 0) continue;
    if (c[0].vx < 0) c[0].vx = c[3].vx = 0;
    u32 flag = 0;
    const s32 z = project_cell(packet, c, flag);
    const s32 depth = s.depth_bias + (z >> ot_shift);
    if ((flag & kBehind) != 0 || depth < 1 || depth > kLastEntry) continue;
    cell_texture(packet, p);
    AddPrim(ot_entry(depth), packet);
  }
}

}  // namespace

extern "C" {

void battle_module_scroll_update(u32 task) {
  ScrollTask& t = scroll_at(task);
  t.scroll -= sprite_at(t.sprite).speed;
}

void battle_module_scroll_draw(u32 node) {
  const ScrollTask& t = scroll_at(node);
  Sprite& s = sprite_at(t.sprite);
  s.x = t.anchor[0];
  s.y = t.anchor[1];
  s.z = t.anchor[2];
  s32 width = 0, height = 0;
  s16 box[4] = {};
  const u32 count = battle_module_hold_get_cell_bounds(t.sprite, address_of(&width),
                                                       address_of(&height), address_of(&box[0]));
  sprite_update_orientation(t.sprite);
  SpriteRenderer& r = renderer_of(s);
  r.translation[0] = s.x >> 16;
  r.translation[1] = s.y >> 16;
  r.translation[2] = s.z >> 16;
  MATRIX placed = {};
  CompMatrix(kViewMatrix, s.renderer + __builtin_offsetof(SpriteRenderer, matrix),
             address_of(&placed));
  set_rotation(address_of(&placed));
  qel_gte_SetTransMatrix(address_of(&placed));
  const u32 parts = frame_parts(s);
  s32 sx = qel_mips_rem(t.scroll >> 16, width) - width;
  for (u32 copy = 0; copy < kCopies; ++copy, sx += width) {
    qel_loop_poll();
    if (count != 0 && queue_has_room(kCellBytes * count)) queue_copy(s, parts, count, sx);
  }
}

}  // extern "C"
