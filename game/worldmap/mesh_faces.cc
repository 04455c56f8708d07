// The two tests of the probe point against a face of a placed object's mesh, for walking on
// structures: whether the segment from the point to 112 units above it crosses the face's plane,
// and the plane's height under the point.
#include "gte/gte.h"
#include "system/geometry.h"
#include "worldmap/worldmap.h"

namespace {

using namespace worldmap;

constexpr s32 kHalf = 2048;
constexpr s32 kFaceBytes = 14;
constexpr u32 kFacesStart = 8;
constexpr s32 kReach = 112;  // the segment's height above the probe point

// A face in the world: its first vertex and its unit normal, whole units around the object's
// ground point.
struct Face {
  VECTOR p0;
  VECTOR normal;
};

const SceneObject& object_at(s32 object) {
  return folded<SceneObject>(cell(worldmap_objects) +
                             sizeof(SceneObject) * static_cast<u32>(object));
}

Face face_of(s32 object, s32 face) {
  const SceneObject& o = object_at(object);
  load_mesh_placement(o);
  const u32 vertices = folded<u32>(o.mesh + 4);
  const u32 record = o.mesh + 8 + static_cast<u32>(kFaceBytes * face);
  VECTOR p[3];
  s32 flag = 0;
  for (u32 i = 0; i < 3; i++) {
    const u32 vertex =
        vertices + 8 * static_cast<u32>(static_cast<s32>(folded<s16>(record + 2 * i)));
    RotTrans(vertex, address_of(&p[i]), address_of(&flag));
  }
  VECTOR a{p[2].vx - p[0].vx, p[2].vy - p[0].vy, p[2].vz - p[0].vz, 0};
  VECTOR b{p[1].vx - p[0].vx, p[1].vy - p[0].vy, p[1].vz - p[0].vz, 0};
  VECTOR n{};
  OuterProduct0(address_of(&a), address_of(&b), address_of(&n));
  n = {n.vx >> 2, n.vy >> 2, n.vz >> 2, 0};
  VectorNormal(address_of(&n), address_of(&n));
  return {p[0], n};
}

// (v . normal) >> 12, through the geometry library as the dot product of one matrix row.
s32 along(const VECTOR& normal, const VECTOR& v) {
  MATRIX row{};
  row.m[0][0] = static_cast<s16>(normal.vx);
  row.m[0][1] = static_cast<s16>(normal.vy);
  row.m[0][2] = static_cast<s16>(normal.vz);
  VECTOR out{};
  ApplyMatrixLV(address_of(&row), address_of(&v), address_of(&out));
  return out.vx;
}

s32 short_of(s32 v) { return static_cast<s16>(v); }

}  // namespace

namespace worldmap {

// The object's own matrix stays as it is; the mesh is half scale.
void load_mesh_placement(const SceneObject& o) {
  MATRIX m = o.matrix;
  const VECTOR half{kHalf, kHalf, kHalf, 0};
  ScaleMatrix(address_of(&m), address_of(&half));
  m.t[0] = 0;
  m.t[1] = o.y;
  m.t[2] = 0;
  set_rotation(address_of(&m));
  qel_gte_SetTransMatrix(address_of(&m));
}

s32 mesh_face_count(u32 mesh) {
  const s32 count = folded<s32>(mesh);
  const u32 vertices = folded<u32>(mesh + 4);
  if (count < 1 || vertices < mesh + kFacesStart) return 0;
  const u32 fit = (vertices - mesh - kFacesStart) / static_cast<u32>(kFaceBytes);
  return static_cast<u32>(count) < fit ? count : static_cast<s32>(fit);
}

VECTOR mesh_face_normal(s32 object, s32 face) { return face_of(object, face).normal; }

}  // namespace worldmap

extern "C" {

s32 worldmap_mesh_is_face_plane_crossed(s32 object, s32 face) {
  const Face f = face_of(object, face);
  const SceneObject& o = object_at(object);
  const VECTOR& probe = at<VECTOR>(kMeshProbePoint);
  const s32 px = probe.vx >> 12, py = probe.vy >> 12, pz = probe.vz >> 12;
  const VECTOR a{short_of(px - o.x - f.p0.vx), short_of(py - f.p0.vy), short_of(o.z - f.p0.vz - pz),
                 0};
  const VECTOR b{a.vx, short_of(a.vy - kReach), a.vz, 0};
  return (along(f.normal, a) < 0) != (along(f.normal, b) < 0) ? 1 : 0;
}

void worldmap_mesh_project_onto_face(s32 object, s32 face) {
  Face f = face_of(object, face);
  const SceneObject& o = object_at(object);
  const VECTOR& probe = at<VECTOR>(kMeshProbePoint);
  VECTOR q{(probe.vx >> 12) - o.x, 0, o.z - (probe.vz >> 12), 0};
  worldmap_set_height_on_plane(address_of(&q), address_of(&f.p0), address_of(&f.normal));
  at<s32>(kMeshPlaneY) = q.vy;
}

}  // extern "C"
