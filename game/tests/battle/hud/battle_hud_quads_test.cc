// The quad initialisers and placements, the glyph builders and the list page's bracket.
#include "battle_hud_fixture.h"

namespace battle_hud_test {
namespace {

// A scratch quad in test memory; the calls under test write it directly, so no allocation is
// involved.
constexpr u32 kQuad = 0x80170000;
// Passed as the first argument of kQuadInit, so the order of the names fixes the values 0 to 4.
enum Init : u32 { kAdditive, kSubtractive, kWindowBlendInit, kHalfSubtractive, kSemiTransparent };

class BattleQuads : public BattleHud {
 protected:
  // A raw-textured opaque quad at rate 0, as the sheet's parts are built.
  void fresh_quad(u16 tpage = 0x0105) {
    // Clears the whole 40-byte quad, so that nothing an earlier case wrote can satisfy a later
    // check.
    std::memset(memory + kQuad, 0, 40);
    memory[kQuad + kCode] = 0x2D;
    memory[kQuad + kColour] = 0x11;
    memory[kQuad + kColour + 1] = 0x22;
    memory[kQuad + kColour + 2] = 0x33;
    set_half(kQuad + kTpage, tpage);
  }
  // The fields in the order of Case::expected. Corners and texels are left out, so a placement can
  // be checked for leaving these alone.
  std::vector<u32> state() const {
    return {byte(kQuad + kCode), byte(kQuad + kColour), byte(kQuad + kColour + 1),
            byte(kQuad + kColour + 2), half(kQuad + kTpage)};
  }
};

// Each initialiser turns code 0x2D into 0x2E: the raw-texture bit goes and the semi-transparency
// bit comes. The blend rate sits in bits 5 and 6 of the texture page, so 0x0105 becomes 0x0125 at
// rate 1 and 0x0145 at rate 2. kSemiTransparent alone leaves the colour and the page as they were.
TEST_F(BattleQuads, InitialisersSetBlendAndBrightness) {
  struct Case {
    std::vector<u32> inits;
    u32 window_setting;
    std::vector<u32> expected;  // code, red, green, blue, texture page
  };
  const Case cases[] = {
      {{kAdditive}, 0, {0x2E, 128, 128, 128, 0x0125}},
      {{kSubtractive}, 0, {0x2E, 128, 128, 128, 0x0145}},
      {{kHalfSubtractive}, 0, {0x2E, 64, 64, 64, 0x0145}},
      {{kSemiTransparent}, 0, {0x2E, 0x11, 0x22, 0x33, 0x0105}},
      {{kWindowBlendInit}, 0, {0x2E, 128, 128, 128, 0x0105}},
      {{kWindowBlendInit}, 3, {0x2E, 128, 128, 128, 0x0145}},
      // Rate 3: the bits add up, neither initialiser clears one.
      {{kSubtractive, kAdditive}, 0, {0x2E, 128, 128, 128, 0x0165}},
      {{kAdditive, kSubtractive}, 0, {0x2E, 128, 128, 128, 0x0165}},
  };
  for (const Case& c : cases) {
    // Needed for every case: rate bits are added to those already there, so a reused quad would
    // carry them over.
    fresh_quad();
    set(kWindowBlend, c.window_setting);
    for (const u32 i : c.inits) call(kQuadInit, {i, kQuad});
    EXPECT_EQ(state(), c.expected)
        << "first init " << c.inits[0] << ", setting " << c.window_setting;
  }
}

// Starts with both rate bits set. Setting 0 must clear 0x40 and keep 0x20, giving 0x0125; a later
// non-zero setting puts 0x40 back, giving 0x0165.
TEST_F(BattleQuads, TheWindowBlendKeepsOnlyTheLastSetting) {
  fresh_quad(0x0165);
  set(kWindowBlend, 1);
  call(kQuadInit, {kWindowBlendInit, kQuad});
  set(kWindowBlend, 0);
  call(kQuadInit, {kWindowBlendInit, kQuad});
  EXPECT_EQ(half(kQuad + kTpage), 0x0125) << "bit 1 cleared, the other bits kept";
  call(kQuadInit, {kWindowBlendInit, kQuad});
  set(kWindowBlend, 2);
  call(kQuadInit, {kWindowBlendInit, kQuad});
  EXPECT_EQ(half(kQuad + kTpage), 0x0165);
}

// Texel coordinates are bytes: u 200 + 100 = 300 wraps to 44 and v 250 + 20 = 270 to 14, while
// screen positions stay signed. The text row takes no height; its 13 rows show as 202 to 215 and
// 39 to 52.
TEST_F(BattleQuads, PlacementWritesCornersAndWrapsTexelsToBytes) {
  fresh_quad();
  call(kQuadPlace, {kQuad, 10, static_cast<u32>(-4), 200, 250, 100, 20});
  EXPECT_EQ(ft4(kQuad),
            (std::vector<Vertex>{
                {10, -4, 200, 250}, {110, -4, 44, 250}, {10, 16, 200, 14}, {110, 16, 44, 14}}));
  EXPECT_EQ(state(), (std::vector<u32>{0x2D, 0x11, 0x22, 0x33, 0x0105})) << "nothing else";
  call(kQuadPlaceTextRow, {kQuad, 104, 202, 0, 39, 100});
  EXPECT_EQ(ft4(kQuad),
            (std::vector<Vertex>{
                {104, 202, 0, 39}, {204, 202, 100, 39}, {104, 215, 0, 52}, {204, 215, 100, 52}}));
}

// Both builders return the sheet's part count and pass the drawing buffer on, at scale 4096 or
// 2048. An empty cell still reaches the drawer and returns 0. Positions are cut to signed 16 bits,
// so 70000 arrives as 4464.
TEST_F(BattleQuads, GlyphsDrawTheSheetsCellForTheCurrentBuffer) {
  memory[kCellParts + 9] = 3;
  memory[kCellParts + 10] = 0;
  buffer(1);
  EXPECT_EQ(call(kBuildGlyph, {9, 0x80171000, 16, 24}), 3u);
  EXPECT_EQ(call(kBuildGlyphHalf, {9, 0x80172000, static_cast<u32>(-3), 70000}), 3u);
  EXPECT_EQ(call(kBuildGlyph, {10, 0x80173000, 0, 0}), 0u);
  EXPECT_EQ(logged({kTagDraw}),
            (std::vector<Call>{{kTagDraw, {kSheet, 9, 0x80171000, 1, 16, 24, 4096}},
                               {kTagDraw,
                                {kSheet, 9, 0x80172000, 1, 0xFFFFFFFDu,
                                 static_cast<u32>(static_cast<s16>(70000)), 2048}},
                               {kTagDraw, {kSheet, 10, 0x80173000, 1, 0, 0, 4096}}}));
}

TEST_F(BattleQuads, TheBracketBuildsMiddlesThenBothCapsIntoTheListGlyphs) {
  struct Case {
    u32 middles;
    u32 middle_parts;
  };
  for (const Case& c : {Case{0, 1}, Case{3, 1}, Case{2, 2}}) {
    // The whole draw log is compared, so each case has to start again from the fixture's state.
    SetUp();
    memory[kCellParts + 101] = static_cast<u8>(c.middle_parts);
    memory[kCellParts + 100] = 1;
    // Stale values, to show that the call sets the flag and replaces the count instead of adding
    // to it.
    memory[kUiBlock + kListShown] = 0;
    set(kUiBlock + kListCount, 77);
    buffer(1);
    call(kMessageFrame, {48, 152, 56, c.middles});
    const u32 list = kGraphicsBlock + kListGlyphs;
    std::vector<Call> expected;
    u32 count = 0;
    for (u32 i = 0; i < c.middles; ++i) {
      // The list advances by the parts a glyph returned, 80 bytes each. With two middles of two
      // parts, the middles go to offsets 0 and 160, the caps to 320 and 400, and the count ends at
      // 6.
      expected.push_back({kTagDraw, {kSheet, 101, list + 80 * count, 1, 32, 56 + 8 * i, 4096}});
      count += c.middle_parts;
    }
    expected.push_back({kTagDraw, {kSheet, 100, list + 80 * count, 1, 32, 48, 4096}});
    ++count;
    expected.push_back({kTagDrawFlip, {kSheet, 100, list + 80 * count, 1, 32, 152, 0}});
    ++count;
    EXPECT_EQ(logged({kTagDraw, kTagDrawFlip}), expected) << c.middles << " middles";
    EXPECT_EQ(word(kUiBlock + kListCount), count);
    EXPECT_EQ(ui(kListShown), 1);
    EXPECT_EQ(ui(kListBuffer), 1);
  }
}

}  // namespace
}  // namespace battle_hud_test
