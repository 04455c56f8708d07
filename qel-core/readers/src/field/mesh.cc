// The walk mesh of the components record through this thread's cache. Validation re-reads every
// triangle and vertex array the cached mesh was parsed from, so a change anywhere builds a new
// layer list while earlier snapshots keep theirs.
#include <algorithm>

#include "field/layout.h"
#include "qel_core/readers/field/field.h"

namespace qel_core::field {

namespace {

using namespace layout;

using Key = std::array<std::uint8_t, kMeshKeySize>;

// An array the cached mesh was parsed from, as it was then.
struct Region {
  std::uint32_t address = 0;
  std::vector<std::uint8_t> bytes;
};

struct MeshCache {
  Key key{};
  std::vector<Region> regions;
  Mesh mesh;
};

Key key_of(std::span<const std::uint8_t, kComponentsSize> components) {
  Key key;
  std::ranges::copy(components.subspan<kMeshKey, kMeshKeySize>(), key.begin());
  return key;
}

bool unchanged(const MeshCache& cache, memory::GameMemory& memory) {
  for (const Region& r : cache.regions) {
    const auto now = read_bytes(memory, r.address, static_cast<std::uint32_t>(r.bytes.size()));
    if (!now || !std::ranges::equal(now->view(), r.bytes)) return false;
  }
  return true;
}

Triangle triangle_of(std::span<const std::uint8_t> record) {
  Triangle t;
  for (std::uint32_t k = 0; k < 3; ++k) {
    t.vertices[k] = u16_at(record, 2 * k);
    t.neighbours[k] = s16_at(record, kTriangleLinks + 2 * k);
  }
  t.attribute = record[kTriangleAttribute];
  t.thickness = static_cast<std::int16_t>(static_cast<std::int8_t>(record[kTriangleThickness]) * 4);
  return t;
}

V3 vertex_of(std::span<const std::uint8_t> record) {
  return {static_cast<float>(s16_at(record, 0)), static_cast<float>(s16_at(record, 2)),
          static_cast<float>(s16_at(record, 4))};
}

struct Built {
  std::vector<Layer> layers;
  std::vector<Region> regions;
  std::uint32_t highest_attribute = 0;

  // Reads a region and records it; none when the memory refuses it.
  std::optional<std::span<const std::uint8_t>> take(memory::GameMemory& memory,
                                                    std::uint32_t address, std::uint32_t length) {
    const auto bytes = read_bytes(memory, address, length);
    if (!bytes) return std::nullopt;
    const auto view = bytes->view();
    regions.push_back({address, {view.begin(), view.end()}});
    return regions.back().bytes;
  }
};

// Reads layer k into `built`; false when a read is refused.
bool read_layer(std::span<const std::uint8_t, kComponentsSize> components, std::uint32_t k,
                memory::GameMemory& memory, Built& built) {
  Layer& layer = built.layers.emplace_back();
  const auto triangles = ram(u32_at(components, kTriangles + 4 * k));
  const auto vertices = ram(u32_at(components, kVertices + 4 * k));
  if (!triangles || !vertices) return true;
  const auto n = static_cast<std::uint32_t>(
      std::clamp<std::int32_t>(s32_at(components, kTriangleCounts + 4 * k), 0, kMaxTriangles));
  const auto records = built.take(memory, *triangles, n * kTriangleSize);
  if (!records) return false;
  std::vector<Triangle> parsed(n);
  std::uint32_t highest_vertex = 0;
  for (std::uint32_t t = 0; t < n; ++t) {
    parsed[t] = triangle_of(records->subspan(t * kTriangleSize, kTriangleSize));
    built.highest_attribute = std::max<std::uint32_t>(built.highest_attribute, parsed[t].attribute);
    highest_vertex = std::max(highest_vertex, std::ranges::max(parsed[t].vertices));
  }
  const auto points = built.take(memory, *vertices, (highest_vertex + 1) * kVertexSize);
  if (!points) return false;
  layer.vertices.resize(highest_vertex + 1);
  for (std::uint32_t v = 0; v <= highest_vertex; ++v)
    layer.vertices[v] = vertex_of(points->subspan(v * kVertexSize, kVertexSize));
  // A link past the layer names no triangle of it: the triangle is left out, and the others
  // keep their indices' order and their links as stored.
  const auto count = static_cast<std::int32_t>(n);
  layer.triangles.reserve(n);
  for (const Triangle& t : parsed) {
    if (std::ranges::none_of(t.neighbours, [&](std::int32_t link) { return link >= count; }))
      layer.triangles.push_back(t);
  }
  layer.address = *triangles;
  return true;
}

std::optional<Built> build(std::span<const std::uint8_t, kComponentsSize> components,
                           memory::GameMemory& memory) {
  Built built;
  const auto layers = static_cast<std::uint32_t>(
      std::clamp<std::int16_t>(s16_at(components, kLayerCount), 0, kMaxLayers));
  for (std::uint32_t k = 0; k < layers; ++k) {
    if (!read_layer(components, k, memory, built)) return std::nullopt;
  }
  return built;
}

}  // namespace

std::optional<Mesh> mesh_layers(std::span<const std::uint8_t, kComponentsSize> components,
                                memory::GameMemory& memory) {
  thread_local std::optional<MeshCache> MESH;
  const Key key = key_of(components);
  if (MESH && MESH->key == key && unchanged(*MESH, memory)) return MESH->mesh;
  auto built = build(components, memory);
  if (!built) return std::nullopt;
  MESH = MeshCache{key, std::move(built->regions),
                   Mesh{std::make_shared<const std::vector<Layer>>(std::move(built->layers)),
                        built->highest_attribute}};
  return MESH->mesh;
}

}  // namespace qel_core::field
