// The settings: one step of a value by Left and Right (stopping, wrapping, reversed, repeated),
// the item handlers through the dispatcher, the tutorial, the three value columns as the quads
// spell them, and the level names.
#include "arena_menus_fixture.h"

namespace arena_menus_test {
namespace {

using Settings = Menus;

constexpr u16 L = arena::kButtonLeft, R = arena::kButtonRight;

TEST_F(Settings, AStepStopsOrWrapsAtTheEndsAndSoundsOnlyWhenItMoves) {
  const struct {
    s32 value, max;
    u32 flags;
    u16 pressed, repeated;
    s32 result;
    u32 sounds;
  } cases[] = {
      {2, 2, 0, R, 0, 2, 0},  // the level at its top: no step, no sound
      {0, 2, 0, L, 0, 0, 0},
      {1, 2, 0, R, 0, 2, 1},
      {1, 2, 0, L | R, 0, 1, 1},  // both: the value stays, the sound plays
      {13, 13, arena::kStepWraps | arena::kStepRepeated, 0, R, 0, 1},
      {0, 13, arena::kStepWraps | arena::kStepRepeated, 0, L, 13, 1},
      {1, 1, arena::kStepWraps, R, 0, 0, 1},
      {1, 4, arena::kStepRepeated, R, 0, 1, 0},  // the repeated word is the one read
      {1, 4, arena::kStepReversed, L, 0, 2, 1},
      {9, 3, 0, 0, 0, 3, 0},  // past the range: back to the top, silently
      {9, 3, arena::kStepWraps, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    clear_log();
    set(g::arena_menu_buttons_pressed, c.pressed);
    set(g::arena_menu_buttons_repeated, c.repeated);
    EXPECT_EQ(static_cast<s32>(call(kStepSetting,
                                    {static_cast<u32>(c.value), static_cast<u32>(c.max), c.flags})),
              c.result)
        << c.value << " " << c.flags << " " << c.pressed << " " << c.repeated;
    EXPECT_EQ(logged(kSound).size(), c.sounds) << c.value << " " << c.flags;
    for (const u32 s : logged(kSound)) EXPECT_EQ(s, 32u);
  }
}

TEST_F(Settings, EachHandlerStepsItsOwnValueWithItsRangeAndButtons) {
  const struct {
    u32 handler, address;
    u8 top;
    bool repeated, wraps;
  } cases[] = {{kit::code::kStepLevel, g::arena_settings + 0, 2, false, false},
               {kit::code::kStepFrameRate, g::arena_settings + 2, 4, true, false},
               {kit::code::kStepMatchCount, g::arena_settings + 7, 3, true, false},
               {kit::code::kStepMotionSpeed, g::arena_settings + 9, 7, true, false},
               {kit::code::kStepCommand, g::arena_settings + 10, 13, true, true},
               {kit::code::kToggleFirstCom, g::arena_settings + 5, 1, false, true},
               {kit::code::kToggleSecondCom, g::arena_settings + 6, 1, false, true},
               {kit::code::kTogglePort1, g::arena_settings + 3, 1, false, true},
               {kit::code::kTogglePort2, g::arena_settings + 4, 1, false, true},
               {kit::code::kToggleRubberBand, g::arena_bout_rubber_band, 1, false, true}};
  for (const auto& c : cases) {
    set_byte(c.address, c.top);
    set(g::arena_menu_buttons_pressed, c.repeated ? 0 : R);
    set(g::arena_menu_buttons_repeated, c.repeated ? R : 0);
    call(kDispatch, {c.handler, 0});
    EXPECT_EQ(byte(c.address), c.wraps ? 0 : c.top) << std::hex << c.handler;
    set(g::arena_menu_buttons_pressed, c.repeated ? L : 0);  // the other word: no step
    set(g::arena_menu_buttons_repeated, c.repeated ? 0 : L);
    call(kDispatch, {c.handler, 0});
    EXPECT_EQ(byte(c.address), c.wraps ? 0 : c.top) << std::hex << c.handler;
  }
}

TEST_F(Settings, FrameRateHeldOnRightStepsAtEachRepeatUntilFour) {
  call(kShowPage, {4});
  set_half(page(4) + 18, 2);  // "FRAME RATE"
  // The pad service's repeated word while Right is held: the press, then every fourth blank
  // from 32 blanks on, one frame a blank here.
  u32 steps = 0;
  for (u32 f = 0; f < 60; ++f) {
    const bool repeat = f == 0 || (f >= 32 && f % 4 == 0);
    steps += repeat;
    pad(0, f == 0 ? R : 0, repeat ? R : 0, R);
    call(kUpdate);
    const u32 expected = steps < 4 ? steps : 4;
    ASSERT_EQ(byte(g::arena_settings + 2), expected) << f;
  }
  EXPECT_EQ(logged(kSound).size(), 4u);
}

TEST_F(Settings, TheTutorialRequestsTheStartAndLoadsBothModels) {
  call(kDispatch, {kit::code::kTutorial, 0});
  EXPECT_EQ(word(g::arena_menu_start_requested), 1u);
  std::vector<std::array<u32, 3>> calls;
  for (const auto& r : log())
    if (r.call == kTutorialStart || r.call == kLoadModel) calls.push_back({r.call, r.a, r.b});
  const std::vector<std::array<u32, 3>> expected = {
      {kTutorialStart, 0, 0}, {kLoadModel, 0, 0}, {kLoadModel, 1, 1}};
  EXPECT_EQ(calls, expected);
}

TEST_F(Settings, TheBonusBattlingColumnShowsMatchesLevelAndRubberBand) {
  for (const auto& [matches, shown] : {std::pair<u8, std::string>{0, "#"}, {3, "3"}}) {
    call(kDropQuads);
    set_byte(g::arena_settings + 7, matches);
    set_byte(g::arena_settings + 0, 1);
    set_byte(g::arena_bout_rubber_band, 1);
    call(kDispatch, {kit::code::kBonusValues, page(1)});
    EXPECT_EQ(quad_text(), shown + "NORMALON");
    // Right-aligned 10 pixels inside the panel's right edge, on item 4's line.
    const s32 right = shalf(page(1) + 28 + 8) + shalf(page(1) + 28 + 12) - 10;
    EXPECT_EQ(quad_x(0), right - host_measure(shown));
    EXPECT_EQ(quad_y(0), shalf(page(1) + 20) + 80);
  }
  EXPECT_EQ(byte(g::arena_text_red), 255);  // the highlight left off
}

TEST_F(Settings, ThePracticeColumnNamesTheCommandAndCaptionsIt) {
  set_byte(g::arena_settings + 10, 13);
  set_byte(g::arena_settings + 2, 1);
  call(kDispatch, {kit::code::kPracticeValues, page(7)});
  EXPECT_EQ(quad_text(), "FREE30FPS");
  EXPECT_EQ(byte(g::arena_menu_lower_caption), 34);
  EXPECT_EQ(logged(kRenderCaption), std::vector<u32>{word(kCaptionTable + 4 * 34)});
}

TEST_F(Settings, TheSettingsColumnAppliesTheMotionSpeed) {
  set_byte(g::arena_settings + 9, 3);
  set_byte(g::arena_settings + 0, 2);
  set_byte(g::arena_settings + 6, 1);
  set(g::arena_mode_anim_speed, 100);
  call(kDispatch, {kit::code::kSettingsValues, page(4)});
  EXPECT_EQ(quad_text(), "HARD460FPSUSER1COM");
  EXPECT_EQ(sword(g::arena_mode_anim_speed), kit::motion_speeds()[3]);
  EXPECT_EQ(shalf(g::arena_settings + 12), kit::motion_speeds()[3]);
}

TEST_F(Settings, ALevelPastTheThreeNamesShowsTheLast) {
  for (const u8 level : {0, 1, 2, 3, 200}) {
    set_byte(g::arena_settings, level);
    EXPECT_EQ(call(kLevelName), word(g::arena_menu_level_names + 4 * std::min<u32>(level, 2)));
  }
}

}  // namespace
}  // namespace arena_menus_test
