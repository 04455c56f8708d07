// The world map's terrain triangles (drawn, off the picture, too far, turned away, degenerate,
// failed projections) and the cloud pieces, with the reveal entries they write.
#include "reveals_fixture.h"

namespace reveals_test {
namespace world_map_reveal_test {
namespace {

constexpr u32 kFog = 0x1F800288, kPages = 0x1F800308;
constexpr u32 kOt = 0x80030000;
constexpr u32 kPacket = 0x80020000;
constexpr u32 kPointer = 0x80021000, kCounter = 0x80021004;
constexpr u32 kQuad = 0x80022000, kCorners = 0x80022100, kTemplate = 0x80022200;
constexpr u32 kLinkCount = 0x70300000;
constexpr u32 kAttribute = 0x0D00;  // fog set 1, ground kind 5
// The drawer's three answers. A failed projection has its own code, apart from a triangle that was
// merely left out.
constexpr u32 kDrawn = 0, kNotDrawn = 1, kFailed = 2;
constexpr u32 kDqb = 60;

using Triangle = std::initializer_list<std::array<s32, 3>>;

class Terrain : public Reveals {
 protected:
  void SetUp() override {
    Reveals::SetUp();
    // Each entry holds its own index above a base, so a palette found in a packet names the entry
    // it came from: 0x7020 is entry 32, the first level of fog set 1. The page table works the
    // same way, 0x0105 being kind 5.
    for (u32 i = 0; i < 64; i++) set_half(kFog + 2 * i, 0x7000 + i);
    for (u32 i = 0; i < 8; i++) set_half(kPages + 2 * i, 0x0100 + i);
    set(kPointer, kPacket);
    set(kPacket + 4, 0x24808080);
    // Every slot starts as an end-of-list mark, so a slot that no longer holds it has been linked
    // into.
    for (u32 i = 0; i < 256; i++) set(kOt + 4 * i, 0x00FFFFFF);
  }
  // The vertices in V0 to V2 as the quarter builder loads them, then the drawer.
  u32 triangle(Triangle points) {
    // The index advances inside the second register write, after both registers of a vertex have
    // used it: 0 and 1, then 2 and 3, then 4 and 5.
    u32 k = 0;
    for (const auto& p : points) {
      reg(VXY0 + 2 * k, xy(p[0], p[1]));
      reg(VZ0 + 2 * k++, static_cast<u32>(p[2]));
    }
    // The packet pointer and the counter are passed by address, so the tests can check whether the
    // drawer moved them.
    return call(kTerrainTriangle, {kAttribute, kOt, kPointer, kCounter, 0x1122, 0x3344, 0x5566});
  }
};

TEST_F(Terrain, AFrontFacingTriangleIsDrawnIntoItsDepthSlot) {
  set(kOt + 4 * 62, 0x00ABCDEF);
  // At depth 1000 and H 256, 100 units span 25.6 pixels. The fraction is cut off, which puts the
  // far corners at x 185 and y 145.
  EXPECT_EQ(triangle({{0, 0, 0}, {100, 0, 0}, {0, 100, 0}}), kDrawn);
  // The slot's old head becomes the packet's link, under a length of 7 words, and the slot then
  // points at the packet. Losing the old head would cut off everything linked there before.
  EXPECT_EQ(word(kPacket), 0x07ABCDEFu);
  EXPECT_EQ(word(kOt + 4 * 62), kPacket & 0xFFFFFF);
  EXPECT_EQ(words(kPacket + 4, 7),
            (std::vector<u32>{0x24808080, xy(160, 120), 0x1122 | 0x7020u << 16, xy(185, 120),
                              0x3344 | 0x0105u << 16, xy(160, 145), 0x5566}));
  // The pointer passes the tag and seven body words: 8 * 4 = 32 bytes.
  EXPECT_EQ(word(kPointer), kPacket + 32);
  EXPECT_EQ(word(kCounter), 1u);
  EXPECT_EQ(word(kLinkCount), 3u);  // one vertex link a coordinate
  EXPECT_EQ(reveal_count(), 0u);
}

TEST_F(Terrain, OffThePictureItIsRevealedOnlyWhenTheWideViewShowsIt) {
  // The corners land at x 364, 390 and 364, all right of the 320-pixel picture. A reach of 64
  // extends the view to 384, so two corners fall inside it. The later triangle at 2000 units
  // starts at x 672, well past it.
  const Triangle right = {{800, 0, 0}, {900, 0, 0}, {800, 100, 0}};
  EXPECT_EQ(triangle(right), kNotDrawn);
  EXPECT_EQ(reveal_count(), 0u);
  settings({.reach_x = 64});
  EXPECT_EQ(triangle(right), kNotDrawn);
  ASSERT_EQ(reveal_count(), 1u);
  const Reveal r = reveal(0);
  // The low byte is the word count, 7, which the fixture uses to know how many words to read back.
  // The next byte is 3 for a triangle; the cloud quad below has 4.
  EXPECT_EQ(r.shape, 0x0307u);
  // For terrain the link is the address of the depth slot itself, not what the slot holds.
  EXPECT_EQ(r.link, (kOt + 4 * 62) & 0xFFFFFF);
  // The ring count starts at 100 and both calls so far projected three vertices, including the one
  // that revealed nothing.
  EXPECT_EQ(r.projection_count, 106u);
  EXPECT_EQ(r.words,
            (std::vector<u32>{0x24808080, xy(364, 120), 0x1122 | 0x7020u << 16, xy(390, 120),
                              0x3344 | 0x0105u << 16, xy(364, 145), 0x5566}));
  // A reveal takes no packet space and is not counted as drawn, so the pointer and the counter
  // stay where they were.
  EXPECT_EQ(word(kCounter), 0u);
  EXPECT_EQ(word(kPointer), kPacket);
  // Past the reach it stays hidden.
  EXPECT_EQ(triangle({{2000, 0, 0}, {2100, 0, 0}, {2000, 100, 0}}), kNotDrawn);
  EXPECT_EQ(reveal_count(), 1u);
}

TEST_F(Terrain, AtDepth3840ItIsNeitherDrawnNorRevealed) {
  settings({.reach_x = 64});
  struct Case {
    s32 depth;
    u32 result, reveals;
  } cases[] = {{3839, kDrawn, 1}, {3840, kNotDrawn, 0}};
  for (const Case& c : cases) {
    camera(c.depth);
    const u32 before = reveal_count();
    EXPECT_EQ(triangle({{0, 0, 0}, {1000, 0, 0}, {0, 1000, 0}}), c.result) << c.depth;
    // Right of the picture, within the reach.
    EXPECT_EQ(triangle({{3000, 0, 0}, {3300, 0, 0}, {3000, 300, 0}}), kNotDrawn) << c.depth;
    EXPECT_EQ(reveal_count() - before, c.reveals) << c.depth;
  }
}

TEST_F(Terrain, ADegenerateTriangleIsOfferedToTheWideViewEvenWithNoTolerance) {
  // Any nonzero reach turns the wide view on; the margin stays 0. Two units are about 0.51 pixel,
  // so all three corners are cut to (160, 120).
  settings({.reach_x = 1});
  // All three on one whole pixel, apart by half a pixel: normal clip 0, front-facing below it.
  EXPECT_EQ(triangle({{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}), kNotDrawn);
  EXPECT_EQ(reveal_count(), 1u);
  // Turned away by whole pixels it is dropped.
  EXPECT_EQ(triangle({{0, 0, 0}, {0, 100, 0}, {100, 0, 0}}), kNotDrawn);
  // Swapping the second and third vertices reverses the winding, and with 25-pixel sides the clip
  // value is clearly nonzero, so the count stays at 1.
  EXPECT_EQ(reveal_count(), 1u);
}

TEST_F(Terrain, AFailedProjectionIsRevealedOnlyLookingAround) {
  camera(100);  // H 256 >= 2 SZ: the division overflows
  const Triangle near = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}};
  settings({.reach_x = 64});
  // The answer is kFailed with or without looking around; that setting decides only whether a
  // reveal entry is written.
  EXPECT_EQ(triangle(near), kFailed);
  EXPECT_EQ(reveal_count(), 0u);
  settings({.reach_x = 64, .around = 1});
  EXPECT_EQ(triangle(near), kFailed);
  EXPECT_EQ(reveal_count(), 1u);
  EXPECT_EQ(word(kCounter), 0u);
}

TEST_F(Terrain, TheFogLevelOfALargeOrNegativeDepthCueIsTheLast) {
  settings({.reach_x = 64});
  // The reveal entry is called without the drawer here, so the projections it refers to have to be
  // put in the ring first.
  project({{0, 0, 0}, {100, 0, 0}, {0, 100, 0}});
  struct Case {
    u32 ir0, palette;
  } cases[] = {
      {0, 0x7020}, {128, 0x7021}, {4095, 0x703F}, {4096, 0x703F}, {static_cast<u32>(-1), 0x703F}};
  // A level spans 128 units of IR0: 128 gives level 1 and 4095 gives level 31. 4096 would give 32,
  // beyond the set, and is held at 31. -1 also ends at 31, not at 0.
  for (const Case& c : cases) {
    reg(IR0, c.ir0);
    const u32 n = reveal_count();
    call(kTerrainReveal, {kAttribute, kOt, kPacket, 1, 2, 3, xy(0, 0), xy(1, 0), xy(0, 1)});
    ASSERT_EQ(reveal_count(), n + 1);
    EXPECT_EQ(reveal(n).words[2] >> 16, c.palette) << c.ir0;
  }
  // With every setting 0 the sixth call adds nothing, so the count stays at the five from the
  // loop.
  settings({});
  call(kTerrainReveal, {kAttribute, kOt, kPacket, 1, 2, 3, xy(0, 0), xy(1, 0), xy(0, 1)});
  EXPECT_EQ(reveal_count(), 5u);
}

class Clouds : public Reveals {
 protected:
  // Only the depths vary. The corner words are filled with a marker first, so that a corner the
  // projection did not store can be told from one it did.
  void quad(std::array<s32, 4> z) {
    const s32 x[4] = {0, 100, 0, 100}, y[4] = {0, 0, 100, 100};
    for (u32 k = 0; k < 4; k++) svector(kQuad + 8 * k, x[k], y[k], z[k]);
    for (u32 k = 0; k < 4; k++) set(kCorners + 4 * k, 0xAAAAAAAA);
  }
};

TEST_F(Clouds, AMaskedFlagStopsTheProjectionBeforeItsCornersAreStored) {
  // A z of -900 leaves depth 100, where the division overflows. On the first corner it stops the
  // call after the first three projections, with nothing stored. On the last corner those three
  // are already stored and only the fourth is missing. The third case overflows too, but its mask
  // does not cover the flags raised, so it passes.
  struct Case {
    std::array<s32, 4> z;
    u32 mask, result, written, projections;
  } cases[] = {{{0, 0, 0, 0}, 0x80000000, 1, 4, 4},
               {{-900, 0, 0, 0}, 0x80000000, 0, 0, 3},
               {{-900, 0, 0, 0}, 0x00001000, 1, 4, 4},
               {{0, 0, 0, -900}, 0x7F87E000, 0, 3, 4}};
  for (const Case& c : cases) {
    quad(c.z);
    const u32 count = word(kProjectionCount);
    EXPECT_EQ(call(kCloudProject, {kQuad, c.mask, kCorners}), c.result);
    EXPECT_EQ(word(kProjectionCount) - count, c.projections);
    for (u32 k = 0; k < 4; k++) {
      EXPECT_EQ(word(kCorners + 4 * k) != 0xAAAAAAAA, k < c.written) << c.mask << " corner " << k;
    }
  }
  quad({0, 0, 0, 0});
  call(kCloudProject, {kQuad, 0x80000000, kCorners});
  EXPECT_EQ(words(kCorners, 4),
            (std::vector<u32>{xy(160, 120), xy(185, 120), xy(160, 145), xy(185, 145)}));
}

TEST_F(Clouds, TheConsoleTestsFourCornersAgainstTheWorldMapPicture) {
  // The picture is 320 by 216: x 319 and y 215 are inside, 320 and 216 are not. One corner inside
  // is enough. The third quad has corners both above and below the picture but none in it, and
  // counts as off.
  struct Case {
    std::array<u32, 4> corners;
    u32 on;
  } cases[] = {{{xy(320, 0), xy(400, 10), xy(330, 100), xy(321, 215)}, 0},
               {{xy(319, 0), xy(400, 10), xy(330, 100), xy(321, 215)}, 1},
               {{xy(0, 216), xy(10, 300), xy(0, -1), xy(10, -50)}, 0},
               {{xy(0, 216), xy(10, 300), xy(0, 215), xy(10, -50)}, 1},
               {{xy(-1, 0), xy(-5, 10), xy(-10, 20), xy(-20, 30)}, 0}};
  for (const Case& c : cases) {
    for (u32 k = 0; k < 4; k++) set(kCorners + 4 * k, c.corners[k]);
    EXPECT_EQ(call(kCloudOnScreen, {kCorners}), c.on);
  }
}

TEST_F(Clouds, ARevealedCloudCarriesItsTextureSquareAndTemplate) {
  set(kTemplate + 4, 0x2C808080);
  set_half(kTemplate + 14, 0x7ABC);
  set_half(kTemplate + 22, 0x0123);
  for (u32 k = 0; k < 4; k++) set(kCorners + 4 * k, xy(10 * k, 20 * k));
  set(kOt + 4 * 208, 0x00012345);
  // Depth 3328 selects slot 208, which is 3328 / 16. Size 63 is added to each byte of the texture
  // corner 0x4080 separately: 0x80 becomes 0xBF across and 0x40 becomes 0x7F down.
  call(kCloudReveal, {kTemplate, kOt, 3328, 0x4080, 63, kCorners});
  const Reveal r = reveal(0);
  EXPECT_EQ(r.shape, 0x0409u);
  // Here the link is the slot's content, unlike the terrain reveal, which stores the slot's
  // address.
  EXPECT_EQ(r.link, 0x00012345u);
  EXPECT_EQ(r.projection_count, 100u);
  // The template's halfwords at 14 and 22 fill the upper halves of the first two texture words;
  // the last two have zero there.
  EXPECT_EQ(r.words,
            (std::vector<u32>{0x2C808080, xy(0, 0), 0x4080 | 0x7ABCu << 16, xy(10, 20),
                              0x40BF | 0x0123u << 16, xy(20, 40), 0x7F80, xy(30, 60), 0x7FBF}));
}

TEST_F(Clouds, TheCloudMatrixIsTheCameraOfTheProjection) {
  const u32 m = 0x80023000;
  // Cleared first because set_half writes only half a word, and the loop below compares whole
  // words, including the unused half of the fifth.
  for (u32 i = 0; i < 8; i++) set(m + 4 * i, 0);
  set_half(m, 0x1000), set_half(m + 8, 0x1000), set_half(m + 16, 0x1000);
  set(m + 20, 40), set(m + 24, 0), set(m + 28, 2000);
  call(kCloudSetMatrix, {m});
  for (u32 i = 0; i < 5; i++) EXPECT_EQ(reg(R11 + i), word(m + 4 * i));
  EXPECT_EQ(reg(TRX), 40u);
  EXPECT_EQ(reg(TRX + 2), 2000u);
}

}  // namespace
}  // namespace world_map_reveal_test
}  // namespace reveals_test
