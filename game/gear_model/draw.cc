// The draw pass of the animator's frame: each enabled actor's base screen matrix, its ground
// shadow under record 1, its parts (billboards turned to the view) through the model drawer,
// then its cloth surfaces, image animations and trail emitters.
#include "battle/objects/objects.h"
#include "gear_model/gear_model.h"
#include "gear_model/internal.h"
#include "gte/gte.h"
#include "models/models.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "runtime/runtime.h"
#include "system/geometry.h"
#include "system/gpu.h"

using namespace gear_model;

namespace {

constexpr s32 kUnit = 4096;
constexpr s32 kModelDrawMode = 1;
constexpr u8 kShadowLevelNear = 107;
constexpr u32 kShadowFarthest = 728;

// Masked to 0 to 31, as a larger shift count is undefined for a 32-bit value.
u32 depth_shift() { return at<u32>(models::kOtDepthShift) & 31; }

// Record 1's heading on the ground, turned into the view and shrunk as the actor rises.
void place_shadow_matrix(const GearModelActor& a, u32 view) {
  // The heading comes from where record 1's matrix takes the origin and a point one unit along z.
  // Only the x and z differences are used, so the record's tilt does not reach the shadow.
  load_matrix(node_world_matrix(a, 1));
  s32 p1[3], p0[3];
  transform_point({0, 0, kUnit}, p1);
  transform_point({0, 0, 0}, p0);
  const s32 yaw = ratan2(p1[2] - p0[2], p1[0] - p0[0]);
  const SVECTOR angles = {0, static_cast<s16>(-yaw), 0, 0};
  MATRIX& m = at<MATRIX>(kScratchLight);
  gpu_build_rotation_matrix(address_of(&angles), kScratchLight);
  m.t[0] = p0[0];
  m.t[1] = a.ground_y;
  m.t[2] = p0[2];
  CompMatrix(view, kScratchLight, kScratchLight);
  // Y grows downwards, so this is a quarter of the root's height above the ground. At scale 4096
  // and 400 units up the shadow's scale is 4096 - 100 = 3996; it stops at 0 rather than turning
  // negative and mirroring the quad.
  const s32 h = (a.ground_y - node(a.nodes).translation[1]) / 4;
  const s32 s = a.scale < h ? 0 : a.scale - h;
  MATRIX scale = {};
  scale.m[0][0] = scale.m[1][1] = scale.m[2][2] = static_cast<s16>(s);
  libgte_multiply_matrix_in_place(kScratchLight, address_of(&scale));
  load_matrix(kScratchLight);
}

// The corners are projected with the matrix `place_shadow_matrix` leaves loaded, so that call has
// to come first. The whole quad is sorted by its nearest corner.
void draw_shadow(GearModelActor& a, u32 view, u32 ordering_table, u32 buffer) {
  place_shadow_matrix(a, view);
  POLY_FT4& q = a.shadow_quads[buffer];
  const s16 hx = a.shadow_half_x, hz = a.shadow_half_z;
  const SVECTOR corners[4] = {{hx, 0, hz, 0},
                              {static_cast<s16>(-hx), 0, hz, 0},
                              {hx, 0, static_cast<s16>(-hz), 0},
                              {static_cast<s16>(-hx), 0, static_cast<s16>(-hz), 0}};
  const u32 xy[4] = {address_of(&q.x0), address_of(&q.x1), address_of(&q.x2), address_of(&q.x3)};
  u32 z = 0;
  for (u32 i = 0; i < 4; i++) {
    qel_gte_ldv0(address_of(&corners[i]));
    qel_gte_rtps();
    qel_gte_stsxy2(xy[i]);
    const u32 zi = static_cast<u32>(gte::data(gte::SZ3)) >> 2;
    if (i == 0 || zi < z) z = zi;
  }
  const u32 otz = z >> depth_shift();
  AddPrim(ordering_table + 4 * otz, address_of(&q));
  // The level falls by 1 for every 8 ordering-table steps: 107 at depth 0, 97 at 80, and 16 from
  // 728 on, where the clamp stops the byte from wrapping.
  a.shadow_level =
      static_cast<u8>(kShadowLevelNear - (otz < kShadowFarthest ? otz : kShadowFarthest) / 8);
}

// The rotation turned to face the view: upright with the actor (billboard 1) or wholly.
void face_view(u32 m, s16 billboard, s16 scale) {
  MATRIX& w = at<MATRIX>(m);
  const MATRIX& s = at<MATRIX>(kScratchScreen);
  // Only the rotation is overwritten. The translation `CompMatrix` left in this matrix stays, so
  // the part turns in place.
  w.m[0][0] = w.m[2][2] = scale;
  w.m[0][2] = w.m[1][0] = w.m[1][2] = w.m[2][0] = 0;
  if (billboard == 1) {
    for (u32 r = 0; r < 3; r++) w.m[r][1] = s.m[r][1];
  } else {
    w.m[0][1] = w.m[2][1] = 0;
    w.m[1][1] = scale;
  }
}

// The scratch work matrix serves twice: it must reach the light registers before the screen matrix
// overwrites it. Billboards are turned only after that, so their lighting still follows the
// unturned pose.
void draw_part(const GearModelActor& a, const ModelNode& n, u32 ordering_table, u32 buffer) {
  MulMatrix0(kScratchLight, address_of(&n.pose), kScratchWork);
  SetLightMatrix(kScratchWork);
  CompMatrix(kScratchScreen, address_of(&n.pose), kScratchWork);
  if (n.billboard >= 1) face_view(kScratchWork, n.billboard, a.scale);
  load_matrix(kScratchWork);
  const ModelTable& t = at<ModelTable>(a.model_table);
  const u32 model = folded<u32>(t.models + 4 * static_cast<u32>(n.model));
  model_draw_sprite_model(model, buffer != 0 ? n.packets1 : n.packets0, ordering_table,
                          kModelDrawMode);
}

void draw_parts(const GearModelActor& a, u32 ordering_table, u32 buffer) {
  const u32 count = record_count(a.nodes);
  for (u32 k = 1; k < count; k++) {
    const ModelNode& n = record(a.nodes, k);
    if (n.model != -1 && n.shown != 0) draw_part(a, n, ordering_table, buffer);
    qel_loop_poll();
  }
}

void step_image_anims(const GearModelActor& a) {
  for (u32 k = 0; k < a.image_anim_count; k++) {
    battle_step_image_anim(a.image_anims + sizeof(ImageAnim) * k, 1);
    qel_loop_poll();
  }
}

void draw_actor(u32 address, u32 view, u32 lights, u32 ordering_table, u32 buffer) {
  GearModelActor& a = actor(address);
  const ModelNode& root = node(a.nodes);
  // Done before the `enabled` test, so hidden actors keep it current too. The sign is start minus
  // present: a move from 100 to 130 gives -30.
  for (u32 i = 0; i < 3; i++)
    a.frame_motion[i] = a.frame_start_translation[i] - root.translation[i];
  if (a.enabled == 0) return;
  CompMatrix(view, address_of(&root.local), kScratchScreen);
  // A root of one record has no record 1 to stand the shadow under.
  if ((a.flags & kFlagNoShadow) == 0 && record_count(a.nodes) >= 2) {
    draw_shadow(a, view, ordering_table, buffer);
  }
  // Has to follow the shadow, which builds its own matrix in the same scratch slot; the parts then
  // read the light matrix from there.
  MulMatrix0(lights, address_of(&root.pose), kScratchLight);
  if (a.model_table != 0 && record_count(a.nodes) >= 2) draw_parts(a, ordering_table, buffer);
  if (a.surface_count != 0) step_cloth_surfaces(address, view, ordering_table, buffer);
  if (a.image_anim_count != 0) step_image_anims(a);
  if (a.trail_count != 0) step_trails(address);
}

}  // namespace

namespace gear_model {

void draw_actors(u32 view, u32 lights, u32 ordering_table, u32 buffer) {
  for (u32 slot = 0; slot < kSlots; slot++) {
    if (actor_slot(slot) != 0) draw_actor(actor_slot(slot), view, lights, ordering_table, buffer);
    qel_loop_poll();
  }
}

}  // namespace gear_model
