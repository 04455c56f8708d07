// The scene hooks test module's doubles of the sprite routines: the draw matrix only disturbs
// the coprocessor and the corner buffer, and the part drawers project each part's four corners
// and link one quad per part into the sprite packet queue, as the console's drawers do.
#include "hooks/scene.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "scene_hooks_ids.h"
#include "sprite/sprite.h"

using namespace scene_hooks_test;
using namespace scene::alternative;

namespace {

constexpr u32 kPacketBytes = 40;

// A projection record of a corner, as the geometry library would write it.
u32 project_corner(s32 x, s32 y) {
  const u32 count = at<u32>(scene::kProjectionCount);
  const u32 record = scene::kProjections + (count & scene::kRingMask) * scene::kProjectionBytes;
  const u32 sxy = (static_cast<u32>(x) & 0xFFFF) | static_cast<u32>(y) << 16;
  at<u32>(record) = sxy;
  at<u32>(record + 4) = 100;
  at<s32>(record + 8) = x << 16;
  at<s32>(record + 12) = y << 16;
  at<u32>(record + 28) = count;  // marks which record was copied
  at<u32>(0x7000000C) = at<u32>(0x70000010);
  at<u32>(0x70000010) = at<u32>(0x70000014);
  at<u32>(0x70000014) = count + 1;
  at<u32>(scene::kProjectionCount) = count + 1;
  return sxy;
}

void draw_parts(u32 sprite, u32 ot_entry) {
  const u32 renderer = folded<u32>(sprite + 0x20);
  const u32 parts = folded<u32>(renderer + 44);
  const u32 count = (folded<u32>(sprite + 0x40) >> 2) & 0x3F;
  for (u32 k = 0; k < count; k++) {
    const s32 px = folded<s16>(parts + 24 * k);
    const s32 py = folded<s16>(parts + 24 * k + 2);
    const u32 packet = folded<u32>(sprite::kQueueNextFree);
    folded<u32>(packet + 4) = 0x2C808080;
    for (u32 i = 0; i < 4; i++) {
      folded<u32>(packet + 8 + 8 * i) = project_corner(px + 16 * (i & 1), py + 16 * (i >> 1));
      folded<u32>(packet + 12 + 8 * i) = 0x1000 * k + i;
    }
    qel_asm_link_9_words(ot_entry, packet);
    const u32 steer = at<u32>(kDrawerLinks);
    if (steer == 1) {
      const u32 link = scene::kLinks + (at<u32>(scene::kLinkCount) & 0xFFFF) * 16;
      at<u32>(link) = (packet + 8) & 0xFFFFFF;
      at<u32>(link + 4) = folded<u32>(packet + 8) + 1;
      at<u32>(link + 8) = at<u32>(scene::kProjectionCount);
      at<u32>(link + 12) = 7;
      at<u32>(scene::kLinkCount) += 1;
    } else if (steer == 2) {
      folded<u32>(packet + 8) += 1;
    }
    folded<u32>(sprite::kQueueNextFree) = packet + kPacketBytes;
  }
}

}  // namespace

extern "C" {

// Facing picks the step bits from the facing's eighth of a turn.
void sprite_set_facing(u32 sprite, s16 facing) {
  at<s32>(kFacingGiven) = facing;
  const u32 step = (static_cast<u32>(facing) >> 9) & 7;
  folded<u32>(sprite + 168) = (folded<u32>(sprite + 168) & ~(7u << 17)) | step << 17;
}

void sprite_build_frame(u32, s32 frame, u32) { at<s32>(kFrameBuilt) = frame; }

void qel_original_sprite_set_draw_matrix(u32) {
  at<u32>(scene::kGteRegisters + 4 * 32) = 0xDEAD;
  at<u32>(scene::kGteRegisters + 4 * 12) = 0xBEEF;
  for (u32 i = 0; i < 32; i++) folded<u8>(sprite::kQuadCorners + i) = 0x77;
}

void qel_original_sprite_draw_parts(u32 sprite, u32 ot_entry) {
  at<u32>(kDrawnWith) = 0;
  draw_parts(sprite, ot_entry);
}

void qel_original_sprite_draw_parts_cut_below(u32 sprite, u32 ot_entry, s32 cut) {
  at<u32>(kDrawnWith) = 1;
  at<s32>(kDrawnCut) = cut;
  draw_parts(sprite, ot_entry);
}

void qel_original_sprite_draw_parts_cut_above(u32 sprite, u32 ot_entry, s32 cut) {
  at<u32>(kDrawnWith) = 2;
  at<s32>(kDrawnCut) = cut;
  draw_parts(sprite, ot_entry);
}

}  // extern "C"
