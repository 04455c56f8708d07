#pragma once

// The battle objects' data formats, laid out by tests: part lists over a model group (the
// model kit builds the groups), textured surface sources, and TMD models with one object whose
// primitives may be of every kind, at the offsets the TMD kinds give their values.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace qel_testkit::battle {

inline constexpr std::uint16_t kNoPartModel = 0xFFFF;
inline constexpr std::uint16_t kNoPartParent = 0xFFFF;

struct PartEntry {
  std::uint16_t model = kNoPartModel;
  std::uint16_t parent = kNoPartParent;
};
// The entries, then one entry with model `end` (a model past the table) that ends the list.
std::vector<std::uint8_t> part_list(std::span<const PartEntry> entries, std::uint16_t end);

struct SurfaceStrand {
  std::array<std::uint16_t, 3> root{};
  std::vector<std::uint16_t> rest;   // one per node
  std::vector<std::uint8_t> values;  // as many
};
// A surface source: the strand count, the quad count, roots, lengths, the node total, the rest
// lengths and the node values.
std::vector<std::uint8_t> surface_source(std::span<const SurfaceStrand> strands,
                                         std::uint16_t quads);

// TMD primitive kinds: mode bits 2 (textured), 3 (quad) and 4 (Gouraud), and lit or unlit.
struct TmdKind {
  bool lit = false;
  bool gouraud = false;
  bool quad = false;
  bool textured = false;
};
// Where a kind keeps its values, counted from the primitive's header, and where its packet
// takes them; 0 for none.
struct TmdLayout {
  std::uint32_t corners;
  std::uint32_t output_words;                 // packet words without the tag
  std::uint32_t input_words;                  // data words without the header
  std::array<std::uint32_t, 4> color;         // colour bytes in the primitive; 0: none read
  std::array<std::uint32_t, 4> packet_color;  // r, g, b in the packet
  std::array<std::uint32_t, 4> uv;            // u, v in the primitive
  std::array<std::uint32_t, 4> packet_uv;
  std::uint32_t cba, tsb, packet_clut, packet_tpage;
  std::array<std::uint32_t, 4> vertex;  // u16 vertex numbers
  std::array<std::uint32_t, 4> packet_xy;
  std::uint32_t normals;  // 0 none; 1 one normal for the face; 3 one per corner
  std::array<std::uint32_t, 3> normal;
};
const TmdLayout& tmd_layout(const TmdKind& kind);

struct TmdPrimitive {
  TmdKind kind;
  std::uint8_t mode_bits = 0;  // bits 0 and 1 of the mode (texture shading off, semi-transparent)
  std::array<std::uint16_t, 4> vertices{};
  std::array<std::uint16_t, 3> normals{};
  std::array<std::array<std::uint8_t, 3>, 4> colors{};
  std::array<std::array<std::uint8_t, 2>, 4> uv{};
  std::uint16_t cba = 0, tsb = 0;
};
struct TmdVector {
  std::int16_t x = 0, y = 0, z = 0;
};
// A TMD of one object: the 12-byte header, the object entry, the primitives, the vertices and
// the normals (the entry's offsets from the object table's start).
std::vector<std::uint8_t> build_tmd(std::span<const TmdVector> vertices,
                                    std::span<const TmdVector> normals,
                                    std::span<const TmdPrimitive> primitives);
std::uint8_t tmd_mode(const TmdPrimitive& p);

}  // namespace qel_testkit::battle
