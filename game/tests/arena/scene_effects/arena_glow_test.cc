// The glow field: a step against a host model of the seed row and the diffusion on several
// seeds, the cooling's edge (sums of 19, 20 and 25), the field's fixed rows; the glow quad's
// grey and raw-texture bit by level, the shade tile from 129, the drawing order; the shade tile
// by blend; and the release.
#include <gtest/gtest.h>

#include "arena_scene_effects_fixture.h"

namespace arena_scene_effects_test {
namespace arena_glow_test {
namespace {

// The fields hold two rows more than the 48-row image because the diffusion reads up to 225 cells
// ahead. From row 46, column 111, that is cell 5263 + 225 = 5488, the first cell of row 49.
constexpr u32 kCells = 50 * 112, kImageBytes = 48 * 112;

class Glow : public SceneEffects {
 protected:
  void SetUp() override {
    SceneEffects::SetUp();
    image = call(kHeapAlloc, {kImageBytes, 0});
    old_field = call(kHeapAlloc, {2 * kCells, 0});
    new_field = call(kHeapAlloc, {2 * kCells, 0});
    set(g::arena_glow_image, image);
    set(g::arena_glow_old_field, old_field);
    set(g::arena_glow_new_field, new_field);
    // The step reads cells it never wrote, so both fields start from known zeros; k counts bytes,
    // two to a cell.
    for (u32 k = 0; k < 2 * kCells; k += 2) {
      set_half(old_field + k, 0);
      set_half(new_field + k, 0);
    }
    for (u32 k = 0; k < kImageBytes; ++k) set_byte(image + k, 0);
  }
  s16 old_cell(u32 i) const { return shalf(old_field + 2 * i); }
  s16 new_cell(u32 i) const { return shalf(new_field + 2 * i); }
  u32 image = 0, old_field = 0, new_field = 0;
};

// The step on the host: the seed row from the draws, then each cell of rows 46 to 1 (from
// column 1) the cooled average of itself and the four cells diagonally below it.
std::vector<s16> host_step(const std::vector<s16>& old_cells, std::vector<s16> next, HostRand& r) {
  // v carries over from column to column, since a draw of 2 or 3 repeats the last value. Draws of
  // 2, 0, 3, 1 give 0, 384, 384, 0. One number is drawn per column whatever its value, 112 in all.
  s16 v = 0;
  for (u32 c = 0; c < 112; ++c) {
    const s32 x = r.next() & 3;
    if (x == 0) v = 384;
    if (x == 1) v = 0;
    next[47 * 112 + c] = v;
  }
  // Sums read only old_cells, so the new seed row reaches row 46 one step later and the row order
  // does not matter. Row 0 and column 0 keep what next held before. In column 111 the right-hand
  // neighbours run on into column 0 of a later row.
  for (s32 row = 46; row >= 1; --row)
    for (s32 c = 1; c < 112; ++c) {
      const s32 i = 112 * row + c;
      const s32 s = old_cells[i] + old_cells[i + 111] + old_cells[i + 113] + old_cells[i + 223] +
                    old_cells[i + 225];
      // The cooling starts at a quotient of 4, so it never takes a cell below 1. Division
      // truncates toward zero, which turns a sum of -7 into -1.
      next[i] = static_cast<s16>(s > 19 ? s / 5 - 3 : s / 5);
    }
  return next;
}

TEST_F(Glow, AStepFollowsTheHostsSeedRowAndDiffusion) {
  for (const u32 s0 : {1u, 0xFEEDFACEu, 271828u}) {
    SCOPED_TRACE(testing::Message() << "seed " << s0);
    // A generator of its own, with another seed, fills the fields, so the contents do not repeat
    // the numbers the step draws.
    HostRand fill{s0 ^ 0x5A5A5A5Au};
    std::vector<s16> old_cells(kCells), new_cells(kCells);
    for (u32 i = 0; i < 49 * 112; ++i) {
      old_cells[i] = static_cast<s16>(fill.next() % 500);
      // The new field gets other values than the old one, some of them negative, so that cells the
      // step must leave alone, such as row 0, show up if they are overwritten or copied from the
      // wrong field.
      new_cells[i] = static_cast<s16>(fill.next() % 500 - 100);
      set_half(old_field + 2 * i, static_cast<u16>(old_cells[i]));
      set_half(new_field + 2 * i, static_cast<u16>(new_cells[i]));
    }
    set_seed(s0);
    call(kGlowStep);
    HostRand r{s0};
    const auto next = host_step(old_cells, new_cells, r);
    EXPECT_EQ(seed(), r.seed);
    // After the step both fields agree over the image's 48 rows, and the image takes the low byte
    // of a cell: a seed of 384 becomes 128.
    for (u32 i = 0; i < 48 * 112; ++i) {
      ASSERT_EQ(new_cell(i), next[i]) << i;
      ASSERT_EQ(old_cell(i), next[i]) << i;
      ASSERT_EQ(byte(image + i), static_cast<u8>(next[i])) << i;
    }
    // The copy back ends with row 47; row 48 is only read.
    for (u32 i = 48 * 112; i < 49 * 112; ++i) EXPECT_EQ(old_cell(i), old_cells[i]) << i;
  }
}

TEST_F(Glow, AnEmptyFieldStaysEmptyAboveItsSeedRowAndSmallSumsOnlyDivide) {
  call(kGlowStep);
  for (u32 i = 0; i < 47 * 112; ++i) ASSERT_EQ(new_cell(i), 0) << i;
  // No seed is set here, so only the two possible seed values can be checked.
  for (u32 c = 0; c < 112; ++c)
    EXPECT_TRUE(new_cell(47 * 112 + c) == 0 || new_cell(47 * 112 + c) == 384);
  struct Case {
    s16 sum, cooled;
  };
  for (const Case c : {Case{19, 3}, Case{20, 1}, Case{25, 2}, Case{4, 0}, Case{5, 1}, Case{-7, -1},
                       Case{100, 17}}) {
    // The previous step copied its result and seed row into the old field, so it is emptied again
    // for the next sum.
    for (u32 k = 0; k < 2 * kCells; k += 2) set_half(old_field + k, 0);
    // The sum at cell (20, 30) from itself and its four diagonal neighbours below.
    const u32 i = 112 * 20 + 30;
    // The four neighbours add 1 each, so the cell itself holds the rest: 15 for a sum of 19, -11
    // for -7.
    set_half(old_field + 2 * i, static_cast<u16>(c.sum - 4));
    for (const u32 n : {i + 111, i + 113, i + 223, i + 225}) set_half(old_field + 2 * n, 1);
    call(kGlowStep);
    EXPECT_EQ(new_cell(i), c.cooled) << c.sum;
  }
}

TEST_F(Glow, AStepWithoutItsImageDoesNothing) {
  set(g::arena_glow_image, 0);
  // With an image this cell would become 300 / 5 - 3 = 57 in the new field, so the 0 below proves
  // that no diffusion ran; the unchanged seed proves that nothing was drawn either.
  set_half(old_field + 2 * (112 * 10 + 10), 300);
  const u32 s0 = seed();
  call(kGlowStep);
  EXPECT_EQ(seed(), s0);
  EXPECT_EQ(new_cell(112 * 10 + 10), 0);
}

class GlowDraw : public Glow {
 protected:
  u32 quad(u32 b) const { return g::arena_glow_quads + 40 * b; }
  u32 tile(u32 b) const { return g::arena_glow_shade_tiles + 16 * b; }
  u32 mode(u32 b) const { return g::arena_glow_blend_modes + 12 * b; }
};

TEST_F(GlowDraw, TheQuadsGreyAndRawBitByLevelAndTheShadeTileAbove128) {
  struct Case {
    s32 level, shade;
    u8 grey, code;
    bool tile;
    u32 tile_colour;
  };
  // The grey is two thirds of the level, rounded down: 191 gives 127, and both 192 and 193 give
  // 128. Only a grey of exactly 128 sets the raw-texture bit, 0x2F. The tile needs the shade flag
  // as well as a level above 128; its red is twice the excess and green and blue are one more, so
  // 193 gives 130, 131, 131.
  for (const Case c : {Case{191, 0, 127, 0x2E, false, 0}, Case{192, 0, 128, 0x2F, false, 0},
                       Case{193, 1, 128, 0x2F, true, 0x63838382}, Case{194, 0, 129, 0x2E, false, 0},
                       Case{128, 1, 85, 0x2E, false, 0}, Case{129, 1, 86, 0x2E, true, 0x63030302},
                       Case{255, 1, 170, 0x2E, true, 0x63FFFFFE}}) {
    for (const u32 b : {0u, 1u}) {
      SCOPED_TRACE(testing::Message() << "level " << c.level << " buffer " << b);
      clear_ot();
      set_byte(g::arena_display_buffer_index, b);
      call(kGlowDraw, {kOt, static_cast<u32>(c.level), static_cast<u32>(c.shade)});
      const u32 q = quad(b);
      EXPECT_EQ(word(q + 4), u32{c.code} << 24 | u32{c.grey} * 0x010101u);
      // The tag's top byte counts the words after it: 9 for the 40-byte quad.
      EXPECT_EQ(word(q) >> 24, 9u);
      EXPECT_EQ((std::array<s16, 8>{shalf(q + 8), shalf(q + 10), shalf(q + 16), shalf(q + 18),
                                    shalf(q + 24), shalf(q + 26), shalf(q + 32), shalf(q + 34)}),
                (std::array<s16, 8>{0, 0, 320, 0, 0, 218, 320, 218}));
      EXPECT_EQ((std::array<u8, 8>{byte(q + 12), byte(q + 13), byte(q + 20), byte(q + 21),
                                   byte(q + 28), byte(q + 29), byte(q + 36), byte(q + 37)}),
                (std::array<u8, 8>{0, 0, 111, 0, 0, 42, 111, 42}));
      EXPECT_EQ(half(q + 22),
                (1u << 7 | 1u << 5 | 320u >> 6 | (256u >> 8) << 4));  // 8-bit, adding, (320, 256)
      // A palette id holds the row from bit 6 up and the column in units of 16 below, so this is
      // row 509, column 0.
      EXPECT_EQ(half(q + 14), 509u << 6);
      // The tile has no texture page of its own, so the blend setting must be drawn before it. The
      // quad comes last and brings its own adding page.
      std::vector<u32> order = {mode(b)};
      if (c.tile) order.push_back(tile(b));
      order.push_back(q);
      EXPECT_EQ(linked(0), order);
      if (c.tile) {
        EXPECT_EQ(word(tile(b) + 4), c.tile_colour);
        EXPECT_EQ(shalf(tile(b) + 12), 320);
        EXPECT_EQ(shalf(tile(b) + 14), 218);
      }
      // The blend setting subtracts; the library takes its (0, 1) as no display drawing, dithering.
      EXPECT_EQ(word(mode(b) + 4) & 0xFF0007FF, 0xE1000000u | 1u << 9 | 2u << 5 | 2u << 7);
    }
  }
}

TEST_F(GlowDraw, TheShadeTileAddsOrSubtracts) {
  for (const auto& [subtract, rate] : {std::pair{1u, 2u}, std::pair{0u, 1u}}) {
    clear_ot();
    call(kGlowShade, {kOt, 77, subtract});
    // Called directly, the shade uses its level unchanged for all three colours: 77 is 0x4D.
    EXPECT_EQ(word(tile(0) + 4), 0x624D4D4Du);
    EXPECT_EQ(word(tile(0)) >> 24, 3u);
    EXPECT_EQ(linked(0), (std::vector<u32>{mode(0), tile(0)}));
    EXPECT_EQ(word(mode(0) + 4) & 0xFF0007FF, 0xE1000000u | 1u << 9 | rate << 5 | 2u << 7);
  }
}

TEST_F(Glow, ReleasingTwiceDoesNothingTheSecondTime) {
  call(kGlowFree);
  EXPECT_EQ(word(g::arena_glow_image), 0u);
  EXPECT_EQ(word(g::arena_glow_old_field), 0u);
  EXPECT_EQ(word(g::arena_glow_new_field), 0u);
  // Without the image the release looks at nothing else.
  set(g::arena_glow_old_field, old_field);
  call(kGlowFree);
  // The address serves only as a nonzero marker: a release that ran on would have set it to 0, as
  // the first one did.
  EXPECT_EQ(word(g::arena_glow_old_field), old_field);
}

}  // namespace
}  // namespace arena_glow_test
}  // namespace arena_scene_effects_test
