// The model drawer: the host's placement record and projection tags around the console's own
// drawing, the whole-model test on the bounding box, the group walk through each type's draw
// slot, and the wide view's reveal pass for a model the console rejects.
#include "dispatch/dispatchers.h"
#include "gte/gte.h"
#include "hooks/reveals.h"
#include "hooks/scene.h"
#include "models/models.h"
#include "runtime/imports.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"

using namespace models;

namespace {

// Draws one sprite model after an optional visibility test. The outer entry tags projections with
// the model, calls the inner drawer and puts the previous tags back; a result of 0 means the box
// test rejected the model, which may lead to a reveal. The inner drawer publishes the model's
// arrays in globals that the group routines work from, so they must be set before the walk starts.
// The box test projects points in threes through the transform already loaded in the coprocessor.
constexpr u32 kVariantCount = 6;
constexpr u32 kSnapshotBytes = 256;
// Mode bits, which combine: 1 tests the eight corners and the centre, 2 the twelve edge midpoints,
// so mode 3 projects up to seven triples.
constexpr u32 kTestCorners = 1;
constexpr u32 kTestEdges = 2;

// Halfway from a toward b, truncated toward a.
s16 midway(s16 a, s16 b) { return static_cast<s16>(a + (b - a) / 2); }

struct Point {
  s16 x, y, z;
};

bool any_on_screen(Point p0, Point p1, Point p2) {
  const SVECTOR v[3] = {{p0.x, p0.y, p0.z, 0}, {p1.x, p1.y, p1.z, 0}, {p2.x, p2.y, p2.z, 0}};
  qel_gte_ldv0(address_of(&v[0]));
  qel_gte_ldv1(address_of(&v[1]));
  qel_gte_ldv2(address_of(&v[2]));
  return model_is_any_vertex_on_screen() != 0;
}

// The bounding box's corners and centre, then its edge midpoints, as the mode asks; the first
// point inside ends the test.
bool box_visible(const SpriteModel& m, u32 mode) {
  const s16 x0 = m.box_min.vx, y0 = m.box_min.vy, z0 = m.box_min.vz;
  const s16 x1 = m.box_max.vx, y1 = m.box_max.vy, z1 = m.box_max.vz;
  if (mode & kTestCorners) {
    if (any_on_screen({x0, y0, z0}, {x1, y1, z1}, {midway(x0, x1), midway(y0, y1), midway(z0, z1)}))
      return true;
    if (any_on_screen({x1, y0, z0}, {x0, y1, z0}, {x1, y1, z0})) return true;
    if (any_on_screen({x0, y0, z1}, {x1, y0, z1}, {x0, y1, z1})) return true;
  }
  if (mode & kTestEdges) {
    if (any_on_screen({midway(x0, x1), y0, z0}, {x0, y0, midway(z0, z1)}, {x0, midway(y0, y1), z0}))
      return true;
    // Argument order matters on odd spans: midway gives 2 from 0 to 5, but 3 from 5 to 0.
    if (any_on_screen({x1, midway(y1, y0), z0}, {midway(x1, x0), y1, z0}, {x1, y1, midway(z0, z1)}))
      return true;
    if (any_on_screen({x0, y1, midway(z1, z0)}, {x0, midway(y1, y0), z1}, {midway(x0, x1), y1, z1}))
      return true;
    if (any_on_screen({x1, y0, midway(z1, z0)}, {midway(x1, x0), y0, z1}, {x1, midway(y0, y1), z1}))
      return true;
  }
  // A nonzero mode with neither bit set also ends here, rejecting the model untested.
  return false;
}

bool inside(u32 depth, u32 xy) {
  const u32 z = depth & 0xFFFF;
  // Depths saturate at 0 and 0xFFFF, so a point at either end counts as outside.
  if (z == 0 || z == 0xFFFF) return false;
  // The packed word has y in its high half, so one unsigned compare rejects both a y too large and
  // a negative one.
  if (xy >= at<u32>(kScreenYLimit)) return false;
  return (xy & 0xFFFF) < at<u32>(kScreenXLimit);
}

// The slot a group's type holds for the variant; 0 (a bad call) past the table or the slots.
u32 draw_slot(u32 type, u32 variant) {
  if (type >= kPrimitiveTypeCount || variant >= kVariantCount) return 0;
  return primitive_type(type).draw[variant];
}

void walk_groups(u32 group_count, u32 variant) {
  for (u32 g = 0; g < group_count; g++) {
    const u32 group = at<u32>(kCurrentPrimitiveGroup);
    const u32 type = folded<u8>(group);
    const u32 routine = draw_slot(type, variant);
    // The global steps past the 4-byte header before the call and past the records after it; with
    // stride 8 and count 10 the next group is at group + 84.
    at<u32>(kCurrentPrimitiveGroup) = group + 4;
    qel_original_model_draw_sprite_model_dispatch(routine, group + 4,
                                                  static_cast<u32>(s32{folded<s16>(group + 2)}));
    const s32 count = folded<s16>(group + 2);
    at<u32>(kCurrentPrimitiveGroup) += static_cast<u32>(primitive_type(type).stride * count);
    qel_loop_poll();
  }
}

}  // namespace

extern "C" {

void model_draw_sprite_model(u32 model, u32 packet, u32 ot, s32 variant) {
  ModelPlacementRecord record = {};
  u32 snapshot[kSnapshotBytes / 4] = {};
  const bool may_reveal = at<u32>(kWideViewSwitch) != 0 && at<u32>(kDeferredLinkSwitch) == 0;
  const u32 source = at<u32>(kProjectionSource);
  const u32 projection_class = at<u32>(kProjectionClass);
  record.model = model;
  record.packet = packet;
  record.ot = ot;
  record.variant = variant;
  qel_capture_transform(address_of(&record.rotation));
  qel_present(kPresentModelPlacement, address_of(&record), sizeof(record));
  if (may_reveal) {
    // Taken before the drawing, whose projections overwrite these registers; the reveal gets the
    // state the model started with.
    for (u32 i = 0; i < kSnapshotBytes / 4; i++) snapshot[i] = at<u32>(gte::kData + 4 * i);
  }
  qel_record_placement(model, packet, static_cast<u32>(folded<SpriteModel>(model).packet_size));
  at<u32>(kProjectionClass) = 1;
  at<u32>(kProjectionSource) = model;
  const s32 result = qel_original_model_draw_sprite_model(model, packet, ot, variant);
  at<u32>(kProjectionSource) = source;
  at<u32>(kProjectionClass) = projection_class;
  if (may_reveal && result == 0) {
    qel_reveal_model(model, packet, ot, variant, address_of(snapshot));
  }
}

s32 qel_original_model_draw_sprite_model(u32 model, u32 packet, u32 ot, s32 variant) {
  const SpriteModel& m = folded<SpriteModel>(model);
  const u32 mode = at<u32>(kBoxTestMode);
  // A rejected model returns before any global is written, so the packet pointer and submitted
  // count stay as they were.
  if (mode != 0 && !box_visible(m, mode)) return 0;
  const u32 group_count = m.group_count;
  at<u32>(kCurrentPacket) = packet;
  at<u32>(kOt) = ot;
  at<u32>(kCurrentPrimitiveGroup) = m.primitive_groups;
  at<u32>(kLitColorCache) = m.lit_cache;
  at<u32>(kCurrentNormals) = m.normals;
  at<u32>(kCurrentVertices) = m.vertices;
  at<u32>(kSubmittedPrimitiveCount) += m.primitive_count;
  // A model without groups still returns 1, so it does not trigger a reveal.
  if (group_count == 0) return 1;
  walk_groups(group_count, static_cast<u32>(variant));
  return 1;
}

// Expects the caller to have loaded three vertices; returns at the first one inside, leaving later
// screen words unstored.
s32 model_is_any_vertex_on_screen() {
  u32 depth[3];
  u32 xy[3];
  qel_gte_rtpt();
  qel_gte_stsz3(address_of(&depth[0]), address_of(&depth[1]), address_of(&depth[2]));
  for (u32 i = 0; i < 3; i++) {
    if (i < 2) {
      qel_gte_store_linked(address_of(&xy[i]), i);
    } else {
      qel_gte_stsxy2(address_of(&xy[i]));
    }
    if (inside(depth[i], xy[i])) return 1;
  }
  return 0;
}

void model_set_screen_bounds(s32 width, s32 height) {
  // Height 240 gives 0xEF0000, so inside accepts y from 0 to 238, whatever x is in the low half.
  at<s32>(kScreenYLimit) = static_cast<s32>((static_cast<u32>(height) << 16) - 0x10000);
  at<s32>(kScreenXLimit) = width;
}

}  // extern "C"
