#pragma once

// Walk meshes a hostile game memory may hold, as the snapshot reader accepts them: one of 8,192
// triangles that each span the whole layer (its four layer pointers all naming it), and four
// layers of 8,192 triangles with random corners, links, attributes and thicknesses. The actor
// (drawable 0) stands at the origin on layer 0.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <utility>

#include "qel_core/readers/field/field.h"
#include "qel_testkit/field/layout.h"
#include "qel_testkit/field/synthetic_field.h"
#include "qel_testkit/game_memory/module_memory.h"
#include "qel_testkit/game_memory/records.h"

namespace qel_core::bench {

inline constexpr std::uint32_t kHostileTriangles = 8192;

// Each triangle covers half of the square of side 60,000 about the origin, corners nudged so no
// two share an edge; its links chain it to its neighbours in number and to one far away.
inline void add_whole_extent(qel_testkit::field::SyntheticField& field) {
  auto& mesh = field.mesh();
  for (std::uint32_t t = 0; t < kHostileTriangles; ++t) {
    const auto j = static_cast<std::int16_t>(t % 256);
    const std::int16_t lo = static_cast<std::int16_t>(-30000 + j), hi = 30000;
    std::uint16_t a, b, c;
    if (t % 2 == 0) {
      a = mesh.vertex(0, lo, 0, lo), b = mesh.vertex(0, lo, 0, hi), c = mesh.vertex(0, hi, 0, lo);
    } else {
      a = mesh.vertex(0, hi, 0, hi), b = mesh.vertex(0, hi, 0, lo), c = mesh.vertex(0, lo, 0, hi);
    }
    mesh.triangle(0, a, b, c, 0, 1);
    const auto link = [](std::uint32_t n) {
      return static_cast<std::int16_t>(n % kHostileTriangles);
    };
    mesh.set_neighbour(0, t, 0, link(t + 1));
    mesh.set_neighbour(0, t, 1, link(t + kHostileTriangles - 1));
    mesh.set_neighbour(0, t, 2, link(t * 37 + 11));
  }
}

// Four layers of random garbage: corners anywhere in the s16 range among 8,192 vertices, links
// anywhere in the layer or none, any of 64 random attribute words, any thickness.
inline void add_garbage(qel_testkit::field::SyntheticField& field, std::uint32_t seed) {
  std::mt19937 random(seed);
  auto& mesh = field.mesh();
  std::uniform_int_distribution<int> coordinate(-32768, 32767), vertex(0, kHostileTriangles - 1),
      link(-1, kHostileTriangles - 1), byte(-128, 127);
  std::uint8_t words[64];
  for (auto& w : words) w = mesh.attribute(static_cast<std::uint32_t>(random()));
  for (std::uint32_t l = 0; l < 4; ++l) {
    for (std::uint32_t v = 0; v < kHostileTriangles; ++v) {
      mesh.vertex(l, static_cast<std::int16_t>(coordinate(random)),
                  static_cast<std::int16_t>(coordinate(random)),
                  static_cast<std::int16_t>(coordinate(random)));
    }
    for (std::uint32_t t = 0; t < kHostileTriangles; ++t) {
      // Three distinct corners, so that no edge joins a corner to itself.
      std::uint16_t a = 0, b = 0, c = 0;
      while (a == b || b == c || a == c) {
        a = static_cast<std::uint16_t>(vertex(random));
        b = static_cast<std::uint16_t>(vertex(random));
        c = static_cast<std::uint16_t>(vertex(random));
      }
      const auto& p = mesh.layer(l).vertices;
      const std::int64_t winding = std::int64_t{p[b].z - p[a].z} * (p[c].x - p[a].x) -
                                   std::int64_t{p[c].z - p[a].z} * (p[b].x - p[a].x);
      if (winding < 0) std::swap(b, c);  // as the game winds its triangles
      mesh.triangle(l, a, b, c, words[random() % 64], static_cast<std::int8_t>(byte(random)));
      for (std::uint32_t e = 0; e < 3; ++e)
        mesh.set_neighbour(l, t, e, static_cast<std::int16_t>(link(random)));
    }
  }
}

// A placed hostile field and its snapshot.
struct HostileField {
  enum class Kind { WholeExtent, Garbage };

  explicit HostileField(Kind kind) {
    qel_testkit::field::SyntheticField field(kind == Kind::Garbage ? 4 : 1);
    if (kind == Kind::Garbage)
      add_garbage(field, 7);
    else
      add_whole_extent(field);
    field.drawable({.x = 0, .z = 0, .flags = 0x100});
    const auto placed = field.place(memory.memory(), qel_testkit::game_memory::kFreeRam);
    if (!placed) {
      std::fprintf(stderr, "the hostile mesh was not placed: %s\n", placed.error().c_str());
      std::abort();
    }
    if (kind == Kind::WholeExtent) {
      // The one layer's arrays stand for all four layers.
      namespace layout = qel_testkit::field::layout;
      auto& m = memory.memory();
      for (std::uint32_t l = 1; l < 4; ++l) {
        if (!m.write_u32(layout::kCollisionTriangles + 4 * l, placed->mesh.triangles[0]) ||
            !m.write_u32(layout::kCollisionVertices + 4 * l, placed->mesh.vertices[0]) ||
            !m.write_u32(layout::kTriangleCounts + 4 * l, kHostileTriangles))
          std::abort();
      }
      if (!m.write_u16(layout::kLayerCount, 4)) std::abort();
    }
    const auto read = qel_core::field::Field::read(memory.memory());
    if (!read || read->layers->size() != 4) {
      std::fputs("the hostile mesh did not read back\n", stderr);
      std::abort();
    }
    snapshot = *read;
  }

  qel_testkit::game_memory::ModuleMemory memory;
  qel_core::field::Field snapshot;
};

}  // namespace qel_core::bench
