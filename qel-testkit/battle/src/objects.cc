/*
 * Builds the binary sources of battle objects: part lists, surface strands and one-object TMD
 * models, all low byte first. The model builder looks up each primitive's kind in a table of byte
 * offsets and fills the primitive's record from it, so the differences between kinds live in that
 * table rather than in branches. Bytes pass through put16, which lengthens the vector when a write
 * lies past its end.
 */
#include "qel_testkit/battle/objects.h"

namespace qel_testkit::battle {
namespace {

// Writing past the end grows the vector, with zeros in any gap. push16 depends on this: it writes
// at the current size.
void put16(std::vector<std::uint8_t>& b, std::uint32_t at, std::uint16_t v) {
  if (b.size() < at + 2) b.resize(at + 2);
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void push16(std::vector<std::uint8_t>& b, std::uint16_t v) {
  put16(b, static_cast<std::uint32_t>(b.size()), v);
}
void put32(std::vector<std::uint8_t>& b, std::uint32_t at, std::uint32_t v) {
  put16(b, at, static_cast<std::uint16_t>(v));
  put16(b, at + 2, static_cast<std::uint16_t>(v >> 16));
}

// The kinds as the TMD format places them. Index: textured + 2 quad + 4 Gouraud + 8 lit.
const TmdLayout kLayouts[16] = {
    // unlit F3
    {3, 4, 3, {4}, {4}, {}, {}, 0, 0, 0, 0, {8, 10, 12}, {8, 12, 16}, 0, {}},
    // unlit FT3
    {3, 7, 6, {16}, {4}, {4, 8, 12}, {12, 20, 28}, 6, 10, 14, 22, {20, 22, 24}, {8, 16, 24}, 0, {}},
    // unlit F4
    {4, 5, 3, {4}, {4}, {}, {}, 0, 0, 0, 0, {8, 10, 12, 14}, {8, 12, 16, 20}, 0, {}},
    // unlit FT4
    {4,
     9,
     7,
     {20},
     {4},
     {4, 8, 12, 16},
     {12, 20, 28, 36},
     6,
     10,
     14,
     22,
     {24, 26, 28, 30},
     {8, 16, 24, 32},
     0,
     {}},
    // unlit G3
    {3, 6, 5, {4, 8, 12}, {4, 12, 20}, {}, {}, 0, 0, 0, 0, {16, 18, 20}, {8, 16, 24}, 0, {}},
    // unlit GT3
    {3,
     9,
     8,
     {16, 20, 24},
     {4, 16, 28},
     {4, 8, 12},
     {12, 24, 36},
     6,
     10,
     14,
     26,
     {28, 30, 32},
     {8, 20, 32},
     0,
     {}},
    // unlit G4
    {4,
     8,
     6,
     {4, 8, 12, 16},
     {4, 12, 20, 28},
     {},
     {},
     0,
     0,
     0,
     0,
     {20, 22, 24, 26},
     {8, 16, 24, 32},
     0,
     {}},
    // unlit GT4
    {4,
     12,
     10,
     {20, 24, 28, 32},
     {4, 16, 28, 40},
     {4, 8, 12, 16},
     {12, 24, 36, 48},
     6,
     10,
     14,
     26,
     {36, 38, 40, 42},
     {8, 20, 32, 44},
     0,
     {}},
    // lit F3
    {3, 4, 3, {4}, {4}, {}, {}, 0, 0, 0, 0, {10, 12, 14}, {8, 12, 16}, 1, {8}},
    // lit FT3
    {3, 7, 5, {}, {4}, {4, 8, 12}, {12, 20, 28}, 6, 10, 14, 22, {18, 20, 22}, {8, 16, 24}, 1, {16}},
    // lit F4
    {4, 5, 4, {4}, {4}, {}, {}, 0, 0, 0, 0, {10, 12, 14, 16}, {8, 12, 16, 20}, 1, {8}},
    // lit FT4
    {4,
     9,
     7,
     {},
     {4},
     {4, 8, 12, 16},
     {12, 20, 28, 36},
     6,
     10,
     14,
     22,
     {22, 24, 26, 28},
     {8, 16, 24, 32},
     0,
     {}},
    // lit G3: colours and vertex places as the routines read them
    {3, 6, 6, {4, 8, 12}, {4, 12, 20}, {}, {}, 0, 0, 0, 0, {16, 22, 26}, {8, 16, 24}, 0, {}},
    // lit GT3
    {3,
     9,
     6,
     {},
     {4, 16, 28},
     {4, 8, 12},
     {12, 24, 36},
     6,
     10,
     14,
     26,
     {18, 22, 26},
     {8, 20, 32},
     3,
     {16, 20, 24}},
    // lit G4
    {4,
     8,
     8,
     {4, 8, 12, 16},
     {4, 12, 20, 28},
     {},
     {},
     0,
     0,
     0,
     0,
     {22, 26, 30, 34},
     {8, 16, 24, 32},
     0,
     {}},
    // lit GT4
    {4,
     12,
     8,
     {},
     {4, 16, 28, 40},
     {4, 8, 12, 16},
     {12, 24, 36, 48},
     6,
     10,
     14,
     26,
     {22, 26, 30, 34},
     {8, 20, 32, 44},
     0,
     {}},
};

}  // namespace

// Each entry is a model and its parent, 4 bytes together, and a closing pair follows even when
// there are no entries. The caller picks the closing model value, while its parent is fixed as
// kNoPartParent.
std::vector<std::uint8_t> part_list(std::span<const PartEntry> entries, std::uint16_t end) {
  std::vector<std::uint8_t> b;
  for (const PartEntry& e : entries) {
    push16(b, e.model);
    push16(b, e.parent);
  }
  push16(b, end);
  push16(b, kNoPartParent);
  return b;
}

// Data is grouped by field, not by strand: the two counts, all roots, each strand's length and
// their total, all the rest words, then one byte for each rest word. Strands of 2 and 3 give
// lengths 2, 3 and total 5, then five words and five bytes. The result can have an odd length.
std::vector<std::uint8_t> surface_source(std::span<const SurfaceStrand> strands,
                                         std::uint16_t quads) {
  std::vector<std::uint8_t> b;
  push16(b, static_cast<std::uint16_t>(strands.size()));
  push16(b, quads);
  for (const SurfaceStrand& s : strands)
    for (std::uint16_t c : s.root) push16(b, c);
  // Kept in 16 bits like the field it fills, so the strands together must have no more than 65535
  // rest words.
  std::uint16_t total = 0;
  for (const SurfaceStrand& s : strands) {
    push16(b, static_cast<std::uint16_t>(s.rest.size()));
    total = static_cast<std::uint16_t>(total + s.rest.size());
  }
  push16(b, total);
  for (const SurfaceStrand& s : strands)
    for (std::uint16_t r : s.rest) push16(b, r);
  // The number of bytes follows the rest words, not the values given: missing values become 0 and
  // surplus ones are dropped.
  for (const SurfaceStrand& s : strands)
    for (std::size_t k = 0; k < s.rest.size(); k++)
      b.push_back(k < s.values.size() ? s.values[k] : 0);
  return b;
}

const TmdLayout& tmd_layout(const TmdKind& k) {
  // Each property adds its own bit, which must match the order of the table. A textured, lit quad
  // without Gouraud shading is 1 + 2 + 8 = 11, the lit FT4 row.
  return kLayouts[(k.textured ? 1 : 0) | (k.quad ? 2 : 0) | (k.gouraud ? 4 : 0) | (k.lit ? 8 : 0)];
}

// Only the two lowest mode bits are taken from the caller, so they cannot alter the kind. A
// textured Gouraud quad with mode bits 2 gives 0x20 + 0x10 + 0x08 + 0x04 + 2 = 0x3E.
std::uint8_t tmd_mode(const TmdPrimitive& p) {
  return static_cast<std::uint8_t>(0x20 | (p.kind.gouraud ? 0x10 : 0) | (p.kind.quad ? 0x08 : 0) |
                                   (p.kind.textured ? 0x04 : 0) | (p.mode_bits & 3));
}

// The result is a 12-byte header, one 28-byte object entry, then primitives, vertices and normals.
// Vertex and normal numbers in the primitives are written as given, so the caller must keep them
// within the two lists.
std::vector<std::uint8_t> build_tmd(std::span<const TmdVector> vertices,
                                    std::span<const TmdVector> normals,
                                    std::span<const TmdPrimitive> primitives) {
  constexpr std::uint32_t kHeader = 12, kEntry = 28;
  std::vector<std::uint8_t> prims;
  for (const TmdPrimitive& p : primitives) {
    const TmdLayout& l = tmd_layout(p.kind);
    // The extra word is the primitive's own header, which input_words does not count. Starting
    // from zeros leaves every byte the layout doesn't name at 0.
    std::vector<std::uint8_t> one(4 * (l.input_words + 1), 0);
    one[0] = static_cast<std::uint8_t>(l.output_words);
    one[1] = static_cast<std::uint8_t>(l.input_words);
    // The flag is 1 for unlit primitives, telling the reader to skip the light calculation.
    one[2] = p.kind.lit ? 0 : 1;
    one[3] = tmd_mode(p);
    for (std::uint32_t c = 0; c < 4; c++) {
      // Offset 0 stands for an absent colour, since byte 0 belongs to the header. A flat kind has
      // just its first colour, and the unused places in the table are zero.
      if (l.color[c] == 0) continue;
      for (std::uint32_t i = 0; i < 3; i++) one[l.color[c] + i] = p.colors[c][i];
    }
    // Untextured kinds have no first texture coordinate, so one test rules out the whole loop.
    for (std::uint32_t c = 0; c < l.corners && l.uv[0] != 0; c++) {
      one[l.uv[c]] = p.uv[c][0];
      one[l.uv[c] + 1] = p.uv[c][1];
    }
    if (l.cba != 0) {
      put16(one, l.cba, p.cba);
      put16(one, l.tsb, p.tsb);
    }
    for (std::uint32_t i = 0; i < l.normals; i++) put16(one, l.normal[i], p.normals[i]);
    for (std::uint32_t c = 0; c < l.corners; c++) put16(one, l.vertex[c], p.vertices[c]);
    one.resize(4 * (l.input_words + 1));
    prims.insert(prims.end(), one.begin(), one.end());
  }
  // Header and entry are sized before they are filled; the data is appended only afterwards, so it
  // starts right at byte 40.
  std::vector<std::uint8_t> b(kHeader + kEntry, 0);
  // 0x41 is the TMD identifier. The word after it stays 0, which marks the offsets below as
  // relative rather than as addresses.
  put32(b, 0, 0x41);
  put32(b, 8, 1);
  // Offsets count from the start of the object entry, not of the file, so the primitives are at
  // 28. One unlit F3 takes 16 bytes, putting vertices at 44, and three vertices put normals at 68;
  // in the file each lies 12 bytes further on.
  const std::uint32_t prim_offset = kEntry;
  const std::uint32_t vertex_offset = prim_offset + static_cast<std::uint32_t>(prims.size());
  const std::uint32_t normal_offset =
      vertex_offset + 8 * static_cast<std::uint32_t>(vertices.size());
  put32(b, kHeader + 0, vertex_offset);
  put32(b, kHeader + 4, static_cast<std::uint32_t>(vertices.size()));
  put32(b, kHeader + 8, normal_offset);
  put32(b, kHeader + 12, static_cast<std::uint32_t>(normals.size()));
  put32(b, kHeader + 16, prim_offset);
  put32(b, kHeader + 20, static_cast<std::uint32_t>(primitives.size()));
  put32(b, kHeader + 24, 0);
  b.insert(b.end(), prims.begin(), prims.end());
  // Vertices must come before normals, as the offsets above assume. Each vector takes 8 bytes,
  // three coordinates and a zero, which is the 8 used to find normal_offset.
  for (const auto* list : {&vertices, &normals}) {
    for (const TmdVector& v : *list) {
      push16(b, static_cast<std::uint16_t>(v.x));
      push16(b, static_cast<std::uint16_t>(v.y));
      push16(b, static_cast<std::uint16_t>(v.z));
      push16(b, 0);
    }
  }
  return b;
}

}  // namespace qel_testkit::battle
