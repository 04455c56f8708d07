// The world map's terrain triangle drawer with its wide-view reveal, and the pieces of the cloud
// pass that re-emit clouds beyond the console's 320 x 216 picture.
#include "gte/gte.h"
#include "hooks/reveals.h"
#include "runtime/memory.h"

namespace {

using namespace gte;
using scene::wide_view;

constexpr u32 kNclip = 0x1400006;
constexpr u32 kProjectionError = 0x80000000;
// Depths from here on are not drawn, so the slot index depth >> 4 ends at 239 (3839 >> 4).
constexpr s32 kTooFar = 3840;
constexpr u32 kWidth = 320;
constexpr s32 kHeight = 216;
constexpr u32 kBelowPicture = 0xD7FFFF;  // packed words above it: y at 216 or more, or negative
constexpr u32 kTriangleTag = 0x7000000;
constexpr u32 kTriangleWords = 7;
constexpr u32 kCloudWords = 9;

enum Result : u32 { kDrawn, kNotDrawn, kProjectionFailed };

s32 farthest_depth() {
  s32 depth = data(SZ1);
  if (data(SZ2) > depth) depth = data(SZ2);
  if (data(SZ3) > depth) depth = data(SZ3);
  return depth;
}

// The fog palette for the cell's set and the depth cue of the last projection.
u16 fog_palette(u32 attribute) {
  // A negative IR0 becomes a huge unsigned value and is clamped to 4095 as well. With attribute
  // bit 11 set, 4095 gives index 32 + 31 = 63.
  u32 cue = static_cast<u32>(data(IR0));
  if (cue > 4095) cue = 4095;
  const u32 index = ((attribute >> 11) & 1) * 32 + (cue >> 7);
  return at<u16>(reveal::worldmap::kFogPalettes + 2 * index);
}

u16 ground_page(u32 attribute) {
  return at<u16>(reveal::worldmap::kGroundPages + 2 * ((attribute >> 8) & 7));
}

// Off the picture when every vertex lies right of it, or every one below or above it.
bool off_picture(const u32* corners, u32 count) {
  bool right = true, outside_rows = true;
  for (u32 i = 0; i < count; i++) {
    // The low half is compared unsigned: x = -1 reads as 65535 and passes, so vertices left of the
    // picture count too.
    right = right && (corners[i] & 0xFFFF) >= kWidth;
    outside_rows = outside_rows && corners[i] > kBelowPicture;
  }
  return right || outside_rows;
}

u32 screen_xy(u32 slot) { return static_cast<u32>(data(SXY0 + slot)); }

void reveal_here(u32 attribute, u32 ot, u32 packet, u32 uv0, u32 uv1, u32 uv2) {
  qel_terrain_reveal(attribute, ot, packet, uv0, uv1, uv2, screen_xy(0), screen_xy(1),
                     screen_xy(2));
}

}  // namespace

extern "C" {

// Expects the three vertices already loaded in the coprocessor. Only a drawn triangle advances the
// packet pointer and the counter; a reveal just reads the packet's word at 4, so the next triangle
// reuses the same packet.
u32 qel_terrain_triangle(u32 attribute, u32 ot, u32 packet_pointer, u32 drawn_counter, u32 uv0,
                         u32 uv1, u32 uv2) {
  const WideViewSettings& settings = wide_view();
  const u32 packet = folded<u32>(packet_pointer);
  control(FLAG) = 0;
  qel_gte_rtpt();
  if ((static_cast<u32>(control(FLAG)) & kProjectionError) != 0) {
    // With around set, the visibility test accepts a face without placing its vertices, so a
    // failed projection can still be revealed.
    if (settings.around != 0) reveal_here(attribute, ot, packet, uv0, uv1, uv2);
    return kProjectionFailed;
  }
  const u32 corners[3] = {screen_xy(0), screen_xy(1), screen_xy(2)};
  if (off_picture(corners, 3)) {
    reveal_here(attribute, ot, packet, uv0, uv1, uv2);
    return kNotDrawn;
  }
  const s32 depth = farthest_depth();
  if (depth >= kTooFar) return kNotDrawn;
  qel_gte_execute(kNclip);
  const s32 facing = data(MAC0);
  if (facing > 0) {
    const u32 slot = ot + static_cast<u32>(depth >> 4) * 4;
    const u16 palette = fog_palette(attribute);
    const u16 page = ground_page(attribute);
    folded<u32>(drawn_counter) += 1;
    qel_gte_store_linked(packet + 8, 0);
    qel_gte_store_linked(packet + 16, 1);
    qel_gte_store_linked(packet + 24, 2);
    // Only the low half is written; the upper half, like the word at packet + 4, keeps what the
    // buffer already held.
    folded<u16>(packet + 28) = static_cast<u16>(uv2);
    folded<u32>(packet + 12) = (uv0 & 0xFFFF) | static_cast<u32>(palette) << 16;
    folded<u32>(packet + 20) = (uv1 & 0xFFFF) | static_cast<u32>(page) << 16;
    // The old list head must go into the tag before the slot is overwritten, so the newest packet
    // of a slot comes first. The tag's top byte counts the 7 words after it, hence the step of 32
    // bytes below.
    folded<u32>(packet) = kTriangleTag | folded<u32>(slot);
    folded<u32>(slot) = packet & 0xFFFFFF;
    folded<u32>(packet_pointer) = packet + 32;
    return kDrawn;
  }
  // A degenerate face may still show turned a little in the wider view.
  if (settings.pull_back == 0 && settings.around == 0 && scene::margin() == 0 && facing != 0) {
    return kNotDrawn;
  }
  reveal_here(attribute, ot, packet, uv0, uv1, uv2);
  return kNotDrawn;
}

// Must run before the next projection: depth and fog come from the SZ and IR0 registers, and the
// visibility test takes the three newest ring entries as this triangle's vertices.
void qel_terrain_reveal(u32 attribute, u32 ot, u32 packet, u32 uv0, u32 uv1, u32 uv2, u32 sxy0,
                        u32 sxy1, u32 sxy2) {
  if (wide_view().reach == 0) return;
  const u32 projection_count = scene::projection_count();
  if (qel_present_face_visible(projection_count, 3, kWidth, kHeight) == 0) return;
  const s32 depth = farthest_depth();
  if (static_cast<u32>(depth) > static_cast<u32>(kTooFar - 1)) return;
  const u32 words[kTriangleWords] = {
      folded<u32>(packet + 4),
      sxy0,
      (uv0 & 0xFFFF) | static_cast<u32>(fog_palette(attribute)) << 16,
      sxy1,
      (uv1 & 0xFFFF) | static_cast<u32>(ground_page(attribute)) << 16,
      sxy2,
      uv2 & 0xFFFF};
  const u32 slot = ot + static_cast<u32>(depth >> 4) * 4;
  // The ordering table stays unchanged; the entry notes the slot's current head, or the slot
  // itself when its list is empty.
  scene::write_reveal(scene::slot_link(slot), 3, projection_count, words, kTriangleWords);
}

void qel_cloud_set_matrix(u32 matrix) {
  qel_gte_SetRotMatrix(matrix);
  qel_gte_SetTransMatrix(matrix);
}

// When the fourth corner fails, the first three are already written, so corners holds a full quad
// only after a return of 1.
u32 qel_cloud_project(u32 quad, u32 flag_mask, u32 corners) {
  qel_gte_ldv3c(quad);
  control(FLAG) = 0;
  qel_gte_rtpt();
  if ((static_cast<u32>(control(FLAG)) & flag_mask) != 0) return 0;
  for (u32 i = 0; i < 3; i++) folded<u32>(corners + 4 * i) = screen_xy(i);
  qel_gte_ldv0(quad + 24);
  control(FLAG) = 0;
  qel_gte_rtps();
  if ((static_cast<u32>(control(FLAG)) & flag_mask) != 0) return 0;
  // A single projection shifts the older results down and leaves its own in SXY2, which is why the
  // first three were stored before it.
  folded<u32>(corners + 12) = screen_xy(2);
  return 1;
}

u32 qel_cloud_on_screen(u32 corners) {
  u32 c[4];
  for (u32 i = 0; i < 4; i++) c[i] = folded<u32>(corners + 4 * i);
  return off_picture(c, 4) ? 0 : 1;
}

void qel_cloud_reveal(u32 template_packet, u32 ot, s32 depth, u32 texture_corner, u32 size,
                      u32 corners) {
  // Size is ORed in, which equals adding only while those bits of the corner are clear: corner
  // 0x2040 with size 0x1F gives 0x205F, 0x3F40 and 0x3F5F.
  const u32 t = texture_corner & 0xFFFF;
  const u32 palette = folded<u16>(template_packet + 14);
  const u32 page = folded<u16>(template_packet + 22);
  const u32 words[kCloudWords] = {folded<u32>(template_packet + 4),
                                  folded<u32>(corners),
                                  t | palette << 16,
                                  folded<u32>(corners + 4),
                                  ((t | size) & 0xFFFF) | page << 16,
                                  folded<u32>(corners + 8),
                                  (t | size << 8) & 0xFFFF,
                                  folded<u32>(corners + 12),
                                  (t | size | size << 8) & 0xFFFF};
  // Division rounds toward zero, so depths from -15 to 15 share the first slot; a shift would put
  // -1 in the slot before it.
  const u32 slot = ot + static_cast<u32>(depth / 16) * 4;
  scene::write_reveal(scene::slot_link(slot), 4, scene::projection_count(), words, kCloudWords);
}

}  // extern "C"
