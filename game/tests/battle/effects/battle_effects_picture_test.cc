// The effects on the screen: a trail's strip, a plain and a blended streak, a parent line from an
// orbiting sprite to its centre and one from a linked partner to its sprite, all in the module's
// ordering table; the table walked and drawn by the per-pixel reference rasteriser is the golden,
// and the table handed to the GPU device draws the same pixels.
#include <filesystem>

#include "battle_effects_fixture.h"
#include "battle_effects_weights.h"
#include "qel_gpu_reference/commands.h"
#include "qel_testkit/battle/state_dump.h"
#include "tests/shared/host/gpu_picture.h"

namespace battle_effects_test {
namespace battle_effects_picture_test {
namespace {

constexpr u32 kWidth = 192, kHeight = 128;
constexpr u32 kOrbiter = 0x8002C000, kLinked = 0x8002E000;
constexpr u32 kNodes = 0x80022400;  // draw nodes of 28 bytes, each with its sprite as data

class EffectsPicture : public BattleEffectsTest {
 protected:
  void SetUp() override {
    BattleEffectsTest::SetUp();
    call(kSetGeomOffset, {kWidth / 2, kHeight / 2});
    set_matrix(kViewMatrix, 0, 0, 256);
    set_matrix(kDrawMatrix, 0, 0, 256);
    set(kOt, 0x00FFFFFF);
    for (u32 k = 1; k < kOtEntries; ++k) set(kOt + 4 * k, (kOt + 4 * (k - 1)) & 0xFFFFFF);
    for (const u32 s : {kOrbiter, kLinked}) reset_sprite(s);
  }
  u32 node(u32 n, u32 sprite) {
    const u32 a = kNodes + 28 * n;
    for (u32 k = 0; k < 28; ++k) set_byte(a + k, 0);
    set(a + 4, sprite);
    return a;
  }
  // A dusk backdrop, the trail's texel columns (u 0xC0 to 0xC8 of the 4-bit page at 960, 256,
  // rows 240 to 247) and their palette at 1008, 494.
  void load(gpu_picture::PictureMemory& p) {
    p.load_backdrop([](u32 x, u32 y) {
      return static_cast<u16>((2 + y / 16) | (3 + x / 24) << 5 | (8 + y / 10) << 10);
    });
    std::vector<u16> texels(3 * 8);
    for (u32 v = 0; v < 8; ++v)
      for (u32 w = 0; w < 3; ++w)
        for (u32 n = 0; n < 4; ++n)
          texels[3 * v + w] |= static_cast<u16>(((v + 4 * w + n) % 15 + 1) << 4 * n);
    p.load(1008, 496, 3, 8, texels);
    std::vector<u16> palette(16);
    for (u32 i = 0; i < 16; ++i) palette[i] = static_cast<u16>((31 - i) | (i * 2) << 5 | 24 << 10);
    p.load(1008, 494, 16, 1, palette);
  }
};

TEST_F(EffectsPicture, TrailStreaksAndLinesOfOrbitingAndLinkedSpritesDrawTheGoldenPicture) {
  // The trail, its five anchors at half the doubled scale: themselves.
  for (u32 i = 0; i < 5; ++i) set_byte(kAnchorIndices + i, static_cast<u8>(i));
  const std::array<Xy, 5> anchors = {{{-70, 20}, {-40, -12}, {-5, 18}, {30, -22}, {70, 8}}};
  for (u32 i = 0; i < 5; ++i)
    set_anchor(kSprite, i, static_cast<s8>(anchors[i].x), static_cast<s8>(anchors[i].y));
  set_half(kSprite + sprite::kScale, 8192);
  set_half(kSprite + sprite::kDepth, 200);
  set_byte(kParams, 8);
  set_byte(kParams + 1, 1);
  for (u32 row = 0; row < 40; ++row)
    for (u32 k = 0; k < 4; ++k) set(kWeights + 16 * row + 4 * k, w(bspline_weight(row, k)));
  const u32 trail = call(kTrailStart, {kSprite, kParams});
  call(kTrailUpdate, {trail});
  call(kTrailDraw, {trail});
  ASSERT_EQ(sword(kSegmentsDrawn), 16);

  // An opaque red streak, and a blended one (additive) across the strip.
  set_position(kPartner, -60, -40, 0);
  set(kPartner + sprite::kSpeedX, 0x00140000);
  set(kPartner + sprite::kSpeedY, 0x00080000);
  set_half(kPartner + sprite::kHeight, 8);
  set_half(kPartner + sprite::kFrame, 0);
  set(kPartner + sprite::kRed, 0x40202CF8);
  call(kStreakDraw, {node(0, kPartner)});
  set_position(kParent, 10, 40, 0);
  set(kParent + sprite::kSpeedX, w(-0x00300000));
  set(kParent + sprite::kSpeedY, 0x00300000);
  set_half(kParent + sprite::kHeight, 8);
  set_half(kParent + sprite::kFrame, 0);
  set(kParent + sprite::kRender, 1 | 2u << 5);
  set(kParent + sprite::kRed, 0x42F0A040);
  call(kStreakDraw, {node(1, kParent)});

  // An orbiting sprite a quarter turn round its centre, a line back to the centre.
  set(kOrbiter + sprite::kSpeedX, 28 << 13);
  set(kOrbiter + sprite::kSpeedZ, 700 << 13);
  set_half(kOrbiter + sprite::kTargetX, 50);
  set_half(kOrbiter + sprite::kTargetY, static_cast<u16>(-30));
  const u32 orbit = call(kAllocMain, {0, 0});
  set(orbit + 4, kOrbiter);
  set(orbit + 8, 0x800B5CC0);
  call(kOrbitUpdate, {orbit});
  set_position(kPartner, 50, -30, 0);
  set(kOrbiter + sprite::kParent, kPartner);
  set_half(kOrbiter + sprite::kFrame, 0);
  set(kOrbiter + sprite::kRed, 0x4020F0F0);
  call(kParentLineDraw, {node(2, kOrbiter)});

  // A partner linked by its anchor onto the sprite's, a line from it to the sprite.
  set_position(kSprite, -50, 30, 0);
  set_anchor(kSprite, 1, 12, -6);
  set(kSprite + sprite::kPartner, kLinked);
  set_anchor(kLinked, 2, -9, 14);
  set_position(kLinked, 80, 60, 0);
  set(kSprite + sprite::kMotion, 0);
  call(kLinkStart, {kSprite, 0x21});
  set(kLinked + sprite::kParent, kSprite);
  set_half(kLinked + sprite::kFrame, 0);
  set(kLinked + sprite::kRed, 0x40F0F020);
  call(kParentLineDraw, {node(3, kLinked)});
  ASSERT_EQ(shalf(kLinked + sprite::kX + 2), -50 + 2 * 12 + 9) << "the sprite at twice the scale";

  gpu_picture::PictureMemory p{kWidth, kHeight};
  load(p);
  auto ram = module.memory();
  const u32 packets = p.draw_reference_list(ram, kOt + 4 * (kOtEntries - 1), kOtEntries + 64);
  EXPECT_EQ(packets, 16u + 4u + 1u) << "sixteen quads, four lines, the blend's mode";
  p.draw_module(ram, kOt + 4 * (kOtEntries - 1));
  EXPECT_EQ(p.differing(), 0u);
  p.expect_golden(std::filesystem::path(QEL_BATTLE_EFFECTS_GOLDEN_DIR) / "battle_effects.png",
                  [](const std::string& png) { return qel_testkit::battle::digest_of(png); });
}

}  // namespace
}  // namespace battle_effects_picture_test
}  // namespace battle_effects_test
