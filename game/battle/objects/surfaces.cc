// Textured surfaces: strands of nodes from root points with Gouraud-shaded textured triangles
// between neighbouring strands, built from their source data; and the component of a vector
// along the unit normal of two others.
#include "battle/objects/objects.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/geometry.h"
#include "system/gpu.h"
#include "system/system.h"

using namespace battle_objects;

namespace {

// Builds a surface's heap blocks from packed source data and frees them again.
// battle_build_surface makes the root points, the strand table, one node block for all strands,
// the triangles and last the optional spheres; a failure before the spheres releases everything
// through empty. A nonzero anchors field is the mark of a built surface, and battle_free_surface
// relies on it. Source halves are read byte by byte, so the data needs no alignment.
u16 source_half(u32 source, u32 offset) {
  return static_cast<u16>(folded<u8>(source + offset) | folded<u8>(source + offset + 1) << 8);
}

void release(u32& block) {
  if (block != 0) heap_free(block);
  block = 0;
}

// Every block of a surface whose build failed, and the surface empty.
void empty(ObjectSurface& s, u32 nodes) {
  release(s.anchors);
  release(s.chains);
  release(nodes);
  release(s.triangles);
}

// Here 4096 is 1.0, and the division rounds toward zero: -1 at half scale gives 0, where a shift
// would give -1.
s16 scaled(s32 value, s32 scale) { return static_cast<s16>(value * scale / 4096); }

void fill_triangle(SurfaceTriangle& t, s32 a, s32 b, s32 c, const s32 (&u)[3], const s32 (&v)[3],
                   u16 clut, u16 page) {
  t.vertices[0] = static_cast<s16>(a);
  t.vertices[1] = static_cast<s16>(b);
  t.vertices[2] = static_cast<s16>(c);
  for (POLY_GT3& p : t.polys) {
    SetPolyGT3(reinterpret_cast<u32>(&p));
    p.clut = clut;
    p.tpage = page;
    p.u0 = static_cast<u8>(u[0]);
    p.v0 = static_cast<u8>(v[0]);
    p.u1 = static_cast<u8>(u[1]);
    p.v1 = static_cast<u8>(v[1]);
    p.u2 = static_cast<u8>(u[2]);
    p.v2 = static_cast<u8>(v[2]);
  }
}

}  // namespace

extern "C" {

void battle_build_surface(u32 surface, u32 source, s32 base, s32 scale, s32 x, s32 y, s32 z,
                          s32 anchors, s32 texture_x, s32 texture_y, s32 u_span, s32 v_span,
                          s32 palette_x, s32 palette_y, u32 b0, u32 b1, u32 b2, u32 b3, u32 b4,
                          u32 b5) {
  ObjectSurface& s = folded<ObjectSurface>(surface);
  const u32 strands = source_half(source, 0);
  s.chain_count = static_cast<s16>(strands);
  s.triangle_count = static_cast<s16>(2 * source_half(source, 2));
  s.anchors = 0;
  heap_select_owner_tag(kOwnerTag, 0);
  // A surface without strands has no strand table entry 0 to find its node block by.
  if (strands == 0) return;
  s.anchors = heap_alloc(strands * sizeof(SVECTOR), heap::kFirstFit);
  if (s.anchors == 0) return;
  // Cleared before anything can fail, because empty frees every nonzero block it finds in these
  // fields.
  s.chains = 0;
  s.triangles = 0;
  const s32 offsets[3] = {x, y, z};
  for (u32 i = 0; i < strands; i++) {
    s16* root = &folded<SVECTOR>(s.anchors + sizeof(SVECTOR) * i).vx;
    for (u32 axis = 0; axis < 3; axis++) {
      root[axis] = scaled(source_half(source, 4 + 6 * i + 2 * axis) + offsets[axis], scale);
    }
    qel_loop_poll();
  }
  // After the two counts come 6 bytes of root point per strand, the strand lengths, the node
  // total, then a half and a byte per node. With 3 strands the lengths start at 22, the total is
  // at 28 and the halves start at 30.
  const u32 lengths = 4 + 6 * strands;
  const u32 nodes_total = source_half(source, 4 + 8 * strands);
  const u32 rest = 6 + 8 * strands;
  const u32 values = rest + 2 * nodes_total;
  s.vertex_count = static_cast<s16>(strands + nodes_total);

  // The strands' lengths must fit the nodes the data holds, or the node block would overflow.
  u32 listed = 0;
  for (u32 i = 0; i < strands; i++) {
    listed += source_half(source, lengths + 2 * i);
    qel_loop_poll();
  }
  if (listed > nodes_total) {
    empty(s, 0);
    return;
  }

  s.chains = heap_alloc(strands * 4, heap::kFirstFit);
  const u32 nodes =
      s.chains != 0 ? heap_alloc((strands + nodes_total) * sizeof(SurfaceVertex), heap::kFirstFit)
                    : 0;
  if (nodes == 0) {
    empty(s, 0);
    return;
  }
  u32 next = nodes;
  u32 n = 0;
  for (u32 i = 0; i < strands; i++) {
    folded<u32>(s.chains + 4 * i) = next;
    const SVECTOR& root = folded<SVECTOR>(s.anchors + sizeof(SVECTOR) * i);
    const u32 length = source_half(source, lengths + 2 * i);
    // A strand of length 3 gets 4 nodes. The last one has no link or droop and takes nothing from
    // the source, so n counts source values and not nodes. All nodes start on the root point.
    for (u32 k = 0; k <= length; k++, next += sizeof(SurfaceVertex)) {
      SurfaceVertex& node = folded<SurfaceVertex>(next);
      const bool end = k == length;
      node.link = end ? 0 : scaled(source_half(source, rest + 2 * n), scale);
      node.droop = end ? 0 : static_cast<s16>(base + folded<u8>(source + values + n));
      node.position[0] = root.vx;
      node.position[1] = root.vy;
      node.position[2] = root.vz;
      if (!end) n++;
      qel_loop_poll();
    }
  }
  const u32 triangles = static_cast<u16>(s.triangle_count);
  s.triangles = heap_alloc(triangles * sizeof(SurfaceTriangle), heap::kFirstFit);
  if (s.triangles == 0) {
    empty(s, nodes);
    return;
  }

  const u16 page = GetTPage(0, 1, texture_x / 64 * 64, texture_y / 256 * 256);
  const u16 clut = GetClut(palette_x, palette_y);
  // The page starts on a multiple of 64 and its texels are 4 bits, four to a 16-bit word:
  // texture_x 330 gives page 320 and u 40.
  const s32 u_base = texture_x % 64 * 4;
  const s32 v_base = texture_y % 256;
  const s32 u_step = qel_mips_div(u_span, static_cast<s32>(strands) - 1);
  u32 written = 0;
  // Vertex numbers follow the node block, where a strand takes its length plus one: lengths 3 and
  // 2 put the first three roots at 0, 4 and 7.
  s32 first = 0;  // the strand's root vertex
  for (u32 g = 0; g + 1 < strands; g++) {
    const s32 left = source_half(source, lengths + 2 * g);
    const s32 right = source_half(source, lengths + 2 * g + 2);
    const s32 second = first + left + 1;
    // Only as far as the shorter strand reaches; the longer one's remaining nodes get no triangles
    // between this pair. The full v_span is spread over these rows.
    const s32 rows = left < right ? left : right;
    const s32 v_step = rows > 0 ? qel_mips_div(v_span, rows) : 0;
    const s32 u_left = u_base + static_cast<s32>(g) * u_step;
    const s32 u_right = u_left + u_step;
    // The triangles go no further than the block the count gave.
    for (s32 r = 0; r < rows && written + 2 <= triangles; r++) {
      const s32 v_top = v_base + r * v_step;
      const s32 v_bottom = v_top + v_step;
      SurfaceTriangle* t =
          &folded<SurfaceTriangle>(s.triangles + sizeof(SurfaceTriangle) * written);
      // Each row is a four-cornered cell cut along the diagonal from second + r to first + r + 1,
      // which both triangles share.
      fill_triangle(t[0], first + r, second + r, first + r + 1, {u_left, u_right, u_left},
                    {v_top, v_top, v_bottom}, clut, page);
      fill_triangle(t[1], second + r, second + r + 1, first + r + 1, {u_right, u_right, u_left},
                    {v_top, v_bottom, v_bottom}, clut, page);
      written += 2;
      qel_loop_poll();
    }
    first = second;
    qel_loop_poll();
  }

  const u32 bytes[6] = {b0, b1, b2, b3, b4, b5};
  // The creator's six bytes are the surface's back and front colours.
  for (u32 i = 0; i < 3; i++) {
    s.back_color[i] = static_cast<u8>(bytes[i]);
    s.front_color[i] = static_cast<u8>(bytes[3 + i]);
  }
  s.sphere_count = static_cast<s16>(anchors);
  if (s.sphere_count <= 0) {
    s.spheres = 0;
    return;
  }
  s.spheres = heap_alloc(static_cast<u32>(s.sphere_count) * sizeof(SurfaceSphere), heap::kFirstFit);
  // Running out of memory here only costs the spheres: the count drops to 0 and the rest of the
  // surface stays usable.
  if (s.spheres == 0) {
    s.sphere_count = 0;
    return;
  }
  for (s32 k = 0; k < s.sphere_count; k++) {
    folded<SurfaceSphere>(s.spheres + sizeof(SurfaceSphere) * k) = SurfaceSphere{};
    qel_loop_poll();
  }
}

void battle_free_surface(u32 surface) {
  ObjectSurface& s = folded<ObjectSurface>(surface);
  if (s.anchors == 0) return;
  // The node block has no field of its own; entry 0 of the strand table points to its start, so it
  // must be read before the table is freed.
  u32 nodes = folded<u32>(s.chains);
  heap_free(s.anchors);
  release(nodes);
  release(s.chains);
  release(s.triangles);
  release(s.spheres);
  s.anchors = 0;
}

s32 battle_dot_with_cross_normal(u32 p, u32 a, u32 b, s32 d) {
  VECTOR n;
  OuterProduct12(a, b, reinterpret_cast<u32>(&n));
  const VECTOR& v = folded<VECTOR>(p);
  const s32 dot = v.vx * n.vx + v.vy * n.vy + v.vz * n.vz;
  // The added 1 avoids dividing by 0 when a and b are parallel. The result is the component over d
  // with 4096 as 1.0, the factor split into 16 and 256 around the first division. For n = (0, 0,
  // 99), v = (0, 0, 50) and d = 50: 4950 * 16 / 100 = 792, then 792 * 256 / 50 = 4055. d must not
  // be 0.
  const s32 length = SquareRoot0(n.vx * n.vx + n.vy * n.vy + n.vz * n.vz) + 1;
  return static_cast<s16>(qel_mips_div(qel_mips_div(dot * 16, length) * 256, d));
}

}  // extern "C"
