/*
 * Builds a walk mesh in layers of vertices and triangles, works out which triangles touch, and
 * writes the arrays and their globals into game memory. Building calls append and never stop: the
 * first mistake is kept and returned by link, which place and wall_between both run first. link
 * computes the neighbours afresh from shared vertex indices and then applies the links set by
 * hand, so those survive any number of runs. place first settles all addresses, then writes the
 * arrays, and sets the globals last.
 */
#include "qel_testkit/field/walk_mesh.h"

#include <map>
#include <utility>

#include "qel_testkit/field/layout.h"

namespace qel_testkit::field {
namespace {

using qel_core::memory::GameMemory;

std::int64_t winding(const MeshLayer& l, const MeshTriangle& t) {
  const MeshVertex &a = l.vertices[t.vertex[0]], &b = l.vertices[t.vertex[1]],
                   &c = l.vertices[t.vertex[2]];
  // Twice the signed area seen in the x-z plane; y plays no part. For corners (0, 0), (0, 64),
  // (64, 0) it is 64 * 64 - 0 = 4096, the accepted direction. The differences can need 17 bits, so
  // the products are taken in 64.
  return std::int64_t{b.z - a.z} * (c.x - a.x) - std::int64_t{c.z - a.z} * (b.x - a.x);
}

void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

std::vector<std::uint8_t> vertex_bytes(const MeshLayer& l) {
  std::vector<std::uint8_t> out;
  for (const auto& v : l.vertices) {
    // A zero fourth halfword pads a vertex to eight bytes.
    for (const std::int16_t c : {v.x, v.y, v.z, std::int16_t{0}})
      put16(out, static_cast<std::uint16_t>(c));
  }
  return out;
}

std::vector<std::uint8_t> triangle_bytes(const MeshLayer& l) {
  std::vector<std::uint8_t> out;
  // A triangle takes 14 bytes: three vertex indices, three neighbours, then the attribute and
  // clearance bytes.
  for (const auto& t : l.triangles) {
    for (const auto v : t.vertex) put16(out, v);
    for (const auto n : t.neighbour) put16(out, static_cast<std::uint16_t>(n));
    out.push_back(t.attribute);
    out.push_back(static_cast<std::uint8_t>(t.clearance));
  }
  return out;
}

std::uint32_t aligned(std::uint32_t a) { return (a + 3) & ~3u; }

}  // namespace

void WalkMesh::fail(std::string message) {
  // Later errors are often results of the first, so the first message is kept.
  if (error_.empty()) error_ = std::move(message);
}

bool WalkMesh::has_layer(std::uint32_t layer) {
  if (layer < layers_.size()) return true;
  fail("the mesh has no layer " + std::to_string(layer));
  return false;
}

std::uint16_t WalkMesh::vertex(std::uint32_t layer, std::int16_t x, std::int16_t y,
                               std::int16_t z) {
  if (!has_layer(layer)) return 0;
  auto& v = layers_[layer].vertices;
  v.push_back({x, y, z});
  return static_cast<std::uint16_t>(v.size() - 1);
}

std::uint16_t WalkMesh::triangle(std::uint32_t layer, std::uint16_t v0, std::uint16_t v1,
                                 std::uint16_t v2, std::uint8_t attribute, std::int8_t clearance) {
  if (!has_layer(layer)) return 0;
  auto& t = layers_[layer].triangles;
  // The walls hold the place until link finds the real neighbours. Vertex indices are not checked
  // here, so a triangle may be added before its vertices.
  t.push_back({{v0, v1, v2}, {kWall, kWall, kWall}, attribute, clearance});
  return static_cast<std::uint16_t>(t.size() - 1);
}

std::uint16_t WalkMesh::grid(std::uint32_t layer, std::int16_t x0, std::int16_t z0,
                             std::int16_t cell, std::uint32_t columns, std::uint32_t rows,
                             std::int16_t y) {
  return grid(layer, columns, rows, [=](std::uint32_t c, std::uint32_t r) {
    return MeshVertex{static_cast<std::int16_t>(x0 + cell * static_cast<std::int32_t>(c)), y,
                      static_cast<std::int16_t>(z0 + cell * static_cast<std::int32_t>(r))};
  });
}

std::uint16_t WalkMesh::grid(std::uint32_t layer, std::uint32_t columns, std::uint32_t rows,
                             const GridPoint& point) {
  if (!has_layer(layer)) return 0;
  // Both counts are taken before anything is added, so a grid can follow other shapes in the same
  // layer.
  const auto first_triangle = static_cast<std::uint16_t>(layers_[layer].triangles.size());
  const auto first = static_cast<std::uint32_t>(layers_[layer].vertices.size());
  for (std::uint32_t r = 0; r <= rows; ++r) {
    for (std::uint32_t c = 0; c <= columns; ++c) {
      const MeshVertex p = point(c, r);
      vertex(layer, p.x, p.y, p.z);
    }
  }
  const auto at = [&](std::uint32_t c, std::uint32_t r) {
    // A row holds one more corner than it has cells. With two columns and first at 0, corner (1,
    // 1) is vertex 4.
    return static_cast<std::uint16_t>(first + r * (columns + 1) + c);
  };
  for (std::uint32_t r = 0; r < rows; ++r) {
    for (std::uint32_t c = 0; c < columns; ++c) {
      // The two halves share the diagonal from (c + 1, r) to (c, r + 1) and are both wound the way
      // link accepts. In a grid of two columns, cell 0 becomes triangles 0, 3, 1 and 1, 3, 4.
      triangle(layer, at(c, r), at(c, r + 1), at(c + 1, r));
      triangle(layer, at(c + 1, r), at(c, r + 1), at(c + 1, r + 1));
    }
  }
  return first_triangle;
}

std::uint8_t WalkMesh::attribute(std::uint32_t word) {
  // Triangles name an attribute by a single byte, so a 257th word could not be reached. Equal
  // words are not merged here.
  if (attributes_.size() == 256) {
    fail("the attribute table holds 256 words");
    return 0;
  }
  attributes_.push_back(word);
  return static_cast<std::uint8_t>(attributes_.size() - 1);
}

void WalkMesh::set_neighbour(std::uint32_t layer, std::uint32_t t, std::uint32_t edge,
                             std::int16_t n) {
  // Just noted down; link checks it and applies it, so the layer and triangle may still be missing
  // at this point.
  overrides_.push_back({layer, t, edge, n});
}

std::expected<void, std::string> WalkMesh::wall_between(std::uint32_t layer, std::uint32_t a,
                                                        std::uint32_t b) {
  // Neighbours must be known before the shared edge can be looked up. This run includes earlier
  // cuts, so parting the same pair a second time reports that they share no edge.
  if (auto linked = link(); !linked) return linked;
  if (layer >= layers_.size() || a >= layers_[layer].triangles.size() ||
      b >= layers_[layer].triangles.size()) {
    return std::unexpected("no such triangles to part");
  }
  bool cut = false;
  // Both directions are cut, since each triangle keeps its own link. The cut is an override and
  // reaches the neighbour fields at the next link, which place runs.
  for (const auto& [from, to] : {std::pair{a, b}, std::pair{b, a}}) {
    const auto& t = layers_[layer].triangles[from];
    for (std::uint32_t e = 0; e < 3; ++e) {
      if (t.neighbour[e] == static_cast<std::int16_t>(to)) {
        set_neighbour(layer, from, e, kWall);
        cut = true;
      }
    }
  }
  if (!cut)
    return std::unexpected("triangles " + std::to_string(a) + " and " + std::to_string(b) +
                           " share no edge");
  return {};
}

std::expected<void, std::string> WalkMesh::link() {
  if (!error_.empty()) return std::unexpected(error_);
  for (std::uint32_t l = 0; l < layers_.size(); ++l) {
    auto& layer = layers_[l];
    std::map<std::pair<std::uint16_t, std::uint16_t>,
             std::vector<std::pair<std::uint32_t, std::uint32_t>>>
        edges;
    for (std::uint32_t t = 0; t < layer.triangles.size(); ++t) {
      auto& tri = layer.triangles[t];
      for (const auto v : tri.vertex) {
        // Checked before winding is computed, because winding indexes the vertex array without a
        // test of its own.
        if (v >= layer.vertices.size()) {
          return std::unexpected("triangle " + std::to_string(t) + " of layer " +
                                 std::to_string(l) + " names a vertex out of range");
        }
      }
      // A triangle with no area in the x-z plane gives zero and is let through.
      if (winding(layer, tri) < 0) {
        return std::unexpected("triangle " + std::to_string(t) + " of layer " + std::to_string(l) +
                               " is wound the other way");
      }
      // Clears what an earlier run left, so that links follow the present triangles alone.
      tri.neighbour = {kWall, kWall, kWall};
      for (std::uint32_t e = 0; e < 3; ++e) {
        const std::uint16_t a = tri.vertex[e], b = tri.vertex[(e + 1) % 3];
        // The smaller index goes first, so both triangles file the edge under one key although
        // they walk it in opposite directions. Indices are compared, not coordinates: two grids
        // added separately stay apart even where their borders coincide.
        edges[{std::min(a, b), std::max(a, b)}].push_back({t, e});
      }
    }
    for (const auto& [edge, sides] : edges) {
      if (sides.size() > 2) {
        return std::unexpected("an edge of layer " + std::to_string(l) + " joins three triangles");
      }
      if (sides.size() == 2) {
        // For triangles 0, 3, 1 and 1, 3, 4 the shared edge 1-3 is edge 1 of the first and edge 0
        // of the second, so neighbour[1] of triangle 0 is 1 and neighbour[0] of triangle 1 is 0.
        layer.triangles[sides[0].first].neighbour[sides[0].second] =
            static_cast<std::int16_t>(sides[1].first);
        layer.triangles[sides[1].first].neighbour[sides[1].second] =
            static_cast<std::int16_t>(sides[0].first);
      }
    }
  }
  // Applied after all shared edges, so a link set by hand wins, and a later one wins over an
  // earlier one for the same edge.
  for (const auto& o : overrides_) {
    if (o.layer >= layers_.size() || o.triangle >= layers_[o.layer].triangles.size() ||
        o.edge > 2) {
      return std::unexpected("a link set by hand names no triangle edge");
    }
    layers_[o.layer].triangles[o.triangle].neighbour[o.edge] = o.neighbour;
  }
  return {};
}

std::expected<PlacedMesh, std::string> WalkMesh::place(GameMemory& memory, std::uint32_t address) {
  if (auto linked = link(); !linked) return std::unexpected(linked.error());
  PlacedMesh placed;
  std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> blocks;
  std::uint32_t next = address;
  const auto add = [&](std::vector<std::uint8_t> bytes) {
    const std::uint32_t at = next;
    // The next block starts on a multiple of four. Three triangles take 42 bytes, so at an aligned
    // address the following block begins 44 bytes on.
    next = aligned(next + static_cast<std::uint32_t>(bytes.size()));
    blocks.push_back({at, std::move(bytes)});
    return at;
  };
  std::vector<std::uint8_t> table;
  for (const auto w : attributes_) {
    put16(table, static_cast<std::uint16_t>(w));
    put16(table, static_cast<std::uint16_t>(w >> 16));
  }
  // The attribute table is the first block, so it starts at the given address itself.
  placed.attributes = add(std::move(table));
  std::vector<std::pair<std::uint32_t, std::uint32_t>> members = {
      {layout::kCollision, address},
      {layout::kCollisionAttributes, placed.attributes},
  };
  // Goes through all the layer slots, not just those in use, so that counts left by an earlier
  // mesh are overwritten with zero.
  for (std::uint32_t l = 0; l < kMaxLayers; ++l) {
    std::uint32_t count = 0;
    if (l < layers_.size()) {
      placed.vertices[l] = add(vertex_bytes(layers_[l]));
      placed.triangles[l] = add(triangle_bytes(layers_[l]));
      count = static_cast<std::uint32_t>(layers_[l].triangles.size());
    }
    members.push_back({layout::kCollisionVertices + 4 * l, placed.vertices[l]});
    members.push_back({layout::kCollisionTriangles + 4 * l, placed.triangles[l]});
    members.push_back({layout::kTriangleCounts + 4 * l, count});
  }
  placed.end = next;
  // The arrays go in before any global, so a failed array write leaves the globals pointing where
  // they did.
  for (const auto& [at, bytes] : blocks) {
    if (auto done = memory.write(at, bytes); !done) return std::unexpected(done.error().message());
  }
  for (const auto& [member, value] : members) {
    if (auto done = memory.write_u32(member, value); !done)
      return std::unexpected(done.error().message());
  }
  if (auto done = memory.write_u16(layout::kLayerCount, static_cast<std::uint16_t>(layers_.size()));
      !done) {
    return std::unexpected(done.error().message());
  }
  return placed;
}

}  // namespace qel_testkit::field
