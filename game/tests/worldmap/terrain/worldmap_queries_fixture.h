// The host side of the terrain queries', actor slots' and headings' tests, on the world-map
// terrain suite's module: a kit area's blocks placed in memory with the block table and the
// area's size set (the grid and the stream are not needed to query them), callers of the
// routines, and the kit's terrain tables.
#pragma once

#include <algorithm>
#include <array>
#include <string>

#include "qel_testkit/worldmap/terrain.h"
#include "qel_testkit/worldmap/terrain_tables.h"
#include "worldmap_queries_ids.h"
#include "worldmap_terrain_fixture.h"

namespace worldmap_queries_test {

namespace kit = qel_testkit::worldmap;
namespace L = qel_testkit::worldmap::layout;
using worldmap_terrain_test::Bytes;
using worldmap_terrain_test::s16;
using worldmap_terrain_test::s32;
using worldmap_terrain_test::u16;
using worldmap_terrain_test::u32;
using worldmap_terrain_test::u8;
using Vec = std::array<s32, 3>;

constexpr s32 kOne = 4096;
constexpr s32 kUnit = 4096;         // one world unit in 20.12
constexpr s32 kCell = 128 * kUnit;  // one cell
constexpr u32 kProbeFirstY = qel_testkit::worldmap::layout::kProbeFirstPoint + 4;

inline const kit::TerrainTables& tables() { return kit::terrain_tables(); }

class WorldmapQueriesTest : public worldmap_terrain_test::WorldmapTerrainTest {
 protected:
  // The area's blocks at kBlocks, each block's table entry, and the area's size.
  void place(const kit::Terrain& terrain) {
    ASSERT_LE(terrain.blocks(), kMaxBlocks);
    for (u32 n = 0; n < terrain.blocks(); ++n) {
      const auto block = terrain.block(n);
      std::copy(block.begin(), block.end(), memory + kBlocks + kit::kBlockBytes * n);
      set(L::kTerrainBlocks + 4 * n, kBlocks + kit::kBlockBytes * n);
    }
    set(L::kAreaBlocksX, terrain.blocks_x());
    set(L::kAreaBlocksZ, terrain.blocks_z());
  }

  static u32 u(s32 v) { return static_cast<u32>(v); }
  s32 scall(u32 entry, u32 a = 0, u32 b = 0, u32 c = 0) {
    return static_cast<s32>(call(entry, a, b, c));
  }

  Vec vec(u32 address) const { return {sword(address), sword(address + 4), sword(address + 8)}; }
  void set_vec(u32 address, const Vec& v) { set_vector(address, v[0], v[1], v[2]); }

  // A VECTOR of the tests' records.
  u32 record(u32 k) const { return kRecords + 16 * k; }
  u32 at_record(u32 k, s32 x, s32 y, s32 z) {
    set_vector(record(k), x, y, z);
    return record(k);
  }

  s32 height(s32 x, s32 z) { return scall(kGetHeight, u(x), u(z)); }
  s32 layer(s32 x, s32 z) { return scall(kGetLayer, at_record(60, x, 0, z)); }
  Vec normal(s32 x, s32 z) {
    call(kGetNormal, record(61), u(x), u(z));
    return vec(record(61));
  }

  // The probe from `position` along `direction` by `step`; the slide is left in record 62.
  s32 probe(const Vec& position, const Vec& direction, s32 step, s32 mode) {
    set_vec(record(63), position);
    set_vec(record(64), direction);
    set(kProbeArgs, u(step));
    set(kProbeArgs + 4, u(mode));
    return scall(kProbeSlide, record(63), record(64), record(62));
  }
  Vec slide() const { return vec(record(62)); }
};

}  // namespace worldmap_queries_test
