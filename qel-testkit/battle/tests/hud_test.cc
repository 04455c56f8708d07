// The HUD kit: glyph sheets read back as the sheet reader reads them, the texture words of a
// cell, and the records and message entries after the battle mode's set-up.
#include "qel_testkit/battle/hud.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "qel_testkit/battle/loads.h"
#include "qel_testkit/battle/setup.h"
#include "qel_testkit/game_memory/module_memory.h"

namespace qel_testkit::battle {
namespace hud_test {
namespace {

// Joins two bytes low first, so the sheets are read as little-endian whatever the host. It checks
// no bounds: at + 1 must lie inside b.
u16 half(const std::vector<u8>& b, std::size_t at) {
  return static_cast<u16>(b[at] | b[at + 1] << 8);
}
// Adds the full console address to the module's base and copies with memcpy, so an unaligned
// address is fine. The value comes out in the host's byte order.
template <class T>
T read(game_memory::ModuleMemory& m, u32 address) {
  T v;
  std::memcpy(&v, m.base() + address, sizeof(T));
  return v;
}

TEST(BattleHudKit, AGlyphSheetHoldsEachCellsPartsAtItsOffset) {
  const GlyphPart a{.u = 8,
                    .v = 16,
                    .w = 24,
                    .h = 8,
                    .x = -4,
                    .y = 2,
                    .mode = 1,
                    .clut_x = 32,
                    .clut_y = 480,
                    .page_x = 704,
                    .page_y = 256,
                    .mirror_y = true};
  const GlyphPart b{.u = 1, .v = 2, .w = 3, .h = 4, .x = 5, .y = 6, .mirror_x = true};
  // Cell 5 has no parts but is the highest number given, which is what makes the sheet count six
  // cells.
  const auto sheet = glyph_sheet_of({{2, {a, b}}, {5, {}}});
  ASSERT_TRUE(sheet) << sheet.error();
  EXPECT_EQ(half(*sheet, 0), 6u) << "cells 0 to 5";
  // The offset table starts at byte 4 with two bytes a cell, so cell 2's offset is at byte 8. It
  // counts from the sheet's start.
  const u16 cell = half(*sheet, 4 + 2 * 2);
  EXPECT_EQ(half(*sheet, cell), 2u);
  // The halfwords run u, v, w, h, x, y, two zeros, mode, clut_x, clut_y, page_x, page_y. The x of
  // -4 reads back as 0xFFFC because half is unsigned.
  const u16 expected[2][13] = {{8, 16, 24, 8, 0xFFFC, 2, 0, 0, 1, 32, 480, 704, 256},
                               {1, 2, 3, 4, 5, 6, 0, 0, 0, 0, 0, 0, 0}};
  for (u32 p = 0; p < 2; ++p) {
    // Parts follow the cell's 4-byte head, 28 bytes apiece: 13 halfwords, then the two mirror
    // bytes at 26 and 27. The second part therefore starts at cell + 32.
    const u32 part = cell + 4 + 28 * p;
    for (u32 k = 0; k < 13; ++k) EXPECT_EQ(half(*sheet, part + 2 * k), expected[p][k]) << p << k;
    EXPECT_EQ((*sheet)[part + 26], p == 1 ? 1 : 0) << "mirrored across";
    EXPECT_EQ((*sheet)[part + 27], p == 0 ? 1 : 0) << "mirrored down";
  }
  for (const u32 empty : {0u, 1u, 3u, 4u, 5u}) {
    const u16 at = half(*sheet, 4 + 2 * empty);
    // The same as at + 4 <= size: even an empty cell's 4-byte head must lie inside the sheet
    // before its count is read.
    ASSERT_LT(at + 4u, sheet->size() + 1);
    EXPECT_EQ(half(*sheet, at), 0u) << "cell " << empty << " has no parts";
  }
}

// On a disc each member's face lands (at its cell's texture column, 6 units more a member) on the
// texels its portrait cell draws, all three drawn alike below the hit points; the cells that show
// numbers lie clear of the faces, no two share a square, and the page keeps clear of the
// battle's command-frame area at (768, 256).
TEST(BattleHudKit, TheDiscsPortraitCellsShowTheirFacesAndTheNumberCellsLieClearOfThem) {
  SetupBattle battle;
  ASSERT_TRUE(give_the_hud_its_glyphs(battle));
  const GlyphCells cells = disc_glyph_cells();
  struct Box {
    u32 u0, v0, u1, v1;
  };
  std::vector<Box> faces;
  for (u32 m = 0; m < 3; ++m) {
    const GlyphPart& p = cells.at(kKitPortraitCells[m]).front();
    const auto image = hud_image_of(cells, kKitPortraitCells[m]);
    ASSERT_TRUE(image);
    // The image's x is in 16-bit units of four 4-bit texels, hence the factor 4. A mode 0 cell at
    // u 32 has its image 2 units into the page, so member 1's face lands at 4 * (2 + 6) = 32.
    const u32 lands = 4 * (static_cast<u32>(image->x) + 6 * m - kKitGlyphPageX);
    EXPECT_EQ(lands, p.u) << "member " << m;
    EXPECT_EQ(p.w, static_cast<s16>(kFaceSide)) << m;
    EXPECT_EQ(p.h, static_cast<s16>(kFaceSide)) << m;
    EXPECT_EQ(p.x, 0) << m;
    EXPECT_EQ(p.y, cells.at(kKitPortraitCells[0]).front().y) << m;
    faces.push_back({lands, p.v, lands + kFaceSide, p.v + kFaceSide});
  }
  // Right and bottom edges are exclusive, so boxes that only touch count as apart.
  const auto apart = [](const Box& a, const Box& b) {
    return a.u1 <= b.u0 || a.u0 >= b.u1 || a.v1 <= b.v0 || a.v0 >= b.v1;
  };
  EXPECT_TRUE(apart(faces[0], faces[1]) && apart(faces[1], faces[2]) && apart(faces[0], faces[2]));
  std::vector<u32> numbers;
  // Three runs of ten digits, cells 0 to 9, 103 to 112 and 131 to 140, and with cell 113 below 31
  // cells in all.
  for (u32 d = 0; d < 10; ++d) numbers.insert(numbers.end(), {d, 103 + d, 131 + d});
  numbers.push_back(113);
  std::set<std::pair<u32, u32>> squares;
  for (const u32 cell : numbers) {
    const GlyphPart& p = cells.at(cell).front();
    const u32 side = static_cast<u32>(kKitGlyphSide);
    for (const Box& f : faces) {
      EXPECT_TRUE(apart({p.u, p.v, p.u + side, p.v + side}, f))
          << "cell " << cell << " at " << p.u << ", " << p.v;
    }
    // insert reports false when the corner is already in the set, which catches two cells at the
    // same u and v.
    EXPECT_TRUE(squares.insert({p.u, p.v}).second) << "cell " << cell << " shares its square";
  }
  for (const auto& [cell, parts] : cells) {
    const s32 x = parts.front().page_x;
    // A page is 64 units wide, so one at 704 ends exactly at 768 and passes. Only x is tested, so
    // a page at x 768 fails whatever its y.
    EXPECT_TRUE(x + 64 <= 768 || x >= 832) << "cell " << cell << " on page x " << x;
  }
}

// The disc's portraits: a face in each 1,120-byte place, colour 0 clear, the ground of each
// character its own, the rest of the place zero.
TEST(BattleHudKit, TheDiscsPortraitBlockHoldsAFaceInEachPlace) {
  const Bytes block = face_portrait_block(12);
  ASSERT_EQ(block.size(), 12 * kPortraitBytes);
  const Bytes face = face_pixels();
  std::set<u16> grounds;
  for (u32 c = 0; c < 12; ++c) {
    const u32 at = c * kPortraitBytes;
    EXPECT_EQ(half(block, at + 4), 8u) << "4-bit with a palette";
    const std::vector<u16> palette = face_palette(c);
    EXPECT_EQ(palette[0], 0u) << "colour 0 clear";
    for (u32 i = 0; i < 16; ++i) EXPECT_EQ(half(block, at + 20 + 2 * i), palette[i]);
    // The 16 palette colours take 32 bytes from byte 20, so the image block starts at byte 52 and
    // its pixels, after a 12-byte head, at byte 64.
    const u32 image = at + 20 + 32;
    // The width is stored in 16-bit units, four 4-bit texels to a unit, while the height below is
    // in rows.
    EXPECT_EQ(half(block, image + 8), kFaceSide / 4);
    EXPECT_EQ(half(block, image + 10), kFaceSide);
    EXPECT_EQ(Bytes(block.begin() + image + 12, block.begin() + image + 12 + face.size()), face);
    for (std::size_t k = image + 12 + face.size(); k < at + kPortraitBytes; ++k) {
      ASSERT_EQ(block[k], 0) << "portrait " << c << " byte " << k - at;
    }
    grounds.insert(palette[6]);
  }
  EXPECT_EQ(grounds.size(), 12u) << "each character's ground its own";
  // Every colour the face names but 0 is drawn, and the frame is whole.
  std::set<u32> used;
  // A byte holds two texels, the left one in the low four bits. The comparison is exact, so a
  // texel of colour 0 or of 8 and above would fail it too.
  for (u32 k = 0; k < face.size(); ++k) used.insert({face[k] & 15u, u32{face[k]} >> 4});
  EXPECT_EQ(used, (std::set<u32>{1, 2, 3, 4, 5, 6, 7}));
  for (u32 x = 0; x < kFaceSide; ++x) {
    EXPECT_EQ((face[x / 2] >> (4 * (x % 2))) & 15, 7) << "top frame " << x;
  }
}

TEST(BattleHudKit, ASheetPastSixteenBitOffsetsIsRefused) {
  // 2,400 parts of 28 bytes come to 67,200 bytes, past 65,535, while the 2,300 below take 64,400
  // and fit. In the next case the offset table for 40,001 cells is too long by itself, at 80,002
  // bytes.
  EXPECT_FALSE(glyph_sheet_of({{0, std::vector<GlyphPart>(2400)}}));
  EXPECT_FALSE(glyph_sheet_of({{40'000, {GlyphPart{}}}}));
  EXPECT_TRUE(glyph_sheet_of({{0, std::vector<GlyphPart>(2300)}}));
}

TEST(BattleHudKit, ACellsImageIsItsFirstPartsPageColumnAndTexelPlace) {
  const GlyphCells cells{
      {1,
       {{.u = 160, .v = 100, .mode = 0, .clut_x = 800, .clut_y = 482, .page_x = 961}, GlyphPart{}}},
      {2, {{.u = 160, .v = 44, .mode = 1, .page_x = 1000, .page_y = 300}}},
      {3, {{.u = 0xFFF0, .mode = 0, .page_x = 640}}},
      {4, {}}};
  // The first value is the number of parts. Page x 961 counts as the page at 960, and in mode 0 u
  // is divided by 16: 960 + 160 / 16 = 970.
  EXPECT_EQ(hud_image_of(cells, 1), (HudImage{2, 0, 800, 482, 970, 100}));
  // In mode 1 u is divided by 4, so x is 960 + 160 / 4 = 1000. Page y 300 counts as 256, and 256 +
  // 44 gives 300 again.
  EXPECT_EQ(hud_image_of(cells, 2), (HudImage{1, 1, 0, 0, 1000, 300}));
  // 0xFFF0 is -16, one unit to the left of the page at 640.
  EXPECT_EQ(hud_image_of(cells, 3)->x, 639) << "u read as signed";
  // A cell with no parts gives no image, and neither does cell 9, which the map lacks.
  EXPECT_FALSE(hud_image_of(cells, 4));
  EXPECT_FALSE(hud_image_of(cells, 9));
}

TEST(BattleHudKit, TheSetUpLeavesTheRecordsImagesAndMessageBandsOfTheBattleMode) {
  game_memory::ModuleMemory m;
  // Fills the range that holds all four addresses given below with a nonzero byte, so the later
  // checks for 0 prove that the set-up cleared the memory.
  std::memset(m.base() + 0x80140000, 0xEE, 0x10000);
  GlyphCells cells;
  for (u32 k = 0; k < 4; ++k) {
    cells[kEdgeCells[k]] = {{.u = static_cast<u16>(16 * k),
                             .v = static_cast<u16>(3 + k),
                             .mode = static_cast<s16>(k & 1),
                             .clut_x = 768,
                             .clut_y = 480,
                             .page_x = 960,
                             .page_y = 256}};
  }
  const HudSetUp at{.ui = 0x80140000,
                    .graphics = 0x80141000,
                    .sheet = 0x8014C000,
                    .text_images = 0x8014D000,
                    .gauge_image = {1, 0, 0, 0, 963, 20}};
  ASSERT_TRUE(set_up_hud(m.memory(), at, cells));
  EXPECT_EQ(read<u32>(m, kUi), at.ui);
  EXPECT_EQ(read<u32>(m, kGraphics), at.graphics);
  EXPECT_EQ(read<u32>(m, kGlyphTable), at.sheet);
  // The two pointers build a two-byte vector, the sheet's cell count. 81 means that the highest
  // edge cell is 80.
  EXPECT_EQ(half({m.base() + at.sheet, m.base() + at.sheet + 2}, 0), 81u);
  // Rectangle 1 comes from the gauge image at (963, 20): its x is 2 * (963 - 960) = 6. The last
  // two double their image's distance from 960 in the same way and add 14, so 962 gives 18.
  const s16 windows[6][4] = {{0, 0, 256, 256}, {6, 20, 256, 256},        {0, 52, 8, 16},
                             {16, 52, 8, 16},  {2 * 2 + 14, 261, 16, 8}, {2 * 12 + 14, 262, 16, 8}};
  for (u32 r = 0; r < 6; ++r) {
    for (u32 k = 0; k < 4; ++k) {
      EXPECT_EQ(read<s16>(m, at.ui + 8 * r + 2 * k), windows[r][k]) << "rect " << r << " " << k;
    }
  }
  // The gauge image is kept as given and the edge cells' images follow. The last has u 48 in mode
  // 1 and v 6, so it stands at 960 + 12 = 972 and 256 + 6 = 262. The second and third stand on row
  // 52, just below the four text bands of 13 rows.
  const s32 images[5][6] = {{1, 0, 0, 0, 963, 20},
                            {1, 0, 768, 480, 960, 52},
                            {1, 1, 768, 480, 968, 52},
                            {1, 0, 768, 480, 962, 261},
                            {1, 1, 768, 480, 972, 262}};
  for (u32 i = 0; i < 5; ++i) {
    for (u32 k = 0; k < 6; ++k) {
      EXPECT_EQ(read<s32>(m, at.graphics + kHudImages + 24 * i + 4 * k), images[i][k]) << i << k;
    }
  }
  EXPECT_EQ(read<u8>(m, at.ui + 176), 0) << "the rest of BattleUi zeroed";
  EXPECT_EQ(read<u8>(m, at.graphics + kGraphicsBytes - 1), 0);
  // Entries go in pairs that share a band and a text image: 6 and 7 both use the band at y 39. A
  // band of 60 units by 13 rows is 60 * 2 * 13 = 1,560 bytes, the size checked below.
  for (u32 n = 0; n < 8; ++n) {
    const u32 e = kMessageEntries + kMessageEntryBytes * n;
    const s16 rect[4] = {960, static_cast<s16>(13 * (n / 2)), 60, 13};
    for (u32 k = 0; k < 4; ++k) EXPECT_EQ(read<s16>(m, e + 80 + 2 * k), rect[k]) << n;
    EXPECT_EQ(read<u32>(m, e + 88), at.text_images + kTextImageBytes * (n / 2)) << n;
  }
  EXPECT_EQ(kTextImageBytes, 1560u);
  EXPECT_EQ(read<u8>(m, at.text_images + 4 * kTextImageBytes - 1), 0);
}

TEST(BattleHudKit, ASetUpWithoutAnEdgeCellIsRefused) {
  game_memory::ModuleMemory m;
  GlyphCells cells{{75, {GlyphPart{}}}, {80, {GlyphPart{}}}, {77, {GlyphPart{}}}};
  EXPECT_FALSE(set_up_hud(m.memory(), {.ui = 0x80140000, .graphics = 0x80141000}, cells));
}

// The menus' art: every cell the windows, list page, menus and combo page build is one part on
// the page, clear of the rows the text images take, drawing something, and apart from the others;
// the text planes' palettes show only their own plane's bits.
TEST(BattleHudKit, TheMenusArtGivesEachCellItsOwnLitTexelsBelowTheTextRows) {
  const MenuHudArt art = menu_hud_art();
  ASSERT_EQ(art.page.size(), 64u * 256);
  // The page is 64 words a row with four texels a word, the leftmost in the low bits: u 5 is word
  // 1 of its row, shifted right by 4.
  const auto texel = [&](u32 u, u32 v) { return art.page[64 * v + u / 4] >> 4 * (u % 4) & 15u; };
  std::vector<u32> cells = {240, 242, 245, 247, 74, 76, 79, 81, 100, 101, 102, 113, 25};
  for (u32 c = 224; c <= 228; ++c) cells.push_back(c);
  for (u32 c = 15; c <= 24; ++c) cells.push_back(c);
  for (u32 c = kMenuComboCells; c < kMenuComboCells + 16; ++c) cells.push_back(c);
  struct Box {
    u32 left, top, right, bottom;
  };
  std::vector<Box> boxes;
  for (const u32 c : cells) {
    SCOPED_TRACE(c);
    const auto found = art.cells.find(c);
    ASSERT_NE(found, art.cells.end());
    ASSERT_EQ(found->second.size(), 1u);
    const GlyphPart& p = found->second[0];
    EXPECT_EQ(p.page_x, 960);
    EXPECT_EQ(p.clut_y, 480);
    // These limits are asserted, not just expected, because the texel loop below indexes the page
    // without a bounds check.
    ASSERT_GE(p.v, 52);
    ASSERT_LE(p.u + p.w, 256);
    ASSERT_LE(p.v + p.h, 256);
    u32 lit = 0;
    for (u32 v = p.v; v < p.v + static_cast<u32>(p.h); ++v)
      for (u32 u = p.u; u < p.u + static_cast<u32>(p.w); ++u) lit += texel(u, v) != 0;
    EXPECT_GT(lit, 3u);
    const Box b{p.u, p.v, p.u + static_cast<u32>(p.w), p.v + static_cast<u32>(p.h)};
    // Compares the cell with those already accepted, so each pair is tested once. Shared edges do
    // not count as an overlap.
    for (const Box& o : boxes) {
      EXPECT_FALSE(b.left < o.right && o.left < b.right && b.top < o.bottom && o.top < b.bottom)
          << "overlaps another cell";
    }
    boxes.push_back(b);
  }
  for (u32 i = 0; i < 64 * 52; ++i) ASSERT_EQ(art.page[i], 0) << "text rows written at " << i;
  for (u32 plane = 0; plane < 2; ++plane) {
    // The low six bits hold the palette's x in steps of 16 colours, which makes them the palette's
    // number in its row. The bits above hold the row.
    const u32 palette = art.text_cluts[plane] & 0x3F;  // x / 16
    ASSERT_EQ(art.text_cluts[plane] >> 6, art.clut_row);
    for (u32 i = 0; i < 16; ++i) {
      // Two 2-bit pictures share a 4-bit texel, plane 0 in the low bits and plane 1 in the high.
      // Index 4 must be clear in plane 0's palette and coloured in plane 1's; index 6 is coloured
      // in both.
      const u32 bits = plane == 0 ? (i & 3) : (i >> 2);
      EXPECT_EQ(art.palettes.at(16 * palette + i) != 0, bits != 0) << plane << " " << i;
    }
  }
}

}  // namespace
}  // namespace hud_test
}  // namespace qel_testkit::battle
