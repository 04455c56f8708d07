// The host side of the menu status suite: the equipment screen suite's set-up (the real GPU
// device, MenuState with its blocks, the stat panel, the equipment labels' work block and text
// tables), and beyond it the detail page's block, the sheet grown by the portraits, part images
// and tab cells, the page's position tables, and reading the page's areas back.
#pragma once

#include <vector>

#include "menu/global_addresses.h"
#include "menu_status_entries.h"
#include "tests/menu/equip_screen/menu_equip_screen_fixture.h"

namespace menu_status_test {

using menu_equip_screen_test::MenuEquipScreenTest;
using u32 = std::uint32_t;
using u16 = std::uint16_t;
using u8 = std::uint8_t;
using s32 = std::int32_t;
using s16 = std::int16_t;
namespace mm = menu_model;
namespace ch = menu_model::ch;
namespace gr = menu_model::gr;

constexpr u32 kPageBlock = 856, kPageBytes = 10992, kPageShown = 7;
constexpr u32 kPartImages = game_globals::menu_detail_part_images,
              kPartX = game_globals::menu_detail_part_x_table,
              kPartY = game_globals::menu_detail_part_y_table;
constexpr u32 kPositions =
    game_globals::menu_detail_level_x;  // level, level 2, HP, ..., name: x then y each
constexpr u32 kTabImages = game_globals::menu_detail_tab_images;
constexpr u32 kInGear = mm::kGameData + 0x22B1;
constexpr u32 kExpTotalA = 60, kExpTotalB = 64, kExpNextA = 68, kExpNextB = 72;
constexpr u32 kEp = 80, kMaxEp = 82, kLevel = 98, kLevel2 = 99;
constexpr u32 kField77 = 119, kField78 = 120, kField79 = 121;

// The page's areas: quad pairs, vertex rectangles, count byte (none for the first two).
struct Area {
  u32 pairs, verts, count;
};
namespace pa {
constexpr Area kPortrait{0, 7840, 0}, kName{80, 7872, 0}, kParts{160, 7904, 10988};
constexpr Area kLevel{2800, 8960, 10977}, kLevel2{3040, 9056, 10978};
constexpr Area kExpTotalA{3280, 9152, 10979}, kExpTotalB{3920, 9408, 10980};
constexpr Area kExpNextA{4560, 9664, 10981}, kExpNextB{5120, 9888, 10982};
constexpr Area kHp{5680, 10112, 10983}, kMaxHp{6080, 10272, 10984};
constexpr Area kEp{6480, 10432, 10985}, kMaxEp{6880, 10592, 10986};
constexpr Area kExtra{7280, 10752, 10987}, kTabs{7680, 10912, 10989};
constexpr u32 kBuffer = 10976, kTabBuffer = 10990;
}  // namespace pa

// The positions' order in the table at kPositions.
enum Place : u32 {
  kLevelPlace,
  kLevel2Place,
  kHpPlace,
  kMaxHpPlace,
  kEpPlace,
  kMaxEpPlace,
  kExpTotalAPlace,
  kExpTotalBPlace,
  kExpNextAPlace,
  kExpNextBPlace,
  kValuePlace,
  kNamePlace,
};
inline s32 place_x(Place p) { return 160 + 12 * static_cast<s32>(p); }
inline s32 place_y(Place p) { return 130 + 8 * static_cast<s32>(p); }

// The cells beyond the equipment screen's: portraits, part images and the two tabs.
constexpr u32 kFirstPortrait = 331, kFirstPartCell = 300, kTab0Cell = 340, kTab1Cell = 341;
constexpr s16 kTabOffsetX = 2, kTabOffsetY = 3;

// One drawn digit: its cell and its quad's top-left corner.
struct Glyph {
  u32 digit;
  s32 x, y;
  bool operator==(const Glyph&) const = default;
};

class MenuStatusTest : public MenuEquipScreenTest {
 protected:
  void SetUp() override {
    MenuEquipScreenTest::SetUp();
    for (u32 k = 0; k < 3; ++k) cells.push_back({kFirstPortrait + k, 16, 16, 0, 0, 9});
    for (u32 k = 0; k < 3; ++k) {
      cells.push_back({kFirstPartCell + k, 10, 6, static_cast<s16>(k), 1, static_cast<u8>(3 + k)});
    }
    cells.push_back({kTab0Cell, 28, 12, kTabOffsetX, kTabOffsetY, 10});
    cells.push_back({kTab1Cell, 28, 12, kTabOffsetX, kTabOffsetY, 11});
    make_sheet(cells);
    upload_sheet();
    page = zeroed(kPageBytes);
    set(state + kPageBlock, page);
    detail_tables();
    for (u32 s = 0; s < 3; ++s) set_flag(48 + s, 255);
  }

 public:
  // The page's tables in the screen program: positions, no part images, the two tab cells.
  void detail_tables() {
    for (u32 p = 0; p <= kNamePlace; ++p) {
      set(kPositions + 8 * p, u(place_x(static_cast<Place>(p))));
      set(kPositions + 8 * p + 4, u(place_y(static_cast<Place>(p))));
    }
    for (u32 k = 0; k < 48; ++k) set(kPartImages + 4 * k, 0xFFFF);
    set(kTabImages, kTab0Cell);
    set(kTabImages + 4, kTab1Cell);
  }

  // The digit a quad shows: the digit cells are the sheet's first ten blocks.
  u32 digit_of(u32 quad) const {
    const u32 u0 = byte(quad + 12), v0 = byte(quad + 13);
    for (u32 d = 0; d < 10; ++d) {
      if (u0 == block_u(d) && v0 == block_v(d)) return d;
    }
    return 99;
  }
  u32 count(const Area& a) const { return byte(page + a.count); }
  u32 quad(const Area& a, u32 k, u32 copy) const { return page + a.pairs + 80 * k + 40 * copy; }
  s32 qx(u32 quad) const { return shalf(quad + 8); }
  s32 qy(u32 quad) const { return shalf(quad + 10); }
  // The digits of an area as copy `copy` holds them, checked against their vertex rectangles.
  std::vector<Glyph> glyphs(const Area& a, u32 copy = 0) const {
    std::vector<Glyph> out;
    for (u32 k = 0; k < count(a) && k < 33; ++k) {
      const u32 q = quad(a, k, copy);
      const u32 v = page + a.verts + 32 * k;
      EXPECT_EQ(vx(v, 0), qx(q)) << "rectangle " << k;
      EXPECT_EQ(vy(v, 0), qy(q)) << "rectangle " << k;
      out.push_back({digit_of(q), qx(q), qy(q)});
    }
    return out;
  }
  // Digits right-aligned: digit k of `digits` at place `first_place` + k from x0.
  static std::vector<Glyph> row(std::vector<u32> digits, s32 x0, s32 y, u32 first_place) {
    std::vector<Glyph> out;
    for (u32 k = 0; k < digits.size(); ++k) {
      out.push_back({digits[k], x0 + 8 * static_cast<s32>(first_place + k), y});
    }
    return out;
  }
  // The sheet's digit cells sit at their part's place; the page draws at the cell's anchor.
  void build(u32 slot, u32 kind) { call(kPageBuild, {slot, kind}); }

  u32 page = 0;
};

}  // namespace menu_status_test
