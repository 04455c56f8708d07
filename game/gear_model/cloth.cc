// Cloth surfaces: strands of vertices hang from pins on a node, each link re-placed at its
// scaled length toward where the lower vertex was plus the wind, kept above the ground and
// out of collision spheres; then vertex normals from the faces, and every triangle lit on the
// side it shows and linked by its average depth.
#include "gear_model/gear_model.h"
#include "gear_model/internal.h"
#include "gte/gte.h"
#include "models/models.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/geometry.h"
#include "system/gpu.h"

using namespace gear_model;

namespace {

constexpr u32 kNclip = 0x4B400006;
constexpr u32 kAvsz3 = 0x4B58002D;
constexpr u32 kOuterProduct = 0x4B70000C;
constexpr u32 kNccs = 0x4B08041B;
constexpr s32 kFlagDepthSaturated = 1 << 18;
constexpr s32 kUnit = 4096;
constexpr s32 kDirectionScale = 256;
constexpr s32 kLengthDivisor = 0x100000;
constexpr s32 kNormalDivisor = 8;
constexpr s32 kQuarterTurn = 1024;
constexpr u32 kCodeByte = 15;  // of the triangle block: its first packet's code

struct Wind {
  s32 x, y, z;
};

// Positions are s16 but their differences and products wrap as the console's 32-bit words do.
s32 wrap_mul(s32 a, s32 b) { return static_cast<s32>(static_cast<u32>(a) * static_cast<u32>(b)); }
s32 length_of(s32 x, s32 y, s32 z) {
  const u32 sum = static_cast<u32>(wrap_mul(x, x)) + static_cast<u32>(wrap_mul(y, y)) +
                  static_cast<u32>(wrap_mul(z, z));
  return SquareRoot0(static_cast<s32>(sum));
}

ClothVertex& vertex(u32 address) { return folded<ClothVertex>(address); }
u32 table_vertex(const ClothSurface& s, u32 k) { return folded<u32>(s.vertex_table + 4 * k); }
u32 block_vertex(const ClothSurface& s, u32 i) {
  return table_vertex(s, 0) + sizeof(ClothVertex) * i;
}

// The spheres and the triangles are the records the surface points at: each is read (and a
// sphere's centre, a triangle's packet written) through the fold, a byte or a word at a time, so
// that one in RAM's last bytes goes on at RAM's start as on the console.
u32 sphere_address(const ClothSurface& s, s32 k) {
  return s.spheres + sizeof(ClothSphere) * static_cast<u32>(k);
}
ClothSphere sphere(const ClothSurface& s, s32 k) {
  return folded_copy<ClothSphere>(sphere_address(s, k));
}
u32 triangle_address(const ClothSurface& s, s32 k) {
  return s.triangles + sizeof(ClothTriangle) * static_cast<u32>(k);
}
// A triangle's three vertex indices, the first bytes of its record.
struct Corners {
  s16 vertices[3];
};
static_assert(__builtin_offsetof(ClothTriangle, vertices) == 0);
Corners corners(u32 triangle) { return folded_copy<Corners>(triangle); }

// Across the actor's heading, at the shared wind's strength.
Wind wind_of(const GearModelActor& a) {
  const s32 angle = node(a.nodes).angles[1] + kQuarterTurn;
  const s32 strength = at<s16>(kWindStrength);
  return {-(strength * gpu_get_cos(angle)) / kUnit, a.wind_y,
          (strength * gpu_get_sin(angle)) / kUnit};
}

void place_pins(const GearModelActor& a, const ClothSurface& s) {
  load_matrix(node_world_matrix(a, static_cast<u32>(static_cast<s32>(s.node))));
  for (s32 k = 0; k < s.strand_count; k++) {
    s32 p[3];
    const SVECTOR pin = folded_copy<SVECTOR>(s.pin_offsets + sizeof(SVECTOR) * static_cast<u32>(k));
    transform_point({pin.vx, pin.vy, pin.vz}, p);
    ClothVertex& v = vertex(table_vertex(s, static_cast<u32>(k)));
    for (u32 i = 0; i < 3; i++) v.position[i] = static_cast<s16>(p[i]);
  }
}

void place_spheres(const GearModelActor& a, const ClothSurface& s) {
  for (s32 k = 0; k < s.sphere_count; k++) {
    ClothSphere c = sphere(s, k);
    load_matrix(node_world_matrix(a, static_cast<u32>(static_cast<s32>(c.node))));
    s32 p[3];
    transform_point(c.offset, p);
    for (u32 i = 0; i < 3; i++) c.center[i] = static_cast<s16>(p[i]);
    folded_store(sphere_address(s, k), c);
  }
}

// The lower vertex at the link's scaled length from the upper one along d.
void place_along(const ClothVertex& v, ClothVertex& n, const s32 (&d)[3], s32 scale) {
  const s32 length = length_of(d[0], d[1], d[2]);
  const s32 reach = wrap_mul(scale, v.link_length);
  for (u32 i = 0; i < 3; i++) {
    const s32 u = length == 0 ? 0 : qel_mips_div(wrap_mul(d[i], kDirectionScale), length);
    n.position[i] = static_cast<s16>(v.position[i] + wrap_mul(u, reach) / kLengthDivisor);
  }
}

void push_out_of_spheres(const ClothSurface& s, const ClothVertex& v, ClothVertex& n, s32 scale) {
  for (s32 k = 0; k < s.sphere_count; k++) {
    const ClothSphere c = sphere(s, k);
    const s32 e[3] = {n.position[0] - c.center[0], n.position[1] - c.center[1],
                      n.position[2] - c.center[2]};
    const s32 distance = length_of(e[0], e[1], e[2]);
    const s32 r = static_cast<s16>(wrap_mul(c.radius, scale) / kUnit);
    if (distance < r) {
      s32 d[3];
      for (u32 i = 0; i < 3; i++) {
        const s32 t =
            distance == 0 ? c.center[i] : c.center[i] + qel_mips_div(wrap_mul(e[i], r), distance);
        d[i] = t - v.position[i];
      }
      place_along(v, n, d, scale);
    }
    qel_loop_poll();
  }
}

// A strand ends at a link length of 0, and at the end of the vertex block at the latest.
void hang_strand(const GearModelActor& a, const ClothSurface& s, u32 first, const Wind& w) {
  const u32 end = block_vertex(s, s.vertex_count > 0 ? static_cast<u32>(s.vertex_count) : 0);
  for (u32 v = first; v + sizeof(ClothVertex) < end && vertex(v).link_length != 0;
       v += sizeof(ClothVertex)) {
    const ClothVertex& upper = vertex(v);
    ClothVertex& n = vertex(v + sizeof(ClothVertex));
    const s32 d[3] = {n.position[0] + w.x - upper.position[0],
                      n.position[1] + w.y - upper.position[1] + upper.droop,
                      n.position[2] + w.z - upper.position[2]};
    place_along(upper, n, d, a.scale);
    if (n.position[1] > a.ground_y) n.position[1] = a.ground_y;
    push_out_of_spheres(s, upper, n, a.scale);
    qel_loop_poll();
  }
}

void face_normal(const ClothSurface& s, const Corners& t) {
  const ClothVertex* p[3];
  for (u32 i = 0; i < 3; i++) p[i] = &vertex(block_vertex(s, static_cast<u16>(t.vertices[i])));
  VECTOR e1 = {}, e2 = {}, cross = {}, unit = {};
  s32* a = &e1.vx;
  s32* b = &e2.vx;
  for (u32 i = 0; i < 3; i++) {
    a[i] = p[0]->position[i] - p[1]->position[i];
    b[i] = p[0]->position[i] - p[2]->position[i];
  }
  qel_gte_ldopv1(address_of(&e1));
  qel_gte_ldopv2(address_of(&e2));
  qel_gte_execute(kOuterProduct);
  qel_gte_stlvnl(address_of(&cross));
  cross.vx /= kNormalDivisor;
  cross.vy /= kNormalDivisor;
  cross.vz /= kNormalDivisor;
  VectorNormal(address_of(&cross), address_of(&unit));
  const s32 u[3] = {unit.vx, unit.vy, unit.vz};
  for (u32 k = 0; k < 3; k++) {
    ClothVertex& v = vertex(block_vertex(s, static_cast<u16>(t.vertices[k])));
    for (u32 i = 0; i < 3; i++) v.normal[i] += u[i];
    v.face_count += 1;
  }
}

void rebuild_normals(const ClothSurface& s) {
  for (s32 k = 0; k < s.vertex_count; k++) {
    ClothVertex& v = vertex(block_vertex(s, static_cast<u32>(k)));
    v.face_count = 0;
    v.normal[0] = v.normal[1] = v.normal[2] = 0;
    qel_loop_poll();
  }
  for (s32 k = 0; k < s.triangle_count; k++) {
    face_normal(s, corners(triangle_address(s, k)));
    qel_loop_poll();
  }
  for (s32 k = 0; k < s.vertex_count; k++) {
    ClothVertex& v = vertex(block_vertex(s, static_cast<u32>(k)));
    for (u32 i = 0; i < 3; i++) v.normal[i] = qel_mips_div(v.normal[i], v.face_count);
    qel_loop_poll();
  }
}

u32 color_word(const u8 (&c)[3], u32 code) { return c[0] | c[1] << 8 | c[2] << 16 | code << 24; }
u32 packet_word(u32 packet, u32 k) { return packet + sizeof(u32) * k; }

void draw_triangle(const ClothSurface& s, u32 triangle, u32 ordering_table, u32 buffer) {
  const Corners t = corners(triangle);
  const u32 p =
      triangle + __builtin_offsetof(ClothTriangle, packets) + sizeof(ClothPacket) * buffer;
  u32 v[3];
  for (u32 i = 0; i < 3; i++) v[i] = block_vertex(s, static_cast<u16>(t.vertices[i]));
  qel_gte_ldv3(v[0] + 4, v[1] + 4, v[2] + 4);
  qel_gte_rtpt();
  s32 flag = 0;
  qel_gte_stflg(address_of(&flag));
  if ((flag & kFlagDepthSaturated) != 0) return;
  qel_gte_execute(kNclip);
  const s32 facing = gte::data(gte::MAC0);
  qel_gte_stsxy3(packet_word(p, 2), packet_word(p, 5), packet_word(p, 8));
  qel_gte_execute(kAvsz3);
  const u32 otz = static_cast<u32>(gte::data(gte::OTZ)) >> (at<u32>(models::kOtDepthShift) & 31);
  const bool front = facing >= 0;
  const u32 code = folded<u8>(s.triangles + kCodeByte);
  const u32 color = color_word(front ? s.front_color : s.back_color, code);
  for (u32 i = 0; i < 3; i++) {
    const ClothVertex& n = vertex(v[i]);
    const s16 sign = front ? -1 : 1;
    const SVECTOR normal = {static_cast<s16>(sign * static_cast<s16>(n.normal[0])),
                            static_cast<s16>(sign * static_cast<s16>(n.normal[1])),
                            static_cast<s16>(sign * static_cast<s16>(n.normal[2])), 0};
    qel_gte_ldv0(address_of(&normal));
    if (i == 0) qel_gte_ldrgb(address_of(&color));
    qel_gte_execute(kNccs);
    qel_gte_strgb(packet_word(p, 1 + 3 * i));
  }
  AddPrim(ordering_table + 4 * otz, p);
}

void draw_surface(const ClothSurface& s, u32 view, u32 ordering_table, u32 buffer) {
  load_matrix(view);
  for (s32 k = 0; k < s.triangle_count; k++) {
    draw_triangle(s, triangle_address(s, k), ordering_table, buffer);
    qel_loop_poll();
  }
}

void step_surface(const GearModelActor& a, const ClothSurface& s, u32 view, u32 ordering_table,
                  u32 buffer) {
  const Wind w = wind_of(a);
  place_pins(a, s);
  place_spheres(a, s);
  for (s32 k = 0; k < s.strand_count; k++) {
    hang_strand(a, s, table_vertex(s, static_cast<u32>(k)), w);
  }
  rebuild_normals(s);
  draw_surface(s, view, ordering_table, buffer);
}

}  // namespace

namespace gear_model {

void step_cloth_surfaces(u32 address, u32 view, u32 ordering_table, u32 buffer) {
  const GearModelActor& a = actor(address);
  for (u32 k = 0; k < a.surface_count; k++) {
    const ClothSurface& s = at<ClothSurface>(a.surfaces + sizeof(ClothSurface) * k);
    if (s.node >= 0 && s.pin_offsets != 0) step_surface(a, s, view, ordering_table, buffer);
    qel_loop_poll();
  }
}

}  // namespace gear_model
