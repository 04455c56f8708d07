/*
 * Replays scripted frames against the matcher that turns held keys and gamepad buttons into app
 * requests and leaves the rest of the pad to the game. Each Step states what is held and what must
 * come out, and Frames feeds the steps in order to one AppInput, so held chords, latches and
 * suppressed buttons carry over from step to step. A new Frames starts with no such history.
 * Events a script cannot express, such as losing focus, are sent straight to the public input
 * member, between runs if need be.
 */
#include "qel_settings/app_input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <string>
#include <vector>

namespace qel_settings::controls {
namespace app_input_test {
namespace {

using Inputs = std::vector<std::string>;

// One frame of a script: what is held, and what comes out.
struct Step {
  Inputs keys;
  Inputs buttons;
  std::string requests;      // the frame's requests, joined by blanks
  std::string game = "*";    // the game's buttons joined by "+"; "*" is not looked at
  bool panel = false;        // `pad` reports the panel chord
  bool close_panel = false;  // the panel closes on this frame's press
};

std::string joined(const std::vector<AppRequest>& requests) {
  std::string out;
  for (const AppRequest& r : requests) out += (out.empty() ? "" : " ") + request_text(r);
  return out;
}

// Names come out in bit order, not in the order a step lists them: holding Back, South, North and
// L1 reads "South+North+L1+Back".
std::string joined(const std::array<bool, 16>& buttons) {
  std::string out;
  for (std::size_t k = 0; k < buttons.size(); k++) {
    if (buttons[k]) out += (out.empty() ? "" : "+") + std::string(kGamepadButtonNames[k]);
  }
  return out;
}

// Drives the matcher as the desktop does each frame: the pad, every key a binding names, the
// requests, then the game's buttons.
class Frames {
 public:
  // A second run on the same object continues from the state the first one left behind.
  explicit Frames(AppBindings bindings = defaults(), bool invert = false)
      : bindings_(std::move(bindings)), invert_(invert) {}

  void run(const std::vector<Step>& steps) {
    for (std::size_t n = 0; n < steps.size(); n++) {
      const Step& s = steps[n];
      std::array<bool, 16> pad{};
      // gamepad_bit gives a mask with one bit set, so its trailing zeros are the button's index:
      // kBack is 0x100, which gives 8. The result is dereferenced directly, so a step may only use
      // real button names.
      for (const std::string& b : s.buttons) pad[std::countr_zero(*gamepad_bit(b))] = true;
      EXPECT_EQ(input.pad(pad), s.panel) << "frame " << n;
      // Comes after pad because it is the buttons held on this very frame that have to wait for
      // their release.
      if (s.close_panel) input.suppress_buttons();
      for (const auto& [action, binding] : bindings_) {
        // Only keys named by a binding reach the matcher, so a step holding an unbound key tests
        // nothing. Keys missing from the step are reported as up, which is how a script releases
        // them.
        for (const std::string& key : binding.keyboard) {
          input.key(key, std::ranges::find(s.keys, key) != s.keys.end());
        }
      }
      EXPECT_EQ(joined(input.requests(bindings_, invert_)), s.requests) << "frame " << n;
      if (s.game != "*") {
        EXPECT_EQ(joined(input.gamepad_for_game(bindings_, invert_)), s.game) << "frame " << n;
      }
    }
  }

  AppInput input;

 private:
  AppBindings bindings_;
  bool invert_;
};

// The second frame still holds the chord: it makes no new request, yet its buttons stay hidden
// from the game.
TEST(AppInput, AChordFiresOnceAndAgainAfterARelease) {
  Frames().run({
      {{}, {"Back", "South"}, "Action(SaveState)", ""},
      {{}, {"Back", "South"}, "", ""},
      {{}, {}, "", ""},
      {{}, {"Back", "South"}, "Action(SaveState)", ""},
  });
}

// Rewind reports only its start and its end. In the second half KeyR joins while Back and LT are
// down and then carries on alone; since one of the two chords is held throughout, no Rewind(false)
// comes in between.
TEST(AppInput, RewindIsAHoldAndNeverAnAction) {
  Frames().run({
      {{"KeyR"}, {}, "Rewind(true)"},
      {{"KeyR"}, {}, ""},
      {{}, {}, "Rewind(false)"},
      {{}, {"Back", "LT"}, "Rewind(true)", ""},
      {{"KeyR"}, {"Back", "LT"}, ""},
      {{"KeyR"}, {}, ""},
      {{}, {}, "Rewind(false)"},
  });
}

TEST(AppInput, BothDevicesAtOnceFireOneRequest) {
  Frames().run({{{"F5"}, {"Back", "South"}, "Action(SaveState)", ""}});
}

// A request follows from a change of winner, not from a key press. In the second run LoadState
// fires first because KeyS is alone at that moment, then fires again once ControlLeft is let go,
// although KeyS never came up.
TEST(AppInput, TheLongestHeldKeyboardChordWinsInEveryPressOrder) {
  const AppBindings bindings = {{AppAction::SaveState, {{"ControlLeft", "KeyS"}, {}}},
                                {AppAction::LoadState, {{"KeyS"}, {}}}};
  Frames(bindings).run({
      {{"ControlLeft", "KeyS"}, {}, "Action(SaveState)"},
      {{}, {}, ""},
      {{"KeyS"}, {}, "Action(LoadState)"},
  });
  Frames(bindings).run({
      {{"KeyS"}, {}, "Action(LoadState)"},
      {{"KeyS", "ControlLeft"}, {}, "Action(SaveState)"},
      // Released, the longer chord hands the win back to the shorter one.
      {{"KeyS"}, {}, "Action(LoadState)"},
  });
  Frames(bindings).run({
      {{"ControlLeft"}, {}, ""},
      {{"ControlLeft", "KeyS"}, {}, "Action(SaveState)"},
      {{"ControlLeft"}, {}, ""},
  });
}

TEST(AppInput, ALongerGamepadChordOvertakesAndHandsBack) {
  AppBindings bindings = defaults();
  // Extends the default SaveState chord by L1, so the shorter chord is still fully held whenever
  // the longer one is.
  bindings[AppAction::Reset] = {{}, {"Back", "South", "L1"}};
  Frames(bindings).run({
      {{}, {"Back", "South"}, "Action(SaveState)", ""},
      {{}, {"Back", "South", "L1"}, "Action(Reset)", ""},
      {{}, {"Back", "South"}, "Action(SaveState)", ""},
  });
}

// The order of the actions decides, not that of the keys: KeyP is listed first, but its Reset
// comes after ToggleFps. In the last step a single key and a pair of buttons both fire, because
// lengths are compared within one device only.
TEST(AppInput, ChordsOfEqualLengthFireTogetherInActionOrder) {
  AppBindings bindings = defaults();
  bindings[AppAction::Reset] = {{"KeyP"}, {}};
  bindings[AppAction::ToggleFps] = {{"KeyQ"}, {}};
  Frames(bindings).run({
      {{"KeyP", "KeyQ"}, {}, "Action(ToggleFps) Action(Reset)"},
      {{}, {"Back", "North", "South"}, "Action(SaveState) Action(LoadState)", ""},
      // A keyboard chord and a gamepad chord win apart, whatever their lengths.
      {{"KeyP"}, {"Back", "East"}, "Action(ToggleRewind) Action(Reset)", ""},
  });
}

// With inversion on, a trigger chord that lists Back fires without it, and holding Back hands the
// trigger to the game instead.
TEST(AppInput, TriggerInversionFlipsBackOnTriggerChords) {
  Frames(defaults(), true)
      .run({
          {{}, {"LT"}, "Rewind(true)", ""},
          {{}, {}, "Rewind(false)", ""},
          {{}, {"RT"}, "Action(ToggleFastForward)", ""},
          {{}, {}, "", ""},
          // Chords without a trigger keep their Back.
          {{}, {"Back", "South"}, "Action(SaveState)", ""},
      });
  Frames(defaults(), true)
      .run({
          {{}, {"Back", "LT"}, "", "LT"},
          {{}, {"Back", "RT", "South"}, "Action(SaveState)", "RT"},
      });
  Frames(defaults(), false)
      .run({
          {{}, {"LT"}, "", "LT"},
          {{}, {"Back", "LT"}, "Rewind(true)", ""},
      });
}

// The panel is reported once, on the frame that completes the chord. Until both buttons have been
// up together, neither counts: Back with South makes no SaveState and lets South through to the
// game, and pressing Back again while Start stays down does not reopen the panel.
TEST(AppInput, BackAndStartLatchThePanelChord) {
  Frames().run({
      {{}, {"Back", "Start"}, "", "", true},
      {{}, {"Back", "Start"}, "", "", false},
      // Start let go first: Back counts for nothing until both are released.
      {{}, {"Back"}, "", ""},
      {{}, {"Back", "South"}, "", "South"},
      {{}, {}, "", ""},
      {{}, {"Back", "South"}, "Action(SaveState)", ""},
      {{}, {"Back", "South", "Start"}, "", "South", true},
      {{}, {"Start"}, "", ""},
      {{}, {"Back", "Start"}, "", "", false},
      {{}, {}, "", ""},
      {{}, {"Start"}, "", "Start"},
  });
}

// South is down when the panel closes, so it neither completes SaveState nor reaches the game on
// the next frames. The fourth step releases it, after which a fresh press counts again.
TEST(AppInput, AButtonHeldThroughThePanelsCloseWaitsForItsRelease) {
  Frames().run({
      {{}, {"South"}, "", "", false, true},
      {{}, {"Back", "South"}, "", "Back"},
      {{}, {"Back", "South"}, "", "Back"},
      {{}, {"Back"}, "", "Back"},
      {{}, {"Back", "South"}, "Action(SaveState)", ""},
  });
}

TEST(AppInput, LosingFocusEndsAHeldRewindAndIgnoresInputUntilRegained) {
  Frames frames;
  frames.run({{{"KeyR"}, {"South"}, "Rewind(true)", "South"}});
  AppInput& input = frames.input;
  // The end of the rewind is returned here, because requests yields nothing while unfocused and
  // could not deliver it later.
  EXPECT_EQ(joined(input.set_focused(false)), "Rewind(false)");
  EXPECT_FALSE(input.focused());
  input.key("KeyR", true);
  std::array<bool, 16> pad{};
  // Indices 8 and 9 are Back and Start, which would open the panel if the window had focus.
  pad[8] = pad[9] = true;
  EXPECT_FALSE(input.pad(pad));
  EXPECT_EQ(input.buttons(), 0);
  EXPECT_EQ(joined(input.requests(defaults(), false)), "");
  EXPECT_FALSE(input.captures_key("KeyR", defaults()));
  // A repeated loss has no rewind left to end, so it adds no second Rewind(false).
  EXPECT_EQ(joined(input.set_focused(false)), "");
  EXPECT_EQ(joined(input.set_focused(true)), "");
  frames.run({{{"KeyR"}, {}, "Rewind(true)"}});
}

TEST(AppInput, ClearForgetsEverything) {
  Frames frames;
  // Leaves both kinds of state behind: South suppressed by the panel's close, and Back with Start
  // latched.
  frames.run(
      {{{}, {"South"}, "", "", false, true}, {{}, {"South", "Back", "Start"}, "", "", true}});
  AppInput& input = frames.input;
  EXPECT_NE(input.suppressed(), 0);
  EXPECT_EQ(joined(input.clear()), "");
  EXPECT_EQ(input.suppressed(), 0);
  // The latch is gone too: Back and Start open the panel again at once.
  frames.run({{{}, {"Back", "Start"}, "", "", true}});
}

// An unknown name spoils its whole chord. Were Select merely skipped, Back alone would fire Reset.
// Names are case-sensitive, and with no chord matching, the game receives the pad untouched.
TEST(AppInput, AChordNamingNoGamepadButtonNeverMatches) {
  AppBindings bindings;
  bindings[AppAction::Reset] = {{}, {"Back", "Select"}};
  bindings[AppAction::Recenter] = {{}, {"back"}};
  Frames(bindings).run({
      {{}, {"Back"}, "", "Back"},
      {{}, {"Back", "South", "North", "L1"}, "", "South+North+L1+Back"},
  });
}

TEST(AppInput, PadTakesSixteenButtonsInBitOrder) {
  AppInput input;
  std::array<bool, 20> longer{};
  // Index 15 is the last one kept, as 0x8000; 16 and 19 are dropped.
  longer[15] = longer[16] = longer[19] = true;
  input.pad(longer);
  EXPECT_EQ(input.buttons(), 0x8000);
  // Nine entries leave the remaining buttons up, and bit 15 from the call before is gone because
  // each call replaces the state.
  const bool shorter[9] = {true, false, false, false, false, false, false, false, true};
  input.pad(shorter);
  EXPECT_EQ(input.buttons(), kBack | 0x1);
}

// A key is captured only while a chord that contains it is completely held, so KeyS stays free
// until ControlLeft joins it. The answer comes from the held keys alone; requests is not called
// here.
TEST(AppInput, CapturesOnlyTheKeysOfAHeldChord) {
  AppBindings bindings = defaults();
  bindings[AppAction::Reset] = {{"ControlLeft", "KeyS"}, {}};
  AppInput input;
  EXPECT_FALSE(input.captures_key("F5", bindings));
  input.key("F5", true);
  input.key("KeyW", true);
  input.key("KeyS", true);
  EXPECT_TRUE(input.captures_key("F5", bindings));
  EXPECT_FALSE(input.captures_key("KeyW", bindings));
  EXPECT_FALSE(input.captures_key("KeyS", bindings));
  input.key("ControlLeft", true);
  EXPECT_TRUE(input.captures_key("KeyS", bindings));
  EXPECT_TRUE(input.captures_key("ControlLeft", bindings));
  input.key("F5", false);
  EXPECT_FALSE(input.captures_key("F5", bindings));
  input.release_keyboard();
  EXPECT_FALSE(input.captures_key("KeyS", bindings));
}

TEST(AppInput, PadMatchesWithAndWithoutInversion) {
  struct Case {
    std::uint16_t mask;
    Inputs chord;
    bool invert;
    bool matches;
  };
  const std::uint16_t lt = kLeftTrigger;
  const std::uint16_t south = 0x1;
  // Inversion toggles Back in chords with a trigger: Back with LT becomes LT alone, and LT alone
  // becomes Back with LT. There a held Back can prevent a match, whereas other extra buttons do no
  // harm, as the last row shows. An empty chord matches nothing, even with the full mask.
  const std::vector<Case> cases = {
      {kBack | lt, {"Back", "LT"}, false, true},
      {lt, {"Back", "LT"}, false, false},
      {lt, {"Back", "LT"}, true, true},
      {kBack | lt, {"Back", "LT"}, true, false},
      {lt, {"LT"}, false, true},
      {lt, {"LT"}, true, false},
      {kBack | lt, {"LT"}, true, true},
      {kBack | south, {"Back", "South"}, true, true},
      {south, {"Back", "South"}, true, false},
      {0xFFFF, {}, false, false},
      {0xFFFF, {"Back", "Select"}, false, false},
      {0xFFFF, {"back"}, true, false},
      {0xFFFF, {"South", "East", "West", "North"}, false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AppInput::pad_matches(c.mask, c.chord, c.invert), c.matches)
        << c.mask << " " << ::testing::PrintToString(c.chord) << " " << c.invert;
  }
}

}  // namespace
}  // namespace app_input_test
}  // namespace qel_settings::controls
