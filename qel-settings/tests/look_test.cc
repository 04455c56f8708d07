/*
 * Checks the first-person look: what switches it on, what turns it, which buttons the game still
 * gets, and how commands change it and are answered. The controls flags say whether there is a
 * field, whether its menu has the screen and whether select may toggle, and several functions
 * decide from them. Toggle, DialogueHiding and SnapTurn remember earlier frames, so their tests
 * feed frames in order to one object; the other calls depend only on their arguments. Angles are
 * radians inside and degrees in commands and replies.
 */
#include "qel_settings/look.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace qel_settings::look {
namespace {

namespace json = qel_core::json;
namespace ctx = qel_core::context;

// These are indexes into PadButtons.
constexpr std::size_t kSouth = 0;
constexpr std::size_t kBack = 8;
constexpr std::size_t kR3 = 11;
// Select toggling needs both flags here: there is a field, and select is free for this use.
constexpr std::uint32_t kSelectToggles = kInField | kSelectFree;

PadButtons holding(std::initializer_list<std::size_t> buttons) {
  // The braces set each button to false first; without them the buttons not listed would be
  // undefined.
  PadButtons pad{};
  for (const std::size_t b : buttons) pad[b] = true;
  return pad;
}

// The frames on which the view switched, for a script of (keyboard input, pad) frames.
std::vector<std::size_t> switches(std::vector<std::pair<bool, PadButtons>> frames,
                                  std::uint32_t controls, Toggle toggle = {}) {
  std::vector<std::size_t> at;
  for (std::size_t k = 0; k < frames.size(); k++) {
    // The toggle compares a frame with those before it, so it has to see them one by one and in
    // order. It is passed by value, so each script starts from the state it was given.
    if (toggle.update(frames[k].first, frames[k].second, controls)) at.push_back(k);
  }
  return at;
}

TEST(Toggle, KeysAndR3SwitchOnPressBackOnAReleaseAlone) {
  const PadButtons none{};
  const PadButtons back = holding({kBack});
  const PadButtons back_south = holding({kBack, kSouth});
  const PadButtons r3 = holding({kR3});
  using Frames = std::vector<std::pair<bool, PadButtons>>;
  using At = std::vector<std::size_t>;
  // The key acts on its press: frame 0 switches, frame 1 only holds, and after the release in
  // frame 2 the press in frame 3 switches again.
  EXPECT_EQ(
      switches(Frames{{true, none}, {true, none}, {false, none}, {true, none}}, kSelectToggles),
      (At{0, 3}));
  // Back acts on release, because until then it may still turn out to be part of a combination.
  EXPECT_EQ(switches(Frames{{false, back}, {false, back}, {false, none}}, kSelectToggles), (At{2}));
  // South joined while Back was down, which spoils the whole hold: Back's release does nothing
  // even though South was let go a frame earlier.
  EXPECT_EQ(switches(Frames{{false, back}, {false, back_south}, {false, back}, {false, none}},
                     kSelectToggles),
            (At{}));
  EXPECT_EQ(switches(Frames{{false, back_south}, {false, none}}, kSelectToggles), (At{}));
  // Without select toggling, Back and the key do nothing; R3 still works in a field.
  EXPECT_EQ(switches(Frames{{true, none}, {false, back}, {false, none}}, kInField), (At{}));
  // The taken flag wins over the free flag.
  EXPECT_EQ(switches(Frames{{false, back}, {false, none}}, kSelectToggles | kSelectTaken), (At{}));
  EXPECT_EQ(switches(Frames{{false, r3}, {false, r3}, {false, none}, {false, r3}}, kInField),
            (At{0, 3}));
  EXPECT_EQ(switches(Frames{{false, r3}}, kInField | kMenuScreen), (At{}));
  // A rearmed toggle ignores what is already held.
  Toggle rearmed;
  // Without rearming, the key and R3 held in frame 0 would count as fresh presses. Back held at
  // that moment is ignored as well, so its later release doesn't switch.
  rearmed.rearm = true;
  EXPECT_EQ(switches(Frames{{true, r3}, {true, r3}, {false, none}}, kSelectToggles, rearmed),
            (At{}));
  EXPECT_EQ(switches(Frames{{false, back}, {false, none}}, kSelectToggles, rearmed), (At{}));
}

// Starts from a word with all bits set, so the bits missing from the result are the ones withheld.
// In a field 0x0004 goes even with the view off, and 0x0001 goes too when select toggles. More are
// withheld while the view is on, but not while the menu has the screen.
TEST(GameButtons, WithholdTheButtonsThatSteerTheLook) {
  const qel_core::action::Assignment standard;
  // The look withholds whichever button Jump is assigned to, so the assignment matters: the
  // standard one loses 0x1000 and this one 0x2000.
  const qel_core::action::Assignment swapped =
      qel_core::action::Assignment::from_bytes({3, 1, 0, 2, 4, 5, 6, 7});
  const struct {
    bool on;
    std::uint32_t controls;
    const qel_core::action::Assignment* assignment;
    std::uint16_t word;
  } cases[] = {
      {true, 0, &standard, 0xFFFF},
      {false, kInField, &standard, 0xFFFB},
      {false, kSelectToggles, &standard, 0xFFFA},
      {false, kSelectToggles | kSelectTaken, &standard, 0xFFFB},
      {true, kInField | kMenuScreen, &standard, 0xFFFF},
      {true, kSelectToggles | kMenuScreen, &standard, 0xFFFE},
      {true, kInField, &standard, 0xF3FB},
      {true, kSelectToggles, &standard, 0xE30A},
      {true, kSelectToggles, &swapped, 0xD30A},  // Jump is the right face button here
  };
  for (const auto& c : cases) {
    EXPECT_EQ(game_buttons(0xFFFF, c.on, c.controls, *c.assignment), c.word)
        << c.on << " " << c.controls;
  }
}

// Keys turn at 2 radians a second sideways and 1.5 up, a full stick at 3 and 2. The stick isn't
// linear: 0.2 gives nothing, and 0.6 gives a quarter of the full rate, 0.75 and 0.5. Dragging
// turns the opposite way to the mouse.
TEST(Turn, LookInputTurnsWithADeadZoneAndRates) {
  const struct {
    Turn turn;
    float dt;
    Angles angles;
  } cases[] = {
      {{}, 1, {0, 0}},
      {{.right = true}, 0.5f, {1, 0}},
      {{.left = true, .up = true}, 1, {-2, 1.5f}},
      {{.stick = {1, 1}}, 1, {3, -2}},
      {{.stick = {-0.2f, 0.1f}}, 1, {0, 0}},
      {{.stick = {0.6f, -0.6f}}, 1, {0.75f, 0.5f}},
      {{.mouse = {100, 40}}, 1, {0.25f, -0.1f}},
      {{.drag = {10, 10}}, 1, {-0.03f, 0.03f}},
  };
  for (const auto& c : cases) {
    const Angles a = c.turn.radians(c.dt);
    EXPECT_NEAR(a.yaw, c.angles.yaw, 1e-6);
    EXPECT_NEAR(a.pitch, c.angles.pitch, 1e-6);
  }
  // The dead zone doesn't turn a NaN into 0. It comes out in the yaw, so whoever uses the angles
  // has to deal with it.
  EXPECT_TRUE(
      std::isnan(Turn{.stick = {std::numeric_limits<float>::quiet_NaN(), 0}}.radians(1).yaw));
}

TEST(DialogueHiding, BackAloneHidesDialogueFrom150Milliseconds) {
  const PadButtons back = holding({kBack});
  const struct {
    ctx::Context context;
    PadButtons pad;
    double held_for;
    bool hidden;
  } cases[] = {
      {ctx::Dialogue{}, back, 150, true},
      {ctx::Dialogue{}, back, 140, false},
      {ctx::Dialogue{}, back, 149.5, false},
      {ctx::Dialogue{}, holding({kBack, kSouth}), 500, false},
      {ctx::Walk{}, back, 500, false},
      {ctx::Battle{.message = true}, back, 200, true},
      {ctx::Battle{}, back, 200, false},
  };
  for (const auto& c : cases) {
    DialogueHiding hiding;
    // The first update only starts the hold at 1000; the second asks again after held_for
    // milliseconds. 149.5 must not be rounded up to 150.
    hiding.update(false, c.pad, c.context, 1000);
    EXPECT_EQ(hiding.update(false, c.pad, c.context, 1000 + c.held_for), c.hidden) << c.held_for;
  }
  // The keyboard input hides at once, and what is hidden stays hidden until let go.
  DialogueHiding hiding;
  // These four calls are one sequence on the same object. Hiding begins only where there is
  // dialogue, but once begun it outlasts the change to Walk until the key is released; a new press
  // in Walk then does nothing.
  EXPECT_TRUE(hiding.update(true, {}, ctx::Dialogue{}, 0));
  EXPECT_TRUE(hiding.update(true, {}, ctx::Walk{}, 10));
  EXPECT_FALSE(hiding.update(false, {}, ctx::Walk{}, 20));
  EXPECT_FALSE(hiding.update(true, {}, ctx::Walk{}, 30));
}

std::string parsed(std::string_view text) {
  auto value = json::parse_value(text);
  if (!value) return "not JSON";
  auto command = Command::parse(*value);
  if (!command) return command.error();
  // A dash marks a value that was not given, which differs from false or 0. std::to_string prints
  // a bool as 1 or 0, hence "on 0" in the table.
  return "on " + (command->on ? std::to_string(*command->on) : "-") + " yaw " +
         (command->yaw ? json::diagnostic::number(*command->yaw) : "-") + " pitch " +
         (command->pitch ? json::diagnostic::number(*command->pitch) : "-");
}

// The cmd key is allowed but not required. 1e39 is valid JSON, yet beyond the largest float, about
// 3.4e38, so it is refused like a value that isn't a number.
TEST(Command, ParseTakesOnYawAndPitch) {
  const struct {
    std::string_view text;
    std::string outcome;
  } cases[] = {
      {R"({"cmd": "first_person"})", "on - yaw - pitch -"},
      {R"({"cmd": "first_person", "on": false, "yaw": 90, "pitch": -12.5})",
       "on 0 yaw 90.0 pitch -12.5"},
      {R"({"cmd": "first_person", "roll": 1, "zoom": 2})",
       "first_person takes on, yaw and pitch, not roll"},
      {R"({"cmd": "first_person", "yaw": "90"})", "yaw is a number of degrees"},
      {R"({"pitch": 1e39})", "pitch is a number of degrees"},
      {R"({"on": 1})", "on is true or false"},
      {R"([1])", "first_person is a JSON object"},
  };
  for (const auto& c : cases) EXPECT_EQ(parsed(c.text), c.outcome) << c.text;
}

std::string changed(const Command& command, bool on_now, std::uint32_t controls,
                    bool enhanced = true, std::optional<Angles> current = Angles{0.25f, -0.5f}) {
  auto change = command.change(on_now, current, controls, enhanced);
  if (!change) return change.error();
  return std::string(change->on ? "on" : "off") + " " + json::diagnostic::number(change->turn.yaw) +
         " " + json::diagnostic::number(change->turn.pitch);
}

TEST(Command, ChangeSwitchesOrTurnsTheView) {
  const std::uint32_t field = kInField;
  const Command bare;
  const Command yaw{.yaw = 90.0f};
  // Without an on value, a command that gives no angles flips the view.
  EXPECT_EQ(changed(bare, true, field), "off 0.0 0.0");
  EXPECT_EQ(changed(bare, false, field), "on 0.0 0.0");
  // A command names the angle to end at, while the change holds the turn to get there: 90 degrees
  // is about 1.571, less the current 0.25. Pitch wasn't given, so it doesn't turn.
  EXPECT_EQ(changed(yaw, true, field),
            "on " + json::diagnostic::number(90.0f * 0.017453292f - 0.25f) + " 0.0");
  // With the view off the current angles don't count, so the full 90 degrees is turned, and giving
  // an angle also switches the view on.
  EXPECT_EQ(changed(yaw, false, field),
            "on " + json::diagnostic::number(90.0f * 0.017453292f) + " 0.0");
  // The view is already on, so this passes with no field and with the Original renderer, both of
  // which would stop a real switch.
  EXPECT_EQ(changed(Command{.on = true}, true, 0, false), "on 0.0 0.0");  // no switch asked
  EXPECT_EQ(changed(bare, false, field, false),
            "the Original renderer shows the console's picture: there is no first-person view to "
            "look around in");
  EXPECT_EQ(changed(bare, false, field | kMenuScreen),
            "the field's menu has the screen: close it first");
  EXPECT_EQ(changed(bare, false, 0),
            "first-person inspection looks around a field: there is none now");
  EXPECT_EQ(changed(Command{.on = false, .pitch = 1}, false, field),
            "the first-person view is off: turn it on to look around");
  // The turn is refused, not kept for later, so the command has to be sent again after the menu
  // closes.
  EXPECT_EQ(changed(yaw, true, field | kMenuScreen),
            "the field's menu has the screen: the view turns once it closes");
}

// 0.5 radians is 28.6479 degrees, written as 28.648. With the view off, look is null even when
// angles are passed in.
TEST(Reply, AnglesInDegreesToThreeDecimals) {
  EXPECT_EQ(json::write_compact(reply(true, Angles{0.5f, -0.1f})),
            R"({"first_person":true,"look":{"pitch":-5.73,"yaw":28.648}})");
  EXPECT_EQ(json::write_compact(reply(true, std::nullopt)), R"({"first_person":true,"look":null})");
  EXPECT_EQ(json::write_compact(reply(false, Angles{0.5f, 0})),
            R"({"first_person":false,"look":null})");
}

// Two thresholds keep a stick resting near one of them from turning again and again. 0.7 turns
// once, 0.3 is still too far out to arm the next turn, and 0.29 arms it, so -0.8 turns the other
// way.
TEST(SnapTurn, TurnsOncePastTheThresholdAndAgainOnlyAfterComingBack) {
  constexpr float kTurn = std::numbers::pi_v<float> / 6;
  const struct {
    float x;
    float turn;
  } frames[] = {
      {0.69f, 0},
      {0.7f, kTurn},
      {1, 0},
      {0.3f, 0},
      {0.29f, 0},
      {-0.8f, -kTurn},
      {-0.31f, 0},
      {-1, 0},
      {0.1f, 0},
      {0.7f, kTurn},
      {std::numeric_limits<float>::quiet_NaN(), 0},
  };
  // One object runs through the frames, so a row's result depends on the rows above it, and
  // reordering them changes the expected turns.
  SnapTurn snap;
  for (std::size_t k = 0; k < std::size(frames); ++k)
    EXPECT_EQ(snap.update(frames[k].x), frames[k].turn) << "frame " << k;
}

TEST(Turns, TheFieldsMenuOnTheScreenStopsTurning) {
  EXPECT_TRUE(turns(kInField));
  EXPECT_FALSE(turns(kInField | kMenuScreen));
}

}  // namespace
}  // namespace qel_settings::look
