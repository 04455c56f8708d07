// Cloth surfaces as the frame's tests and benchmark lay them out in module memory: strands of
// consecutive vertices, triangles by vertex index, pins on the node and spheres; and a grid of
// strands. `Memory` places bytes on the module's heap and writes words, halves and bytes.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace gear_model_test {

using u8 = std::uint8_t;
using u16 = std::uint16_t;
using s16 = std::int16_t;
using u32 = std::uint32_t;
using s32 = std::int32_t;
using Bytes = std::vector<std::uint8_t>;

struct ClothVertexSetup {
  u16 link;
  s16 droop;
  std::array<s16, 3> position;
};
struct ClothSphereSetup {
  std::array<s16, 3> offset;
  s16 node;
  s16 radius;
};
struct ClothSetup {
  s16 node = 1;
  std::vector<u32> strand_starts;  // vertex indices; the first is 0
  std::vector<std::array<s16, 3>> pins;
  std::vector<ClothVertexSetup> vertices;
  std::vector<std::array<u16, 3>> triangles;
  std::vector<ClothSphereSetup> spheres;
  std::array<u8, 3> back{40, 60, 200}, front{220, 120, 30};
  u8 code = 0x34;
};
// Where a laid-out surface's parts are in module memory.
struct ClothLayout {
  u32 record, vertices, table, triangles, spheres;
};

template <class Memory>
ClothLayout lay_out_cloth(Memory& m, const ClothSetup& c, u32 record) {
  ClothLayout l{record, 0, 0, 0, 0};
  Bytes v(24 * c.vertices.size(), 0), t(88 * c.triangles.size(), 0), p(8 * c.pins.size() + 8, 0);
  Bytes table(4 * c.strand_starts.size() + 4, 0), spheres(16 * c.spheres.size() + 16, 0);
  const auto put16 = [](Bytes& b, u32 o, u16 x) {
    b[o] = static_cast<u8>(x);
    b[o + 1] = static_cast<u8>(x >> 8);
  };
  const auto put32 = [](Bytes& b, u32 o, u32 x) {
    for (u32 i = 0; i < 4; ++i) b[o + i] = static_cast<u8>(x >> (8 * i));
  };
  for (u32 k = 0; k < c.vertices.size(); ++k) {
    put16(v, 24 * k, c.vertices[k].link);
    put16(v, 24 * k + 2, static_cast<u16>(c.vertices[k].droop));
    for (u32 i = 0; i < 3; ++i)
      put16(v, 24 * k + 4 + 2 * i, static_cast<u16>(c.vertices[k].position[i]));
  }
  l.vertices = m.place(v);
  for (u32 k = 0; k < c.strand_starts.size(); ++k)
    put32(table, 4 * k, l.vertices + 24 * c.strand_starts[k]);
  l.table = m.place(table);
  for (u32 k = 0; k < c.pins.size(); ++k) {
    for (u32 i = 0; i < 3; ++i) put16(p, 8 * k + 2 * i, static_cast<u16>(c.pins[k][i]));
  }
  const u32 pins = m.place(p);
  for (u32 k = 0; k < c.triangles.size(); ++k) {
    for (u32 i = 0; i < 3; ++i) put16(t, 88 * k + 2 * i, c.triangles[k][i]);
    for (u32 b = 0; b < 2; ++b) {
      put32(t, 88 * k + 8 + 40 * b, 0x09FFFFFF);
      put32(t, 88 * k + 8 + 40 * b + 4, u32{c.code} << 24);
    }
  }
  l.triangles = m.place(t);
  for (u32 k = 0; k < c.spheres.size(); ++k) {
    for (u32 i = 0; i < 3; ++i)
      put16(spheres, 16 * k + 2 * i, static_cast<u16>(c.spheres[k].offset[i]));
    put16(spheres, 16 * k + 6, static_cast<u16>(c.spheres[k].node));
    put16(spheres, 16 * k + 14, static_cast<u16>(c.spheres[k].radius));
  }
  l.spheres = m.place(spheres);
  m.set_half(record, static_cast<u16>(c.node));
  m.set_half(record + 2, 0);
  m.set_half(record + 4, static_cast<u16>(c.strand_starts.size()));
  m.set_half(record + 6, static_cast<u16>(c.triangles.size()));
  m.set_half(record + 8, static_cast<u16>(c.vertices.size()));
  m.set_half(record + 10, static_cast<u16>(c.spheres.size()));
  for (u32 i = 0; i < 3; ++i) {
    m.set_byte(record + 12 + i, c.back[i]);
    m.set_byte(record + 15 + i, c.front[i]);
  }
  m.set(record + 20, pins);
  m.set(record + 24, l.spheres);
  m.set(record + 28, l.table);
  m.set(record + 32, l.triangles);
  return l;
}

// A grid of strands hanging from a node: `strands` strands of `rows` vertices, `spacing` apart
// along x, links of `link`; two triangles between each pair of neighbouring strands per row.
inline ClothSetup cloth_grid(u32 strands, u32 rows, s16 spacing, u16 link, s16 droop) {
  ClothSetup c;
  for (u32 s = 0; s < strands; ++s) {
    c.strand_starts.push_back(s * rows);
    const s16 x = static_cast<s16>(spacing * (static_cast<s32>(s) - static_cast<s32>(strands) / 2));
    c.pins.push_back({x, 0, 0});
    for (u32 r = 0; r < rows; ++r) {
      c.vertices.push_back(
          {r + 1 < rows ? link : u16{0}, droop, {x, static_cast<s16>(link * r), 0}});
    }
  }
  for (u32 s = 0; s + 1 < strands; ++s) {
    for (u32 r = 0; r + 1 < rows; ++r) {
      const u16 a = static_cast<u16>(s * rows + r), b = static_cast<u16>(a + rows);
      c.triangles.push_back({a, b, static_cast<u16>(a + 1)});
      c.triangles.push_back({static_cast<u16>(a + 1), b, static_cast<u16>(b + 1)});
    }
  }
  return c;
}

}  // namespace gear_model_test
