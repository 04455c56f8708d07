// The panorama: the console's strips and fills, the wide bands that continue the texture beside
// the picture, the strip rule with its texture page, and the side pieces of full-width fills.
#include "qel_testkit/geometry_tables.h"
#include "reveals_fixture.h"

namespace reveals_test {
namespace {

constexpr u32 kPanorama = 0x80040000;
constexpr u32 kEye = 0x80041000, kTarget = 0x80041008, kMatrix = 0x80041010;
constexpr u32 kEntry = 0x80041100, kOldLink = 0x00054321;
constexpr u32 kBody = 0x80041200, kWidthOut = 0x80041300;
constexpr u32 kQuads = kPanorama, kFills = kPanorama + 640, kFades = kPanorama + 736;
constexpr s32 kWidth = 200, kHeight = 60;

class Panorama : public Reveals {
 protected:
  void SetUp() override {
    Reveals::SetUp();
    auto memory = module.memory();
    ASSERT_TRUE(qel_testkit::geometry_tables::install(memory));
    for (u32 i = 0; i < 16; i++) {
      set(kQuads + 40 * i, 0x09000000);
      set(kQuads + 40 * i + 4, 0x2C808080);
      set_half(kQuads + 40 * i + 14, 0x7C00);
    }
    for (u32 i = 0; i < 4; i++) flat_fill(kFills + 24 * i, 320);
    for (u32 i = 0; i < 2; i++) {
      set(kFades + 36 * i, 0x08000000);
      set(kFades + 36 * i + 4, 0x38102030);
      for (u32 k = 0; k < 4; k++) set_half(kFades + 36 * i + 8 + 8 * k, (k & 1) ? 320 : 0);
    }
    set(kPanorama + 808, kWidth);
    set(kPanorama + 812, kHeight);
    set(kPanorama + 816, 1);
    set_half(kPanorama + 820, 512);  // tex_x
    set_half(kPanorama + 822, 0);    // tex_y
    set_half(kPanorama + 824, 0);    // 4-bit texels
    set_half(kPanorama + 826, 10);   // v
    anchor(120);                     // vy: the horizon at y 150
    set_half(kPanorama + 832, 0);    // vz
    set_half(kPanorama + 836, 1);    // fill
    set_half(kPanorama + 838, 512);  // fill_scale: the gradient's lower edge at y 180
    svector(kEye, 0, 0, 0);
    svector(kTarget, 0, 0, 1000);
    for (u32 i = 0; i < 8; i++) set(kMatrix + 4 * i, 0);
    set_half(kMatrix, 0x1000), set_half(kMatrix + 8, 0x1000), set_half(kMatrix + 16, 0x1000);
    set(kMatrix + 28, 24);  // depth 1024: a quarter pixel a unit
    set(kEntry, kOldLink);
  }
  void anchor(s32 vy) { set_half(kPanorama + 830, vy); }
  void flat_fill(u32 p, s32 right) {
    set(p, 0x05000000);
    set(p + 4, 0x28405060);
    for (u32 k = 0; k < 4; k++) set(p + 8 + 4 * k, xy((k & 1) ? right : 0, k < 2 ? 0 : 240));
  }
  void draw(u32 buffer = 0) {
    call(kDrawPanorama, {kPanorama, kEye, kTarget, kMatrix, kEntry, buffer});
  }
  // The primitives linked into the entry, newest first, down to the old link.
  std::vector<u32> chain() {
    std::vector<u32> out;
    for (u32 link = word(kEntry) & 0xFFFFFF; link != kOldLink && out.size() < 32;
         link = word(0x80000000 | link) & 0xFFFFFF) {
      out.push_back(0x80000000 | link);
    }
    return out;
  }
  s32 sx(u32 word) { return static_cast<std::int16_t>(word & 0xFFFF); }
  s32 sy(u32 word) { return static_cast<std::int16_t>(word >> 16); }
};

TEST_F(Panorama, WithoutReachThePanoramaIsTheConsoles) {
  settings({.reach_y = 20});
  draw();
  const u32 fill = kFills, fade = kFades, bottom = kFills + 48;
  EXPECT_EQ(chain(), (std::vector<u32>{bottom, fade, fill, kQuads + 80, kQuads + 40, kQuads}));
  EXPECT_EQ(reveal_count(), 0u);
  // Strips of 60, 200 and 60 pixels from the texel the centring gives (140), wrapping at 200.
  const s32 xs[3][2] = {{0, 60}, {60, 260}, {260, 320}};
  const u32 us[3][2] = {{140, 199}, {0, 199}, {0, 59}};
  for (u32 i = 0; i < 3; i++) {
    const u32 q = kQuads + 40 * i;
    EXPECT_EQ(word(q + 8), xy(xs[i][0], 90)) << i;
    EXPECT_EQ(word(q + 16), xy(xs[i][1], 90)) << i;
    EXPECT_EQ(word(q + 32), xy(xs[i][1], 150)) << i;
    EXPECT_EQ(word(q + 12) & 0xFFFF, us[i][0] | 10u << 8) << i;
    EXPECT_EQ(word(q + 36) & 0xFFFF, us[i][1] | 70u << 8) << i;
    EXPECT_EQ(word(q + 20) >> 16, 8u) << i;  // texture page at x 512
    EXPECT_EQ(word(q + 12) >> 16, 0x7C00u) << i;
  }
  EXPECT_EQ(sy(word(fill + 16)), 90);
  EXPECT_EQ(sy(word(fill + 20)), 90);
  EXPECT_EQ(sy(word(fade + 8)), 150);
  EXPECT_EQ(sy(word(fade + 32)), 180);
  EXPECT_EQ(sy(word(bottom + 8)), 180);
}

TEST_F(Panorama, AReachOf600GivesBandsOf512PixelsThatContinueTheTexture) {
  settings({.reach_x = 600});
  draw();
  ASSERT_EQ(reveal_count(), 6u);
  struct Strip {
    s32 left, right;
    u32 u0;
  } strips[6] = {{-512, -340, 28}, {-340, -140, 0}, {-140, 0, 0},
                 {320, 460, 60},   {460, 660, 0},   {660, 832, 0}};
  const u32 head = (kQuads + 80) & 0xFFFFFF;
  for (u32 i = 0; i < 6; i++) {
    const Reveal r = reveal(i);
    EXPECT_EQ(r.shape, 9u) << i;
    EXPECT_EQ(r.link, head) << i;  // drawn with the console's last strip
    EXPECT_EQ(r.words[0], 0x2C808080u);
    EXPECT_EQ(r.words[1], xy(strips[i].left, 90)) << i;
    EXPECT_EQ(r.words[7], xy(strips[i].right, 150)) << i;
    EXPECT_EQ(r.words[2], strips[i].u0 | 10u << 8 | 0x7C00u << 16) << i;
  }
  // The console's strips are as without the bands.
  EXPECT_EQ(word(kQuads + 80 + 16), xy(320, 90));
}

TEST_F(Panorama, AZeroWidthStripDoesNotEndTheRightBandOverThePicture) {
  // Far away: half size, where the one texel left of a 257-texel picture is no pixel wide.
  set_half(kPanorama + 840, 1);       // fade_range
  set_half(kPanorama + 842, -30000);  // fade_start
  set(kPanorama + 808, 257);
  settings({.reach_x = 64});
  draw();
  std::vector<Reveal> right;
  for (u32 i = 0; i < reveal_count(); i++) {
    const Reveal r = reveal(i);
    const s32 left = sx(r.words[1]), end = sx(r.words[3]);
    EXPECT_TRUE(end <= 0 || left >= 320) << "a band strip over the picture at " << left;
    EXPECT_GE(end, left + 1) << "no zero-width strip is written";
    if (left >= 320) right.push_back(r);
  }
  ASSERT_FALSE(right.empty());
  EXPECT_EQ(sx(right.front().words[1]), 320);
  EXPECT_EQ(right.front().words[2] & 0xFF, 194u) << "the texel after the console's last strip";
  EXPECT_EQ(sx(right.back().words[3]), 384);
  EXPECT_EQ(sy(right.front().words[1]), 150 - 30);
}

TEST_F(Panorama, TheTopFillClampsToThePictureOrStaysOut) {
  struct Case {
    s32 vy;
    bool linked;
    s32 y;
  } cases[] = {{120, true, 90}, {800, true, 240}, {-320, false, 0}, {-240, false, 0}};
  for (const Case& c : cases) {
    set(kEntry, kOldLink);
    set(kFills + 16, xy(0, 1234));
    anchor(c.vy);
    draw();
    const auto linked = chain();
    EXPECT_EQ(std::find(linked.begin(), linked.end(), kFills) != linked.end(), c.linked) << c.vy;
    if (c.linked) {
      EXPECT_EQ(sy(word(kFills + 16)), c.y) << c.vy;
    }
  }
}

TEST_F(Panorama, NoFillsWithoutTheFillFlagAndTheSecondBufferUsesItsOwnPackets) {
  set_half(kPanorama + 836, 0);
  draw(1);
  EXPECT_EQ(chain(), (std::vector<u32>{kQuads + 400, kQuads + 360, kQuads + 320}));
}

TEST_F(Panorama, AStripCarriesItsTexturePageAndStopsAtItsRightLimit) {
  set_half(kPanorama + 820, 640 + 17);  // tex_x: column 10, 17 into the page
  set_half(kPanorama + 822, 768);       // tex_y: rows 256 and 512 bits
  set_half(kPanorama + 824, 1);         // 8-bit texels: 128 a page
  const u32 texels =
      call(kStripQuad, {kPanorama, 50, 300, 320, 150, 60, 0, 0x2C808080, 0x7C00, kBody, kWidthOut});
  EXPECT_EQ(word(kWidthOut), 20u);
  EXPECT_EQ(texels, 20u);
  const u32 u0 = (50 + (17 << 1)) & 127;
  const u32 page = ((640 + 17 + 25) / 64) | 1u << 4 | 1u << 7 | 1u << 11;
  EXPECT_EQ(words(kBody, 9),
            (std::vector<u32>{0x2C808080, xy(300, 90), u0 | 10u << 8 | 0x7C00u << 16, xy(320, 90),
                              (u0 + 19) | 10u << 8 | page << 16, xy(300, 150), u0 | 70u << 8,
                              xy(320, 150), (u0 + 19) | 70u << 8}));
  // At half size 150 texels take 75 pixels.
  EXPECT_EQ(call(kStripQuad, {kPanorama, 50, 0, 320, 150, 30, 256, 0, 0, kBody, kWidthOut}), 150u);
  EXPECT_EQ(word(kWidthOut), 75u);
}

class BackdropFills : public Panorama {
 protected:
  static constexpr u32 kA = 0x80050000, kB = kA + 0x100, kC = kA + 0x200, kD = kA + 0x300;
  void SetUp() override {
    Panorama::SetUp();
    flat_fill(kA, 320);
    set(kB, 0x08000000);
    set(kB + 4, 0x3A102030);
    for (u32 k = 0; k < 4; k++) set(kB + 8 + 8 * k, xy((k & 1) ? 320 : 0, 10 * k));
    flat_fill(kC, 319);
    set(kD, 0x04000000);
    set(kD + 4, 0x64808080);
    // entry -> A -> B -> C -> D -> the word before the console drew.
    set(kEntry, kA & 0xFFFFFF);
    set(kA, word(kA) | (kB & 0xFFFFFF));
    set(kB, word(kB) | (kC & 0xFFFFFF));
    set(kC, word(kC) | (kD & 0xFFFFFF));
    set(kD, word(kD) | kOldLink);
  }
};

TEST_F(BackdropFills, FullWidthFillsGetTwoSidePiecesLinkedToThemselves) {
  call(kBackdropFills, {kEntry, kOldLink, 100});
  ASSERT_EQ(reveal_count(), 4u);
  // The last fill found first, its left piece before its right one.
  const u32 links[4] = {kB, kB, kA, kA};
  for (u32 i = 0; i < 4; i++) EXPECT_EQ(reveal(i).link, links[i] & 0xFFFFFF) << i;
  const Reveal left = reveal(2), right = reveal(3);
  EXPECT_EQ(left.shape, 5u);
  EXPECT_EQ(left.words,
            (std::vector<u32>{0x28405060, xy(-100, 0), xy(0, 0), xy(-100, 240), xy(0, 240)}));
  EXPECT_EQ(right.words,
            (std::vector<u32>{0x28405060, xy(320, 0), xy(420, 0), xy(320, 240), xy(420, 240)}));
  const Reveal gouraud = reveal(0);
  EXPECT_EQ(gouraud.shape, 8u);
  EXPECT_EQ(gouraud.words[1], xy(-100, 0));
  EXPECT_EQ(gouraud.words[3], xy(0, 10));
  EXPECT_EQ(gouraud.words[2], 0u);  // colours stay
}

TEST_F(BackdropFills, NothingNewNothingLinkedOrNoFullWidthFillWritesNothing) {
  call(kBackdropFills, {kEntry, kA & 0xFFFFFF, 100});  // nothing linked since
  set(kEntry, 0x00FFFFFF);
  call(kBackdropFills, {kEntry, kOldLink, 100});  // an empty entry
  set(kEntry, kC & 0xFFFFFF);
  call(kBackdropFills, {kEntry, kOldLink, 100});  // a 319-wide fill and a sprite
  EXPECT_EQ(reveal_count(), 0u);
}

TEST_F(BackdropFills, APieceOfMoreThanTwelveWordsIsNotWritten) {
  call(kBeside, {kA, kA + 4, 13, 100});
  EXPECT_EQ(reveal_count(), 0u);
  call(kBeside, {kA, kA + 4, 5, 100});
  EXPECT_EQ(reveal_count(), 2u);
}

}  // namespace
}  // namespace reveals_test
