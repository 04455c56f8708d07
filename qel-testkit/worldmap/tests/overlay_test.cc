/*
 * Installs the worldmap overlay into simulated memory and checks what lands there. The memory is
 * two windows behind one interface, console RAM for code and data and a lower one for digests, so
 * a single install call fills both. Each test makes its own memory and must install before
 * reading, while the loaded overlay is shared between them. Code is checked against the dispatch
 * map and the digest table, data against the tables it is built from.
 */
#include "qel_testkit/worldmap/overlay.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "dispatch_map_reader.h"
#include "qel_testkit/console_memory.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/window_memory.h"
#include "qel_testkit/worldmap/terrain_tables.h"

namespace qel_testkit::worldmap {
namespace overlay_test {
namespace {

const WorldmapOverlay& overlay() {
  // Loaded once, on first use. A failed load is recorded as a failure in the test that came first,
  // and an empty overlay is kept so that the returned reference stays valid.
  static const WorldmapOverlay o = [] {
    auto loaded = WorldmapOverlay::load();
    if (!loaded) ADD_FAILURE() << loaded.error();
    return loaded.value_or(WorldmapOverlay{});
  }();
  return o;
}

// Console RAM and the dispatchers' digest table.
class TwoWindows final : public qel_core::memory::GameMemory {
 public:
  using OutOfBounds = qel_core::memory::OutOfBounds;
  using Bytes = qel_core::memory::GameMemory::Bytes;
  // Every access goes whole to the window its start address selects; a range is never split
  // between the two.
  std::expected<void, OutOfBounds> read(std::uint32_t address,
                                        std::span<std::uint8_t> out) override {
    return of(address).read(address, out);
  }
  std::expected<void, OutOfBounds> write(std::uint32_t address,
                                         std::span<const std::uint8_t> in) override {
    return of(address).write(address, in);
  }
  std::expected<void, OutOfBounds> with_bytes(std::uint32_t address, std::uint64_t len,
                                              qel_core::FunctionRef<void(Bytes)> fn) override {
    return of(address).with_bytes(address, len, fn);
  }
  std::optional<Bytes> bytes(std::uint32_t address, std::uint64_t len) override {
    return of(address).bytes(address, len);
  }
  std::expected<std::uint32_t, OutOfBounds> read_u32(std::uint32_t address) override {
    return of(address).read_u32(address);
  }
  std::expected<void, OutOfBounds> write_u32(std::uint32_t address, std::uint32_t v) override {
    return of(address).write_u32(address, v);
  }
  WindowMemory ram{0x80000000, 0x200000};
  WindowMemory digests{0x60000000, 0x10000};

 private:
  // Any address below 0x80000000 goes to the digest window, even one under its base; judging the
  // bounds is left to the window.
  WindowMemory& of(std::uint32_t address) { return address >= 0x80000000 ? ram : digests; }
};

std::uint32_t word(WindowMemory& m, std::uint32_t address) {
  return console_memory::word(m, address);
}

TEST(WorldmapOverlay, EveryWorldmapRowGetsCodeWhoseDigestTheTableHolds) {
  auto map = qel_dispatch_test::read_dispatch_map(QEL_WORLDMAP_TEST_DISPATCH_MAP,
                                                  QEL_WORLDMAP_TEST_STUB_NAMES,
                                                  QEL_WORLDMAP_TEST_DIGEST_GROUPS);
  ASSERT_TRUE(map) << map.error();
  TwoWindows memory;
  ASSERT_TRUE(overlay().install(memory));
  std::set<std::uint32_t> addresses;
  for (const auto& r : overlay().rows()) addresses.insert(r.address);
  std::size_t checked = 0;
  for (const auto& row : map->rows) {
    for (const auto& c : row.candidates) {
      // Rows of other overlays, and candidates with no code length, have nothing installed to
      // hash.
      if (c.length == 0 || c.overlay != "worldmap") continue;
      ASSERT_TRUE(addresses.contains(row.address)) << std::hex << row.address;
      const auto code = memory.ram.at(row.address, c.length);
      // Digest entries are 16 bytes, indexed by the candidate's group: the digest in the first 8,
      // then a word that must be 1. Group 3 would be at 0x60000030.
      const std::uint32_t entry = 0x60000000 + 16 * map->groups.at(c.group);
      const auto digest = memory.digests.at(entry, 8);
      std::uint64_t expected = 0;
      // The digest is stored low byte first, so it is gathered from byte 7 down: 34 12 followed by
      // zeros gives 0x1234.
      for (int k = 7; k >= 0; --k) expected = expected << 8 | digest[k];
      EXPECT_EQ(qel_dispatch_test::fnv1a64(code.data(), code.size()), expected)
          << std::hex << row.address;
      EXPECT_EQ(word(memory.digests, entry + 8), 1u);
      checked++;
    }
  }
  // The loop only shows that the map's rows are in the overlay; the equal count catches an overlay
  // row the map does not name.
  EXPECT_EQ(checked, overlay().rows().size());
  // The stream's callbacks are among them, and two groups have different code.
  EXPECT_TRUE(addresses.contains(WorldmapOverlay::kCommandDone));
  EXPECT_TRUE(addresses.contains(WorldmapOverlay::kDataReady));
  EXPECT_NE(memory.ram.at(WorldmapOverlay::kCommandDone, 32),
            memory.ram.at(WorldmapOverlay::kDataReady, 32));
}

TEST(WorldmapOverlay, TheDataIsTheIdentityMatrixAndTheGridsFourCorners) {
  TwoWindows memory;
  ASSERT_TRUE(overlay().install(memory));
  const auto m = memory.ram.at(WorldmapOverlay::kIdentityMatrix, 32);
  for (std::uint32_t k = 0; k < 16; ++k) {
    const int element = m[2 * k] | m[2 * k + 1] << 8;
    // Nine halfwords form the 3 by 3 matrix, with 4096 as one on the diagonal at 0, 4 and 8. The
    // seven halfwords after them must be zero as well.
    EXPECT_EQ(element, (k == 0 || k == 4 || k == 8) ? 4096 : 0) << k;
  }
  const auto corners = memory.ram.at(WorldmapOverlay::kGridCornerCells, 8);
  // Little-endian halfwords 0, 8, 72 and 80: the corners of a grid of 9 by 9 cells numbered row by
  // row, where the last row starts at 9 * 8 = 72.
  EXPECT_EQ(corners, (std::vector<std::uint8_t>{0, 0, 8, 0, 72, 0, 80, 0}));
}

TEST(WorldmapOverlay, TheDataHoldsTheTerrainTablesAndTheGeometryTables) {
  TwoWindows memory;
  ASSERT_TRUE(overlay().install(memory));
  WindowMemory& ram = memory.ram;
  // Vectors are stored as words with x at 0 and z at 8; the word between is skipped because
  // PlaneVector has no place for it. Entries lie 16 bytes apart though only 12 are read.
  const auto vector_at = [&](std::uint32_t address) {
    const auto b = ram.at(address, 12);
    std::int32_t x, z;
    std::memcpy(&x, b.data(), 4);
    std::memcpy(&z, b.data() + 8, 4);
    return PlaneVector{x, z};
  };
  const TerrainTables& t = terrain_tables();
  for (std::uint32_t i = 0; i < 16; ++i) {
    EXPECT_EQ(vector_at(TerrainTables::kSplitPoints + 16 * i).x, t.split_points[i].x);
    EXPECT_EQ(vector_at(TerrainTables::kSplitNormals + 16 * i).z, t.split_normals[i].z);
    EXPECT_EQ(vector_at(TerrainTables::kSlopeNormals + 16 * i).x, t.slope_normals[i].x);
  }
  EXPECT_EQ(vector_at(TerrainTables::kDiagonalNormals + 16).z, t.diagonal_normals[1].z);
  // Halfwords in rows of eight: row 1, column 3 is element 11, at byte 22.
  const auto passable = ram.at(TerrainTables::kPassableLayers + 2 * (8 * 1 + 3), 2);
  EXPECT_EQ(passable[0] | passable[1] << 8, 1);
  const auto kinds = ram.at(TerrainTables::kLayer4EncounterKinds + 2 * 5, 2);
  EXPECT_EQ(kinds[0] | kinds[1] << 8, t.layer4_encounter_kinds[5]);
  // The sine table is the geometry tables' own.
  const auto sine = ram.at(geometry_tables::kSinCos + 4 * 512, 4);
  // Each angle takes 4 bytes, sine first and cosine second. The casts restore the sign that
  // joining unsigned bytes loses.
  EXPECT_EQ(static_cast<std::int16_t>(sine[0] | sine[1] << 8), geometry_tables::sine(512));
  EXPECT_EQ(static_cast<std::int16_t>(sine[2] | sine[3] << 8), geometry_tables::cosine(512));
}

}  // namespace
}  // namespace overlay_test
}  // namespace qel_testkit::worldmap
