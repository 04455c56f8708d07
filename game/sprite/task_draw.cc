// The draw handlers of sprite tasks, one per kind of sprite: parts sprites through the sprite
// drawer, lit and unlit TMD objects through the battle object drawer, sprite models through the
// model drawer, and one-pixel and sized tiles of their own from the sprite packet area. Each
// loads the geometry coprocessor for its sprite, projects it and records its ordering-table
// index in the sprite's `depth`.
#include "gte/gte.h"
#include "models/models.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "sprite/sprite.h"
#include "system/geometry.h"
#include "system/gpu.h"
#include "system/task.h"

namespace {

using namespace sprite;

constexpr u32 kPointBytes = 12, kSquareBytes = 16, kModeBytes = 8;
constexpr u32 kPointWords = 2, kSquareWords = 3, kModeWords = 1;
constexpr u32 kDrawModeCommand = 0xE1000000;
constexpr u32 kMac0NegativeOverflow = 1u << 15;
constexpr s32 kTmdFarShift = 16;
constexpr u32 kModelVariantFlagged = 4;
constexpr s32 kScreenCentreX = 160, kScreenCentreY = 112;
constexpr u8 kLightBackLevel = 32;

u32 sprite_of(u32 node) { return folded<Task>(node).data; }
u32 ot_entry(u32 index) { return at<u32>(kSpriteOt) + 4 * index; }
bool in_table(s32 index) { return index >= 1 && index <= static_cast<s32>(kFarIndex); }

SVECTOR position_of(const Sprite& s) {
  return {static_cast<s16>(s.x >> 16), static_cast<s16>(s.y >> 16), static_cast<s16>(s.z >> 16), 0};
}

// The renderer matrix's translation becomes the sprite's integer position.
void place_renderer(const Sprite& s) {
  VECTOR position = {s.x >> 16, s.y >> 16, s.z >> 16, 0};
  TransMatrix(renderer_matrix(s), address_of(&position));
}

// The renderer matrix alone, or the view matrix composed with it.
void load_placed(const Sprite& s) {
  if ((s.render & kRenderNoView) != 0) {
    load_matrix(renderer_matrix(s));
    return;
  }
  MATRIX composed = {};
  CompMatrix(kViewMatrix, renderer_matrix(s), address_of(&composed));
  load_matrix(address_of(&composed));
}

// This frame's packet buffer of a model or TMD sprite.
u32 packet_buffer(const SpriteRenderer& r) { return r.parts[at<s32>(kQueueIndex) != 0 ? 1 : 0]; }

// The TMD object at its depth offset and blend; the far bit puts every polygon at index 4076,
// under a shift of 16 that is undone afterwards.
void draw_tmd(const Sprite& s) {
  const SpriteRenderer& r = renderer_of(s);
  const s32 blend = static_cast<s32>(field(s.render, kRenderBlendMask, kRenderBlendShift));
  const u32 ot = at<u32>(kSpriteOt);
  if ((s.render & kRenderFar) == 0) {
    battle_tmd_draw_object(r.entries, packet_buffer(r), ot, s.depth_bias, blend);
    return;
  }
  s32& shift = at<s32>(models::kOtDepthShift);
  const s32 saved = shift;
  shift = kTmdFarShift;
  battle_tmd_draw_object(r.entries, packet_buffer(r), ot, static_cast<s32>(kTmdFarIndex), blend);
  shift = saved;
}

// The sprite's own light: its colour in the colour matrix's first column, its direction turned
// with the sprite; the coprocessor's matrices are kept.
void set_own_light(const SpriteRenderer& r, u32 renderer) {
  PushMatrix();
  MATRIX& colour = at<MATRIX>(kLightColorMatrix);
  for (u32 row = 0; row < 3; row++) colour.m[row][0] = static_cast<s16>(r.light_colour[row]);
  MATRIX turn = {}, turned = {}, direction = {};
  gpu_build_rotation_matrix(renderer + __builtin_offsetof(SpriteRenderer, light_angles),
                            address_of(&turn));
  MulMatrix0(address_of(&turn), renderer + __builtin_offsetof(SpriteRenderer, matrix),
             address_of(&turned));
  MulMatrix0(kLightDirectionMatrix, address_of(&turned), address_of(&direction));
  qel_gte_SetBackColor(kLightBackLevel, kLightBackLevel, kLightBackLevel);
  SetColorMatrix(kLightColorMatrix);
  SetLightMatrix(address_of(&direction));
  PopMatrix();
}

// The ordering-table index of a tile: its projected depth under the shift. An index past the
// table's end, which only a shift below 2 gives, drops the tile.
s32 tile_index(Sprite& s, s32 otz) {
  const s32 index = otz >> at<s32>(models::kOtDepthShift);
  s.depth = static_cast<s16>(index);
  return index;
}

void write_tag(u32 packet, u32 words) { folded<u32>(packet) = words << 24; }

// The draw-mode packet that sets the tile's semi-transparency, processed before the tile.
void add_draw_mode(const Sprite& s, u32 entry) {
  if (!queue_has_room(kModeBytes)) return;
  const u32 packet = queue_take(kModeBytes);
  write_tag(packet, kModeWords);
  folded<u32>(packet + 4) = kDrawModeCommand | (s.render & kRenderSemiTransparency);
  AddPrim(entry, packet);
}

u32 colour_word(const Sprite& s) {
  return s.red | static_cast<u32>(s.green) << 8 | static_cast<u32>(s.blue) << 16 |
         static_cast<u32>(s.colour_flags) << 24;
}

}  // namespace

extern "C" {

void sprite_task_draw(u32 node) {
  const u32 sprite = sprite_of(node);
  Sprite& s = sprite_at(sprite);
  if ((s.b0 & kPassiveChildren) != 0 && at<u8>(kBattleSpritesPaused) != 0) return;
  load_matrix(kViewMatrix);
  SVECTOR position = position_of(s);
  u32 screen = 0, flag = 0;
  s32 interpolation = 0;
  const s32 otz = RotTransPers(address_of(&position), address_of(&screen),
                               address_of(&interpolation), address_of(&flag));
  s.depth = (flag & kMac0NegativeOverflow) != 0
                ? 0
                : static_cast<s16>(s.depth_bias + (otz >> at<s32>(models::kOtDepthShift)));
  if ((s.render & kRenderNoView) != 0) {
    sprite_update_orientation(sprite);
    place_renderer(sprite_at(sprite));
    load_matrix(renderer_matrix(sprite_at(sprite)));
    const Sprite& t = sprite_at(sprite);
    const s32 index = (t.render & kRenderFar) != 0 ? static_cast<s32>(kFarIndex) : t.depth_bias;
    if (!in_table(index)) return;
    sprite_draw_parts(sprite, ot_entry(static_cast<u32>(index)));
    return;
  }
  // Without a parent, the sprite sorts by its own depth.
  s32 index = s.depth;
  if ((s.render & kRenderParentDepth) != 0 && s.parent != 0) index = sprite_at(s.parent).depth;
  if (!in_table(index)) return;
  sprite_draw(sprite, ot_entry(static_cast<u32>(index)));
}

void sprite_task_draw_lit_tmd(u32 node) {
  const u32 sprite = sprite_of(node);
  sprite_update_orientation(sprite);
  const Sprite& s = sprite_at(sprite);
  const SpriteRenderer& r = renderer_of(s);
  if (r.entries == 0) return;
  if ((s.flags & kFlagsOwnLight) != 0) set_own_light(r, qel_fold(s.renderer));
  place_renderer(s);
  load_placed(s);
  const bool centred = (s.render & kRenderScreenCentre) != 0;
  s32 offset_x = 0, offset_y = 0;
  if (centred) {
    ReadGeomOffset(address_of(&offset_x), address_of(&offset_y));
    SetGeomOffset(kScreenCentreX, kScreenCentreY);
  }
  draw_tmd(s);
  if (centred) SetGeomOffset(offset_x, offset_y);
}

void sprite_task_draw_unlit_tmd(u32 node) {
  const u32 sprite = sprite_of(node);
  sprite_update_orientation(sprite);
  const Sprite& s = sprite_at(sprite);
  SpriteRenderer& r = renderer_of(s);
  if (r.entries == 0) return;
  SVECTOR position = position_of(s);
  VECTOR turned = {};
  ApplyMatrix(kViewMatrix, address_of(&position), address_of(&turned));
  const MATRIX& view = at<MATRIX>(kViewMatrix);
  r.translation[0] = turned.vx + view.t[0];
  r.translation[1] = turned.vy + view.t[1];
  r.translation[2] = turned.vz + view.t[2];
  load_matrix(renderer_matrix(s));
  draw_tmd(s);
}

void sprite_task_draw_model(u32 node) {
  const u32 sprite = sprite_of(node);
  sprite_update_orientation(sprite);
  const Sprite& s = sprite_at(sprite);
  const SpriteRenderer& r = renderer_of(s);
  if (r.entries == 0) return;
  place_renderer(s);
  load_placed(s);
  const s32 variant = (s.flags & kFlagsModelVariant) != 0 ? kModelVariantFlagged : 0;
  model_draw_sprite_model(r.entries, packet_buffer(r), at<u32>(kSpriteOt), variant);
}

void sprite_task_draw_point(u32 node) {
  Sprite& s = sprite_at(sprite_of(node));
  if (s.frame != 0 || !queue_has_room(kPointBytes)) return;
  const u32 packet = queue_take(kPointBytes);
  load_matrix(kViewMatrix);
  SVECTOR position = position_of(s);
  u32 flag = 0;
  s32 interpolation = 0;
  const s32 otz = RotTransPers(address_of(&position), packet + 8, address_of(&interpolation),
                               address_of(&flag));
  const s32 index = tile_index(s, otz);
  if (index > static_cast<s32>(kFarIndex)) return;
  write_tag(packet, kPointWords);
  folded<u32>(packet + 4) = colour_word(s);
  AddPrim(ot_entry(static_cast<u32>(index)), packet);
  add_draw_mode(s, ot_entry(static_cast<u32>(index)));
}

void sprite_task_draw_square(u32 node) {
  Sprite& s = sprite_at(sprite_of(node));
  if (s.frame != 0 || !queue_has_room(kSquareBytes)) return;
  const u32 packet = queue_take(kSquareBytes);
  SVECTOR centre = position_of(s);
  SVECTOR side = centre;
  side.vx = static_cast<s16>(side.vx + s.height);
  load_matrix(kViewMatrix);
  u32 side_screen = 0, again = 0, flag = 0;
  s32 interpolation = 0;
  const s32 otz = RotTransPers3(address_of(&centre), address_of(&side), address_of(&centre),
                                packet + 8, address_of(&side_screen), address_of(&again),
                                address_of(&interpolation), address_of(&flag));
  const s32 index = tile_index(s, otz);
  if (index > static_cast<s32>(kFarIndex)) return;
  TILE& tile = folded<TILE>(packet);
  const s32 difference = static_cast<s16>(side_screen) - tile.x0;
  s32 size = difference < 0 ? -difference : difference;
  if (size == 0) size = 1;
  tile.x0 = static_cast<s16>(tile.x0 - size / 2);
  tile.y0 = static_cast<s16>(tile.y0 - size / 2);
  folded<u32>(packet + 4) = colour_word(s);
  write_tag(packet, kSquareWords);
  tile.w = static_cast<s16>(size);
  tile.h = static_cast<s16>(size);
  AddPrim(ot_entry(static_cast<u32>(index)), packet);
  add_draw_mode(s, ot_entry(static_cast<u32>(index)));
}

}  // extern "C"
