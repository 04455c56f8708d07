// The game's own drawing of the field actors: each actor of the actor passes either places its
// gear model (which the gear-model animator draws later) or has its sprite billboarded, marked on
// or off screen, coloured for fog or from its colours and drawn whole, split at a row, or twice.
#include "field/frame/drawing.h"
#include "field/view/view.h"
#include "gear_model/gear_model.h"
#include "gte/gte.h"
#include "models/models.h"
#include "runtime/runtime.h"
#include "sprite/sprite.h"

using namespace field_drawing;

namespace {

// The host's actor view tests this bit and kLayerGearModel with the same values, so a change here
// must be made there too.
constexpr u32 kLayerOffScreen = 0x200;
constexpr u32 kLayerGearHidden = 0x800;
constexpr u32 kLayerGearModel = 0x2000;
constexpr u32 kLayerFacingFollowsModel = 0x20000;
constexpr u32 kLayerNoSprite = 0x2000000;
constexpr u32 kFlagGearHidden = 0x10000;
constexpr u16 kGearHiddenBit = 1;
constexpr s16 kGearModelTurn = 3072;  // three quarters of a turn between actor and model
// Bit 31 of the GTE's flag register sums up its error bits, so this one test catches a failed
// divide or a saturated depth.
constexpr u32 kProjectionOverflow = 0x80000000;
// All four edges count as on screen. The host's actor view tests the same rectangle but writes the
// right edge as 360, exclusive, so the two must move together.
constexpr s32 kScreenTop = -9, kScreenBottom = 313, kScreenLeft = -39, kScreenRight = 359;
constexpr s16 kEnlargedCharacter = 7;
constexpr u16 kDoubleDrawFirst = 0xFFDE, kDoubleDrawSecond = 0xFFDF;
constexpr u32 kRenderByte = 61;
constexpr u8 kRenderNormal = 0x00, kRenderDoubleFirst = 0xEF, kRenderDoubleSecond = 0xF7;
constexpr s16 kDoubleDrawHeight = 300;
constexpr s32 kDirectedOffset = 128;
constexpr u32 kSplitShift = 5;
constexpr u32 kSplitLower = 1, kSplitUpper = 2;

}  // namespace

namespace field_drawing {

// Taken once per pass, because the octant, billboard rotation and reference height depend on the
// camera alone. The gear actor count starts at zero here and run_gear_actor advances it.
ActorPassSetUp actor_pass_set_up() {
  ActorPassSetUp p = {};
  p.octant = field_camera_get_octant();
  field_matrix_copy_rotation(address_of(&p.billboard),
                             field::kView + __builtin_offsetof(FieldView, orbit));
  p.elevation_third = static_cast<s16>(static_cast<s16>(field::view().elevation) / 3);
  // The division drops the fraction before doubling: an elevation of 100 gives a third of 33 and a
  // reference height of -66.
  p.reference = {0, static_cast<s16>(-p.elevation_third * 2), 0, 0};
  return p;
}

}  // namespace field_drawing

namespace {

u32 gear_model(u32 k) { return at<u32>(gear_model::kActors + 4 * k); }

// Writes the actor's state into the model's own memory; nothing is drawn here. The caller has
// already checked that k lies within the layer scales.
void place_gear_model(const FieldDescriptor& d, FieldActor& a, u32 k) {
  const u32 m = gear_model(k);
  if (m == 0) return;
  u16& flags = folded<u16>(m + kGearFlags);
  const bool hidden = (a.flags & kFlagGearHidden) || (a.floor_attribute & kAttributeNoShadow) ||
                      (a.layer_flags & kLayerGearHidden);
  // The hidden bit and the visible byte are separate switches: this one follows the actor's own
  // flags and its floor, the next one only the descriptor's hidden flag.
  flags = hidden ? flags | kGearHiddenBit : flags & ~kGearHiddenBit;
  folded<u8>(m + kGearVisible) = (d.flags & kDescriptorHidden) ? 0 : 1;
  const u32 node = folded<u32>(m + kGearRootNode);
  u16& angle = folded<u16>(node + kGearNodeAngle);
  // The flag decides which side owns the angle. Normally a facing of 2048 writes 5120 into the
  // node, unwrapped; with the flag set, a node angle of 5120 gives back a facing of 2048.
  if (a.layer_flags & kLayerFacingFollowsModel) {
    a.facing = static_cast<s16>(angle - kGearModelTurn);
  } else {
    angle = static_cast<u16>(a.facing + kGearModelTurn);
  }
  const s32 scale = field::work().layer_scales[k];
  // Both scales have 4096 as one, so the product is shifted back by 12: 4096 with a layer scale of
  // 2048 gives 2048.
  folded<s16>(m + kGearScale) = static_cast<s16>((a.scale[0] * scale) >> 12);
  folded<s16>(m + kGearHeight) = static_cast<s16>(a.position[1] >> 16);
  folded<s32>(node + kGearNodeX) = static_cast<s16>(a.position[0] >> 16);
  folded<s32>(node + kGearNodeZ) = static_cast<s16>(a.position[2] >> 16);
}

// Gear-model actors past the layer scales (and so past the animator's table) are skipped: the
// console would read and write past both.
void run_gear_actor(const FieldDescriptor& d, FieldActor& a, ActorPassSetUp& p) {
  if (at<s32>(kModeDebugHideLayer) != 0) return;
  if (p.gear_actors >= kLayerScaleCount) return;
  place_gear_model(d, a, p.gear_actors);
  // Gear actors are never tested against the screen edges; they count as on screen whenever they
  // get this far.
  a.layer_flags &= ~kLayerOffScreen;
  // Counts even when the slot held no model, so a later actor's k depends on its order in the pass
  // and not on which models are present.
  p.gear_actors += 1;
}

// Yields the packed screen point, the error flags, a quarter of the screen depth as otz, and the
// depth cue that fog_colour uses.
ActorProjection project_reference(const MATRIX& m, const SVECTOR& point) {
  ActorProjection r = {};
  load_matrix(address_of(&m));
  qel_gte_ldv0(address_of(&point));
  qel_gte_rtps();
  qel_gte_stsxy2(address_of(&r.sxy));
  qel_gte_stflg(address_of(&r.flag));
  qel_gte_stszotz(address_of(&r.otz));
  r.cue = gte::data(gte::IR0);
  return r;
}

// Reloads the matrix because RotTransPers works with whatever the GTE holds. It also overwrites
// the point, cue and flags in r, so a caller that passes its main projection gets the new cue as
// well.
s32 project_depth(const MATRIX& m, s16 height, ActorProjection& r) {
  load_matrix(address_of(&m));
  SVECTOR point = {0, height, 0, 0};
  return RotTransPers(address_of(&point), address_of(&r.sxy), address_of(&r.cue),
                      address_of(&r.flag));
}

bool on_screen(u32 sxy) {
  const s32 x = static_cast<s16>(sxy), y = static_cast<s16>(sxy >> 16);
  return y >= kScreenTop && y <= kScreenBottom && x >= kScreenLeft && x <= kScreenRight;
}

// The scale becomes three quarters of the actor's, or fifteen sixteenths when enlarged: 4096 gives
// 3072, or 3072 + 768 = 3840. ScaleMatrix works in place, so the rotation is copied afresh first;
// otherwise the scale would build up from frame to frame.
void billboard(const Sprite& s, const FieldActor& a, const ActorPassSetUp& p) {
  const bool enlarged =
      a.party_character == kEnlargedCharacter && field::work().party_in_gears != 0;
  s32 c[3];
  for (u32 k = 0; k < 3; ++k) {
    const s32 scale = a.scale[k];
    c[k] = (scale * 3) >> 2;
    if (enlarged) c[k] += (scale * 3) >> 4;
  }
  VECTOR v = {c[0], c[1], c[2], 0};
  const u32 matrix = s.renderer + __builtin_offsetof(SpriteRenderer, matrix);
  folded<MATRIX>(matrix) = p.billboard;
  ScaleMatrix(matrix, address_of(&v));
}

// On a directed floor the depth is taken a little above or below the feet, by the floor's
// direction against the camera's octant.
void directed_depth(const FieldActor& a, const MATRIX& m, const ActorPassSetUp& p,
                    ActorProjection& r) {
  const u32 f = a.floor_attribute;
  if ((f & kAttributeDirected) == 0) return;
  // Bits 11 to 13 hold the floor's direction in eighths of a turn. Octant 1 against direction 6
  // gives -5 & 7 = 3, so the point at -128 is used; 5 to 7 use +128, while 0 and 4 keep the
  // reference depth.
  const s32 turn = (p.octant - static_cast<s32>((f >> 11) & 7)) & 7;
  if (turn == 0 || turn == 4) return;
  r.otz = project_depth(m, static_cast<s16>(turn < 4 ? -kDirectedOffset : kDirectedOffset), r);
}

void fog_colour(u32 sprite, const ActorProjection& r) {
  const FieldWork& w = field::work();
  if (w.depth_cue_off != 0 || w.sprite_gate == 0) return;
  qel_gte_ldrgb(models::kModelColor);
  gte::data(gte::IR0) = r.cue;
  // Blends the model colour toward the GTE's far colour by IR0, which therefore has to be loaded
  // before this.
  qel_gte_dpcs();
  u8 rgb[4] = {};
  qel_gte_strgb(address_of(rgb));
  sprite_set_part_color(sprite, rgb[0], rgb[1], rgb[2]);
}

s32 ordering_depth(s32 otz) {
  const s32 z = otz >> depth_shift();
  // Moves the sprite two entries toward the front, but leaves 0 and 1 alone so that the index
  // cannot go negative: 5 becomes 3, 2 becomes 0, 1 stays 1.
  return z > 1 ? z - 2 : z;
}

u32 entry(s32 z) { return scene_ot() + 4 * static_cast<u32>(z); }

void set_colour(u32 sprite, const u8* rgb) {
  sprite_set_part_color(sprite, rgb[0], rgb[1], rgb[2]);
}

void draw_twice(u32 sprite, const FieldActor& a, s32 z) {
  set_colour(sprite, a.color0);
  folded<u8>(sprite + kRenderByte) = kRenderDoubleFirst;
  sprite_draw(sprite, entry(z));
  SVECTOR point = {0, kDoubleDrawHeight, 0, 0};
  ActorProjection r = {};
  // No matrix is loaded here, so this uses the one the GTE holds after the first draw. The result
  // is only shifted, without the two-entry step of ordering_depth.
  const s32 z2 = RotTransPers(address_of(&point), address_of(&r.sxy), address_of(&r.cue),
                              address_of(&r.flag)) >>
                 depth_shift();
  set_colour(sprite, a.color1);
  folded<u8>(sprite + kRenderByte) = kRenderDoubleSecond;
  sprite_draw(sprite, entry(z2));
}

void draw_split(u32 sprite, const FieldActor& a, const MATRIX& m, const ActorPassSetUp& p, s32 z) {
  // Bits 5 and 6 pick the parts: 0x60 draws both, 0x40 only the upper one, and zero the whole
  // sprite in the first colour.
  const u32 parts = (a.split_flags >> kSplitShift) & 3;
  const u32 colour0 = address_of(a.color0), colour1 = address_of(a.color1);
  if (parts == 0) {
    field_sprite_set_color_unless_fog(sprite, colour0);
    sprite_draw(sprite, entry(z));
    return;
  }
  if (parts & kSplitLower) {
    field_sprite_set_color_unless_fog(sprite, colour0);
    ActorProjection r = {};
    const s32 z3 = ordering_depth(
        project_depth(m, static_cast<s16>((a.split_row - p.elevation_third) * 2), r));
    sprite_draw_cut_below(sprite, entry(z3), a.split_row);
  }
  if (parts & kSplitUpper) {
    field_sprite_set_color_unless_fog(sprite, colour1);
    sprite_draw_cut_above(sprite, entry(z), a.split_row);
  }
}

void run_sprite_actor(const FieldDescriptor& d, FieldActor& a, const ActorPassSetUp& p) {
  MATRIX m = {};
  compose_on_gte(field::kView + __builtin_offsetof(FieldView, scaled_world), address_of(&d.matrix),
                 address_of(&m));
  const ActorProjection r = project_reference(m, p.reference);
  // The mark is renewed before the early return, so hidden actors have a current one too. It does
  // not stop the drawing; field_run_actor_view_step may clear it later.
  a.layer_flags =
      on_screen(r.sxy) ? a.layer_flags & ~kLayerOffScreen : a.layer_flags | kLayerOffScreen;
  if (at<s32>(kModeDebugHideSprites) != 0 || (d.flags & kDescriptorHidden) ||
      (r.flag & kProjectionOverflow)) {
    return;
  }
  draw_actor_sprite(d, a, m, p, r);
}

}  // namespace

namespace field_drawing {

void draw_actor_sprite(const FieldDescriptor& d, const FieldActor& a, const MATRIX& m,
                       const ActorPassSetUp& p, ActorProjection r) {
  const u32 sprite = d.model;
  billboard(folded<Sprite>(sprite), a, p);
  // Must come before fog_colour, since it can replace the cue as well as the depth. r is a copy,
  // so the caller's projection is unaffected.
  directed_depth(a, m, p, r);
  fog_colour(sprite, r);
  const s32 z = ordering_depth(r.otz);
  // Compared as unsigned 16 bits, so that a stored -34 matches 0xFFDE.
  const u16 animation = static_cast<u16>(a.current_animation);
  if (animation == kDoubleDrawFirst || animation == kDoubleDrawSecond) {
    if ((a.layer_flags & kLayerNoSprite) == 0) draw_twice(sprite, a, z);
    return;
  }
  // Reset even if no sprite is drawn, so that a value left by a double draw does not outlast its
  // animation.
  folded<u8>(sprite + kRenderByte) = kRenderNormal;
  if (a.layer_flags & kLayerNoSprite) return;
  draw_split(sprite, a, m, p, z);
}

}  // namespace field_drawing

extern "C" {

void field_draw_actor_sprites() {
  ActorPassSetUp p = actor_pass_set_up();
  for (s32 i = 0; i < actor_count(); ++i) {
    FieldDescriptor& d = descriptor(i);
    if (d.flags & kDescriptorActorPass) {
      // Done for gear and sprite actors alike, before either is handled, so hidden actors get it
      // too.
      d.transform = d.matrix;
      FieldActor& a = actor_of(d);
      if (a.layer_flags & kLayerGearModel) {
        run_gear_actor(d, a, p);
      } else {
        run_sprite_actor(d, a, p);
      }
    }
    qel_loop_poll();
  }
}

}  // extern "C"
