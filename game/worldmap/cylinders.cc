// The collision cylinders that keep actors apart (a ring of 32 queued each frame by their
// owners, tested by the controlled actor) and the solid-object probe over the placed objects'
// collision meshes.
#include "gte/gte.h"
#include "runtime/adapters.h"
#include "runtime/runtime.h"
#include "system/geometry.h"
#include "worldmap/worldmap.h"

namespace {

using namespace worldmap;

constexpr s16 kRingMask = 31;
constexpr s32 kTouchMargin = 16;
constexpr u8 kFree = 0, kTouching = 1, kInside = 2;
constexpr u32 kProbePoint = 0x1F800060;  // VECTOR, 20.12; x and z are read
constexpr s32 kProbeReach = 2047;
constexpr u32 kFacesStart = 8;
constexpr u32 kFaceBytes = 14;
constexpr u32 kFaceAttribute = 12;
constexpr s32 kHitHalfwords = 16;  // eight (face, attribute) pairs

s16& cylinder_count() { return at<s16>(worldmap_actor_cylinder_count); }
PlaceRequest& cylinder(s32 i) {
  return at<PlaceRequest>(worldmap_actor_cylinders + sizeof(PlaceRequest) * static_cast<u32>(i));
}
s16& probe_hit(s32 n) { return at<s16>(worldmap_mesh_probe_hits + 2 * static_cast<u32>(n)); }

// The hit kind of a tester d units from a cylinder's axis, or free.
u8 hit_kind(s32 d, s32 reach) {
  if (d < reach) return kInside;
  if (d < reach + kTouchMargin) return kTouching;
  return kFree;
}

u32 packed(s32 x, s32 z) { return (static_cast<u32>(x) & 0xFFFF) | static_cast<u32>(z) << 16; }

// The mesh vertex `index` placed by the loaded matrix, as its (x, z) point.
u32 placed_vertex(u32 vertices, s16 index) {
  qel_gte_ldv0(vertices + 8 * static_cast<u32>(static_cast<s32>(index)));
  qel_gte_rt();
  VECTOR v{};
  qel_gte_stlvnl(address_of(&v));
  return packed(v.vx, v.vz);
}

// The placed points of a mesh's first vertices, each worked out once a probe: its faces share
// them.
class PlacedVertices {
 public:
  explicit PlacedVertices(u32 vertices) : vertices_(vertices) {}
  u32 at(s16 index) {
    if (index >= kCached) return placed_vertex(vertices_, index);
    const u64 bit = u64{1} << index;
    if ((known_ & bit) == 0) {
      points_[index] = placed_vertex(vertices_, index);
      known_ |= bit;
    }
    return points_[index];
  }

 private:
  static constexpr s16 kCached = 64;
  u32 vertices_;
  u64 known_ = 0;
  u32 points_[kCached];
};

// Records the faces of object `o`'s mesh under the point (dx, dz); the halfwords recorded. At
// most eight pairs fit: faces past them are still tested but not recorded. A face with a
// negative vertex index (one before the vertex array) lies under no point.
s32 probe_object(const SceneObject& o, s32 dx, s32 dz) {
  load_mesh_placement(o);
  const s32 faces = mesh_face_count(o.mesh);
  PlacedVertices placed(folded<u32>(o.mesh + 4));
  const u32 p = packed(dx, dz);
  s32 n = 0;
  for (s32 f = 0; f < faces; f++) {
    qel_loop_poll();
    const u32 face = o.mesh + kFacesStart + kFaceBytes * static_cast<u32>(f);
    if (folded<s16>(face) < 0 || folded<s16>(face + 2) < 0 || folded<s16>(face + 4) < 0) continue;
    const u32 a = placed.at(folded<s16>(face));
    const u32 b = placed.at(folded<s16>(face + 2));
    const u32 c = placed.at(folded<s16>(face + 4));
    if (NormalClip(a, b, p) > 0 || NormalClip(b, c, p) > 0 || NormalClip(c, a, p) > 0) continue;
    if (n >= kHitHalfwords) continue;
    probe_hit(n) = static_cast<s16>(f);
    probe_hit(n + 1) = folded<s16>(face + kFaceAttribute);
    n += 2;
  }
  return n;
}

}  // namespace

extern "C" {

void worldmap_queue_actor_cylinder(s32 slot, u32 position, s32 radius, s32 height) {
  const s16 i = cylinder_count() & kRingMask;
  const VECTOR& p = folded<VECTOR>(position);
  PlaceRequest& e = cylinder(i);
  e.actor = static_cast<s16>(slot);
  e.px = p.vx;
  e.py = p.vy;
  e.pz = p.vz;
  e.height = static_cast<s16>(height);
  e.radius = static_cast<s16>(radius);
  cylinder_count() = static_cast<s16>((i + 1) & kRingMask);
}

void worldmap_find_cylinder_hit(u32 position, s32 radius, s32 height) {
  at<u8>(worldmap_cylinder_hit) = kFree;
  at<u8>(worldmap_cylinder_hit_actor) = 0;
  // The queue keeps the count below the ring's size; a larger one reads the ring once.
  const s32 count = cylinder_count() > kRingMask ? kRingMask + 1 : cylinder_count();
  const VECTOR& p = folded<VECTOR>(position);
  for (s32 i = 0; i < count; i++) {
    qel_loop_poll();
    const PlaceRequest& e = cylinder(i);
    if (p.vy < e.py) {
      if ((e.py - p.vy) >> 12 >= e.height) continue;
    } else if ((p.vy - e.py) >> 12 >= height) {
      continue;
    }
    VECTOR d{(e.px - p.vx) >> 12, 0, (e.pz - p.vz) >> 12, 0};
    worldmap_wrap_world_offset(address_of(&d));
    const u32 sum = static_cast<u32>(d.vx) * static_cast<u32>(d.vx) +
                    static_cast<u32>(d.vz) * static_cast<u32>(d.vz);
    const u8 kind = hit_kind(SquareRoot0(static_cast<s32>(sum)), radius + e.radius);
    if (kind == kFree) continue;
    at<u8>(worldmap_cylinder_hit) = kind;
    at<u8>(worldmap_cylinder_hit_actor) = static_cast<u8>(e.actor);
    return;
  }
}

u32 qel_adapt_worldmap_objects_probe_solid_i32_i32i32(u32 out, u32) {
  const s32 count = at<s16>(worldmap_object_count);
  const VECTOR& point = at<VECTOR>(kProbePoint);
  for (s32 v = 0; v < count; v++) {
    qel_loop_poll();
    const SceneObject& o =
        folded<SceneObject>(cell(worldmap_objects) + sizeof(SceneObject) * static_cast<u32>(v));
    if ((o.draw_mode_index & 1) == 0 || o.mesh == 0) continue;
    const s32 dx = (point.vx >> 12) - o.x, dz = o.z - (point.vz >> 12);
    if (dx > kProbeReach || dx < -kProbeReach || dz > kProbeReach || dz < -kProbeReach) continue;
    const s32 n = probe_object(o, dx, dz);
    if (n > 0) {
      folded<s16>(out) = static_cast<s16>(v);
      return static_cast<u32>(n);
    }
  }
  return 0;
}

}  // extern "C"
