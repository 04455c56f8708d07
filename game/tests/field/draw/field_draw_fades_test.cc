// The fade channels: initialisation, the starters and their latch, stepping with its clamps,
// the per-frame update that links each active channel, and the fade mode's gate.
#include "field_draw_fixture.h"

namespace field_draw_test {
namespace {

// Byte offsets within a channel. Two 12-byte draw mode packets come first, then two 16-byte tiles
// at 24 and 40, one of each per buffer. Three 32-bit levels start at 56 and their three steps at
// 68, followed by the halves at 80, 82 and 84. A level keeps its colour in bits 8 to 15, so 0x0700
// is colour 7.
constexpr u32 kLevel = 56, kStep = 68, kAbr = 80, kActive = 82, kSteps = 84, kTiles = 24;
constexpr u32 kTileSize = 16;

class Fades : public FieldDrawTest {
 protected:
  void SetUp() override {
    FieldDrawTest::SetUp();
    call(kSwapAndClear);
    call(kFadeInit, {0});
    call(kFadeInit, {1});
  }
  static u32 channel(u32 c) { return kFades + kFadeChannelSize * c; }
  s32 level(u32 c, u32 k = 0) const { return sword(channel(c) + kLevel + 4 * k); }
  s32 step_of(u32 c) const { return sword(channel(c) + kStep); }
  s16 active(u32 c) const { return shalf(channel(c) + kActive); }
  s16 steps(u32 c) const { return shalf(channel(c) + kSteps); }
  u32 tile(u32 c, u32 b) const { return channel(c) + kTiles + kTileSize * b; }
  // The colour bytes of the tile of the current buffer.
  std::vector<u8> tile_colour(u32 c) const {
    const u32 t = tile(c, buffer());
    return {byte(t + 4), byte(t + 5), byte(t + 6)};
  }
  // One frame: the other block with cleared tables, then the update into its overlay table.
  void update() {
    // The swap must come before the update. It selects the buffer whose packets are used and
    // empties the table they are linked into, so links from two frames earlier are gone.
    call(kSwapAndClear);
    call(kFadeUpdate, {overlay_entry(buffer(), 0)});
  }
  void frames(u32 n) {
    for (u32 f = 0; f < n; ++f) update();
  }
  bool linked(u32 c) const {
    // Passes only if the entry holds exactly the current buffer's draw mode followed by its tile.
    // Channel 1's walk stops at entry 0, because a cleared entry 1 links down to it.
    const auto at = chain(overlay_entry(buffer(), c), c == 0 ? 0 : overlay_entry(buffer(), 0));
    return at == std::vector<u32>{channel(c) + 12 * buffer(), tile(c, buffer())};
  }
};

TEST_F(Fades, InitialisationBuildsTwoFullScreenSemiTransparentTilesAndKeepsTheSteps) {
  set(channel(0) + kStep, 77);
  set_half(channel(0) + kActive, 1);
  set(channel(0) + kLevel, 0x1234);
  call(kFadeInit, {0});
  for (u32 b = 0; b < 2; ++b) {
    const u32 t = tile(0, b);
    EXPECT_EQ(byte(t + 3), 3u) << b;     // words after the tag
    EXPECT_EQ(byte(t + 7), 0x62u) << b;  // a tile, semi-transparent
    EXPECT_EQ(rect(t + 8), (std::vector<s16>{0, 0, 320, 224})) << b;
  }
  EXPECT_EQ(active(0), 0);
  EXPECT_EQ(steps(0), 0);
  EXPECT_EQ(level(0), 0);
  EXPECT_EQ(half(channel(0) + kAbr), 2u);
  // The step is the field that initialisation leaves alone, so the 77 written above is still
  // there.
  EXPECT_EQ(step_of(0), 77);
}

TEST_F(Fades, FadeInOver32FramesReachesColour7After31AndEndsOnThe32nd) {
  set_half(kFadedOut, 1);
  call(kFadeIn, {32});
  EXPECT_EQ(half(kFadedOut), 0u);
  EXPECT_EQ(level(0), 0xFF00);
  // The step is 0x10000 / 32, slightly more than 0xFF00 / 32, which would be 2040. After 31 frames
  // the level is 65280 - 63488 = 1792, colour 7. The 32nd step would reach -256 and is clamped to
  // 0.
  EXPECT_EQ(step_of(0), -2048);
  EXPECT_EQ(steps(0), 32);
  frames(31);
  for (u32 k = 0; k < 3; ++k) EXPECT_EQ(level(0, k), 1792) << k;
  EXPECT_EQ(tile_colour(0), (std::vector<u8>{7, 7, 7}));
  update();
  EXPECT_EQ(level(0), 0);
  // The black frame is still linked, and the channel is switched off only after that.
  EXPECT_TRUE(linked(0));
  EXPECT_EQ(tile_colour(0), (std::vector<u8>{0, 0, 0}));
  EXPECT_EQ(active(0), 0);
  EXPECT_EQ(steps(0), 0);
}

TEST_F(Fades, FadeOutEndsWhereItsTruncatedStepLeavesItAndHolds) {
  struct Case {
    s32 frames;
    s32 step;
    s32 last_level;
    u8 colour;
  };
  // 0xFF00 / 30 is exactly 2176, so 30 steps reach 0xFF00. 0xFF00 / 7 is cut to 9325, and seven
  // steps stop at 65275, or 0xFEFB, whose colour is 254.
  for (const Case& c : {Case{30, 2176, 0xFF00, 255}, Case{7, 9325, 65275, 254}}) {
    SCOPED_TRACE(c.frames);
    call(kFadeInit, {0});
    // Initialising the channel does not reset the latch, and a latch left set by the previous case
    // would make the next fade-out do nothing.
    set_half(kFadedOut, 0);
    call(kFadeOut, {u(c.frames)});
    EXPECT_EQ(half(kFadedOut), 1u);
    EXPECT_EQ(step_of(0), c.step);
    frames(static_cast<u32>(c.frames));
    EXPECT_EQ(level(0), c.last_level);
    frames(3);  // holding: drawn at its colour, not stepped
    EXPECT_EQ(level(0), c.last_level);
    EXPECT_EQ(active(0), 1);
    EXPECT_EQ(steps(0), 0);
    EXPECT_TRUE(linked(0));
    EXPECT_EQ(tile_colour(0), (std::vector<u8>{c.colour, c.colour, c.colour}));
  }
}

TEST_F(Fades, ASecondFadeOutBeforeAFadeInDoesNothing) {
  call(kFadeOut, {30});
  frames(5);
  // If this call were accepted, the step would become 6528 and the count 10. The first fade keeps
  // its 25 remaining frames instead.
  call(kFadeOut, {10});
  EXPECT_EQ(level(0), 5 * 2176);
  EXPECT_EQ(steps(0), 25);
  EXPECT_EQ(step_of(0), 2176);
}

TEST_F(Fades, FadeInWhileNotFadedOutChangesNothing) {
  set_half(kFadedOut, 0);
  set(channel(0) + kLevel, 0x3000);
  set_half(channel(0) + kActive, 1);
  // The latch is clear, so the call is ignored: the level stays at 0x3000 and the count stays 0
  // instead of becoming 16.
  call(kFadeIn, {16});
  EXPECT_EQ(half(kFadedOut), 0u);
  EXPECT_EQ(level(0), 0x3000);
  EXPECT_EQ(steps(0), 0);
}

TEST_F(Fades, OutsideFadeMode2StartersOnlyFlipTheLatchAndChannelsDrawWithoutStepping) {
  call(kFadeOut, {30});
  frames(4);
  set(kFadeMode, 1);
  call(kFadeIn, {8});  // the latch flips, channel 0 keeps its fade-out
  EXPECT_EQ(half(kFadedOut), 0u);
  EXPECT_EQ(step_of(0), 2176);
  // Four frames ran in mode 2, leaving 26 of 30. These three draw the tile but change neither the
  // level nor the count.
  frames(3);
  EXPECT_EQ(level(0), 4 * 2176);
  EXPECT_EQ(steps(0), 26);
  EXPECT_TRUE(linked(0));
  call(kFadeOut, {8});
  EXPECT_EQ(half(kFadedOut), 1u);
  EXPECT_EQ(step_of(0), 2176);
}

TEST_F(Fades, ZeroFrames) {
  call(kFadeOut, {0});  // levels 0: marked out, and the first draw ends the channel
  EXPECT_EQ(half(kFadedOut), 1u);
  EXPECT_EQ(active(0), 1);
  update();
  EXPECT_EQ(active(0), 0);
  // The fade-out above set the latch, so this fade-in is accepted. Its step is 1 but no frames
  // remain, so the level stays at exactly 0xFF00 and the channel goes on being drawn.
  call(kFadeIn, {0});  // full strength, never moving
  EXPECT_EQ(step_of(0), 1);
  frames(3);
  EXPECT_EQ(level(0), 0xFF00);
  EXPECT_EQ(active(0), 1);
}

TEST_F(Fades, LevelsClampAboveFFFFAndBelowZero) {
  set_half(kFadedOut, 0);
  set_half(channel(1) + kActive, 1);
  set_half(channel(1) + kSteps, 2);
  const s32 levels[3] = {0xFE00, 0x100, 0x800};
  const s32 step[3] = {0x300, -0x200, 0};
  for (u32 k = 0; k < 3; ++k) {
    set(channel(1) + kLevel + 4 * k, u(levels[k]));
    set(channel(1) + kStep + 4 * k, u(step[k]));
  }
  // Level 0 would become 0x10100 and is clamped to 0xFF00, not 0xFFFF. Level 1 would become -0x100
  // and is clamped to 0. The channel stays active because the other two colours are not 0.
  update();
  EXPECT_EQ(level(1, 0), 0xFF00);  // above 0xFFFF
  EXPECT_EQ(level(1, 1), 0);       // below 0
  EXPECT_EQ(level(1, 2), 0x800);
  EXPECT_EQ(active(1), 1);
}

TEST_F(Fades, EachChannelsDrawModeCarriesItsOwnRate) {
  set_half(kFadedOut, 1);
  call(kFadeIn, {32});
  set_half(channel(1) + kActive, 1);
  set_half(channel(1) + kAbr, 0);
  set(channel(1) + kLevel, 0x8000);
  update();
  const u32 b = buffer();
  for (u32 c = 0; c < 2; ++c) {
    const u32 mode = channel(c) + 12 * b;
    // The rate sits in bits 5 and 6 of the draw mode word. Channel 0 has the initial rate 2,
    // giving 0xE1000040, and channel 1 was set to 0, giving 0xE1000000.
    EXPECT_EQ(word(mode + 4), 0xE1000000u | (c == 0 ? 2u : 0u) << 5) << c;
    EXPECT_TRUE(linked(c)) << c;
  }
  // Every colour byte 0 but a level not 0: drawn this frame, then ended.
  EXPECT_EQ(active(1), 1);
  set(channel(1) + kLevel, 0x80);
  // Level 0x80 has colour byte 0, so the channel ends even though the level itself is not 0. The
  // test for ending looks at the colours drawn, not at the full levels.
  update();
  EXPECT_TRUE(linked(1));
  EXPECT_EQ(active(1), 0);
}

}  // namespace
}  // namespace field_draw_test
