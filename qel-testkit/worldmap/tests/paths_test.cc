/*
 * Checks the path, name and map overlay tables as raw bytes, and the small walkable meshes by
 * their face links. The table tests build an image and read it back through word and half, which
 * take low bytes first. The mesh tests ask mesh_neighbours what lies across the edges of a face
 * and look up the attribute of the faces it names.
 */
#include "qel_testkit/worldmap/paths.h"

#include <gtest/gtest.h>

namespace qel_testkit::worldmap {
namespace paths_test {
namespace {

// The top byte is widened to unsigned before the shift, because a set high bit would not fit a
// signed int. The offset is not checked, so it must lie at least four bytes before the end.
std::uint32_t word(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::int16_t half(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::int16_t>(b[at] | b[at + 1] << 8);
}

TEST(PathTables, EachTableIsAddressedAndEndsWithItsMark) {
  const auto tables = sample_path_tables();
  const std::uint32_t base = 0x80120000;
  const auto bytes = path_tables(base, tables);
  std::size_t regions = 0;
  for (std::size_t t = 0; t < 4; ++t) {
    // The image opens with four pointers, one for each table; taking off the base turns them into
    // offsets within the bytes.
    const std::size_t at = word(bytes, 4 * t) - base;
    // Past the 16 bytes of pointers, a table is preceded by the regions of the earlier tables and
    // one end record for each of those. If table 0 held 3 regions, table 1 would start at 16 + 16
    // * (3 + 1) = 80.
    EXPECT_EQ(at, 16 + 16 * (regions + t)) << t;
    for (std::size_t r = 0; r < tables[t].size(); ++r) {
      EXPECT_EQ(half(bytes, at + 16 * r), tables[t][r].x);
      EXPECT_EQ(half(bytes, at + 16 * r + 14), tables[t][r].kind);
      // The mark shares its place with a region's own field at byte 8, so a region holding that
      // value would end the table early.
      EXPECT_NE(half(bytes, at + 16 * r + 8), kRegionEnd);
    }
    EXPECT_EQ(half(bytes, at + 16 * tables[t].size() + 8), kRegionEnd) << t;
    regions += tables[t].size();
  }
  EXPECT_EQ(bytes.size(), 16 + 16 * (regions + 4));
}

TEST(PathTables, NamesAreResourceEntries) {
  const auto table = name_table({"Aveh", "Kislev"});
  EXPECT_EQ(half(table, 0), 2);
  // The offset counts from the start of the table and is read as unsigned, so one above 32767
  // would not turn negative.
  const std::size_t second = static_cast<std::uint16_t>(half(table, 6));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&table[second])), "Kislev");
}

TEST(WalkableMeshes, TheWalkwayHasOpenEndsAndWallsAlongItsSides) {
  const ObjectMesh m = walkway_mesh();
  ASSERT_EQ(m.faces.size(), 16u);
  // Faces 2i and 2i + 1 are the two triangles of step i, joined to each other and to the steps
  // before and after. For i = 1 the low face meets face 1 and the high face meets face 4.
  for (std::int16_t i = 0; i < 4; ++i) {
    const auto low = mesh_neighbours(m, 2 * i), high = mesh_neighbours(m, 2 * i + 1);
    EXPECT_EQ(low[0], i == 0 ? kNoNeighbour : 2 * i - 1) << i;
    EXPECT_EQ(low[1], 2 * i + 1);
    EXPECT_EQ(m.faces[low[2]].attribute, kWallFace);
    EXPECT_EQ(m.faces[high[0]].attribute, kWallFace);
    EXPECT_EQ(high[1], i == 3 ? kNoNeighbour : 2 * i + 2) << i;
    EXPECT_EQ(high[2], 2 * i);
  }
}

TEST(WalkableMeshes, ThePocketIsWalledOnEveryEdge) {
  const ObjectMesh m = pocket_mesh();
  EXPECT_EQ(mesh_neighbours(m, 0), (std::array<std::int16_t, 3>{1, 2, 3}));
  for (std::size_t f = 1; f < 4; ++f) EXPECT_EQ(m.faces[f].attribute, kWallFace);
}

TEST(MapOverlayData, RunsHoldTheRegionsMarkersAndDots) {
  const MapOverlayData data;
  const auto runs = data.runs();
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].first, MapOverlayData::kFixedRegions);
  EXPECT_EQ(runs[0].second.size(), 48u);
  EXPECT_EQ(half(runs[0].second, 16 + 12), 22);  // the airship's name
  EXPECT_EQ(runs[1].second.size(), 96u);
  EXPECT_EQ(runs[2].second.size(), 128u);
  // The last of 32 four-byte dots holds 2 * 31 + 5 = 67 in its second halfword.
  EXPECT_EQ(half(runs[2].second, 4 * 31 + 2), 2 * 31 + 5);
}

}  // namespace
}  // namespace paths_test
}  // namespace qel_testkit::worldmap
