/*
 * Checks the reader that turns a JSON description into a world of terrain areas, and the disc
 * image built from such a world. Most tests wrap a short terrain description into one area of 32
 * by 16 cells, read it and compare cells or corners with values worked out by hand. Bad
 * descriptions must fail with an error that contains a given phrase. The last test reads a sample
 * from disk, builds the whole image and compares its sectors with the terrain's blocks.
 */
#include "qel_testkit/worldmap/world.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace qel_testkit::worldmap {
namespace {

// gtest's ASSERT macros need a function that returns void, so a refusal is only recorded here,
// with its reason, and a default World goes back to the caller.
World read_ok(const std::string& json) {
  auto w = read_world(json);
  EXPECT_TRUE(w) << (w ? "" : w.error());
  return w ? std::move(*w) : World{};
}

// The text in more lands directly after blocks_z, so it has to begin with its own comma.
std::string one_area(const std::string& terrain, const std::string& more = "") {
  return R"({"areas": [{"file": 40, "blocks_x": 2, "blocks_z": 1)" + more + R"(, "terrain": )" +
         terrain + "}]}";
}

TEST(World, RegionsSetFieldsOverTheirCellsAroundTheWrapCyclingTheirLists) {
  const World w = read_ok(one_area(R"({
      "cell": {"texture_page": 2}, "attribute": {"back_layer": 6},
      "regions": [{"x": 30, "z": 15, "width": 3, "depth": 2, "tile_u": [1, 2, 3, 4],
                   "shape": 9, "water": 1}]})"));
  ASSERT_EQ(w.areas.size(), 1u);
  const Terrain& t = w.areas[0].terrain;
  ASSERT_EQ(t.blocks_x(), 2u);
  // The region covers x 30, 31, 0 and z 15, 0 (the area is 32 x 16 cells), row by row.
  const struct {
    std::int64_t x, z;
    // Six cells share a list of four values, so the fifth cell, (31, 0), starts again at 1 and the
    // sixth gets 2.
    std::uint8_t tile_u;
  } in[] = {{30, 15, 1}, {31, 15, 2}, {0, 15, 3}, {30, 0, 4}, {31, 0, 1}, {0, 0, 2}};
  for (const auto& c : in) {
    EXPECT_EQ(t.cell(c.x, c.z).tile_u, c.tile_u) << c.x << "," << c.z;
    EXPECT_EQ(t.cell(c.x, c.z).water, 1) << c.x << "," << c.z;
    EXPECT_EQ(t.cell(c.x, c.z).texture_page, 2);
    EXPECT_EQ(t.attribute(c.x, c.z).shape, 9);
    EXPECT_EQ(t.attribute(c.x, c.z).back_layer, 6);
  }
  // Direct neighbours of the region: right of its wrapped column 0, left of column 30 and above
  // row 15. They catch a region that spreads one cell too far.
  for (const auto& [x, z] : {std::pair{1, 0}, {29, 15}, {30, 14}}) {
    EXPECT_EQ(t.cell(x, z).water, 0) << x << "," << z;
    EXPECT_EQ(t.attribute(x, z).shape, 0) << x << "," << z;
  }
}

TEST(World, RegionHeightsAreSetThenSteppedThenShakenOverTheCornersOfTheirCells) {
  const World w = read_ok(one_area(R"({"height": 3, "regions": [
      {"x": 4, "z": 2, "width": 2, "depth": 1, "height": [10, 20], "height_step": [5, -1]},
      {"x": 20, "z": 4, "width": 4, "depth": 4, "height_noise": {"seed": 9, "amplitude": 2}}]})"));
  const Terrain& t = w.areas[0].terrain;
  // Corners x 4 to 6, z 2 to 3: the list cycles over the six corners row by row.
  const std::int8_t expected[2][3] = {{10 + 0, 20 + 5, 10 + 10}, {20 - 1, 10 + 4, 20 + 9}};
  // The last corner traced: it is the sixth, so the cycling list gives 20, and two steps in x and
  // one in z add 2 * 5 - 1, which makes 29.
  for (std::int64_t j = 0; j < 2; ++j) {
    for (std::int64_t i = 0; i < 3; ++i)
      EXPECT_EQ(t.height(4 + i, 2 + j), expected[j][i]) << i << "," << j;
  }
  EXPECT_EQ(t.height(7, 2), 3);
  EXPECT_EQ(t.height(4, 4), 3);
  // A region all the way round has no far edge: each corner is stepped once.
  const World round =
      read_ok(one_area(R"({"regions": [{"width": 32, "depth": 16, "height_step": [1, 2]}]})"));
  // Corner x 32 is corner 0 again; if it were stepped as a far edge, this height would no longer
  // be 0.
  EXPECT_EQ(round.areas[0].terrain.height(0, 0), 0);
  EXPECT_EQ(round.areas[0].terrain.height(31, 15), 31 + 30);
  // The noise stays within its amplitude of the base and follows its seed.
  int moved = 0;
  for (std::int64_t z = 4; z <= 8; ++z) {
    for (std::int64_t x = 20; x <= 24; ++x) {
      EXPECT_LE(std::abs(t.height(x, z) - 3), 2);
      moved += t.height(x, z) != 3;
    }
  }
  EXPECT_GT(moved, 5);
  const World again = read_ok(one_area(R"({"height": 3, "regions": [
      {"x": 20, "z": 4, "width": 4, "depth": 4, "height_noise": {"seed": 9, "amplitude": 2}}]})"));
  const World other = read_ok(one_area(R"({"height": 3, "regions": [
      {"x": 20, "z": 4, "width": 4, "depth": 4, "height_noise": {"seed": 10, "amplitude": 2}}]})"));
  // Block 1 holds x 16 to 31, so it contains the noisy region but not the one at x 4, which only
  // the first description has.
  EXPECT_EQ(again.areas[0].terrain.block(1), t.block(1));
  EXPECT_NE(other.areas[0].terrain.block(1), t.block(1));
}

TEST(World, DescriptionsOutsideTheBoundsAreRefusedWithTheirReason) {
  struct Case {
    const char* name;
    std::string json;
    const char* says;
  };
  // The bounds are crossed narrowly where numbers matter: 17 by 16 blocks make 272, and the height
  // 120 stepped by 3 is still 126 at corner 2 but 129 at corner 3.
  const Case cases[] = {
      {"not JSON", "{", "not JSON"},
      {"no areas", R"({"areas": []})", "1 to 20 areas"},
      {"too wide", R"({"areas": [{"file": 1, "blocks_x": 17, "blocks_z": 16}]})",
       "at most 256 blocks"},
      {"a file past 1000", R"({"areas": [{"file": 991}]})", "\"file\" is 0 to 990"},
      {"shared files", R"({"areas": [{"file": 10}, {"file": 19}]})", "two areas share file 20"},
      {"a field too wide", one_area(R"({"cell": {"texture_flip": 4}})"),
       "\"texture_flip\" is 0 to 3"},
      {"a stepped height out of range",
       one_area(R"({"regions": [{"width": 4, "height": 120, "height_step": [3, 0]}]})"),
       "a height leaves -128 to 127 at corner (3, 0)"},
      {"a region wider than the area", one_area(R"({"regions": [{"width": 33}]})"),
       "\"width\" is 1 to 32"},
      {"an empty list", one_area(R"({"regions": [{"shape": []}]})"), "lists 1 to 65536 values"},
      {"a number that is none", one_area(R"({"height": "low"})"),
       "\"height\" is not a whole number"},
      {"three animations in the first set", one_area("{}", R"(, "texture_animations": [3, 0])"),
       "\"texture_animations\" is [0 to 2, 0 to 3]"},
      {"one count of animations", one_area("{}", R"(, "texture_animations": [1])"),
       "\"texture_animations\" is [0 to 2, 0 to 3]"},
      {"a colour of two channels", R"({"background_color": [1, 2], "areas": [{"file": 1}]})",
       "\"background_color\" is [red, green, blue]"},
      {"a channel past 255", R"({"background_color": [1, 256, 3], "areas": [{"file": 1}]})",
       "\"background_color\" is 0 to 255"},
  };
  for (const Case& c : cases) {
    const auto w = read_world(c.json);
    ASSERT_FALSE(w) << c.name;
    EXPECT_NE(w.error().find(c.says), std::string::npos) << c.name << ": " << w.error();
  }
}

TEST(World, TheDiscCarriesEachAreasBlockFilesInDirectory36) {
  std::ifstream in(QEL_WORLDMAP_SAMPLE_WORLD);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const World w = read_ok(text);
  ASSERT_EQ(w.areas.size(), 1u);
  const Area& a = w.areas[0];
  EXPECT_EQ(a.row_file(), 209u);
  EXPECT_EQ(a.column_file(), 210u);
  EXPECT_EQ(a.default_result, 3);
  const disc::TessaluneDisc d = world_disc(w);
  const Bytes image = d.build();
  // A raw sector takes 2352 bytes, and its 2048 data bytes follow 12 of sync, 4 of header and 8 of
  // subheader. The data of sector 2 thus starts at 2 * 2352 + 24 = 4728.
  const auto data_of = [&](std::uint32_t sector) {
    const auto at = image.begin() + static_cast<std::ptrdiff_t>(2352 * std::size_t{sector} + 24);
    return Bytes(at, at + 2048);
  };
  const std::uint32_t rows = d.sector_of(kWorldmapDirectory, 209);
  const std::uint32_t columns = d.sector_of(kWorldmapDirectory, 210);
  ASSERT_NE(rows, 0u);
  // Both files carry the same blocks in a different order: the row file by block number, the
  // column file at the place column_file_sector gives.
  for (std::uint32_t n = 0; n < a.terrain.blocks(); ++n) {
    EXPECT_EQ(data_of(rows + n), a.terrain.block_sector(n)) << n;
    EXPECT_EQ(data_of(columns + a.terrain.column_file_sector(n)), a.terrain.block_sector(n)) << n;
  }
}

}  // namespace
}  // namespace qel_testkit::worldmap
