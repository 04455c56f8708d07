// Sprite colour: the colour word and blend mode in every part of the frame, the tile kinds that
// keep the processor's mode number, the clamped byte sum, and the darkened pixels checked
// against the integer rule for every 16-bit pixel at every level from -256 to 40.
#include "sprite_screen_fixture.h"

namespace sprite_screen_test {
namespace sprite_colour_test {
namespace {

using Colour = SpriteScreenTest;

constexpr u32 kParts = 3;

// Every part starts with both blend bits of its page word set and a colour word that none of the
// calls writes, so cleared bits and untouched parts both show.
class ColourParts : public SpriteScreenTest {
 protected:
  void SetUp() override {
    SpriteScreenTest::SetUp();
    sprite = make_sprite(kParts);
    for (u32 k = 0; k < kParts; ++k) set_part(sprite, k, {.tpage = 0x01FF, .colour = 0x11223344});
    set_part_count(sprite, kParts);
  }
  // The top byte of a colour word is the GPU's primitive code: 0x2C is a textured quad, bit 0
  // turns modulation off and bit 1 turns semi-transparency on.
  u32 code(u32 k) const { return part(sprite, k).colour >> 24; }
  u32 blend() const { return (word(sprite + off::kRender) >> 5) & 7; }
  u32 sprite = 0;
};

TEST_F(ColourParts, PartColourModulatesTheTexture) {
  // The red argument 0x1A0 is wider than a byte and lands as 0xA0, without spilling into green.
  call(kSetPartColor, {sprite, 0x1A0, 0x20, 0x30});
  for (u32 k = 0; k < kParts; ++k) {
    EXPECT_EQ(part(sprite, k).colour, 0x2C3020A0u) << k;
    EXPECT_EQ(part(sprite, k).tpage, 0x019F) << "opaque: the blend bits cleared";
  }
}

TEST_F(ColourParts, BlendRateSetsTheCodeBitAndThePageMode) {
  struct Case {
    s32 mode;
    u32 blend, code, tpage;
  };
  // The cases run in order on one sprite, so mode 0 must also undo what mode 4 left. The mode is
  // cut to three bits (9 gives 1), and page bits 5 and 6 take (mode - 1) & 3: mode 6 gives 1,
  // hence 0x01BF.
  for (const Case& c :
       {Case{1, 1, 0x2F, 0x019F}, Case{4, 4, 0x2F, 0x01FF}, Case{0, 0, 0x2D, 0x019F},
        Case{9, 1, 0x2F, 0x019F}, Case{6, 6, 0x2F, 0x01BF}}) {
    call(kSetBlendRate, {sprite, u(c.mode)});
    EXPECT_EQ(blend(), c.blend) << c.mode;
    for (u32 k = 0; k < kParts; ++k) {
      EXPECT_EQ(code(k), c.code) << c.mode;
      EXPECT_EQ(part(sprite, k).tpage, c.tpage) << c.mode;
    }
  }
}

TEST_F(ColourParts, TileKindsKeepTheProcessorsModeAndTouchNoPart) {
  for (const u32 kind : {8u, 9u}) {
    set(sprite + off::kFlags, (word(sprite + off::kFlags) & ~0x1E000u) | kind << 13);
    // These kinds store the mode less one, the GPU's own number. As 0 is a GPU mode too, bit 1 of
    // the colour flags is what tells blending from none.
    call(kSetBlendRate, {sprite, 3});
    EXPECT_EQ(blend(), 2u) << kind;
    EXPECT_EQ(byte(sprite + off::kColourFlags) & 2, 2) << kind;
    call(kSetBlendRate, {sprite, 0});
    EXPECT_EQ(blend(), 0u) << kind;
    EXPECT_EQ(byte(sprite + off::kColourFlags) & 2, 0) << kind;
    for (u32 k = 0; k < kParts; ++k) EXPECT_EQ(part(sprite, k).colour, 0x11223344u) << kind;
  }
}

TEST_F(ColourParts, RecolouringNeedsAPartsSpriteWithParts) {
  set(sprite + off::kRender, (word(sprite + off::kRender) & ~3u) | 2);
  // The sprite still remembers this colour although no part changes; the recolouring with two
  // parts below picks it up as 0x2C030201.
  call(kSetPartColor, {sprite, 1, 2, 3});
  EXPECT_EQ(part(sprite, 0).colour, 0x11223344u);
  set(sprite + off::kRender, (word(sprite + off::kRender) & ~3u) | 1);
  set_part_count(sprite, 0);
  call(kRecolorParts, {sprite});
  EXPECT_EQ(part(sprite, 0).colour, 0x11223344u);
  set_part_count(sprite, 2);
  call(kRecolorParts, {sprite});
  EXPECT_EQ(part(sprite, 1).colour, 0x2C030201u);
  EXPECT_EQ(part(sprite, 2).colour, 0x11223344u) << "only the frame's parts";
}

TEST_F(Colour, AddClampByteStaysInsideAByte) {
  struct Case {
    u32 value;
    s32 delta;
    u32 want;
  };
  // Only the value's low byte enters the sum: 0x102 + 3 gives 2 + 3 = 5, not 255.
  for (const Case& c :
       {Case{250, 10, 255}, Case{5, -10, 0}, Case{0, 0, 0}, Case{255, 0, 255}, Case{0x1FE, 1, 255},
        Case{0x102, 3, 5}, Case{128, -128, 0}, Case{1, 254, 255}, Case{1, 253, 254},
        Case{255, 1, 255}, Case{0, -1, 0}, Case{1, -1, 0}, Case{254, 1, 255}}) {
    EXPECT_EQ(call(kAddClampByte, {c.value, u(c.delta)}), c.want) << c.value << " " << c.delta;
  }
}

using s64 = std::int64_t;

// The rule, computed on the host.
u16 darkened(u16 p, s32 level) {
  // 4096 is a factor of one, so a level is worth 128. Level -256 gives -32768, the lowest a signed
  // half holds.
  const s32 f = level >= 32 ? 4096 : static_cast<s32>(static_cast<u32>(level) << 23) >> 16;
  auto scale = [f](u32 channel) {
    const s64 v = (static_cast<s64>(channel) * f) >> 12;
    return static_cast<u32>(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
  };
  // Channels are scaled in place, so each mask drops the bits that slid into the channel below:
  // 0x7C00 at level 16 becomes 0x3E00, then 0x3C00.
  u32 q = (scale(p & 0x7C00u) & 0x7C00) | (scale(p & 0x03E0u) & 0x03E0) | (scale(p & 0x1Fu) & 0x1F);
  // The GPU treats an all-zero texel as transparent, so a pixel darkened to nothing becomes 1
  // instead.
  if (p != 0 && q == 0) q = 1;
  return static_cast<u16>(q | (p & 0x8000));
}
TEST_F(Colour, DarkenedPixelsFollowTheIntegerRuleAtEveryLevel) {
  constexpr u32 kHalf = 32768;  // pixels per call, below the poll limit
  constexpr u32 kSource = 0x80100000, kDestination = 0x80140000;
  for (u32 p = 0; p < 65536; ++p) set_half(kSource + 2 * p, static_cast<u16>(p));
  for (s32 level = -256; level <= 40; ++level) {
    for (u32 h = 0; h < 2; ++h) {
      call(kDarkenPixels, {kHalf, u(level), kDestination + 2 * kHalf * h, kSource + 2 * kHalf * h});
    }
    for (u32 p = 0; p < 65536; ++p) {
      // An assertion, not an expectation, so a broken rule stops at its first pixel.
      ASSERT_EQ(half(kDestination + 2 * p), darkened(static_cast<u16>(p), level))
          << "pixel " << std::hex << p << std::dec << " level " << level;
    }
  }
}

TEST_F(Colour, DarkeningHalvesAtSixteenAndKeepsVisiblePixelsVisible) {
  constexpr u32 kBuffer = 0x80100000;
  const std::vector<std::pair<u16, u16>> cases = {
      {0x7FFF, 0x3DEF}, {0x0001, 0x0001}, {0x8000, 0x8001}, {0x0000, 0x0000}};
  for (u32 i = 0; i < cases.size(); ++i) set_half(kBuffer + 2 * i, cases[i].first);
  call(kDarkenPixels, {static_cast<u32>(cases.size()), 16, kBuffer, kBuffer});  // in place
  for (u32 i = 0; i < cases.size(); ++i) EXPECT_EQ(half(kBuffer + 2 * i), cases[i].second) << i;
}

}  // namespace
}  // namespace sprite_colour_test
}  // namespace sprite_screen_test
