/*
 * Packs object data into the byte layouts placed in memory: walk meshes with their face links, a
 * table of such meshes, placement lists and the small tables that overlay_runs pairs with
 * addresses. mesh_table calls mesh_record for each mesh, which calls mesh_neighbours for each
 * face. The methods of ObjectArea apply these functions to its own members.
 */
#include "qel_testkit/worldmap/objects.h"

#include <algorithm>

#include "bytes.h"

namespace qel_testkit::worldmap {

namespace {

using bytes::Bytes;

// Edge k runs from vertex k to the next, so edge 2 joins vertices 2 and 0. Either direction
// matches, whatever the winding of the two faces.
bool same_edge(const MeshFace& f, int k, const MeshFace& g, int j) {
  const std::int16_t a = f.vertices[k], b = f.vertices[(k + 1) % 3];
  const std::int16_t c = g.vertices[j], d = g.vertices[(j + 1) % 3];
  return (a == c && b == d) || (a == d && b == c);
}

// Nine entries, a halfword of padding and three zero words for the translation: 32 bytes.
void put_matrix(Bytes& out, const std::array<std::int16_t, 9>& m) {
  for (const std::int16_t v : m) bytes::put16(out, static_cast<std::uint16_t>(v));
  bytes::put16(out, 0);
  for (int k = 0; k < 3; ++k) bytes::put32(out, 0);
}

template <std::size_t N, typename T>
Bytes halfwords(const std::array<T, N>& values) {
  Bytes out;
  for (const T v : values) bytes::put16(out, static_cast<std::uint16_t>(v));
  return out;
}

}  // namespace

// The lowest-numbered face sharing an edge wins. Vertices are compared by index, so two corners at
// the same point under different indices do not join their faces.
std::array<std::int16_t, 3> mesh_neighbours(const ObjectMesh& mesh, std::size_t face) {
  std::array<std::int16_t, 3> out{kNoNeighbour, kNoNeighbour, kNoNeighbour};
  for (int k = 0; k < 3; ++k) {
    for (std::size_t g = 0; g < mesh.faces.size() && out[k] == kNoNeighbour; ++g) {
      if (g == face) continue;
      for (int j = 0; j < 3; ++j) {
        if (same_edge(mesh.faces[face], k, mesh.faces[g], j)) {
          out[k] = static_cast<std::int16_t>(g);
          break;
        }
      }
    }
  }
  return out;
}

// Layout: face count, offset of the vertices, 14 bytes a face, padding, then 8 bytes a vertex. One
// face ends at byte 22, so its vertices start at 24.
std::vector<std::uint8_t> mesh_record(const ObjectMesh& mesh) {
  Bytes out;
  bytes::put32(out, static_cast<std::uint32_t>(mesh.faces.size()));
  bytes::put32(out, 0);
  for (std::size_t f = 0; f < mesh.faces.size(); ++f) {
    const MeshFace& face = mesh.faces[f];
    for (const std::int16_t v : face.vertices) bytes::put16(out, static_cast<std::uint16_t>(v));
    for (const std::int16_t n : mesh_neighbours(mesh, f))
      bytes::put16(out, static_cast<std::uint16_t>(n));
    bytes::put16(out, static_cast<std::uint16_t>(face.attribute));
  }
  bytes::align4(out);
  // Filled in after the padding, since only then is the start of the vertices known; it counts
  // from the start of this record.
  bytes::set32(out, 4, bytes::here(out));
  for (const models::Svector& v : mesh.vertices) {
    bytes::put16(out, static_cast<std::uint16_t>(v.x));
    bytes::put16(out, static_cast<std::uint16_t>(v.y));
    bytes::put16(out, static_cast<std::uint16_t>(v.z));
    bytes::put16(out, 0);
  }
  return out;
}

MeshTable mesh_table(std::span<const ObjectMesh> meshes) {
  MeshTable t;
  bytes::put32(t.bytes, static_cast<std::uint32_t>(meshes.size()));
  // Reserves the offsets, so with two meshes the first record starts at byte 12. Each record's
  // length is a multiple of four, which keeps the next one aligned.
  for (std::size_t i = 0; i < meshes.size(); ++i) bytes::put32(t.bytes, 0);
  for (std::size_t i = 0; i < meshes.size(); ++i) {
    const std::uint32_t at = bytes::here(t.bytes);
    bytes::set32(t.bytes, 4 + 4 * i, at);
    t.records.push_back(at);
    const Bytes r = mesh_record(meshes[i]);
    t.bytes.insert(t.bytes.end(), r.begin(), r.end());
  }
  return t;
}

std::vector<std::uint8_t> placement_list(std::span<const ObjectPlacement> placements) {
  Bytes out;
  // The count is a halfword, and 16 bytes follow per placement.
  bytes::put16(out, static_cast<std::uint16_t>(placements.size()));
  for (const ObjectPlacement& p : placements) {
    for (const std::int16_t v :
         {p.model, p.draw_mode, p.x, p.y, p.z, p.rotation[0], p.rotation[1], p.rotation[2]}) {
      bytes::put16(out, static_cast<std::uint16_t>(v));
    }
  }
  return out;
}

models::Blob ObjectArea::group() const { return models::build_group(models); }

MeshTable ObjectArea::mesh_table() const {
  std::vector<ObjectMesh> all(meshes);
  // Models without a mesh get an empty one, so each model index has an entry; taking the larger
  // size keeps surplus meshes from being cut off.
  all.resize(std::max(all.size(), models.size()));
  return worldmap::mesh_table(all);
}

std::vector<std::uint8_t> ObjectArea::placement_list() const {
  return worldmap::placement_list(placements);
}

std::expected<std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>>, std::string>
ObjectArea::overlay_runs() const {
  // One entry must stay free, so that the list always ends in at least one -1.
  if (object69_children.size() >= kChildEntries) {
    return std::unexpected("object 69's child list holds at most " +
                           std::to_string(kChildEntries - 1) + " children");
  }
  std::array<std::int16_t, kChildEntries> children{};
  children.fill(-1);
  for (std::size_t i = 0; i < object69_children.size(); ++i) children[i] = object69_children[i];
  Bytes colour, direction;
  put_matrix(colour, light_colour);
  put_matrix(direction, light_direction);
  return std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>>{
      {kDrawModes, halfwords(draw_modes)},
      {kLightColour, colour},
      {kLightDirection, direction},
      {kObject69Children, halfwords(children)},
      {kRaisedPlacementObjects, halfwords(raised_placement_objects)},
      {kGroundPlacementObjects, halfwords(ground_placement_objects)},
  };
}

}  // namespace qel_testkit::worldmap
