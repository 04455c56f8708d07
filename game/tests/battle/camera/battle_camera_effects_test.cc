// The screen fades and the screen quake in the module against a host model of their rules: the
// start with its record choice, linking and restart, the saturated updates, the end tests, the
// fade's drawing with its room check; and a run whose polls yield, memory for memory.
#include <algorithm>
#include <vector>

#include "battle/global_addresses.h"
#include "battle_camera_fixture.h"

namespace battle_camera_test {
namespace battle_camera_effects_test {
namespace {

constexpr u32 kMainFade = game_globals::battle_main_screen_fade,
              kSecondFade = game_globals::battle_second_screen_fade;
constexpr u32 kCurrentFade = game_globals::battle_current_screen_fade,
              kCurrentSecondFade = game_globals::battle_current_second_screen_fade;
constexpr u32 kUseSecond = game_globals::battle_screen_fade_use_second,
              kBlocked = game_globals::battle_screen_fade_blocked;
constexpr u32 kCurrentQuake = game_globals::battle_current_quake,
              kQuakeOffset = game_globals::battle_quake_view_offset;
// ScreenFade and Quake offsets.
constexpr u32 kFadeTotal = 56, kFadeLeft = 60, kFadeBlend = 65, kFadeTo = 66, kFadeFrom = 69;
// The target, starting and shown colours are three bytes each, back to back from 66, so a channel
// is reached by adding 0, 1 or 2.
constexpr u32 kFadeColour = 72;
constexpr u32 kQuakeAmplitude = 28, kQuakeTick = 52, kQuakeLeft = 56;
constexpr u32 kAmplitude = kStaging, kOt = kStaging + 0x100, kQueue = kStaging + 0x200;

// Keeps a product in the signed 16-bit range before it is divided, which shows on long or wide
// moves.
s32 saturate(s32 v) { return std::clamp(v, -32768, 32767); }
// Division rounds toward zero, so rising and falling moves round alike in size: -7 / 2 is -3, as 7
// / 2 is 3.
s32 trunc_div(s32 a, s32 b) { return a / b; }

// The rules' fade: from, to, total and left, the colour it shows.
struct HostFade {
  std::array<s32, 3> from{}, to{}, colour{};
  s32 total = 0, left = 0;
  bool linked = false;
  void start(s32 n, std::array<s32, 3> target) {
    // A fade still linked goes on from the colour it shows, while an ended one starts from black.
    // The flag has to be read here, before the next line sets it.
    from = linked ? colour : std::array<s32, 3>{};
    linked = true;
    to = target;
    // The count is twice the duration, and the start makes the first update itself: a duration of
    // 20 gives a total of 40, with 39 left when start returns.
    total = left = 2 * n;
    update();
  }
  void update() {
    // The halved count moves the colour on every second update. From 0 to 64 with a duration of 4,
    // left 7 and 6 both give 64 - 64 x 3 / 4 = 16, left 5 gives 32, and left 1 already gives 64. A
    // duration of 0 never gets here, so the division by total >> 1 cannot be by zero.
    if (left != 0) {
      left -= 1;
      for (u32 c = 0; c < 3; ++c) {
        colour[c] = static_cast<u8>(
            to[c] - trunc_div(saturate((to[c] - from[c]) * (left >> 1)), total >> 1));
      }
      return;
    }
    colour = to;
    // The end is tested only on an update that finds the count already at 0, one update after the
    // count ran out.
    if (colour == std::array<s32, 3>{}) linked = false;
  }
};

class Effects : public BattleCameraTest {
 protected:
  std::array<s32, 3> colour() const {
    return {byte(kMainFade + kFadeColour), byte(kMainFade + kFadeColour + 1),
            byte(kMainFade + kFadeColour + 2)};
  }
  void fade(s32 n, u32 blend, std::array<s32, 3> c) {
    call(kFadeStart, {w(n), blend, w(c[0]), w(c[1]), w(c[2])});
  }
  void quake(Vec3 amplitude, s32 n) {
    // The start takes the amplitude by address, so the vector is put in memory first.
    set_vector(kAmplitude, amplitude);
    call(kQuakeStart, {kAmplitude, w(n)});
  }
};

TEST_F(Effects, BlackAtOnceThenBackToAnUntouchedPictureEndingAfterItsFortiethUpdate) {
  HostFade host;
  fade(0, 2, {255, 255, 255});
  host.start(0, {255, 255, 255});
  EXPECT_EQ(colour(), host.colour);
  EXPECT_EQ(word(kCurrentFade), kMainFade);
  EXPECT_EQ(byte(kMainFade + kFadeBlend), 2);
  fade(20, 2, {0, 0, 0});
  host.start(20, {0, 0, 0});
  EXPECT_EQ(colour(), host.colour);
  // The start made the first of the 40 updates, so the loop begins at the second. The 40th brings
  // the count to 0 with the record still linked, and only the next one takes it off both lists.
  for (u32 update = 2; update <= 40; ++update) {
    call(kRunMainList);
    host.update();
    ASSERT_EQ(colour(), host.colour) << update;
    ASSERT_EQ(word(kCurrentFade), kMainFade) << update;
  }
  EXPECT_EQ(colour(), (std::array<s32, 3>{0, 0, 0}));
  EXPECT_TRUE(linked(kMainList, kMainFade));
  call(kRunMainList);  // the 41st
  EXPECT_EQ(word(kCurrentFade), 0u);
  EXPECT_FALSE(linked(kMainList, kMainFade));
  EXPECT_FALSE(linked(kDrawList, kMainFade + task::kDrawNode));
}

TEST_F(Effects, LongFadesSaturateTheirFirstProductsAndHoldANonZeroColour) {
  HostFade host;
  fade(200, 2, {255, 128, 0});
  host.start(200, {255, 128, 0});
  // The start leaves 399, halved to 199. 255 x 199 = 50745 saturates to 32767, and 32767 / 200 =
  // 163, so 92 is shown. Unsaturated, the product would give 2.
  EXPECT_EQ(colour()[0], 255 - 32767 / 200);  // 163 from the target, not 255
  // The count runs out at update 400, and the last twenty check that the colour is held.
  for (u32 update = 2; update <= 420; ++update) {
    call(kRunMainList);
    host.update();
    ASSERT_EQ(colour(), host.colour) << update;
  }
  EXPECT_EQ(word(kCurrentFade), kMainFade);  // holding at a non-zero colour
}

// Only a fade whose three channels all reach 0 ends: one that leaves any channel lit holds it,
// whichever channel that is, and is drawn on until a later start.
TEST_F(Effects, OnlyAFadeToZeroInEveryChannelEnds) {
  HostFade host;
  // The targets run in one sequence, so each fade starts from the colour the one before left. The
  // all-zero target ends its fade, and the one after it starts from black with a record that was
  // taken off the lists.
  const std::array<s32, 3> targets[] = {
      {0, 64, 64}, {64, 0, 64}, {64, 64, 0}, {0, 0, 1}, {1, 0, 0}, {0, 0, 0}, {0, 64, 0},
  };
  for (const auto& target : targets) {
    fade(4, 2, target);
    host.start(4, target);
    // A duration of 4 takes eight updates and the ninth may end the fade, so twelve also show that
    // a held fade stays.
    for (u32 update = 2; update <= 12; ++update) {
      call(kRunMainList);
      host.update();
      ASSERT_EQ(colour(), host.colour) << target[0] << " " << target[1] << " " << target[2];
      ASSERT_EQ(word(kCurrentFade), host.linked ? kMainFade : 0u) << update;
    }
    const bool holds = target != std::array<s32, 3>{};
    EXPECT_EQ(word(kCurrentFade), holds ? kMainFade : 0u) << target[0] << target[1] << target[2];
    EXPECT_EQ(linked(kDrawList, kMainFade + task::kDrawNode), holds);
  }
}

TEST_F(Effects, ARestartTakesTheColourOnScreenAndBlockedStartsChangeNothing) {
  fade(10, 1, {200, 100, 50});
  // With the start's own update this makes six of twenty: left is 14, halved to 7, and red shows
  // 200 - 200 x 7 / 10 = 60. The restart has to begin from such a halfway colour, neither black
  // nor the old target.
  for (u32 k = 0; k < 5; ++k) call(kRunMainList);
  const auto shown = colour();
  fade(10, 3, {0, 0, 0});
  EXPECT_EQ(byte(kMainFade + kFadeFrom), shown[0]);
  EXPECT_EQ(byte(kMainFade + kFadeFrom + 1), shown[1]);
  EXPECT_EQ(byte(kMainFade + kFadeBlend), 3);
  // 76 bytes take in the whole fade record up to its shown colour, so a blocked start that changed
  // even its counts would be seen.
  std::vector<u8> before(memory + kMainFade, memory + kMainFade + 76);
  set_byte(kBlocked, 1);
  fade(30, 0, {9, 9, 9});
  EXPECT_TRUE(std::equal(before.begin(), before.end(), memory + kMainFade));
  // The blocked start must not turn to the second record either.
  EXPECT_EQ(word(kCurrentSecondFade), 0u);
}

TEST_F(Effects, TheSecondRecordTakesTheStartsWhenItsByteIsSet) {
  set_byte(kUseSecond, 1);
  fade(5, 2, {10, 20, 30});
  EXPECT_EQ(word(kCurrentSecondFade), kSecondFade);
  EXPECT_EQ(word(kCurrentFade), 0u);
  EXPECT_EQ(sword(kSecondFade + kFadeTotal), 10);
  // A duration of 5 gives a total of 10, less the update made inside the start.
  EXPECT_EQ(sword(kSecondFade + kFadeLeft), 9);
  EXPECT_EQ(byte(kSecondFade + kFadeTo + 2), 30);
}

TEST_F(Effects, AFadeNeverCountsAmongTheActiveMainTasks) {
  set_byte(kNewTasksActive, 1);
  set(kActiveMainCount, 5);
  // The count is preset to 5 and new tasks are set to be active, so a start that counted its task
  // would leave 6.
  fade(4, 2, {1, 1, 1});
  EXPECT_EQ(sword(kActiveMainCount), 5);
  EXPECT_EQ(word(kMainFade + task::kLink) & 0x80000000u, 0u);
  EXPECT_EQ(word(kMainFade + task::kData), kMainFade);
  // Both list nodes carry the record's own address as their data, so the update and the draw each
  // find the same fade.
  EXPECT_EQ(word(kMainFade + task::kDrawNode + task::kData), kMainFade);
}

TEST_F(Effects, TheDrawNeedsEightyBytesAndLinksTheModeBeforeTheQuadInEntryTwo) {
  for (u32 k = 0; k < 8; ++k) set(kOt + 4 * k, 0x00FFFFFF);
  set(kSpriteOt, kOt);
  fade(0, 2, {64, 32, 16});
  // The room has to be more than 80 bytes: 79 and 80 draw nothing and leave the queue and the list
  // alone, and 81 draws, although only 36 bytes are used.
  for (const u32 room : {79u, 80u}) {
    set(kQueueNextFree, kQueue);
    set(kQueueBlockEnd, kQueue + room);
    call(kRunDrawList);
    EXPECT_EQ(word(kQueueNextFree), kQueue) << room;
    EXPECT_EQ(word(kOt + 8), 0x00FFFFFFu) << room;
  }
  set(kQueueBlockEnd, kQueue + 81);
  call(kRunDrawList);
  EXPECT_EQ(word(kQueueNextFree), kQueue + 36);
  const u32 quad = kQueue, mode = kQueue + 24;
  // The links read entry, mode, quad, end. Packets are put in at the front, so the mode, linked
  // last, is reached first and its blending rate holds when the quad is drawn.
  EXPECT_EQ(word(kOt + 8) & 0xFFFFFF, mode & 0xFFFFFF);
  EXPECT_EQ(word(mode) & 0xFFFFFF, quad & 0xFFFFFF);
  EXPECT_EQ(word(quad) & 0xFFFFFF, 0xFFFFFFu);
  // The top byte counts the words after the link: five for the quad (colour and four corners) and
  // two for the mode, which gives the 24 and 12 bytes taken from the queue.
  EXPECT_EQ(word(quad) >> 24, 5u);
  EXPECT_EQ(word(mode) >> 24, 2u);
  EXPECT_EQ(word(quad + 4), 0x2A102040u);  // semi-transparent flat quad, r 64 g 32 b 16
  // Corners are x, y pairs in the order the hardware wants for a quad: top left, top right, bottom
  // left, bottom right. The quad starts 32 pixels outside the left and top edges.
  const s16 corners[] = {-32, -32, 320, -32, -32, 240, 320, 240};
  for (u32 k = 0; k < 8; ++k) EXPECT_EQ(shalf(quad + 8 + 2 * k), corners[k]) << k;
  const u32 page = word(mode + 4);
  // 0xE1 is the graphics chip's draw mode command, and its bits 5 and 6 choose the blending rate.
  EXPECT_EQ(page >> 24, 0xE1u);
  EXPECT_EQ(page >> 5 & 3, 2u);           // the fade's rate
  EXPECT_EQ(page & (0x400 | 0x200), 0u);  // no drawing to the display area, no dithering
}

// ---- Quake ----

TEST_F(Effects, AQuakeRisesShakesWithItsSignPatternAndCalmsDownToItsEnd) {
  quake({0, 8, 0}, 10);
  const u32 q = word(kCurrentQuake);
  ASSERT_NE(q, 0u);
  EXPECT_EQ(shalf(q + kQuakeAmplitude + 2), 1);  // 8 - 8 x 9 / 10
  std::vector<s32> amplitude = {1}, offset = {shalf(kQuakeOffset + 2)};
  // Twenty updates, the start's included, bring the amplitude to its full 8. The last four show it
  // shaking on at that strength.
  for (u32 update = 2; update <= 24; ++update) {
    call(kRunMainList);
    amplitude.push_back(shalf(q + kQuakeAmplitude + 2));
    offset.push_back(shalf(kQuakeOffset + 2));
  }
  for (u32 k = 0; k < amplitude.size(); ++k) {
    // Entry 0 was taken after the start, when 19 were left, so entry k has 19 - k left and from
    // entry 19 on the amplitude is the target itself.
    const s32 left = 19 - static_cast<s32>(k);
    const s32 expected = left > 0 ? 8 - 8 * (left >> 1) / 10 : 8;
    EXPECT_EQ(amplitude[k], expected) << k + 1;
    // Bit 1 of the tick sets the sign, so it changes every two updates: tick 1 is positive, 2 and
    // 3 negative, 4 and 5 positive.
    const bool negative = ((k + 1) & 2) != 0;
    EXPECT_EQ(offset[k], negative ? -expected : expected) << k + 1;
  }
  EXPECT_EQ(amplitude[19], 8);
  // These are ticks 20 to 23, two with bit 1 clear and two with it set.
  EXPECT_EQ((std::vector<s32>(offset.begin() + 19, offset.begin() + 23)),
            (std::vector<s32>{8, 8, -8, -8}));
  // The calm-down keeps the task and its tick, so the sign goes on in phase.
  quake({0, 0, 0}, 20);
  EXPECT_EQ(word(kCurrentQuake), q);
  // 24 updates have run and the new start makes the 25th. A tick set back to 1 would break the
  // sign pattern.
  EXPECT_EQ(sword(q + kQuakeTick), 25);
  for (u32 update = 2; update < 40; ++update) {
    call(kRunMainList);
    ASSERT_EQ(word(kCurrentQuake), q) << update;
    EXPECT_EQ(sword(q + kQuakeLeft), 40 - static_cast<s32>(update));
  }
  // Unlike a fade, which needs one more update after its count has run out, a quake going to zero
  // ends on the very update that brings the count to 0.
  call(kRunMainList);  // the 40th brings left to 0 and ends it
  EXPECT_EQ(word(kCurrentQuake), 0u);
  EXPECT_FALSE(linked(kMainList, q));
  EXPECT_EQ(vector(kQuakeOffset), (Vec3{0, 0, 0}));
}

TEST_F(Effects, AQuakeOfNoDurationToZeroEndsInsideItsStart) {
  // A stale offset is put in first, so the zero checked below has to come from the quake's end.
  set_vector(kQuakeOffset, {3, 3, 3});
  quake({0, 0, 0}, 0);
  EXPECT_EQ(word(kCurrentQuake), 0u);
  EXPECT_EQ(vector(kQuakeOffset), (Vec3{0, 0, 0}));
  // With no other task started, an empty main list shows that the quake left none behind.
  EXPECT_EQ(word(kMainList), 0u);
}

// A quake whose amplitude is all in z still shakes once it has reached it; only the calm-down
// to (0, 0, 0) ends it.
TEST_F(Effects, AQuakeInZAloneGoesOnUntilItsCalmDown) {
  // With a duration of 1 the start leaves 1, which halves to 0, so the full 6 is reached at once.
  // The offsets then follow ticks 1 to 5: 6, -6, -6, 6, 6.
  quake({0, 0, 6}, 1);
  const u32 q = word(kCurrentQuake);
  ASSERT_NE(q, 0u);
  std::vector<s32> offset = {vector(kQuakeOffset).z};
  for (u32 update = 2; update <= 5; ++update) {
    call(kRunMainList);
    ASSERT_EQ(word(kCurrentQuake), q) << update;
    EXPECT_EQ(sword(q + kQuakeLeft), 0) << update;
    offset.push_back(vector(kQuakeOffset).z);
  }
  EXPECT_EQ(offset, (std::vector<s32>{6, -6, -6, 6, 6}));
  quake({0, 0, 0}, 1);
  EXPECT_EQ(word(kCurrentQuake), q) << "halfway to calm";
  call(kRunMainList);
  EXPECT_EQ(word(kCurrentQuake), 0u);
  EXPECT_EQ(vector(kQuakeOffset), (Vec3{0, 0, 0}));
}

TEST_F(Effects, LargeQuakeDifferencesSaturateAsTheFadesDo) {
  quake({30000, -30000, 0}, 100);
  const u32 q = word(kCurrentQuake);
  // left 199: 99 x 30000 saturates to 32767, / 100 = 327.
  EXPECT_EQ(shalf(q + kQuakeAmplitude), 30000 - 327);
  // The negative product saturates to -32768, and -32768 / 100 rounds toward zero to -327, so both
  // directions move by the same amount.
  EXPECT_EQ(shalf(q + kQuakeAmplitude + 2), -30000 + 327);
}

// ---- Yielding polls ----

class Yielding : public Effects {
 protected:
  // Fades, a quake and camera sprites over sixty frames of the task lists.
  void run(u32 yield_every) {
    for (u32 k = 0; k < 8; ++k) set(kOt + 4 * k, 0x00FFFFFF);
    set(kSpriteOt, kOt);
    set(kResumeMode, 1);
    put_in_slot(0, place_sprite(kStaging + 0x400, {100, 0, 50}));
    put_in_slot(3, place_sprite(kStaging + 0x500, {-200, 20, 300}));
    set_byte(kStaging + 0x600 + 20, kScriptEnd);
    const u32 eye = camera_sprite(10, 0, kStaging + 0x600);
    set(eye + sprite::kInTask + sprite::kSpeedX, 1 << 16);
    step(yield_every, kRegisterSprite, {eye});
    fade_step(yield_every, 10, {255, 255, 255});
    set_vector(kAmplitude, {4, 8, 0});
    step(yield_every, kQuakeStart, {kAmplitude, 12});
    for (u32 frame = 0; frame < 60; ++frame) {
      // Both endings have time to finish within the sixty frames: the fade to black needs 21
      // updates and the calm-down ten, each counting the one made in its start.
      if (frame == 30) fade_step(yield_every, 10, {0, 0, 0});
      if (frame == 35) {
        set_vector(kAmplitude, {0, 0, 0});
        step(yield_every, kQuakeStart, {kAmplitude, 5});
      }
      set(kQueueNextFree, kQueue);
      set(kQueueBlockEnd, kQueue + 0x400);
      // The draw list runs before the main list, so a frame draws the fade as the updates before
      // it left the colour.
      step(yield_every, kStep, {});
      step(yield_every, kRunDrawList, {});
      step(yield_every, kRunMainList, {});
    }
  }
  void fade_step(u32 n, s32 duration, std::array<s32, 3> c) {
    step(n, kFadeStart, {w(duration), 2, w(c[0]), w(c[1]), w(c[2])});
  }
  void step(u32 n, u32 entry, std::initializer_list<u32> args) {
    // 0 asks for a plain call that is never made to yield, which gives the run to compare with.
    if (n == 0) {
      call(entry, args);
      return;
    }
    u32 i = 0;
    // The resumed call is given only an entry, so the arguments are written to kArgs here.
    for (const u32 a : args) set(kArgs + 4 * i++, a);
    imports.on("yield",
               [](const auto&, auto&) { return qel_core::module::ImportResult::suspend(); });
    set(kPollCount, 0x10000 - n);
    auto result = qel_testkit::call_test_resumed(module, entry, 0, 0, 0, 100000, [&] {
      ++yields;
      set(kPollCount, 0x10000 - n);
    });
    EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().text);
  }
  u32 yields = 0;
};

TEST_F(Yielding, PollsThatYieldLeaveMemoryAsARunWithout) {
  run(0);
  EXPECT_EQ(word(kCurrentFade), 0u);  // faded out and back in, ended
  EXPECT_EQ(word(kCurrentQuake), 0u);
  EXPECT_EQ(word(kMode), 1u);  // the eye sprite ended: framing again
  // Copies the 2 MB of main memory. This has to come before the module is replaced below, as the
  // second run works in the new module's memory.
  const std::vector<u8> plain(memory + 0x80000000u, memory + 0x80200000u);
  module = qel_game::native::NativeModule::create();
  imports.clear();
  // The fixture's set-up is run again by hand, so that the second run starts from the same state
  // as the first in a fresh module.
  SetUp();
  run(3);
  // Without yields the comparison below would only show that two plain runs agree.
  EXPECT_GT(yields, 10u);
  const std::vector<u8> yielded(memory + 0x80000000u, memory + 0x80200000u);
  EXPECT_TRUE(plain == yielded);
}

}  // namespace
}  // namespace battle_camera_effects_test
}  // namespace battle_camera_test
