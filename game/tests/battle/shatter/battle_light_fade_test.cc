// The light fade over a kit stage (a sky, a backdrop, the two frame buffers' backgrounds, the
// stage image in the GPU device's video memory and a stage object with image animations): the
// level's sequence against the rules, the apply's slot and dirty flag, the snapshot, command 58's
// creation and retargeting, and, in battle frames run in the frame's order with the stage lights
// relighting, every stage colour each frame against a host model's lighting of the snapshot;
// after the fade ends the stage image and colours as they were before the first command.
#include "battle/global_addresses.h"
#include "battle_shatter_fixture.h"
#include "qel_testkit/battle/stage.h"

namespace battle_shatter_test {
namespace battle_light_fade_test {
namespace {

constexpr u32 kFadeBytes = 80;
constexpr u32 kTotal = 56, kLeft = 60, kFrom = 64, kTo = 66, kApplied = 68, kLevel = 70;
constexpr u32 kRed = 72, kBlue = 74, kField4C = 76, kField4E = 78;
constexpr u32 kUpdateAt = 0x800B3B94, kApplyAt = 0x800B3C74, kDestroyAt = 0x800B3C2C;
// Battle globals.
constexpr u32 kCurrentFade = game_globals::battle_current_light_fade,
              kSlots = game_globals::battle_light_slots,
              kSaved = game_globals::battle_stage_colors_saved;
constexpr u32 kWorking = game_globals::battle_stage_colors_working,
              kSkyPointer = game_globals::battle_stage_sky,
              kBackdrops = game_globals::battle_stage_backdrops;
constexpr u32 kObjects = game_globals::battle_objects,
              kStageAnim = game_globals::battle_stage_image_anim,
              kDirty = game_globals::battle_stage_image_anim + 17;
constexpr u32 kImageX = game_globals::battle_stage_image_x,
              kImageY = game_globals::battle_stage_image_y,
              kImageWidth = game_globals::battle_stage_image_width;
constexpr u32 kImageHeight = game_globals::battle_stage_image_height;
constexpr u32 kBackground0 = game_globals::battle_buffer0_background_color_ptr,
              kBackground1 = game_globals::battle_buffer1_background_color_ptr;
// The kit's stage.
constexpr u32 kSky = 0x80128000, kBackdrop = 0x8012A000, kStageObject = 0x8012B000;
constexpr u32 kObjectAnims = 0x8012B400;
constexpr u32 kStageX = 600, kStageY = 300, kStageW = 16, kStageH = 8;
constexpr u32 kBlock = kOperands + 0x10;

struct Rgb3 {
  s32 r, g, b;
};

class LightFadeTest : public ScreenEffectsTest {
 protected:
  void SetUp() override {
    ScreenEffectsTest::SetUp();
    kit::SkySpec sky;
    for (u32 i = 0; i < 4; ++i) {
      sky.fills[i] = {static_cast<u8>(30 + 40 * i), static_cast<u8>(200 - 30 * i), 90};
      for (u32 k = 0; k < 4; ++k)
        sky.bands[i][k] = {static_cast<u8>(10 + 50 * k), static_cast<u8>(255 - 20 * i),
                           static_cast<u8>(5 * i + k)};
    }
    put(kSky, kit::stage_sky(sky));
    kit::BackdropSpec backdrop;
    for (u32 i = 0; i < 4; ++i)
      backdrop.fills[i] = {static_cast<u8>(70 * i), 128, static_cast<u8>(250 - i)};
    for (u32 k = 0; k < 8; ++k)
      backdrop.fades[k] = {static_cast<u8>(31 * k), static_cast<u8>(17 + k), 240};
    put(kBackdrop, kit::stage_backdrop(backdrop));
    set(kSkyPointer, kSky);
    set(kBackdrops, kBackdrop);
    set(kBackdrops + 4, 0);
    set(kBackground0, kBuffers + 25);
    set(kBackground1, kBuffers + kBufferBytes + 25);
    for (u32 k = 0; k < 3; ++k) {
      set_byte(kBuffers + 25 + k, static_cast<u8>(60 + k));
      set_byte(kBuffers + kBufferBytes + 25 + k, static_cast<u8>(200 + k));
    }
    // The stage object with two image animations, the first running.
    for (u32 k = 0; k < 0x200; ++k) memory[kStageObject + k] = 0;
    set(kObjects + 4 * 31, kStageObject);
    set_byte(kStageObject + 270, 2);
    set(kStageObject + 280, kObjectAnims);
    for (u32 k = 0; k < 96; ++k) memory[kObjectAnims + k] = 0;
    set_half(kObjectAnims + 26, 1);
    set(kObjectAnims, 0x80012340);
    set(kObjectAnims + 48, 0x80056780);
    for (u32 k = 0; k < 48; ++k) memory[kStageAnim + k] = 0;
    set_half(kImageX, kStageX);
    set_half(kImageY, kStageY);
    set_half(kImageWidth, kStageW);
    set_half(kImageHeight, kStageH);
    // Every slot busy before the fade.
    for (u32 s = 0; s < 4; ++s) {
      set_byte(kSlots + 6 * s, 1);
      set_byte(kSlots + 6 * s + 1, 2);
      set_byte(kSlots + 6 * s + 2, 7);
    }
    std::vector<u16> image(kStageW * kStageH);
    for (u32 i = 0; i < image.size(); ++i) image[i] = static_cast<u16>(0x0421 * (i % 31) + 1);
    load_vram(kStageX, kStageY, kStageW, kStageH, image);
    call(kDrawSync);
    set_half(kOperands, 0x10);
  }
  void put(u32 at, const std::vector<u8>& b) {
    for (u32 k = 0; k < b.size(); ++k) memory[at + k] = b[k];
  }
  void fade_block(s8 blue, s8 green, s8 red_tint, u8 duration, u8 mode, u8 to) {
    const u8 b[6] = {static_cast<u8>(blue),
                     static_cast<u8>(green),
                     static_cast<u8>(red_tint),
                     duration,
                     mode,
                     to};
    for (u32 k = 0; k < 6; ++k) set_byte(kBlock + k, b[k]);
  }
  u32 fade() const { return word(kCurrentFade); }
  s16 level() const { return shalf(fade() + kLevel); }
  // The stage's colours in the order of the snapshot, each three bytes.
  std::vector<u32> colour_places() const {
    std::vector<u32> out;
    for (u32 i = 0; i < 4; ++i) {
      for (u32 k = 0; k < 4; ++k) out.push_back(kSky + 5952 + 36 * i + 8 * k);
      out.push_back(kSky + 5856 + 24 * i);
      out.push_back(kBackdrop + 644 + 24 * i);
    }
    for (u32 q = 0; q < 2; ++q)
      for (u32 k = 0; k < 4; ++k) out.push_back(kBackdrop + 740 + 36 * q + 8 * k);
    out.push_back(kBuffers + 25);
    out.push_back(kBuffers + kBufferBytes + 25);
    return out;
  }
  std::vector<u8> stage_colours() const {
    std::vector<u8> out;
    for (const u32 p : colour_places())
      for (u32 k = 0; k < 3; ++k) out.push_back(byte(p + k));
    return out;
  }
  std::vector<u16> stage_image() {
    call(kDrawSync);
    const auto v = vram();
    std::vector<u16> out;
    for (u32 y = 0; y < kStageH; ++y)
      for (u32 x = 0; x < kStageW; ++x) out.push_back(v[1024 * (kStageY + y) + kStageX + x]);
    return out;
  }
  // One battle frame: the draw pass, the main pass, then the stage lights.
  void frame() {
    call(kRunDrawList);
    call(kRunMainList);
    call(kApplyStageLights);
  }
  // The lighting of one colour under slot 0 as the rules give it.
  static std::array<u8, 3> lit(std::array<u8, 3> c, s32 mode, s32 weight, std::array<s32, 3> tint) {
    std::array<u8, 3> out{};
    const s32 grey = (c[0] + c[1] + c[2]) / 3;
    for (u32 k = 0; k < 3; ++k) {
      s32 t = tint[k] * 8;
      if (mode == 0) t += c[k];
      if (mode == 1) t += c[k] / 2;
      if (mode == 2) t += c[k] / 4;
      if (mode == 3) t += grey;
      if (mode == 4) t = 0;
      out[k] = static_cast<u8>(std::clamp(t + (c[k] - t) * weight / 32, 0, 255));
    }
    return out;
  }
  std::vector<u8> lit_colours(const std::vector<u8>& unlit, s32 mode, s32 level,
                              std::array<s32, 3> tint) const {
    std::vector<u8> out;
    for (u32 i = 0; i < unlit.size(); i += 3) {
      const auto c = lit({unlit[i], unlit[i + 1], unlit[i + 2]}, mode, 32 - level, tint);
      out.insert(out.end(), c.begin(), c.end());
    }
    return out;
  }
};

// The level over the updates: the command runs the first, the task lists the rest.
TEST_F(LightFadeTest, TheLevelRisesToItsGoalAndARetargetFallsFromWhereItStands) {
  fade_block(0, 0, 0, 8, 0, 32);
  command(58);
  const u32 f = fade();
  ASSERT_NE(f, 0u);
  EXPECT_EQ(level(), 2) << "32 - (15 x 32 / 16) x 32 / 32";
  EXPECT_EQ(sword(f + kTotal), 16);
  std::vector<s16> levels = {level()};
  for (u32 u = 2; u <= 18; ++u) {
    call(kRunMainList);
    levels.push_back(level());
  }
  for (u32 u = 1; u <= 18; ++u) {
    const s32 left = 16 - static_cast<s32>(std::min<u32>(u, 16));
    EXPECT_EQ(levels[u - 1], 32 - (left * 32 / 16) * 32 / 32) << u;
  }
  EXPECT_EQ(levels[15], 32) << "the 16th update";
  call(kRunDrawList);
  EXPECT_EQ(byte(kSlots + 2), 0) << "the tint alone";
  // Down to 0 over 4: the 8th update reaches it, the 9th ends the fade.
  fade_block(0, 0, 0, 4, 0, 0);
  command(58);
  EXPECT_EQ(fade(), f) << "the same fade";
  EXPECT_EQ(shalf(f + kFrom), 32);
  for (u32 u = 2; u <= 8; ++u) call(kRunMainList);
  EXPECT_EQ(level(), 0);
  EXPECT_EQ(fade(), f);
  call(kRunMainList);
  EXPECT_EQ(fade(), 0u);
  EXPECT_EQ(word(kMainList), 0u);
  EXPECT_EQ(word(kDrawList), 0u);
}

TEST_F(LightFadeTest, TheCommandTakesItsBlockSignedAndCreatesTheFadeOnce) {
  const u32 blocks = used_blocks();
  fade_block(static_cast<s8>(0xF0), 3, -2, 5, 1, 20);
  command(58);
  const u32 f = fade();
  ASSERT_NE(f, 0u);
  EXPECT_EQ(word(f + node::kUpdate), kUpdateAt);
  EXPECT_EQ(word(f + 28 + node::kUpdate), kApplyAt);
  EXPECT_EQ(word(f + node::kDestroy), kDestroyAt);
  EXPECT_EQ(word(f + node::kOwner), 0u);
  EXPECT_EQ(shalf(f + kBlue), -16);
  EXPECT_EQ(shalf(f + kField4C), 3);
  EXPECT_EQ(shalf(f + kField4E), -2);
  EXPECT_EQ(shalf(f + kRed), 1);
  EXPECT_EQ(shalf(f + kTo), 20);
  EXPECT_EQ(sword(f + kLeft), 9);
  EXPECT_EQ(shalf(f + kFrom), 0);
  EXPECT_EQ(shalf(f + kApplied), 0);
  for (u32 s = 0; s < 4; ++s) EXPECT_EQ(byte(kSlots + 6 * s), 0) << s;
  // The stage image animation runs over the stage image, fed by the object's running one.
  EXPECT_EQ(half(kStageAnim + 26), 1);
  EXPECT_EQ(word(kStageAnim + 12), 0u);
  EXPECT_EQ(shalf(kStageAnim + 40), static_cast<s16>(kStageX));
  EXPECT_EQ(word(kObjectAnims), kStageAnim);
  EXPECT_EQ(word(kObjectAnims + 48), 0x80056780u) << "not running: left alone";
  const u32 saved = word(kSaved), working = word(kWorking);
  ASSERT_NE(saved, 0u);
  ASSERT_NE(working, 0u);
  // A second command while the fade runs: no new task or snapshot, moving on from its level.
  call(kRunMainList);
  const s16 now = level();
  const u32 with_fade = used_blocks();
  EXPECT_GT(with_fade, blocks);
  fade_block(1, 1, 1, 2, 0, 0);
  command(58);
  EXPECT_EQ(fade(), f);
  EXPECT_EQ(word(kSaved), saved);
  EXPECT_EQ(used_blocks(), with_fade);
  EXPECT_EQ(shalf(f + kFrom), now);
  EXPECT_EQ(sword(f + kTotal), 4);
}

TEST_F(LightFadeTest, AFirstCommandOfDurationZeroTearsTheFadeDownInTheSameCall) {
  const u32 blocks = used_blocks();
  const auto colours = stage_colours();
  fade_block(0, 0, 0, 0, 0, 32);
  command(58);
  EXPECT_EQ(fade(), 0u);
  EXPECT_EQ(used_blocks(), blocks);
  EXPECT_EQ(word(kMainList), 0u);
  EXPECT_EQ(half(kStageAnim + 26), 0) << "the image animation stopped";
  EXPECT_EQ(word(kObjectAnims), 0u) << "unchained";
  EXPECT_EQ(stage_colours(), colours);
}

TEST_F(LightFadeTest, TheApplyWritesSlotZeroOnlyWhenTheLevelMoved) {
  const u32 f = call(kHeapAlloc, {kFadeBytes, 0});
  set(f + 28 + node::kData, f);
  set_half(f + kLevel, 12);
  set_half(f + kApplied, 0);
  set_half(f + kRed, 2);
  set_half(f + kBlue, static_cast<u16>(-3));
  set_half(f + kField4C, 4);
  set_half(f + kField4E, 0x105);
  set_byte(kDirty, 0);
  call(kLightFadeApply, {f + 28});
  EXPECT_EQ(shalf(f + kApplied), 12);
  EXPECT_EQ(byte(kDirty), 1);
  EXPECT_EQ(bytes(kSlots, 6), (std::vector<u8>{1, 2, 20, 0xFD, 4, 5}));
  // The same level again: nothing written, the flag left alone.
  for (u32 k = 0; k < 6; ++k) set_byte(kSlots + k, 0x77);
  set_byte(kDirty, 0);
  call(kLightFadeApply, {f + 28});
  EXPECT_EQ(bytes(kSlots, 6), std::vector<u8>(6, 0x77));
  EXPECT_EQ(byte(kDirty), 0);
  // A negative mode switches the slot off and nothing else.
  set_half(f + kRed, static_cast<u16>(-1));
  set_half(f + kLevel, 13);
  call(kLightFadeApply, {f + 28});
  EXPECT_EQ(bytes(kSlots, 6), (std::vector<u8>{0, 0x77, 0x77, 0x77, 0x77, 0x77}));
  EXPECT_EQ(byte(kDirty), 0);
}

TEST_F(LightFadeTest, AMissingSkyOrBackdropLeavesItsSnapshotColoursAsAllocated) {
  struct Case {
    bool sky, backdrop;
  };
  for (const Case c : {Case{false, true}, Case{true, false}}) {
    SCOPED_TRACE(c.sky);
    call(kHeapInit);
    call(kClearLists);
    set(kCurrentFade, 0);
    for (u32 k = 0; k < 48; ++k) memory[kStageAnim + k] = 0;
    // The top of the heap, where the snapshot is placed, filled with a mark.
    for (u32 a = 0x801C0000; a < 0x801FBF00; ++a) memory[a] = 0xEE;
    set(kSkyPointer, c.sky ? kSky : 0);
    set(kBackdrops, c.backdrop ? kBackdrop : 0);
    const auto colours = stage_colours();
    fade_block(0, 0, 0, 3, 0, 32);
    command(58);
    const u32 saved = word(kSaved);
    for (u32 i = 0; i < 4; ++i) {
      const u32 side = saved + 24 * i;
      for (u32 k = 0; k < 5; ++k) EXPECT_EQ(byte(side + 4 * k) == 0xEE, !c.sky) << i << " " << k;
      EXPECT_EQ(byte(side + 20) == 0xEE, !c.backdrop) << i;
    }
    for (u32 k = 0; k < 8; ++k) EXPECT_EQ(byte(saved + 96 + 4 * k) == 0xEE, !c.backdrop) << k;
    EXPECT_EQ(bytes(saved + 128, 3), bytes(kBuffers + 25, 3));
    EXPECT_EQ(bytes(saved + 132, 3), bytes(kBuffers + kBufferBytes + 25, 3));
    // Back down and ended: the present colours come back, the missing ones untouched.
    fade_block(0, 0, 0, 1, 0, 0);
    command(58);
    for (u32 u = 0; u < 4 && fade() != 0; ++u) frame();
    EXPECT_EQ(fade(), 0u);
    EXPECT_EQ(stage_colours(), colours);
  }
}

TEST_F(LightFadeTest, AMixingModeOfFourBlackensAtFullLevelAndHalvesAtHalf) {
  const auto unlit = stage_colours();
  for (const u8 to : {u8{32}, u8{16}}) {
    SCOPED_TRACE(static_cast<int>(to));
    fade_block(5, 5, 5, 1, 4, to);
    command(58);
    frame();  // the level reaches its goal
    frame();  // and is applied and lit
    const auto now = stage_colours();
    for (u32 i = 0; i < unlit.size(); ++i) EXPECT_EQ(now[i], to == 32 ? 0 : unlit[i] / 2) << i;
  }
}

// Battle frames over the whole fade: up to a tint over 6, held, and back over 3; every frame's
// colours are the model's lighting of the snapshot at the level last applied.
TEST_F(LightFadeTest, EveryFrameLightsTheSnapshotAndTheEndPutsTheStageBack) {
  const auto unlit = stage_colours();
  const auto image = stage_image();
  const u32 blocks = used_blocks();
  const std::array<s32, 3> tint = {3, -2, 6};
  fade_block(3, -2, 6, 6, 0, 24);
  command(58);
  ASSERT_NE(fade(), 0u);
  EXPECT_EQ(bytes(word(kSaved), 136).size(), 136u);
  s32 model_level = 24 - (11 * 32 / 12) * 24 / 32, model_applied = 0, lit_level = -1;
  EXPECT_EQ(level(), model_level);
  s32 left = 11, total = 12, from = 0, to = 24;
  bool image_changed = false;
  for (u32 f = 1; f <= 40 && fade() != 0; ++f) {
    SCOPED_TRACE(f);
    if (f == 20) {
      fade_block(3, -2, 6, 3, 0, 0);
      command(58);
      from = model_level;
      to = 0;
      left = total = 6;
      left -= 1;
      model_level = to - (left * 32 / total) * (to - from) / 32;
      ASSERT_EQ(level(), model_level);
    }
    frame();
    // The draw pass applies the level of the last update; the lights relight on a change.
    if (model_applied != model_level) {
      model_applied = model_level;
      lit_level = model_applied;
    }
    if (left != 0) {
      left -= 1;
      model_level = to - (left * 32 / total) * (to - from) / 32;
    } else if (model_level == 0) {
      break;
    }
    ASSERT_EQ(level(), model_level);
    if (lit_level >= 0) {
      EXPECT_EQ(stage_colours(), lit_colours(unlit, 0, lit_level, tint)) << "level " << lit_level;
    }
    image_changed |= stage_image() != image;
  }
  EXPECT_TRUE(image_changed) << "the stage image was relit on the way";
  EXPECT_EQ(fade(), 0u);
  EXPECT_EQ(stage_colours(), unlit);
  EXPECT_EQ(stage_image(), image);
  EXPECT_EQ(half(kStageAnim + 26), 0);
  EXPECT_EQ(word(kObjectAnims), 0u);
  EXPECT_EQ(used_blocks(), blocks);
}

}  // namespace
}  // namespace battle_light_fade_test
}  // namespace battle_shatter_test
