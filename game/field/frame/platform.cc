// The platform polygon test: whether a point lies over one of a platform actor's model polygons,
// in the horizontal plane of the transformed model, and at what height, from the plane of the
// polygon that holds it.
#include "battle/battle.h"
#include "field/actors/actors.h"
#include "field/frame.h"
#include "field/map_load.h"
#include "gte/gte.h"
#include "runtime/runtime.h"
#include "system/geometry.h"
#include "system/gpu.h"

using namespace field_actors;

namespace {

constexpr u32 kScratchWords = 184;
constexpr s32 kNoSurface = 0x7FFFFFFF;
constexpr u32 kOrientationRule = 3;  // `state` bits 0-1
constexpr u8 kUnreadTypeA = 196;     // groups stepped over by their header alone
constexpr u8 kUnreadTypeB = 200;
constexpr u32 kQuadrilaterals = 0x08;
constexpr u32 kRecordBytes = 8;

// The test's work area in the scratchpad.
struct Work {
  u32 probe;  // packed: x high, z low
  MATRIX view;
  MATRIX rotation;
  MATRIX composed;
  MATRIX final;
  SVECTOR angles;
  SVECTOR vertex[4];
  SVECTOR point;  // the probe for the height; y receives it
  s32 best;
  s32 flag;
};
static_assert(sizeof(Work) <= 4 * kScratchWords);

u32 pack(s32 x, s32 z) { return static_cast<u32>(x) << 16 | (static_cast<u32>(z) & 0xFFFF); }
u32 pack(const SVECTOR& v) { return pack(v.vx, v.vz); }

const FieldActor& platform_actor(s32 index) { return actor_of(descriptor(index).actor); }

// The platform's angle turns its matrix about one axis (rules 1 to 3), or its matrix stands as
// placed, under its parent's when it has one (rule 0); then the view's.
void load_orientation(Work& w, s32 index) {
  const FieldDescriptor& d = descriptor(index);
  const FieldActor& a = platform_actor(index);
  const u32 world = field::kView + __builtin_offsetof(FieldView, world_matrix);
  const u32 rule = a.state & kOrientationRule;
  if (rule != 0) {
    w.angles = {};
    s16* axis[3] = {&w.angles.vx, &w.angles.vy, &w.angles.vz};
    *axis[rule - 1] = a.model_turn_angle;
    gpu_build_rotation_matrix(address_of(&w.angles), address_of(&w.rotation));
    MulMatrix2(address_of(&d.matrix), address_of(&w.rotation));
    for (u32 k = 0; k < 3; ++k) w.rotation.t[k] = d.matrix.t[k];
    CompMatrix(world, address_of(&w.rotation), address_of(&w.final));
  } else {
    CompMatrix(world, field::kSpriteViewMatrix, address_of(&w.view));
    if (a.link_actor != FieldActor::kNoActor) {
      CompMatrix(address_of(&w.view), address_of(&descriptor(a.link_actor).transform),
                 address_of(&w.composed));
      CompMatrix(address_of(&w.composed), address_of(&d.matrix), address_of(&w.final));
    } else {
      CompMatrix(address_of(&w.view), address_of(&d.matrix), address_of(&w.final));
    }
  }
  set_rotation(address_of(&w.final));
  qel_gte_SetTransMatrix(address_of(&w.final));
}

bool clear_of(const SVECTOR& a, const SVECTOR& b, u32 p) {
  return NormalClip(pack(a), pack(b), p) >= 0;
}

// Whether the probe lies within the polygon (on an edge counts), which must itself wind the
// right way; a quadrilateral A-B-D-C gives the half that holds the probe.
bool holds(const Work& w, bool quad, const SVECTOR*& a, const SVECTOR*& b, const SVECTOR*& c) {
  const SVECTOR& va = w.vertex[0];
  const SVECTOR& vb = w.vertex[1];
  const SVECTOR& vc = w.vertex[2];
  const u32 p = w.probe;
  a = &va;
  b = &vb;
  c = &vc;
  if (!quad) {
    return clear_of(va, vb, p) && clear_of(vb, vc, p) && clear_of(vc, va, p) &&
           NormalClip(pack(va), pack(vb), pack(vc)) >= 0;
  }
  const SVECTOR& vd = w.vertex[3];
  if (!(clear_of(va, vb, p) && clear_of(vb, vd, p) && clear_of(vd, vc, p) && clear_of(vc, va, p) &&
        NormalClip(pack(va), pack(vb), pack(vc)) >= 0)) {
    return false;
  }
  if (!clear_of(vb, vc, p)) {
    a = &vb;
    b = &vd;
    c = &vc;
  }
  return true;
}

void test_polygon(Work& w, const SpriteModel& model, u32 record, bool quad, s32 x, s32 z,
                  u32 normal_out) {
  const u32 corners = quad ? 4 : 3;
  for (u32 k = 0; k < corners; ++k) {
    const u32 v = model.vertices + sizeof(SVECTOR) * folded<u16>(record + 2 * k);
    RotTransSV(v, address_of(&w.vertex[k]), address_of(&w.flag));
  }
  const SVECTOR *a, *b, *c;
  if (!holds(w, quad, a, b, c)) return;
  w.point = {static_cast<s16>(x), 0, static_cast<s16>(z), 0};
  battle_compute_plane_height(address_of(a), address_of(b), address_of(c), address_of(&w.point),
                              normal_out);
  if (w.point.vy < w.best) w.best = w.point.vy;
}

}  // namespace

extern "C" s32 field_platform_surface_height(s32 index, s32 x, s32 z, u32 normal_out) {
  Work& w = folded<Work>(field_scratchpad_alloc(kScratchWords));
  w.probe = pack(x, z);
  w.best = kNoSurface;
  load_orientation(w, index);
  const FieldInstance& instance = folded<FieldInstance>(descriptor(index).instance);
  const SpriteModel& model = folded<SpriteModel>(instance.mesh);
  u32 group = model.primitive_groups;
  for (u32 g = 0; g < model.group_count; ++g) {
    const u32 header = folded<u32>(group);
    const u8 type = static_cast<u8>(header);
    group += 4;
    if (type != kUnreadTypeA && type != kUnreadTypeB) {
      const bool quad = (type & kQuadrilaterals) != 0;
      for (u32 n = 0; n < (header >> 16); ++n, group += kRecordBytes) {
        test_polygon(w, model, group, quad, x, z, normal_out);
        qel_loop_poll();
      }
    }
    qel_loop_poll();
  }
  const s32 best = w.best;
  field_scratchpad_free(kScratchWords);
  return best;
}
