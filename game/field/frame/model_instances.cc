// The model instance stage: every descriptor's world placement settled (tilt, a gear-model node,
// a parent descriptor, or the scenery's drift and camera-facing modes), its light and fog set up,
// its morphs stepped, its visibility tested and its model drawn into the scene or backdrop table.
#include "field/frame/drawing.h"
#include "gear_model/gear_model.h"
#include "gte/gte.h"
#include "models/models.h"
#include "runtime/not_yet_built.h"
#include "runtime/runtime.h"

using namespace field_drawing;

namespace {

constexpr s32 kHalfScale = 2048;
constexpr u32 kTiltAxisMask = 3;
constexpr u16 kNoGearLink = 0xFFFF;
constexpr u32 kGearActorShift = 12;
constexpr u32 kGearNodeMask = 0xFFF;
constexpr u8 kDriftModeMask = 0x7F;
constexpr u8 kDriftAlwaysDrawn = 0x80;
constexpr u8 kDriftActorsToo = 1;
constexpr u8 kDriftPiecesOnly = 0;
constexpr s16 kLightMode = 1;

// What the whole pass shares: the piece base matrix and the scene scale, and this frame's drift.
struct PassWork {
  MATRIX pieces;
  VECTOR scene_scale;
  s32 drift[3];
};

// Fog colours apply only while sprites take the fog colour.
void set_up_fog() {
  const FieldWork& w = field::work();
  if (w.sprite_gate == 0) return;
  model_set_color(w.fog_color[0], w.fog_color[1], w.fog_color[2]);
  SetFarColor(w.far_color[0], w.far_color[1], w.far_color[2]);
  SetFogNearFar(w.fog_range[0], w.fog_range[1], field::view().projection);
}

// The drift vector takes `piece_drift` in the order 0, 2, 1, and the total always accumulates.
void take_drift(PassWork& work) {
  const FieldWork& w = field::work();
  work.drift[0] = w.piece_drift[0];
  work.drift[1] = w.piece_drift[2];
  work.drift[2] = w.piece_drift[1];
  for (u32 k = 0; k < 3; ++k) at<s32>(kWorkPieceDriftTotal + 4 * k) += work.drift[k];
}

PassWork set_up_pass() {
  at<s32>(models::kDrawnPrimitiveCount) = 0;
  at<s32>(models::kSubmittedPrimitiveCount) = 0;
  set_up_fog();
  FieldView& v = field::view();
  PassWork work = {};
  work.scene_scale = {v.scale, v.scale, v.scale, 0};
  ScaleMatrix(address_of(&v.model_view), address_of(&work.scene_scale));
  CompMatrix(address_of(&v.scaled_world), field::kSpriteViewMatrix, address_of(&work.pieces));
  at<s32>(models::kBoxTestMode) = 0;
  take_drift(work);
  return work;
}

void compose(const MATRIX& left, const MATRIX& right, MATRIX& out) {
  MATRIX product = {};
  CompMatrix(address_of(&left), address_of(&right), address_of(&product));
  out = product;
}

void place_tilted(FieldDescriptor& d, const FieldActor& a, MATRIX& draw) {
  SVECTOR angles = {0, 0, 0, 0};
  const s16 tilt = a.model_turn_angle;
  switch (a.state & kTiltAxisMask) {
    case 1:
      angles.vx = tilt;
      break;
    case 2:
      angles.vy = tilt;
      break;
    default:
      angles.vz = tilt;
      break;
  }
  MATRIX tilted = {};
  RotMatrix(address_of(&angles), address_of(&tilted));
  MulMatrix2(address_of(&d.matrix), address_of(&tilted));
  for (u32 k = 0; k < 3; ++k) tilted.t[k] = d.matrix.t[k];
  compose(field::view().scaled_world, tilted, draw);
}

void place_on_gear_node(FieldDescriptor& d, const FieldActor& a, MATRIX& draw) {
  const u16 link = a.attached_layer_node;
  gear_model_get_node_matrix(address_of(&d.transform), link >> kGearActorShift,
                             link & kGearNodeMask);
  MATRIX viewed = {};
  compose(field::view().scaled_world, d.transform, viewed);
  compose(viewed, d.matrix, draw);
  compose(d.transform, d.matrix, d.transform);
}

// A parent with a higher index lends the transform it got in the previous frame.
void place_on_parent(FieldDescriptor& d, const FieldActor& a, MATRIX& draw) {
  const MATRIX& parent = descriptor(a.link_actor).transform;
  MATRIX viewed = {};
  compose(field::view().scaled_world, parent, viewed);
  compose(viewed, d.matrix, draw);
  compose(parent, d.matrix, d.transform);
}

// Scenery and free actors: drift, the draw matrix on the geometry unit, the camera-facing modes.
// Gives whether the descriptor is drawn even off screen.
bool place_free(FieldDescriptor& d, bool scenery, const PassWork& work, MATRIX& draw) {
  const u8 mode = field::work().piece_drift_mode;
  const u8 drift = mode & kDriftModeMask;
  if (drift == kDriftActorsToo || (drift == kDriftPiecesOnly && scenery)) {
    for (u32 k = 0; k < 3; ++k) d.matrix.t[k] += work.drift[k];
  }
  compose_on_gte(address_of(&work.pieces), address_of(&d.matrix), address_of(&draw));
  FieldView& v = field::view();
  switch (d.flags & kDescriptorFacingMask) {
    case 1:
      MulMatrix0(address_of(&v.model_view), address_of(&d.matrix), address_of(&draw));
      MulMatrix2(address_of(&v.orbit), address_of(&draw));
      break;
    case 2:
    case 3:
      field_matrix_copy_rotation(address_of(&draw), address_of(&d.matrix));
      ScaleMatrix(address_of(&draw), address_of(&work.scene_scale));
      MulMatrix2(address_of(&v.orbit), address_of(&draw));
      break;
    default:
      break;
  }
  return (mode & kDriftAlwaysDrawn) != 0;
}

// Exactly one placement applies; a tilt wins over a gear link, a gear link over a parent.
bool place(s32 i, FieldDescriptor& d, const PassWork& work, MATRIX& draw) {
  if (i < actor_count()) {
    const FieldActor& a = actor_of(d);
    if ((a.state & kTiltAxisMask) != 0) {
      place_tilted(d, a, draw);
      return false;
    }
    if (a.attached_layer_node != kNoGearLink) {
      place_on_gear_node(d, a, draw);
      return false;
    }
    if (a.link_actor != FieldActor::kNoActor) {
      place_on_parent(d, a, draw);
      return false;
    }
  }
  return place_free(d, i >= actor_count(), work, draw);
}

void light(const FieldInstance& instance, const MATRIX& draw) {
  if (instance.mode != kLightMode) return;
  MATRIX half = draw;
  VECTOR scale = {kHalfScale, kHalfScale, kHalfScale, 0};
  ScaleMatrix(address_of(&half), address_of(&scale));
  model_load_light_matrix(address_of(&half));
  const s16* back = field::view().back_color;
  qel_gte_SetBackColor(back[0] >> 4, back[1] >> 4, back[2] >> 4);
}

void draw_instance(u32 instance_address, const FieldDescriptor& d, const MATRIX& draw) {
  const FieldInstance& instance = folded<FieldInstance>(instance_address);
  load_matrix(address_of(&draw));
  FieldDrawBlock& block = field::current_draw_block();
  const u32 table = (d.flags & kDescriptorSecondOt) ? address_of(block.ot2) : address_of(block.ot);
  model_draw_sprite_model(instance.mesh, instance.packets[field::draw_buffer_index()], table,
                          instance.mode);
}

void run_descriptor(s32 i, const PassWork& work) {
  FieldDescriptor& d = descriptor(i);
  d.transform = d.matrix;
  if (d.flags & kDescriptorActorPass) return;
  MATRIX draw = {};
  const bool always_drawn = place(i, d, work, draw);
  const FieldInstance& instance = folded<FieldInstance>(d.instance);
  light(instance, draw);
  at<s32>(models::kBoxTestMode) = 0;
  if (d.flags & kDescriptorHidden) return;
  if ((d.flags & kDescriptorMorphs) && instance.anims != 0) {
    at<s32>(kMorphListDescriptor) = i;
    at<s32>(kMorphListIndex) = 0;
    field_morph_step_instance(d.instance);
  }
  load_matrix(address_of(&draw));
  // The widened-view test may have drawn the instance for the host already: never twice.
  const u32 outcome = field_test_instance_visibility(d.instance);
  if (outcome == kInstanceVisible || (outcome == kInstanceOffScreen && always_drawn)) {
    draw_instance(d.instance, d, draw);
  }
}

}  // namespace

extern "C" {

void field_run_instance_stage() {
  const PassWork work = set_up_pass();
  const s32 n = field::view().components.descriptor_count;
  for (s32 i = 0; i < n; ++i) {
    run_descriptor(i, work);
    qel_loop_poll();
  }
}

}  // extern "C"
