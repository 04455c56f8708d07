// Sprite drawing: the draw matrix, the part drawers that turn a built frame into textured quads
// carved from the packet queue and linked into one ordering-table entry, the cut variants that
// keep what lies on one side of a height, the view matrix with the battle camera's report, and
// the presentation records the host renderer replays.
#include "battle/shared_state.h"
#include "gte/gte.h"
#include "hooks/scene.h"
#include "runtime/imports.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "sprite/sprite.h"
#include "system/geometry.h"
#include "system/gpu.h"

namespace sprite {

// Drawing runs in a fixed order: the view matrix is set, the draw matrix is built from it and
// loaded into the GTE, and then each part becomes one textured quad. For a quad, a packet is taken
// from the queue, the part's corners go through a shared corner table, the GTE projects them into
// the packet, and the packet is linked into the ordering table. The texture coordinates wait for
// the projection, because they depend on whether the quad came out mirrored. Later steps rely on
// the GTE still holding the loaded matrix.
bool group_hidden(const Sprite& s, u32 group) {
  return ((s.render >> kRenderHiddenShift) & 0xFF & at<u16>(kGroupMasks + 2 * group)) != 0;
}

// Left and top are the edges the part starts from, not the smaller values. With a shift of 0, x 4
// and width 16 give 4 and 20, but flipped they give -4 and -20. Code that needs the upper or lower
// edge must compare the two.
Corners corners_of(const Sprite& s, const SpritePart& part) {
  const u32 shift = coordinate_shift(s);
  Corners c{};
  s32 width = shifted(part.w + part.extra_w, shift);
  c.left = shifted(part.x, shift);
  if ((s.render & kRenderFlip) != 0) {
    c.left = -c.left;
    width = -width;
  }
  c.right = c.left + width;
  s32 height = shifted(part.h + part.extra_h, shift);
  c.top = shifted(part.y, shift);
  if ((s.render & kRenderFlipY) != 0) {
    c.top = -c.top;
    height = -height;
  }
  c.bottom = c.top + height;
  return c;
}

// The corners run round the quad while the packet wants them in Z order, so the third corner goes
// to offset 32 (x3, y3) and the fourth to offset 24 (x2, y2). The interpolation and flag results
// are dropped, and so is the depth the library returns: the caller chooses the ordering-table
// entry.
void project_corners(u32 corners, u32 packet, bool average) {
  const u32 p = qel_fold(packet);
  s32 interpolation = 0;
  u32 flag = 0;
  const u32 at_interpolation = reinterpret_cast<u32>(&interpolation);
  const u32 at_flag = reinterpret_cast<u32>(&flag);
  if (average) {
    RotAverage4(corners, corners + 8, corners + 16, corners + 24, p + 8, p + 16, p + 32, p + 24,
                at_interpolation, at_flag);
  } else {
    RotTransPers4(corners, corners + 8, corners + 16, corners + 24, p + 8, p + 16, p + 32, p + 24,
                  at_interpolation, at_flag);
  }
}

void load_matrix(u32 matrix) {
  set_rotation(matrix);
  qel_gte_SetTransMatrix(matrix);
}

void write_texture(u32 packet, u32 left, u32 right, u32 top, u32 bottom) {
  POLY_FT4& p = folded<POLY_FT4>(packet);
  p.u0 = static_cast<u8>(left);
  p.v0 = static_cast<u8>(top);
  p.u1 = static_cast<u8>(right);
  p.v1 = static_cast<u8>(top);
  p.u2 = static_cast<u8>(left);
  p.v2 = static_cast<u8>(bottom);
  p.u3 = static_cast<u8>(right);
  p.v3 = static_cast<u8>(bottom);
}

}  // namespace sprite

namespace {

using namespace sprite;

// Length of a POLY_FT4 without its tag word.
constexpr u32 kPacketWords = 9;
constexpr u32 kKindDrawMatrix = 2;
constexpr u32 kTransformWords = 13;
constexpr u32 kVariantCutBelow = 1;
constexpr u32 kVariantCutAbove = 2;

// What the battle camera's report reads of the scene.
constexpr u32 kSceneFirstPoint = 1148;
constexpr u32 kSceneSecondPoint = 1154;
constexpr u32 kKindCombatant = 9;
constexpr u32 kIndexFirstPoint = 16;
constexpr u32 kIndexSecondPoint = 17;
constexpr u32 kCameraSourceBattle = 2;
constexpr u32 kWideViewPositions = 2;  // bit 1 of the settings' byte at 12

// The four corners into `sprite_quad_corners`: 0 and 3 on the left, 0 and 1 on top, each pair
// swapped by the part's own flags; the anchor is taken off every corner.
void write_corners(const Corners& c, u32 part_flags, s32 anchor_x, s32 anchor_y) {
  const bool columns = (part_flags & kPartSwapColumns) != 0;
  const bool rows = (part_flags & kPartSwapRows) != 0;
  const s32 first_x = columns ? c.right : c.left, second_x = columns ? c.left : c.right;
  const s32 first_y = rows ? c.bottom : c.top, second_y = rows ? c.top : c.bottom;
  const s32 xs[4] = {first_x, second_x, second_x, first_x};
  const s32 ys[4] = {first_y, first_y, second_y, second_y};
  for (u32 i = 0; i < 4; i++) {
    // Only vx and vy are written; vz keeps what the table already holds. The table is shared, so
    // each part must be projected before the next one's corners are written.
    SVECTOR& v = at<SVECTOR>(kQuadCorners + sizeof(SVECTOR) * i);
    v.vx = static_cast<s16>(xs[i] - anchor_x);
    v.vy = static_cast<s16>(ys[i] - anchor_y);
  }
}

// Takes a primitive and writes what every drawer writes before its corners.
u32 take_primitive(const SpritePart& part) {
  // Callers check admitted for the whole part count before the first packet is taken.
  const u32 packet = queue_take(kPrimitiveBytes);
  POLY_FT4& p = folded<POLY_FT4>(packet);
  p.tag = kPacketWords << 24;
  // This word fills the packet's command byte as well as its red, green and blue, so the part's
  // colour word must carry the primitive code.
  folded<u32>(packet + 4) = part.colour;
  p.tpage = part.tpage;
  p.clut = part.clut;
  return packet;
}

// Valid only after projection. Vertices 0 and 3 are opposite corners, so this catches a mirroring
// from the flip, the part's flags or the matrix alike.
bool seen_mirrored(const POLY_FT4& p) { return p.x3 < p.x0; }

// The entry a part of group g links into: g entries below the given one with `render` bit 27,
// never before the start of the sprite ordering table when the given entry lies in it.
u32 spread_entry(u32 ot_entry, u32 group) {
  const u32 offset = 4 * group;
  const u32 entry = qel_fold(ot_entry);
  const u32 base = qel_fold(at<u32>(kSpriteOt));
  const bool in_table = entry >= base && entry < base + 4 * kSpriteOtEntries;
  // Entries are 4 bytes: for group 5 at entry 2 the offset is 20 but only 8 bytes lie below, so
  // the part goes to entry 0. An entry outside the table is moved without this limit.
  if (in_table && entry - base < offset) return base;
  return ot_entry - offset;
}

// The draw matrix, or the draw matrix turned and moved by group g's entry.
void load_group_transform(u32 sprite, u32 group) {
  // Relies on sprite_set_draw_matrix having stored this sprite's translation in the renderer.
  const Sprite& s = sprite_at(sprite);
  const SpriteRenderer& r = renderer_of(s);
  const u32 matrix = renderer_matrix(s);
  if (r.entries == 0) {
    load_matrix(matrix);
    return;
  }
  const SpriteRendererEntry& e =
      folded<SpriteRendererEntry>(r.entries + sizeof(SpriteRendererEntry) * group);
  // An entry counts as still when these three are zero; angle_x and angle_y are not consulted
  // here.
  if (e.dx == 0 && e.dy == 0 && e.angle_z == 0) {
    load_matrix(matrix);
    return;
  }
  const bool flip = (s.render & kRenderFlip) != 0;
  const u32 shift = coordinate_shift(s);
  // A flip mirrors x, which reverses the sense of a turn about z, so the angle changes sign along
  // with dx below.
  SVECTOR angles = {e.angle_x, e.angle_y, static_cast<s16>(flip ? -e.angle_z : e.angle_z), 0};
  MATRIX turn = {};
  gpu_build_rotation_matrix(reinterpret_cast<u32>(&angles), reinterpret_cast<u32>(&turn));
  MATRIX loaded = {};
  multiply_columns(matrix, reinterpret_cast<u32>(&turn), reinterpret_cast<u32>(&loaded));
  s32 dx = shifted(e.dx, shift);
  if (flip) dx = -dx;
  const s32 dy = shifted(e.dy, shift);
  // The offset is added to the finished translation, so it moves the group along the view's axes,
  // scaled but not turned by the draw matrix.
  loaded.t[0] = r.translation[0] + scaled_by(dx, s.scale);
  loaded.t[1] = r.translation[1] + scaled_by(dy, s.scale);
  loaded.t[2] = r.translation[2];
  load_matrix(reinterpret_cast<u32>(&loaded));
}

void draw_part(u32 sprite, const SpritePart& part, u32 ot_entry, s32 anchor_x, s32 anchor_y) {
  const Sprite& s = sprite_at(sprite);
  const u32 packet = take_primitive(part);
  write_corners(corners_of(s, part), part.flags, anchor_x, anchor_y);
  project_corners(kQuadCorners, packet, false);
  POLY_FT4& p = folded<POLY_FT4>(packet);
  // The right and bottom coordinates name the last texel, hence the - 1.
  u32 left = part.u, right = part.u + part.w - 1u;
  // A mirrored quad samples one texel further left: u 32 with width 16 covers 32 to 47, or 31 to
  // 46 when mirrored. At u 0 the left side stays at 0, so it cannot wrap to 255.
  if (seen_mirrored(p)) {
    left = part.u > 0 ? part.u - 1u : 0;
    right = part.u > 0 ? part.u + part.w - 2u : part.w - 2u;
  }
  write_texture(packet, left, right, part.v, part.v + part.h - 1u);
  const u32 entry =
      (s.render & kRenderSpreadGroups) != 0 ? spread_entry(ot_entry, part.flags & 7) : ot_entry;
  qel_asm_link_9_words(entry, packet);
}

// The rows a cut removes from the texture's top and bottom; false when the whole part goes.
struct Cut {
  bool kept;
  u32 top_rows, bottom_rows;
};

// Cut above keeps what lies at e and below it on screen; cut below what lies at e and above.
// The rows come off the texture edge that lies on the removed side.
Cut cut_part(Corners& c, u32 part_flags, s32 e, u32 shift, bool above) {
  // The references let one piece of code trim whichever edge is the upper one, so a flipped part
  // keeps its direction. With a shift of 0, a part from -40 to 0 cut at -16 loses 24 rows and
  // keeps -16 to 0 when cut above; cut below it loses 16 rows and keeps -40 to -16.
  const bool top_is_low = c.top <= c.bottom;
  s32& low = top_is_low ? c.top : c.bottom;
  s32& high = top_is_low ? c.bottom : c.top;
  // Corners 0 and 1 carry the texture's top row; the part's bit 5 puts them at the bottom.
  const bool texture_top_at_top = (part_flags & kPartSwapRows) == 0;
  // A part swap and a vertical flip cancel out: with both, the texture's top row is back at the
  // smaller y.
  const bool texture_top_is_low = texture_top_at_top == top_is_low;
  Cut cut{true, 0, 0};
  if (above) {
    if (high < e) return {false, 0, 0};
    if (low >= e) return cut;
    // The shift turns the distance back into texture rows and drops a partial row: 10 units at a
    // shift of 2 take off 2 rows.
    const u32 rows = static_cast<u32>(e - low) >> shift;
    (texture_top_is_low ? cut.top_rows : cut.bottom_rows) = rows;
    low = e;
  } else {
    if (low > e) return {false, 0, 0};
    if (high <= e) return cut;
    const u32 rows = static_cast<u32>(high - e) >> shift;
    (texture_top_is_low ? cut.bottom_rows : cut.top_rows) = rows;
    high = e;
  }
  return cut;
}

void draw_parts_cut(u32 sprite, u32 ot_entry, s32 cut_height, bool above) {
  const Sprite& s = sprite_at(sprite);
  const u32 n = part_count(s);
  if (!admitted(n)) return;
  const u32 shift = coordinate_shift(s);
  const s32 e = shifted(cut_height, shift);
  const u32 parts = renderer_of(s).parts[1];
  for (u32 k = 0; k < n; k++) {
    const SpritePart& part = folded<SpritePart>(parts + kPartBytes * k);
    // Taken before the cut is known, so a part that is cut away still uses up its packet, which is
    // never linked.
    const u32 packet = take_primitive(part);
    Corners c = corners_of(s, part);
    const Cut cut = cut_part(c, part.flags, e, shift, above);
    if (cut.kept) {
      write_corners(c, part.flags, 0, 0);
      project_corners(kQuadCorners, packet, true);
      POLY_FT4& p = folded<POLY_FT4>(packet);
      // Here the right edge is u + w, one texel past that of draw_part: u 32 with width 16 runs 32
      // to 48, or 31 to 47 when mirrored.
      u32 left = part.u, right = part.u + part.w;
      if (seen_mirrored(p)) {
        left = part.u > 0 ? part.u - 1u : 0;
        right = part.u > 0 ? part.u - 1u + part.w : part.w - 1u;
      }
      write_texture(packet, left, right, part.v + cut.top_rows, part.v + part.h - cut.bottom_rows);
      qel_asm_link_9_words(ot_entry, packet);
    }
    qel_loop_poll();
  }
}

// A kind-9 projection record of the camera report.
void write_position(u32 index, u32 sub, s32 x, s32 y, s32 z) {
  u32& count = at<u32>(scene::kProjectionCount);
  // The records form a ring: the count keeps rising and its masked value picks the slot, so new
  // records overwrite the oldest.
  const u32 record = scene::kProjections + (count & scene::kRingMask) * scene::kProjectionBytes;
  at<u32>(record) = 0;
  // The kind sits in the upper halfword, so a sub of 1 gives 0x00090001.
  at<u32>(record + 4) = (sub & 0xFFFF) | kKindCombatant << 16;
  at<u32>(record + 8) = 0;
  at<u32>(record + 12) = 0;
  // OFX and OFY are 16.16 fixed point; their whole parts are packed with x low and y high, so an
  // OFX of 0x00A00000 contributes 160.
  at<u32>(record + 16) = ((static_cast<u32>(gte::control(gte::OFX)) >> 16) & 0xFFFF) |
                         (static_cast<u32>(gte::control(gte::OFY)) >> 16) << 16;
  at<u32>(record + 20) = static_cast<u32>(gte::control(gte::H)) & 0xFFFF;
  at<u32>(record + 24) = index;
  at<s32>(record + 28) = static_cast<s16>(x);
  at<s32>(record + 32) = static_cast<s16>(y);
  at<s32>(record + 36) = static_cast<s16>(z);
  count++;
}

void write_scene_point(u32 index, u32 sub, u32 point) {
  write_position(index, sub, folded<s16>(point), folded<s16>(point + 2), folded<s16>(point + 4));
}

// The combatants shown and the battle scene's two points.
void report_positions() {
  for (u32 i = 0; i < kBattleSlotCount; i++) {
    const u32 sprite = at<u32>(kBattleSprites + 4 * i);
    // A slot is left out when it has no sprite or its byte 3 is set; the others keep their slot
    // number as index, so gaps are possible.
    if (sprite == 0 || at<u8>(kBattleSlots + kBattleSlotBytes * i + 3) != 0) continue;
    const Sprite& s = sprite_at(sprite);
    write_position(i, s.height, s.x >> 16, s.y >> 16, s.z >> 16);
  }
  const u32 scene_data = at<u32>(battle::kSceneData);
  write_scene_point(kIndexFirstPoint, at<s32>(battle::kTurnsActive) != 0 ? 1 : 0,
                    scene_data + kSceneFirstPoint);
  write_scene_point(kIndexSecondPoint, 0, scene_data + kSceneSecondPoint);
}

bool reports_camera(u32 matrix) {
  // The matrix is recognised by its address, not its contents, so a copy of the battle camera's
  // matrix held elsewhere is not reported.
  return at<u32>(scene::kRecordingFlag) != 0 && at<u32>(scene::kCaptureFlag) == 0 &&
         qel_fold(matrix) == kBattleCameraViewMatrix && in_battle();
}

bool wide_view_positions() {
  return scene::wide_view().reach != 0 && (at<u8>(scene::kWideView + 12) & kWideViewPositions) != 0;
}

}  // namespace

extern "C" {

void sprite_draw(u32 sprite, u32 ot_entry) {
  // Must come first: it loads the GTE matrix and stores the translation that the part drawers use.
  sprite_set_draw_matrix(sprite);
  sprite_draw_parts(sprite, ot_entry);
  if ((sprite_at(sprite).render & kRenderShadow) != 0) sprite_draw_shadow(sprite, ot_entry);
}

void sprite_draw_cut_above(u32 sprite, u32 ot_entry, s32 cut) {
  sprite_set_draw_matrix(sprite);
  qel_present_sprite_parts(sprite, ot_entry, kVariantCutAbove, cut);
  if ((sprite_at(sprite).render & kRenderShadow) != 0) sprite_draw_shadow(sprite, ot_entry);
}

void sprite_draw_cut_below(u32 sprite, u32 ot_entry, s32 cut) {
  sprite_set_draw_matrix(sprite);
  qel_present_sprite_parts(sprite, ot_entry, kVariantCutBelow, cut);
  if ((sprite_at(sprite).render & kRenderShadow) != 0) sprite_draw_shadow(sprite, ot_entry);
}

void sprite_draw_parts(u32 sprite, u32 ot_entry) {
  qel_present_sprite_parts(sprite, ot_entry, 0, 0);
}

void qel_original_sprite_draw_parts(u32 sprite, u32 ot_entry) {
  const Sprite& s = sprite_at(sprite);
  const u32 n = part_count(s);
  if (!admitted(n)) return;
  const u32 shift = coordinate_shift(s);
  const SpriteRenderer& r = renderer_of(s);
  // The anchor is taken off every corner here and added, scaled, to the translation in the draw
  // matrix. Without a turn the two cancel; with one, the sprite pivots about the anchor.
  s32 anchor_x = shifted(r.offset_x, shift);
  if ((s.motion & kMirror) != 0) anchor_x = -anchor_x;
  const s32 anchor_y = shifted(r.offset_y, shift);
  const u32 parts = r.parts[1];
  // The masked group is at most 7, so 8 makes the first part load its transform. Later parts
  // reload only when the group changes, so parts of one group are cheapest when stored together.
  u32 group = 8;  // no group yet
  bool hidden = false;
  for (u32 k = 0; k < n; k++) {
    const SpritePart& part = folded<SpritePart>(parts + kPartBytes * k);
    const u32 g = part.flags & 7;
    if (g != group) {
      group = g;
      load_group_transform(sprite, g);
      hidden = group_hidden(sprite_at(sprite), g);
    }
    if (!hidden) draw_part(sprite, part, ot_entry, anchor_x, anchor_y);
    qel_loop_poll();
  }
}

void qel_original_sprite_draw_parts_cut_above(u32 sprite, u32 ot_entry, s32 cut) {
  draw_parts_cut(sprite, ot_entry, cut, true);
}

void qel_original_sprite_draw_parts_cut_below(u32 sprite, u32 ot_entry, s32 cut) {
  draw_parts_cut(sprite, ot_entry, cut, false);
}

void sprite_set_draw_matrix(u32 sprite) {
  qel_original_sprite_set_draw_matrix(sprite);
  u32 record[1 + kTransformWords];
  record[0] = sprite;
  // Captured after the matrix is loaded, so the record holds this sprite's transform: one word for
  // the sprite, then 13 for the transform.
  qel_capture_transform(reinterpret_cast<u32>(&record[1]));
  qel_present(kKindDrawMatrix, reinterpret_cast<u32>(record), sizeof(record));
}

void qel_original_sprite_set_draw_matrix(u32 sprite) {
  if (in_battle() || at<u8>(kInWorldmap) != 0) sprite_update_orientation(sprite);
  const Sprite& s = sprite_at(sprite);
  SVECTOR position = {static_cast<s16>(s.x >> 16), static_cast<s16>(s.y >> 16),
                      static_cast<s16>(s.z >> 16), 0};
  VECTOR q = {};
  // ApplyMatrix only rotates, so the view's translation is added by hand below.
  ApplyMatrix(kViewMatrix, reinterpret_cast<u32>(&position), reinterpret_cast<u32>(&q));
  const MATRIX& view = at<MATRIX>(kViewMatrix);
  const u32 shift = coordinate_shift(s);
  SpriteRenderer& r = renderer_of(s);
  s32 anchor_x = shifted(r.offset_x, shift);
  if ((s.motion & kMirror) != 0) anchor_x = -anchor_x;
  // Kept in the renderer because load_group_transform starts from it for groups that move.
  r.translation[0] = q.vx + view.t[0] + scaled_by(anchor_x, s.scale);
  r.translation[1] = q.vy + view.t[1] + scaled_by(shifted(r.offset_y, shift), s.scale);
  r.translation[2] = q.vz + view.t[2];
  load_matrix(renderer_matrix(sprite_at(sprite)));
}

void sprite_set_view_matrix(u32 matrix) {
  // The matrix is copied, so later changes to the caller's one take effect only after another
  // call. The copy is made whether or not the camera is reported.
  for (u32 i = 0; i < sizeof(MATRIX); i += 4) at<u32>(kViewMatrix + i) = folded<u32>(matrix + i);
  if (!reports_camera(matrix)) return;
  if (wide_view_positions()) report_positions();
  const SVECTOR& target = at<SVECTOR>(battle::kCameraViewTarget);
  qel_present_camera(kBattleCameraViewMatrix, target.vx, target.vy, target.vz,
                     static_cast<s32>(kCameraSourceBattle));
}

// The base address that spread_entry uses to keep spread groups inside the table.
void sprite_set_ot(u32 ot) { at<u32>(kSpriteOt) = ot; }

}  // extern "C"
