// Sprite shadows under a view that looks down on the ground (world z runs down the screen, and
// a little of x too, so that the levelled edges show): the black quads on the ground point, the
// depth extent with both vertical flips, odd edge sums, scale 0, hidden groups, the queue's
// room, cut sprites and a sprite above its ground.
#include "sprite_screen_fixture.h"

namespace sprite_screen_test {
namespace sprite_shadow_test {
namespace {

constexpr s32 kCentreX = 160, kCentreY = 120, kDistance = 256;
constexpr u32 kShadowBit = 1u << 2, kFlipY = 1u << 4;

class Shadows : public SpriteScreenTest {
 protected:
  void SetUp() override {
    SpriteScreenTest::SetUp();
    start_queues(4096);
    call(kGpuStart, {kCentreX, kCentreY, kDistance});
    call(kSetViewMatrix, {view({4096, 0, 0, 1024, 0, 4096, 0, -4096, 0}, 0, 0, kDistance)});
    sprite = make_sprite(8);
    for (u32 i = 0; i < 4; ++i) set_half(kShadowCorners + 8 * i + 2, 0);  // their y, game data
    set_parts(0);
    clear_ot();
  }
  void set_parts(u32 flags, u32 count = 1) {
    for (u32 k = 0; k < count; ++k) {
      set_part(sprite, k,
               {.x = -8,
                .y = -16,
                .u = 16,
                .v = 32,
                .w = 16,
                .h = 16,
                .tpage = 0x10A,
                .clut = 0x7804,
                .colour = 0x2D808080,
                .flags = flags + k});
    }
    set_part_count(sprite, count);
  }
  std::vector<s16> xy(u32 p) const {
    std::vector<s16> out;
    for (u32 v = 0; v < 4; ++v) {
      out.push_back(shalf(p + 8 + 8 * v));
      out.push_back(shalf(p + 10 + 8 * v));
    }
    return out;
  }
  u32 shadow(u32 k = 100) {
    const u32 first = next_free();
    call(kDrawShadow, {sprite, entry(k)});
    return first;
  }
  u32 sprite = 0;
};

TEST_F(Shadows, APartLiesFlatAndBlackOnTheGround) {
  const u32 p = shadow();
  ASSERT_EQ(chain(entry(100)), std::vector<u32>{p});
  EXPECT_EQ(word(p) >> 24, 9u);
  EXPECT_EQ(word(p + 4), 0x2C000000u) << "black, modulated, opaque";
  // Top corners at depth -16: y -1 - 8 and 1 - 8, levelled to -8; bottom ones at 0.
  EXPECT_EQ(xy(p), (std::vector<s16>{152, 112, 168, 112, 152, 120, 168, 120}));
  EXPECT_EQ(half(p + 14), 0x7804);
  EXPECT_EQ(half(p + 22), 0x10A);
  EXPECT_EQ(std::vector<u8>({byte(p + 12), byte(p + 13), byte(p + 20), byte(p + 21), byte(p + 28),
                             byte(p + 29), byte(p + 36), byte(p + 37)}),
            (std::vector<u8>{16, 32, 31, 32, 16, 47, 31, 47}));
}

TEST_F(Shadows, OddEdgeSumsLevelToTheirHalfTruncatedTowardZero) {
  // A part from x -8 to 0: screen y = 120 + (z ground point) + floor(x / 8 + depth / 2), so each
  // edge's two corners are one apart. Top corners 111 and 112, bottom ones 119 and 120; with the
  // ground point 260 up the screen, -149 and -148, -141 and -140, where a floor would differ.
  struct Case {
    s32 z;
    s16 top, bottom;
  };
  for (const Case& c : {Case{0, 111, 119}, Case{-260, -148, -140}}) {
    call(kStartFill, {0});
    set_position(sprite, 0, 0, c.z);
    set_part(sprite, 0,
             {.x = -8,
              .y = -16,
              .u = 16,
              .v = 32,
              .w = 8,
              .h = 16,
              .tpage = 0x10A,
              .clut = 0x7804,
              .colour = 0x2D808080,
              .flags = 0});
    EXPECT_EQ(xy(shadow()),
              (std::vector<s16>{152, c.top, 160, c.top, 152, c.bottom, 160, c.bottom}))
        << c.z;
  }
}

TEST_F(Shadows, TheDepthExtentFollowsFlipYExclusiveOrThePartsRowSwap) {
  struct Case {
    u32 render, part;
    std::vector<s16> xy;
  };
  for (const Case& c : {Case{0, 0, {152, 112, 168, 112, 152, 120, 168, 120}},
                        Case{kFlipY, 0, {152, 128, 168, 128, 152, 120, 168, 120}},
                        Case{0, 1u << 5, {152, 120, 168, 120, 152, 128, 168, 128}},
                        Case{kFlipY, 1u << 5, {152, 120, 168, 120, 152, 112, 168, 112}}}) {
    call(kStartFill, {0});
    set(sprite + off::kRender, (word(sprite + off::kRender) & ~kFlipY) | c.render);
    set_parts(c.part);
    EXPECT_EQ(xy(shadow()), c.xy) << c.render << " " << c.part;
  }
}

TEST_F(Shadows, AtScaleZeroEveryCornerIsTheGroundPoint) {
  set_position(sprite, 5, -30, 7);
  set_half(sprite + off::kScale, 0);
  EXPECT_EQ(xy(shadow()), (std::vector<s16>{165, 128, 165, 128, 165, 128, 165, 128}));
}

TEST_F(Shadows, HeightAboveTheGroundDoesNotMoveTheShadow) {
  const auto on_ground = xy(shadow());
  set_position(sprite, 0, -50, 0);
  EXPECT_EQ(xy(shadow()), on_ground);
}

TEST_F(Shadows, HiddenGroupsCastNoShadowAndAFullQueueNone) {
  set_parts(0, 3);  // groups 0, 1 and 2
  set_render_bits(sprite, 1u << (8 + 1), true);
  const u32 first = shadow();
  EXPECT_EQ(chain(entry(100)), (std::vector<u32>{first + 40, first}));
  EXPECT_EQ(next_free(), first + 80);
  clear_ot();
  for (const auto& [room, drawn] : {std::pair{120u, false}, {121u, true}}) {
    call(kStartFill, {0});
    set(kNextFree, word(kBlockEnd) - room);
    shadow();
    EXPECT_EQ(!chain(entry(100)).empty(), drawn) << room;
    clear_ot();
  }
}

TEST_F(Shadows, DrawingWithTheShadowBitLinksItBeneathTheWholeFrame) {
  set_render_bits(sprite, kShadowBit, true);
  const u32 first = next_free();
  call(kDrawCutAbove, {sprite, entry(100), 1});  // the part lies above the cut: dropped
  const auto drawn = chain(entry(100));
  ASSERT_EQ(drawn.size(), 1u) << "the shadow is not cut";
  EXPECT_EQ(drawn[0], first + 40);
  clear_ot();
  const u32 second = next_free();
  call(kDraw, {sprite, entry(100)});
  EXPECT_EQ(chain(entry(100)), (std::vector<u32>{second + 40, second})) << "shadow drawn first";
}

}  // namespace
}  // namespace sprite_shadow_test
}  // namespace sprite_screen_test
