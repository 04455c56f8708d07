/*
 * Builds the byte images of drawing records: objects with their part hierarchy, surfaces, trails
 * and sprite pools. The caller chooses the addresses; the functions compute the pointers between
 * blocks from them and touch no memory themselves. object() and surface() return a layout whose
 * writes pair an address with its bytes, sprite_pool() returns such pairs directly, and trail()
 * returns a single record's bytes. The pointers hold only if the blocks are placed at the
 * addresses passed in.
 */
#include "qel_testkit/battle/drawing.h"

#include <algorithm>

namespace qel_testkit::battle {
namespace {

// Writes in place, low byte first, and does not grow the buffer, so the caller must have sized it.
void put16(std::vector<std::uint8_t>& b, std::uint32_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::vector<std::uint8_t>& b, std::uint32_t at, std::uint32_t v) {
  for (std::uint32_t i = 0; i < 4; i++) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
// Keeps the bit pattern of a negative value: -1 becomes 0xFFFF. Inside object() a local buffer of
// the same name hides this function.
std::uint16_t h(std::int16_t v) { return static_cast<std::uint16_t>(v); }

// Writes a 32-byte matrix: nine 16-bit values with 4096 as one on the diagonal (i = 0, 4, 8), two
// bytes left alone, then the translation as three 32-bit values from offset 20.
void put_matrix(std::vector<std::uint8_t>& b, std::uint32_t at,
                const std::array<std::int32_t, 3>& t) {
  for (std::uint32_t i = 0; i < 9; i++) put16(b, at + 2 * i, i % 4 == 0 ? 4096 : 0);
  for (std::uint32_t i = 0; i < 3; i++) put32(b, at + 20 + 4 * i, static_cast<std::uint32_t>(t[i]));
}

}  // namespace

// Lays out, from base upward, the model table, the model group and the packet buffers; the record
// and hierarchy go to their own addresses. Parts beyond kObjectMostParts are dropped.
ObjectLayout object(const ObjectSpec& spec, std::uint32_t record, std::uint32_t hierarchy,
                    std::uint32_t base) {
  const std::uint32_t n =
      std::min<std::uint32_t>(static_cast<std::uint32_t>(spec.parts.size()), kObjectMostParts);
  const std::uint32_t count = static_cast<std::uint32_t>(spec.models.size());
  ObjectLayout l{record, hierarchy, base, base + 8 + 4 * count, {}, {}, 0, {}};
  const models::Blob blob = models::build_group(spec.models);
  for (const models::ModelOffsets& m : blob.models) l.models.push_back(l.group + m.header);
  // Rounded up to a multiple of 4: an end at 0x102 gives 0x104.
  const std::uint32_t buffers_start =
      (l.group + static_cast<std::uint32_t>(blob.bytes.size()) + 3) & ~3u;
  std::uint32_t next = buffers_start;

  std::vector<std::uint8_t> table(8 + 4 * count, 0);
  put32(table, 0, base + 8);
  put32(table, 4, count);
  for (std::uint32_t m = 0; m < count; m++) put32(table, 8 + 4 * m, l.models[m]);

  // Entry 0 is the root, so part k of the spec's list, counted from 1, sits at kObjectPartBytes *
  // k.
  std::vector<std::uint8_t> h(kObjectPartBytes * (n + 1), 0);
  auto common = [&](std::uint32_t e) {
    h[e + 4] = h[e + 5] = 1;  // transform and rotation to be rebuilt
    for (std::uint32_t i = 0; i < 3; i++) put16(h, e + 76 + 2 * i, 4096);
  };
  common(0);
  h[6] = 1;  // the root turns in y, x, z order
  put16(h, 8, kNoObjectModel);
  put16(h, 10, static_cast<std::uint16_t>(n + 1));
  put_matrix(h, 12, spec.position);
  put_matrix(h, 44, {});
  for (std::uint32_t i = 0; i < 3; i++)
    put32(h, 92 + 4 * i, static_cast<std::uint32_t>(spec.position[i]));
  for (std::uint32_t k = 1; k <= n; k++) {
    const ObjectPartSpec& p = spec.parts[k - 1];
    const std::uint32_t e = kObjectPartBytes * k;
    common(e);
    h[e + 7] = p.shown ? 1 : 0;
    // A model number outside the spec's list becomes "no model", which also keeps the lookup in
    // spec.models below in range.
    const std::uint16_t model = p.model < count ? p.model : kNoObjectModel;
    put16(h, e + 8, model);
    put16(h, e + 10, static_cast<std::uint16_t>(k));
    // A parent must come earlier in the list. For part 3, parents 1 and 2 give a pointer to their
    // entry; 0, 3 or anything later gives a null pointer.
    put32(h, e, p.parent >= 1 && p.parent < k ? hierarchy + kObjectPartBytes * p.parent : 0);
    put_matrix(h, e + 12, {});
    put_matrix(h, e + 44, p.world);
    put16(h, e + 82, static_cast<std::uint16_t>(p.mode));
    std::array<std::uint32_t, 2> buffers{};
    if (model != kNoObjectModel) {
      const std::uint32_t bytes = (spec.models[model].packet_bytes() + 3) & ~3u;
      // Two buffers of equal size, one after the other. A part without a model uses no space but
      // still pushes a pair of zeros, so l.packets stays in step with the parts.
      buffers = {next, next + bytes};
      next += 2 * bytes;
    }
    put32(h, e + 104, buffers[0]);
    put32(h, e + 108, buffers[1]);
    l.packets.push_back(buffers);
  }

  std::vector<std::uint8_t> r(kObjectRecordBytes, 0);
  put32(r, 0, base);
  put32(r, 4, hierarchy);
  put16(r, 28, spec.scale);
  r[52] = 1;
  put16(r, 74, spec.flags);
  l.end = next;
  l.writes = {{record, std::move(r)},
              {hierarchy, std::move(h)},
              {base, std::move(table)},
              {l.group, blob.bytes}};
  if (next > buffers_start)
    l.writes.push_back({buffers_start, std::vector<std::uint8_t>(next - buffers_start, 0)});
  return l;
}

// Fills one block with areas at fixed offsets from base, plus a 36-byte record that holds the
// counts and pointers. Anchors, spheres, vertices and triangles past their caps are left out.
SurfaceLayout surface(const SurfaceSpec& f, std::uint32_t record, std::uint32_t base) {
  SurfaceLayout l{record, base + 0x40, base + 0x200, base + 0x300, base + 0x400, base + 0x1C00,
                  0,      {}};
  std::vector<std::uint8_t> block(kSurfaceBlockBytes, 0);
  auto off = [&](std::uint32_t a) { return a - base; };
  std::uint32_t v = 0;
  for (std::uint32_t c = 0; c < f.chains.size(); c++) {
    // Vertices of all chains lie in one run, 24 bytes each, and the table gives each chain's
    // first. Chains of 3 and 2 links start at vertices + 0 and vertices + 72.
    put32(block, off(l.table) + 4 * c, l.vertices + 24 * v);
    for (const std::int16_t link : f.chains[c]) {
      if (v >= kSurfaceMostVertices) break;
      const std::uint32_t a = off(l.vertices) + 24 * v;
      put16(block, a, h(link));
      // Droops and positions are matched by running vertex number, not by chain; missing ones
      // count as 0.
      put16(block, a + 2, h(v < f.droops.size() ? f.droops[v] : 0));
      for (std::uint32_t i = 0; i < 3; i++)
        put16(block, a + 4 + 2 * i, h(v < f.positions.size() ? f.positions[v][i] : 0));
      v++;
    }
  }
  l.vertex_count = v;
  for (std::uint32_t c = 0; c < f.anchors.size() && c < 56; c++) {
    for (std::uint32_t i = 0; i < 3; i++)
      put16(block, off(l.anchors) + 8 * c + 2 * i, h(f.anchors[c][i]));
  }
  for (std::uint32_t j = 0; j < f.spheres.size() && j < 16; j++) {
    const std::uint32_t a = off(l.spheres) + 16 * j;
    for (std::uint32_t i = 0; i < 3; i++) put16(block, a + 2 * i, h(f.spheres[j].offset[i]));
    put16(block, a + 6, h(f.spheres[j].part));
    put16(block, a + 14, h(f.spheres[j].radius));
  }
  const std::uint32_t triangles = std::min<std::uint32_t>(
      static_cast<std::uint32_t>(f.triangles.size()), kSurfaceMostTriangles);
  for (std::uint32_t t = 0; t < triangles; t++) {
    // A triangle takes 88 bytes: three vertex numbers, two spare bytes, then two packets of 40
    // bytes, each a tag word and nine more words.
    const std::uint32_t a = off(l.triangles) + 88 * t;
    for (std::uint32_t i = 0; i < 3; i++) put16(block, a + 2 * i, h(f.triangles[t][i]));
    for (std::uint32_t b = 0; b < 2; b++) {
      put32(block, a + 8 + 40 * b, 0x09000000);      // nine words, unlinked
      put32(block, a + 8 + 40 * b + 4, 0x34808080);  // a textured Gouraud triangle
    }
  }
  std::vector<std::uint8_t> r(36, 0);
  put16(r, 0, h(f.part));
  put16(r, 4, static_cast<std::uint16_t>(f.chains.size()));
  put16(r, 6, static_cast<std::uint16_t>(triangles));
  put16(r, 8, static_cast<std::uint16_t>(v));
  put16(r, 10, static_cast<std::uint16_t>(std::min<std::size_t>(f.spheres.size(), 16)));
  for (std::uint32_t i = 0; i < 3; i++) {
    r[12 + i] = f.back[i];
    r[15 + i] = f.front[i];
  }
  // The anchors are still in the block and in the layout; only the record's pointer is null.
  put32(r, 20, f.null_anchors ? 0 : l.anchors);
  put32(r, 24, l.spheres);
  put32(r, 28, l.table);
  put32(r, 32, l.triangles);
  l.writes = {{base, std::move(block)}, {record, std::move(r)}};
  return l;
}

// Bytes not set here stay 0. Each group of three at 12 and 20 is followed by an unused half, while
// color and fade are packed without a gap.
std::vector<std::uint8_t> trail(const TrailSpec& t, std::uint32_t pool) {
  std::vector<std::uint8_t> r(112, 0);
  put16(r, 0, h(t.part));
  r[2] = t.world;
  r[3] = t.semi;
  put32(r, 4, pool);
  for (std::uint32_t i = 0; i < 3; i++) {
    put16(r, 12 + 2 * i, h(t.a[i]));
    put16(r, 20 + 2 * i, h(t.b[i]));
    put16(r, 100 + 2 * i, t.color[i]);
    put16(r, 106 + 2 * i, h(t.fade[i]));
  }
  put16(r, 96, h(t.period));
  put16(r, 98, t.lifetime);
  return r;
}

// Allocates one record more than the count in the pool's header, and marks that one free too: a
// count of 3 gives four records, 496 bytes.
std::vector<Placed> sprite_pool(std::uint32_t pool, std::uint32_t records, std::uint32_t count) {
  std::vector<std::uint8_t> p(8, 0);
  put32(p, 0, records);
  put16(p, 4, static_cast<std::uint16_t>(count));
  std::vector<std::uint8_t> r(124 * (count + 1), 0);
  for (std::uint32_t k = 0; k <= count; k++) put16(r, 124 * k + 22, 0xFFFF);  // age -1: free
  return {{pool, std::move(p)}, {records, std::move(r)}};
}

}  // namespace qel_testkit::battle
