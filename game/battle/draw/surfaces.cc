// An object's flexible surfaces: chains hanging from anchors on a part, swung by the wind
// across the object's heading, kept above the ground and out of the spheres; then smooth
// normals from the moved mesh and two-sided lit triangles.
#include "battle/battle.h"
#include "battle/draw/draw.h"
#include "battle/objects/objects.h"
#include "gte/gte.h"
#include "models/models.h"
#include "runtime/arithmetic.h"
#include "runtime/memory.h"
#include "runtime/poll_point.h"
#include "runtime/runtime.h"
#include "sprite/sprite.h"
#include "system/geometry.h"
#include "system/geometry_inline.h"
#include "system/gpu.h"

using namespace battle_draw;

namespace {

constexpr u32 kDepthSaturated = 1u << 18;
constexpr s32 kUnit = 4096;
constexpr s32 kTurnQuarter = 1024;
constexpr u32 kWorld = __builtin_offsetof(ModelPart, worldMatrix);
constexpr u32 kBase = __builtin_offsetof(ModelPart, localMatrix);

struct Wind {
  s16 x, y, z;
};

// What one object's surfaces share: the object's scale, ground, hierarchy and wind.
struct Carrier {
  u32 hierarchy;
  s32 scale;
  s32 ground;
  Wind wind;
};

Carrier carrier_of(u32 address) {
  Carrier c;
  c.hierarchy = folded<u32>(address + object::kHierarchy);
  c.scale = folded<u16>(address + object::kScale);
  c.ground = folded<s16>(address + object::kGround);
  const s32 heading = battle_objects::part(c.hierarchy).rotation.vy;
  const s32 strength = at<s16>(battle::kSurfaceWindStrength);
  c.wind.x = static_cast<s16>(-(gpu_get_cos(heading + kTurnQuarter) * strength / kUnit));
  c.wind.z = static_cast<s16>(gpu_get_sin(heading + kTurnQuarter) * strength / kUnit);
  c.wind.y = folded<s16>(address + object::kSurfacePull);
  return c;
}

SurfaceVertex& vertex(u32 address) { return folded<SurfaceVertex>(address); }
SurfaceSphere& sphere(const ObjectSurface& f, u32 j) {
  return folded<SurfaceSphere>(f.spheres + sizeof(SurfaceSphere) * j);
}
u32 first_vertex(const ObjectSurface& f) { return folded<u32>(f.chains); }
u32 count(s16 n) { return n > 0 ? static_cast<u32>(n) : 0; }

// The part's transform, composed with the object's base matrix, as rotation and translation.
void load_part(u32 hierarchy, s16 part) {
  CompMatrix(hierarchy + kBase, battle_objects::element(hierarchy, static_cast<u16>(part)) + kWorld,
             kScratchWork);
  set_rotation(kScratchWork);
  qel_gte_SetTransMatrix(kScratchWork);
}

void transform_into(u32 in, s16* out) {
  VECTOR moved = {};
  qel_gte_ldv0(in);
  qel_gte_rt();
  qel_gte_stlvnl(address_of(&moved));
  out[0] = static_cast<s16>(moved.vx);
  out[1] = static_cast<s16>(moved.vy);
  out[2] = static_cast<s16>(moved.vz);
}

// Steps 1 to 4: the anchors onto the chains' first vertices and the spheres onto their parts.
// A surface with chains but no anchors is skipped whole rather than read through null.
bool place_anchors_and_spheres(const Carrier& c, const ObjectSurface& f) {
  if (f.anchors == 0 && f.chain_count > 0) return false;
  load_part(c.hierarchy, f.part);
  for (u32 k = 0; k < count(f.chain_count); k++) {
    transform_into(f.anchors + sizeof(SVECTOR) * k, vertex(folded<u32>(f.chains + 4 * k)).position);
    loop_poll_point();
  }
  for (u32 j = 0; j < count(f.sphere_count); j++) {
    SurfaceSphere& s = sphere(f, j);
    load_part(c.hierarchy, s.part);
    transform_into(address_of(&s.offset), s.center);
    loop_poll_point();
  }
  return f.anchors != 0;
}

s32 wrapped_square_sum(const s32 (&d)[3]) {
  u32 sum = 0;
  for (const s32 v : d) sum += static_cast<u32>(v) * static_cast<u32>(v);
  return static_cast<s32>(sum);
}

// n at v's scaled link length along d.
void place_at_link(const SurfaceVertex& v, SurfaceVertex& n, const s32 (&d)[3], s32 scale) {
  const s32 r = geometry::square_root_value(wrapped_square_sum(d));
  for (u32 i = 0; i < 3; i++) {
    const s32 u = r == 0 ? 0 : mips_quotient(d[i] * 256, r);
    const u32 product = static_cast<u32>(scale) * static_cast<u32>(u) * static_cast<u32>(v.link);
    n.position[i] = static_cast<s16>(v.position[i] + static_cast<s32>(product) / (1 << 20));
  }
}

void push_out_of_spheres(const Carrier& c, const ObjectSurface& f, const SurfaceVertex& v,
                         SurfaceVertex& n) {
  for (u32 j = 0; j < count(f.sphere_count); j++) {
    const SurfaceSphere& s = sphere(f, j);
    const s32 e[3] = {n.position[0] - s.center[0], n.position[1] - s.center[1],
                      n.position[2] - s.center[2]};
    const s16 radius = static_cast<s16>(c.scale * s.radius / kUnit);
    const s32 t = geometry::square_root_value(wrapped_square_sum(e));
    if (t < radius) {
      for (u32 i = 0; i < 3; i++) {
        const s32 out =
            t == 0 ? 0
                   : mips_quotient(
                         static_cast<s32>(static_cast<u32>(e[i]) * static_cast<u32>(radius)), t);
        n.position[i] = static_cast<s16>(s.center[i] + out);
      }
      const s32 d[3] = {n.position[0] - v.position[0], n.position[1] - v.position[1],
                        n.position[2] - v.position[2]};
      place_at_link(v, n, d, c.scale);
    }
    loop_poll_point();
  }
}

// Step 6: every link of every chain, never past the surface's vertex array.
void move_chains(const Carrier& c, const ObjectSurface& f) {
  const u32 first = first_vertex(f);
  const u32 end = first + sizeof(SurfaceVertex) * count(f.vertex_count);
  for (u32 k = 0; k < count(f.chain_count); k++) {
    u32 v = folded<u32>(f.chains + 4 * k);
    while (v >= first && v + sizeof(SurfaceVertex) < end && vertex(v).link != 0) {
      const SurfaceVertex& upper = vertex(v);
      SurfaceVertex& n = vertex(v + sizeof(SurfaceVertex));
      const s32 d[3] = {n.position[0] + c.wind.x - upper.position[0],
                        n.position[1] + c.wind.y + upper.droop - upper.position[1],
                        n.position[2] + c.wind.z - upper.position[2]};
      place_at_link(upper, n, d, c.scale);
      if (n.position[1] > c.ground) n.position[1] = static_cast<s16>(c.ground);
      push_out_of_spheres(c, f, upper, n);
      v += sizeof(SurfaceVertex);
      loop_poll_point();
    }
    loop_poll_point();
  }
}

// What a mesh step reads of its surface, read once: the steps write only vertices and packets.
struct Mesh {
  u32 first;  // vertex 0
  s16 vertex_count;
  u32 triangles;
  u32 triangle_count;
};

Mesh mesh_of(const ObjectSurface& f) {
  return {first_vertex(f), f.vertex_count, f.triangles, count(f.triangle_count)};
}

bool in_mesh(const Mesh& m, const s16 (&v)[3]) {
  for (const s16 i : v) {
    if (i < 0 || i >= m.vertex_count) return false;
  }
  return true;
}

u32 mesh_vertex(const Mesh& m, s16 i) {
  return m.first + sizeof(SurfaceVertex) * static_cast<u32>(i);
}

SurfaceTriangle& triangle(const Mesh& m, u32 k) {
  return folded<SurfaceTriangle>(m.triangles + sizeof(SurfaceTriangle) * k);
}

// x / 8 rounded toward zero, written as shifts: the translated code otherwise divides.
s32 eighth(s32 x) { return (x + ((x >> 31) & 7)) >> 3; }

// Step 7: each vertex's normal, the mean of its triangles' unit normals; -1 on each axis for a
// vertex no triangle uses.
void rebuild_normals(const Mesh& m) {
  for (u32 k = 0; k < count(m.vertex_count); k++) {
    SurfaceVertex& v = vertex(mesh_vertex(m, static_cast<s16>(k)));
    v.triangle_count = 0;
    v.normal[0] = v.normal[1] = v.normal[2] = 0;
    loop_poll_point();
  }
  for (u32 k = 0; k < m.triangle_count; k++) {
    const SurfaceTriangle& t = triangle(m, k);
    const s16 index[3] = {t.vertices[0], t.vertices[1], t.vertices[2]};
    if (in_mesh(m, index)) {
      SurfaceVertex* p[3];
      for (u32 i = 0; i < 3; i++) p[i] = &vertex(mesh_vertex(m, index[i]));
      VECTOR e1 = {}, e2 = {}, n = {};
      s32* a = &e1.vx;
      s32* b = &e2.vx;
      for (u32 i = 0; i < 3; i++) {
        a[i] = p[0]->position[i] - p[1]->position[i];
        b[i] = p[0]->position[i] - p[2]->position[i];
      }
      // The loads of the two operands and the store of the product, on the registers: the
      // product's refresh writes again all that the second operand's refresh would.
      gte::control(gte::R11R12) = e1.vx;
      gte::control(gte::R22R23) = e1.vy;
      gte::control(gte::R33) = static_cast<s16>(e1.vz);
      gte::data(gte::IR1) = static_cast<s16>(e2.vx);
      gte::data(gte::IR2) = static_cast<s16>(e2.vy);
      gte::data(gte::IR3) = static_cast<s16>(e2.vz);
      qel_gte_op0();
      n.vx = gte::data(gte::MAC1), n.vy = gte::data(gte::MAC2), n.vz = gte::data(gte::MAC3);
      n.vx = eighth(n.vx), n.vy = eighth(n.vy), n.vz = eighth(n.vz);
      s32 unit[3] = {n.vx, n.vy, n.vz};
      geometry::normalize_values(unit);
      for (SurfaceVertex* v : p) {
        v->normal[0] += unit[0], v->normal[1] += unit[1], v->normal[2] += unit[2];
        v->triangle_count = static_cast<s16>(v->triangle_count + 1);
      }
    }
    loop_poll_point();
  }
  for (u32 k = 0; k < count(m.vertex_count); k++) {
    SurfaceVertex& v = vertex(mesh_vertex(m, static_cast<s16>(k)));
    const s32 n = v.triangle_count;
    for (s32& sum : v.normal) sum = mips_quotient(sum, n);
    loop_poll_point();
  }
}

// The lit colour of a vertex on one side is the same in every triangle that shares it (the
// normal, the colour, the light and colour matrices and the back colour stay put through the
// mesh), so each is worked out once; vertices past the first kCachedVertices are lit each time.
// A vertex's projection is likewise the same in every triangle (the view and the positions stay
// put), so it is kept from its first triangle on.
constexpr u32 kCachedVertices = 256;
struct LitColors {
  u32 color[2][kCachedVertices];
  u8 known[2][kCachedVertices];
  KeptProjection projection[kCachedVertices];
  u8 projected[kCachedVertices];
};

u32 lit_color(const Mesh& m, s16 index, bool front, u32 input, LitColors& cache) {
  const u32 side = front ? 1 : 0;
  const bool cached = static_cast<u32>(index) < kCachedVertices;
  if (cached && cache.known[side][index] != 0) return cache.color[side][index];
  const SurfaceVertex& n = vertex(mesh_vertex(m, index));
  u16 c[3];
  for (u32 a = 0; a < 3; a++) {
    const u32 word = static_cast<u32>(n.normal[a]);
    c[a] = static_cast<u16>(front ? 0u - word : word);
  }
  // Vector 0 and the colour loaded, and the lit colour taken, on the registers.
  gte::data(gte::VXY0) = static_cast<s32>(c[0] | static_cast<u32>(c[1]) << 16);
  gte::data(gte::VZ0) = static_cast<s16>(c[2]);
  gte::data(gte::RGBC) = static_cast<s32>(input);
  qel_gte_nccs();
  const u32 lit = static_cast<u32>(gte::data(gte::RGB2));
  if (cached) {
    cache.color[side][index] = lit;
    cache.known[side][index] = 1;
  }
  return lit;
}

// The mesh's drawing settings, the same for every triangle.
struct Paint {
  u32 front_input, back_input;  // colour and command code
  u32 buffer;
  u32 ot;
  u32 depth_shift;
};

// Step 8 for one triangle: projected, lit on the side the camera sees, linked by mean depth.
// A saturated screen depth leaves the packet as it was and out of the table.
void draw_triangle(const Mesh& m, SurfaceTriangle& t, const s16 (&index)[3], const Paint& paint,
                   LitColors& cache) {
  u32 v[3];
  for (u32 i = 0; i < 3; i++) v[i] = mesh_vertex(m, index[i]) + 4;
  bool kept = true;
  for (const s16 i : index) kept = kept && static_cast<u32>(i) < kCachedVertices;
  if (kept) {
    u32 k[3];
    for (u32 i = 0; i < 3; i++) {
      const u32 n = static_cast<u32>(index[i]);
      k[i] = address_of(&cache.projection[n]);
      if (cache.projected[n] == 0) {
        qel_gte_project_kept(v[i], k[i]);
        cache.projected[n] = 1;
      }
    }
    qel_gte_rtpt_kept(v[0], v[1], v[2], k[0], k[1], k[2]);
  } else {
    qel_gte_ldv3(v[0], v[1], v[2]);
    qel_gte_rtpt();
  }
  // FLAG, MAC0 and OTZ read from the registers, as their stores would leave them.
  if (static_cast<u32>(gte::control(gte::FLAG)) & kDepthSaturated) return;
  qel_gte_nclip();
  const s32 side = gte::data(gte::MAC0);
  POLY_GT3& p = t.polys[paint.buffer];
  qel_gte_stsxy3(address_of(&p.x0), address_of(&p.x1), address_of(&p.x2));
  qel_gte_avsz3();
  const s32 depth = gte::data(gte::OTZ);
  const s32 entry = depth >> paint.depth_shift;
  const bool front = side >= 0;
  const u32 input = front ? paint.front_input : paint.back_input;
  u32* lit[3] = {&folded<u32>(address_of(&p.r0)), &folded<u32>(address_of(&p.r1)),
                 &folded<u32>(address_of(&p.r2))};
  for (u32 i = 0; i < 3; i++) *lit[i] = lit_color(m, index[i], front, input, cache);
  AddPrim(paint.ot + 4 * static_cast<u32>(entry), address_of(&p));
}

u32 color_input(const u8* color, u32 code) {
  return color[0] | color[1] << 8 | color[2] << 16 | code << 24;
}

void draw_mesh(const ObjectSurface& f, const Mesh& m, u32 color_code) {
  set_rotation(battle::kCameraMatrix);
  qel_gte_SetTransMatrix(battle::kCameraMatrix);
  const Paint paint = {color_input(f.front_color, color_code),
                       color_input(f.back_color, color_code), battle::area().buffer != 0 ? 1u : 0u,
                       at<u32>(sprite::kSpriteOt), at<u32>(models::kOtDepthShift) & 31};
  LitColors cache;
  // Only the mesh's own vertices are ever looked up.
  const u32 used =
      count(m.vertex_count) < kCachedVertices ? count(m.vertex_count) : kCachedVertices;
  for (u32 k = 0; k < used; k++) {
    cache.known[0][k] = cache.known[1][k] = 0;
    cache.projected[k] = 0;
  }
  for (u32 k = 0; k < m.triangle_count; k++) {
    SurfaceTriangle& t = triangle(m, k);
    const s16 index[3] = {t.vertices[0], t.vertices[1], t.vertices[2]};
    if (in_mesh(m, index)) draw_triangle(m, t, index, paint, cache);
    loop_poll_point();
  }
}

}  // namespace

extern "C" {

void battle_move_surface_chains(u32 address, u32 surface) {
  const ObjectSurface& f = folded<ObjectSurface>(surface);
  if (f.part < 0) return;
  const Carrier c = carrier_of(address);
  if (place_anchors_and_spheres(c, f)) move_chains(c, f);
}

void battle_draw_object_surfaces(u32 address) {
  const u32 n = folded<u8>(address + object::kSurfaceCount);
  const u32 surfaces = folded<u32>(address + object::kSurfaces);
  for (u32 i = 0; i < n; i++) {
    const ObjectSurface& f = folded<ObjectSurface>(surfaces + sizeof(ObjectSurface) * i);
    if (f.part >= 0) {
      const Carrier c = carrier_of(address);
      if (place_anchors_and_spheres(c, f)) {
        // Every triangle takes triangle 0's command code for its lit colours.
        const u32 code = folded<u8>(f.triangles + __builtin_offsetof(SurfaceTriangle, packets) + 7);
        move_chains(c, f);
        const Mesh m = mesh_of(f);
        rebuild_normals(m);
        draw_mesh(f, m, code);
      }
    }
    loop_poll_point();
  }
}

}  // extern "C"
