// The HUD: the gauge mapping of both sides, the bar bent by its length, the plates built from a
// 4-bit image plain and mirrored, the charge mark, the overlay's draw mode; and the move
// information's three lines as the quads spell them.
#include "arena_menus_fixture.h"

namespace arena_menus_test {
namespace {

using Hud = Menus;

// The records must not overlap: the bar's three 24-byte quads end 72 bytes in, below 0x100, and
// the pair's two 40-byte quads end at 0x190, below the mark at 0x200.
constexpr u32 kBar = kScratch, kPoint = kScratch + 0x100, kVertex = kScratch + 0x104,
              kImage = kScratch + 0x110, kPixelRect = kScratch + 0x130,
              kPaletteRect = kScratch + 0x138, kPair = kScratch + 0x140, kMark = kScratch + 0x200;

struct BarCase {
  u32 length;
  // The corner arrays of quads beyond this count stay empty and are not read.
  u32 linked;
  // The moving corners of the quads linked, in gauge coordinates (x1, x3, and bar 1's y3).
  std::array<s16, 2> q0, q1, q2;
  s16 y3;
};

// Side 0 shifts a point and side 1 also turns it, so the two results for one point sum to 321 in x
// and 38 in y: x 128 gives 231 and 90.
s16 map_x(u32 side, s16 x) { return side == 0 ? x + 103 : 218 - x; }
s16 map_y(u32 side, s16 y) { return side == 0 ? y + 6 : 32 - y; }

TEST_F(Hud, TheGaugeBarBendsOverOneToThreeQuadsOnBothSides) {
  // The rows sit on the borders where a quad joins: 55 is the last length with one quad, 56 opens
  // the second with no width yet, and 72 does the same for the third. At 63, bar 1's y3 is 11,
  // partway between 8 and 16.
  const BarCase cases[] = {{0, 1, {0, -4}, {}, {}, 0},
                           {55, 1, {55, 51}, {}, {}, 0},
                           {56, 2, {56, 52}, {56, 52}, {}, 8},
                           {63, 2, {56, 52}, {63, 58}, {}, 11},
                           {72, 3, {56, 52}, {72, 64}, {72, 64}, 16},
                           {128, 3, {56, 52}, {72, 64}, {128, 120}, 16}};
  for (const auto& c : cases) {
    for (u32 side = 0; side < 2; ++side) {
      // The fill overwrites the previous case's quads, so a corner left unwritten cannot pass on
      // an old value.
      for (u32 k = 0; k < 72; k += 4) set(kBar + k, 0x11111111);
      clear_ot();
      call(kGaugeBar, {kOt, kBar, c.length, side});
      std::vector<u32> expected;
      // The walk from the table entry must meet the highest quad first and quad 0 last; three
      // quads give kBar + 48, kBar + 24, kBar.
      for (u32 q = c.linked; q-- > 0;) expected.push_back(kBar + 24 * q);
      EXPECT_EQ(linked(), expected) << c.length << " side " << side;
      const std::array<s16, 2>* corners[3] = {&c.q0, &c.q1, &c.q2};
      for (u32 q = 0; q < c.linked; ++q) {
        // A quad is a tag, a colour and four corners of two halves each, so x1 lies at byte 12, x3
        // at 20 and y3 at 22.
        EXPECT_EQ(shalf(kBar + 24 * q + 12), map_x(side, (*corners[q])[0])) << c.length;
        EXPECT_EQ(shalf(kBar + 24 * q + 20), map_x(side, (*corners[q])[1])) << c.length;
      }
      if (c.linked >= 2) {
        EXPECT_EQ(shalf(kBar + 24 + 22), map_y(side, c.y3)) << c.length;
      }
    }
  }
  // The Part's own figures: 0 at 103 and 99 (right 218 and 222), 128 at 231 and 223 (90, 98).
  call(kGaugeBar, {kOt, kBar, 128, 0});
  // These literals do not pass through map_x, so a wrong offset shared by the helper and the
  // routine would still fail here.
  EXPECT_EQ(shalf(kBar + 48 + 12), 231);
  EXPECT_EQ(shalf(kBar + 48 + 20), 223);
  call(kGaugeBar, {kOt, kBar, 0, 1});
  EXPECT_EQ(shalf(kBar + 12), 218);
  EXPECT_EQ(shalf(kBar + 20), 222);
}

TEST_F(Hud, LayoutPointsAreMappedHalfATurnApart) {
  const struct { s16 x, y; } points[] = {{0, 0}, {128, 8}, {-4, 8}, {72, 16}};
  for (const auto& p : points) {
    for (u32 side = 0; side < 2; ++side) {
      // The cast keeps the bits of a negative coordinate: -4 is stored as 0xFFFC and comes out as
      // 99 on the left and 222 on the right.
      set_half(kPoint, static_cast<u16>(p.x));
      set_half(kPoint + 2, static_cast<u16>(p.y));
      call(kPlacePoint, {side, kPoint, kVertex});
      EXPECT_EQ(shalf(kVertex), map_x(side, p.x));
      EXPECT_EQ(shalf(kVertex + 2), map_y(side, p.y));
    }
  }
  set(kPoint, 0);
  call(kPlacePoint, {0, kPoint, kVertex});
  // One word holds both halves of the vertex, x low and y high, so this also fixes their order.
  EXPECT_EQ(word(kVertex), 103u | 6u << 16);
  call(kPlacePoint, {1, kPoint, kVertex});
  EXPECT_EQ(word(kVertex), 218u | 32u << 16);
}

TEST_F(Hud, AFourBitImageBuildsThePlainAndTheMirroredPlate) {
  set(kImage, 8);
  set(kImage + 4, kPaletteRect);
  set(kImage + 12, kPixelRect);
  set(kPaletteRect, 896 | 500u << 16);
  set(kPixelRect, 900 | 256u << 16);
  set(kPixelRect + 4, 16 | 22u << 16);
  // The palette at x 896 is unit 56 of 16 pixels. The image at x 900 falls in page column 14,
  // which starts at 896, and y 256 sets the page's bit 4.
  const u16 clut = static_cast<u16>(500 << 6 | 896 >> 4),
            page = static_cast<u16>(1 << 4 | 900 >> 6);
  // Four texels share one video memory pixel: the 16 wide image spans 64 texels, from x 6 to 70,
  // and starts 4 pixels into its page, so u runs from 16 to 80.
  call(kBuildTimQuad, {kImage, 7, kPair});
  const struct {
    u32 offset;
    s16 x, y;
    u8 u, v;
  } plain[] = {{8, 6, 7, 16, 0}, {16, 70, 7, 80, 0}, {24, 6, 29, 16, 22}, {32, 70, 29, 80, 22}},
    mirrored[] = {
        {8, 314, 7, 15, 0}, {16, 250, 7, 79, 0}, {24, 314, 29, 15, 22}, {32, 250, 29, 79, 22}};
  for (const auto& v : plain) {
    EXPECT_EQ(shalf(kPair + v.offset), v.x) << v.offset;
    EXPECT_EQ(shalf(kPair + v.offset + 2), v.y) << v.offset;
    EXPECT_EQ(byte(kPair + v.offset + 4), v.u) << v.offset;
    EXPECT_EQ(byte(kPair + v.offset + 5), v.v) << v.offset;
  }
  // The tag's top byte counts the words after it: 9 and the tag make the 40 bytes of a textured
  // quad.
  EXPECT_EQ(word(kPair) >> 24, 9u);
  EXPECT_EQ(byte(kPair + 7), 0x2D);
  EXPECT_EQ(half(kPair + 14), clut);
  EXPECT_EQ(half(kPair + 22), page);
  EXPECT_EQ(bytes(kPair + 40, 40), bytes(kPair, 40));
  // This call overwrites the same pair, so the plain checks must come first. The left edge at 250
  // now takes the high u, and both u values are one lower than the plain ones, 79 and 15 for 80
  // and 16.
  call(kBuildMirrored, {kImage, 250, 7, kPair});
  for (const auto& v : mirrored) {
    EXPECT_EQ(shalf(kPair + v.offset), v.x) << v.offset;
    EXPECT_EQ(byte(kPair + v.offset + 4), v.u) << v.offset;
  }
  EXPECT_EQ(bytes(kPair + 40, 40), bytes(kPair, 40));
}

TEST_F(Hud, TheChargeMarkShowsOnlyAtFullChargeYellowWhileLevelOneHolds) {
  const u32 a = g::arena_first_actor;
  const struct {
    s16 charge, bonus, hp;
    u32 shown;
    u32 colour;
  } cases[] = {{4000, 0, 100, 0, 0x11111111},
               {4095, 0, 100, 0, 0x11111111},
               {4096, 0, 100, 1, 0x2800FFFF},   // level 1: sum 4096
               {4000, 200, 10, 1, 0x2800FFFF},  // (4200 - 4081) / 20 = 5 < 10
               {4000, 200, 5, 1, 0x280000FF}};  // 5 is not below 5
  for (const auto& c : cases) {
    set(kMark, 0x11111111);
    set(kMark + 4, 0x11111111);
    // The module's double of the special charge check reads these same actor fields, so they
    // decide the colour as well as whether the mark shows.
    set_half(a + 180, static_cast<u16>(c.hp));
    set_half(a + 182, static_cast<u16>(c.charge));
    set_half(a + 190, static_cast<u16>(c.bonus));
    EXPECT_EQ(call(kChargeMark, {a, kMark}), c.shown) << c.charge << " " << c.bonus;
    // Red is the lowest byte, so 0x00FFFF is yellow and 0x0000FF is red. A hidden mark must keep
    // its fill, in the colour as in the tag.
    EXPECT_EQ(word(kMark + 4), c.colour) << c.charge << " " << c.bonus;
    EXPECT_EQ(word(kMark) >> 24, c.shown ? 5u : 0x11u);
  }
}

TEST_F(Hud, TheOverlayDrawModeOfTheBuiltBufferIsLinked) {
  for (u32 b = 0; b < 2; ++b) {
    clear_ot();
    set_byte(g::arena_display_buffer_index, b);
    set(g::arena_display_order_table, kOt);
    call(kLinkOverlayTpage);
    // Only the packet of the buffer being built may be on the list; the buffers are 784 bytes
    // apart, so index 1 expects offset 792.
    EXPECT_EQ(linked(), std::vector<u32>{g::arena_hud_overlay_buffers + 784 * b + 8});
  }
}

// The move information of side `second`, its record as a round reset or a move leaves it.
struct MoveInfoCase {
  bool second;
  s32 match_kind;
  std::string name;
  bool special;
  u8 strength;
  // Both are in sixteenths of a frame and print as whole frames: 5 * 16 + 3 shows as 5 and -16 as
  // -1.
  s32 first, last;
  // A line keeps at most 15 characters, which is why 2000000000 / 16 = 125000000 ends as 125000
  // after "FRAME:-1-".
  std::string lines;
  s16 x, y;
};

TEST_F(Hud, MoveInformationDrawsNameStrengthAndFrames) {
  const MoveInfoCase cases[] = {
      {false, 4, "", false, 0, 0, 0, "STR:0FRAME:0-0", 20, 10},
      {true, 1, "SPIN KICK", false, 40, 5 * 16 + 3, 12 * 16, "SPIN KICKSTR:40FRAME:5-12", 180, 178},
      {false, 4, "ETHER BLAST", true, 255, 16, 48, "ETHER BLASTSTR:255FRAME:1-3", 20, 10},
      {false, 4, "A NAME LONGER THAN FIFTEEN", false, 1, -16, 2000000000,
       "A NAME LONGER TSTR:1FRAME:-1-125000", 20, 10}};
  for (const auto& c : cases) {
    // Emptying the queue makes this case's first character quad 0, on which the indices below
    // rely.
    call(kDropQuads);
    set(g::arena_mode_match_kind, static_cast<u32>(c.match_kind));
    const u32 actor = c.second ? g::arena_second_actor : g::arena_first_actor;
    set(actor + 208, c.second ? 1u << 27 : 0);
    const u32 r = g::arena_actor_side_move_info + (c.second ? 20 : 0);
    const u32 name = text(c.name);
    set(r, name);
    set(g::arena_actor_ether_attack_name, c.special ? name : 0);
    set_byte(r + 4, c.strength);
    set(r + 12, static_cast<u32>(c.first));
    set(r + 16, static_cast<u32>(c.last));
    call(kMoveInfo, {actor});
    EXPECT_EQ(quad_text(), c.lines) << c.name;
    // The narrower scale used for a special's name must not leak into text drawn later.
    EXPECT_EQ(sword(g::arena_text_width_scale), 256);
    // Without a name, quad 0 is already the S of the strength line, and the name checks below
    // would have no character to look up.
    if (c.name.empty()) {
      EXPECT_EQ(quad_x(0), c.x + 52);  // the strength on the name's row
      EXPECT_EQ(quad_y(0), c.y);
      continue;
    }
    EXPECT_EQ(quad_x(0), c.x);
    EXPECT_EQ(quad_y(0), c.y);
    // The special's name at 231/256: its first glyph's quad narrower than at full width.
    const u32 w = kit::glyphs()[MenusWorld::glyph_index(c.name[0])].width | 3;
    EXPECT_EQ(quad_x(0) + ((c.special ? 231 : 256) * static_cast<s32>(w) >> 8), shalf(quad(0) + 16))
        << c.name;
    // Each character takes one quad, spaces included, so the shown name's length is the index of
    // the strength's first quad: 9 for SPIN KICK.
    const u32 first_strength = static_cast<u32>(std::min<size_t>(c.name.size(), 15));
    EXPECT_EQ(quad_x(first_strength), c.x + 52);
    EXPECT_EQ(quad_y(first_strength), c.y);
    EXPECT_EQ(quad_y(quad_count() - 1), c.y + 20);
  }
}

}  // namespace
}  // namespace arena_menus_test
