// Headset play's controls over scripted input samples: the gamepad the controllers make, the
// panel's chord and menu button, focus, the pause, the first-person look, the zoom stick and the
// panel pointer, against the view and panel stand-ins and a settings service in memory.

#include "qel_headset/controls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "qel_settings/service.h"

namespace qel_headset {
namespace {

namespace lk = qel_settings::look;
using qel_xr::input::InputState;
using K = view::PanelPointerEvent::Kind;

constexpr float kPi = std::numbers::pi_v<float>;
// R3 is set by hand on a Gamepad in the tests below, since the controller inputs in the first test
// reach only buttons 0 to 9.
constexpr std::size_t kSouth = 0, kR3 = 11;

// The chord that opens the panel, as controller input: index 0 is the left controller and 1 the
// right, and gamepad() turns the two clicks into buttons 9 and 8.
InputState both_sticks_clicked(bool clicked) {
  InputState in;
  in.controllers[0].thumbstick_click = clicked;
  in.controllers[1].thumbstick_click = clicked;
  return in;
}

// Compares the whole button array for each input, so an input that also sets a second button fails
// as surely as one that sets the wrong one.
TEST(Gamepad, EachControllerInputLandsOnItsButton) {
  using Set = void (*)(InputState&);
  const struct {
    const char* what;
    Set set;
    std::size_t button;
  } cases[] = {
      {"A", [](InputState& s) { s.controllers[1].primary = true; }, 0},
      {"B", [](InputState& s) { s.controllers[1].secondary = true; }, 1},
      {"X", [](InputState& s) { s.controllers[0].primary = true; }, 2},
      {"Y", [](InputState& s) { s.controllers[0].secondary = true; }, 3},
      {"left trigger", [](InputState& s) { s.controllers[0].trigger = 0.51f; }, 4},
      {"right trigger", [](InputState& s) { s.controllers[1].trigger = 0.51f; }, 5},
      {"left grip", [](InputState& s) { s.controllers[0].squeezed = true; }, 6},
      {"right grip", [](InputState& s) { s.controllers[1].squeezed = true; }, 7},
      {"right stick click", [](InputState& s) { s.controllers[1].thumbstick_click = true; }, 8},
      {"left stick click", [](InputState& s) { s.controllers[0].thumbstick_click = true; }, 9},
  };
  for (const auto& c : cases) {
    InputState in;
    c.set(in);
    std::array<bool, 16> want{};
    want[c.button] = true;
    EXPECT_EQ(gamepad(in).buttons, want) << c.what;
  }
  // A trigger counts only above one half: 0.51 presses in the table, exactly 0.5 does not.
  InputState half;
  half.controllers[0].trigger = 0.5f;
  half.controllers[1].menu = true;  // the menu button is the panel's, not the game's
  EXPECT_EQ(gamepad(half).buttons, (std::array<bool, 16>{}));
}

// The axes are left x, left y, right x, right y. Controllers report up as positive and the gamepad
// down, so a left y of 0.5 becomes -0.5.
TEST(Gamepad, SticksGrowDownwardAndTheScriptAddsItsBitsAndStick) {
  InputState in;
  in.controllers[0].thumbstick = {0.25f, 0.5f};
  in.controllers[1].thumbstick = {0.75f, -0.5f};
  in.controllers[1].primary = true;
  const Gamepad pad = gamepad(in);
  EXPECT_EQ(pad.axes, (std::array<float, 4>{0.25f, -0.5f, 0.75f, 0.5f}));

  // Up, Down and Right only scripted pads set; the stick's sums stay within -1..1.
  const Gamepad scripted = gamepad(in, 1u << 12 | 1u << 13 | 1u << 15 | 1, {0.5f, -1});
  // Bit k of the script sets button k. Bit 0 meets the A button already held, which must stay one
  // press. The scripted stick joins the right one before the limit: x is 0.75 + 0.5 = 1.25 and y,
  // turned downward, 0.5 + 1 = 1.5, both cut to 1.
  std::array<bool, 16> want{};
  want[0] = want[12] = want[13] = want[15] = true;
  EXPECT_EQ(scripted.buttons, want);
  EXPECT_EQ(scripted.axes, (std::array<float, 4>{0.25f, -0.5f, 1, 1}));
}

// A flip comes from the change to pressed, not from the held state, so the rows only make sense in
// order.
TEST(PanelFlip, BothSticksOpenOnceHoldAndCloseOnTheNextClick) {
  const struct {
    bool clicked;
    bool menu;
    bool flips;
  } frames[] = {
      {true, false, true},                           // both clicked: opens
      {true, false, false},                          // held: stays
      {true, false, false},  {false, false, false},  // released
      {true, false, true},                           // clicked again: closes
      {false, false, false}, {true, true, true},   // the menu button in the chord's frame: one flip
      {false, true, false},                        // the menu held
      {false, false, false}, {false, true, true},  // the menu's own press
  };
  // One Controls for all frames, because it carries what was held in the frame before.
  Controls controls;
  for (std::size_t k = 0; k < std::size(frames); ++k) {
    const Gamepad pad = gamepad(both_sticks_clicked(frames[k].clicked));
    EXPECT_EQ(panel_flip(controls, pad, frames[k].menu), frames[k].flips) << "frame " << k;
  }
}

// A button that took part in the chord stays withheld until it is itself let go, even after the
// other one is released. Otherwise letting go of the two sticks in different frames would send the
// game a stray press.
TEST(PanelFlip, TheChordsButtonsAreWithheldFromTheGameWhileHeld) {
  Controls controls;
  qel_settings::Settings settings;
  qel_settings::player::PlayerInput player;
  InputState in = both_sticks_clicked(true);
  // A is no part of the chord, so it shows that the other buttons still get through.
  in.controllers[1].primary = true;
  ASSERT_TRUE(panel_flip(controls, gamepad(in), false));
  in.controllers[0].thumbstick_click = false;  // Start let go, Back still held
  const Gamepad pad = gamepad(in);
  // panel_flip runs each frame before game_input, since it updates the button state in the
  // Controls that game_input then reads.
  ASSERT_FALSE(panel_flip(controls, pad, false));
  game_input(player, controls, pad, settings, true, false);
  EXPECT_EQ(player.held.gamepad, 1u) << "South reaches the game, Back does not";
}

// Walks through focus kept, lost and regained with one Controls. Only the loss may cancel the
// panel's pointer, so the count stays at one to the end.
TEST(Focus, LosingItDropsThePointersAndKeepsTheChordFromFiring) {
  Controls controls;
  PanelPointer pointer;
  view::StandInPanel panel{880, 1120, 2};
  // A press planted directly, without a hand step, so that there is something for the loss of
  // focus to drop.
  pointer.hand.press = qel_assist::headset::PanelPointer::Press{{}, 0.5f, 0.5f};
  EXPECT_TRUE(focus(controls, true, panel, pointer).empty()) << "focused from the start";
  EXPECT_TRUE(focus(controls, false, panel, pointer).empty());
  EXPECT_EQ(panel.pointer_cancels, 1u);
  EXPECT_FALSE(pointer.hand.press) << "the hand pointer is forgotten";
  // The sticks go down while focus is away. This frame must neither flip the panel nor record the
  // sticks as held, or the check after focus returns would see no new press.
  EXPECT_FALSE(panel_flip(controls, gamepad(both_sticks_clicked(true)), false));
  EXPECT_TRUE(focus(controls, true, panel, pointer).empty());
  EXPECT_EQ(panel.pointer_cancels, 1u) << "gaining focus cancels nothing";
  EXPECT_TRUE(panel_flip(controls, gamepad(both_sticks_clicked(true)), false))
      << "the held sticks count again once focused";
}

// A scripted pause and the player's own pause hold whatever else is set. The panel's pause holds
// only while not rewinding, so the last three rows rewind with the panel's pause on: alone it
// gives way, with either of the others the game stays paused.
TEST(HeldPaused, ThePanelPauseGivesWayToRewinding) {
  const struct {
    bool scripted, player, panel, rewinding, paused;
  } cases[] = {
      {false, false, false, false, false}, {true, false, false, false, true},
      {false, true, false, false, true},   {false, false, true, false, true},
      {false, false, true, true, false},   {false, true, true, true, true},
      {true, false, true, true, true},
  };
  for (const auto& c : cases) {
    qel_assist::headset::Headset headset;
    headset.paused = c.player;
    headset.pause_for_panel = c.panel;
    EXPECT_EQ(held_paused(c.scripted, headset, c.rewinding), c.paused)
        << c.scripted << c.player << c.panel << c.rewinding;
  }
}

// Keeps the controls, the view and the clock from step to step, since presses and snap turns are
// recognised by comparing with earlier frames.
class Looking : public ::testing::Test {
 protected:
  // One frame of looking, 16 later than the last. By default the panel is closed, nothing is
  // requested and the enhanced renderer runs in the field, so each test names only what differs.
  Looked step(const Gamepad& pad, bool panel_shown = false, bool requested = false,
              bool ostravel = true) {
    return look(controls_, view_, pad, panel_shown, requested, lk::kInField, ostravel,
                qel_core::context::Walk{}, now_ += 16);
  }
  static Gamepad r3(bool held) {
    Gamepad pad;
    pad.buttons[kR3] = held;
    return pad;
  }

  Controls controls_;
  view::StandInGameView view_;
  double now_ = 0;
};

// The stick's toggle is ignored in silence, but a request gets an answer even when it is refused.
TEST_F(Looking, TheOriginalRenderersToggleDoesNothingButTheRequestIsAnswered) {
  step(r3(true), false, false, false);
  EXPECT_FALSE(view_.on);
  // Releases R3, so that the request below is the only cause of a toggle and the later press
  // counts as new.
  step(r3(false), false, false, false);
  const Looked asked = step(r3(false), false, true, false);
  // toggled has two layers: the outer one says a request was answered, the inner one whether it
  // succeeded. The first is asserted before the second is read.
  ASSERT_TRUE(asked.toggled);
  ASSERT_FALSE(*asked.toggled);
  EXPECT_EQ(asked.toggled->error(),
            "the Original renderer shows the console's picture: there is no first-person view "
            "to look around in");
  EXPECT_FALSE(view_.on);

  step(r3(true));
  EXPECT_TRUE(view_.on) << "the enhanced renderer's toggle flips the view";
  // R3 is up here, so the view can only have gone back off through the request.
  const Looked off = step(r3(false), false, true);
  ASSERT_TRUE(off.toggled && *off.toggled);
  EXPECT_FALSE(view_.on) << "the request toggles it back";
}

// A press made while the panel is shown is still recorded as held, so it does not take effect late
// when the panel closes.
TEST_F(Looking, TheShownPanelRestsTheToggleAndShowsDialogue) {
  // Hidden beforehand, so that the step has to bring the dialogue back for the check to pass.
  view_.hidden = true;
  step(r3(true), true);
  EXPECT_FALSE(view_.on);
  EXPECT_FALSE(view_.hidden);
  // R3 still held when the panel closes is no new press.
  step(r3(true));
  EXPECT_FALSE(view_.on);
}

// A snap turn is a sixth of pi, or 30 degrees. It fires when the stick passes its threshold and
// then waits until the stick comes back near the centre.
TEST_F(Looking, SnapTurningTurnsOnceAStickPassesAndNotInTheMenu) {
  view_.on = true;
  Gamepad pad;
  pad.axes[2] = 1;
  // Five frames at full deflection still make one turn.
  for (int k = 0; k < 5; ++k) step(pad);
  EXPECT_FLOAT_EQ(view_.look.yaw, kPi / 6);
  // 0.2 is near enough to the centre to allow the next turn. The push to -0.9 then turns the other
  // way and brings the yaw back to 0.
  pad.axes[2] = 0.2f;
  step(pad);
  pad.axes[2] = -0.9f;
  step(pad);
  EXPECT_NEAR(view_.look.yaw, 0, 1e-6);
  // Centred first, so that only the menu flag can be what stops the turn below.
  pad.axes[2] = 0;
  step(pad);
  pad.axes[2] = 1;
  // Called directly because step() passes the field flag alone.
  look(controls_, view_, pad, false, false, lk::kInField | lk::kMenuScreen, true,
       qel_core::context::Walk{}, 0);
  EXPECT_NEAR(view_.look.yaw, 0, 1e-6) << "the field's menu holds the view";
}

// The same pad is tried three times, with only focus and the panel changing.
TEST(GameInput, NothingIsHeldWithThePanelShownOrFocusLost) {
  Controls controls;
  qel_settings::Settings settings;
  Gamepad pad;
  pad.buttons[kSouth] = true;
  pad.axes[0] = 1;
  panel_flip(controls, pad, false);  // the application input counts the buttons first
  const struct {
    bool focused, panel;
    // Bit 0 is South. Bit 19 comes from the left stick pushed right, as directions of the sticks
    // have bits above the sixteen buttons.
    std::uint32_t held;
  } cases[] = {{true, false, 1u | 1u << 19}, {true, true, 0}, {false, false, 0}};
  for (const auto& c : cases) {
    qel_settings::player::PlayerInput player;
    // A pulse waiting beforehand shows that the input is emptied of pulses too, not just of held
    // buttons. In the allowed case it must survive.
    player.pulses.emplace_back(qel_settings::bindings::ActionSet{});
    game_input(player, controls, pad, settings, c.focused, c.panel);
    EXPECT_EQ(player.held.gamepad, c.held) << c.focused << c.panel;
    EXPECT_EQ(player.pulses.empty(), c.held == 0) << "cleared whole";
  }
}

// The first step comes at once, the second after 400 and the rest every 150, each adding 25.
TEST(Zoom, TheStickHeldDownStepsFromOneHundredToFiveHundred) {
  auto settings =
      qel_settings::SettingsService::with_defaults(std::make_unique<qel_settings::MemoryStore>());
  ASSERT_EQ(settings.settings().graphics.zoom_out, 100);
  qel_settings::player::PlayerInput player;
  // The fourth axis is the right stick's y, where 1 is fully down.
  player.gamepad(std::array<bool, 16>{}, std::array<float, 4>{0, 0, 0, 1});
  std::vector<std::pair<double, std::uint16_t>> changes;
  // Runs on to 3000 although 500 is reached at 2500, so a step past the limit, or one reported
  // without a change, would show up as an extra entry.
  for (double t = 0; t <= 3000; t += 10)
    if (const auto now = zoom(player, settings, true, t)) changes.emplace_back(t, *now);
  std::vector<std::pair<double, std::uint16_t>> want{{0, 125}, {400, 150}, {550, 175}};
  // Continues from 175 at 550: 200 at 700, 225 at 850 and so on up to 500 at 2500.
  for (std::uint16_t z = 200; z <= 500; z += 25) want.emplace_back(want.back().first + 150, z);
  EXPECT_EQ(changes, want);
  EXPECT_EQ(settings.settings().graphics.zoom_out, 500);

  // Not allowed (panel, focus, first person): no step and the repeat starts again.
  player.gamepad(std::array<bool, 16>{}, std::array<float, 4>{0, 0, 0, -1});
  EXPECT_EQ(zoom(player, settings, false, 4000), std::nullopt);
  // The stick is held up throughout. The refused call ended the earlier repeat, so this one steps
  // at once from 500 to 475, and the call 10 later has to wait again.
  EXPECT_EQ(zoom(player, settings, true, 4010), 475);
  EXPECT_EQ(zoom(player, settings, true, 4020), std::nullopt);
}

// A panel 0.88 m by 1.12 m facing +z, centred 1 m in front of the origin at head height.
qel_assist::headset::Quad panel_quad() { return {{}, {0, 1.5f, -1}, 0.88f, 1.12f}; }

// An aim from the origin at head height toward a panel point (u, v).
qel_xr::math::Pose aim_at(float u, float v) {
  // u runs right and v down, both from 0 to 1, over the same size and distance as panel_quad. Eye
  // and panel centre share the height 1.5, so it drops out: (0.25, 0.75) gives {-0.22, -0.28, -1}.
  const qel_assist::Vec3 to{(u - 0.5f) * 0.88f, (0.5f - v) * 1.12f, -1};
  const qel_assist::Vec3 d = qel_assist::normalize_or_zero(to);
  // The shortest turn from -z to d.
  const qel_assist::Vec3 axis = qel_assist::cross({0, 0, -1}, d);
  // The target is ahead of the eye, so the dot product is positive and w is above 1. That keeps n
  // from being zero, and no case for a target behind is needed.
  const float w = 1 + qel_assist::dot({0, 0, -1}, d);
  const float n = std::sqrt(qel_assist::dot(axis, axis) + w * w);
  qel_xr::math::Pose pose;
  pose.orientation = {axis.x / n, axis.y / n, axis.z / n, w / n};
  pose.position = {0, 1.5f, 0};
  return pose;
}

TEST(PanelPointer, TheRayMeetsThePanelsPlaneOnlyAhead) {
  // A round trip: the aim built from (0.25, 0.75) has to come back as the same point.
  const auto at = PanelPointer::on_panel(aim_at(0.25f, 0.75f), panel_quad());
  ASSERT_TRUE(at);
  EXPECT_NEAR((*at)[0], 0.25f, 1e-5);
  EXPECT_NEAR((*at)[1], 0.75f, 1e-5);
  qel_xr::math::Pose along;  // looking along the plane
  // A quarter turn about y points the ray along -x, inside the panel's plane. It starts at the
  // panel's centre, yet there is no single crossing to report.
  along.orientation = {0, std::sin(kPi / 4), 0, std::cos(kPi / 4)};
  along.position = {0, 1.5f, -1};
  EXPECT_FALSE(PanelPointer::on_panel(along, panel_quad()));
  qel_xr::math::Pose behind;  // facing away
  // A half turn about y. The line through the aim would still cross the plane, but behind it,
  // which must not count.
  behind.orientation = {0, 1, 0, 0};
  EXPECT_FALSE(PanelPointer::on_panel(behind, panel_quad()));
}

// The trigger acts on its change, so holding it over two frames presses once, and a move comes
// before the press or release at the same point. Leaving the panel sends one exit, and having no
// aim after that sends nothing more.
TEST(PanelPointer, ThePadAimMovesPressesWithItsTriggerAndExits) {
  view::StandInPanel panel{880, 1120, 2};
  // Events are in logical units, the pixel size divided by this factor: 880 by 1120 becomes 440 by
  // 560, so the centre is 220, 280.
  panel.props.scale_factor = 2;
  PanelPointer pointer;
  const auto quad = panel_quad();
  const struct {
    std::optional<std::array<float, 2>> aim;
    bool trigger;
    std::vector<view::PanelPointerEvent> events;
  } frames[] = {
      {std::array{0.5f, 0.5f}, false, {{K::Moved, 220, 280}}},
      {std::array{0.25f, 0.5f}, true, {{K::Moved, 110, 280}, {K::Pressed, 110, 280}}},
      {std::array{0.25f, 0.5f}, true, {{K::Moved, 110, 280}}},
      {std::array{0.25f, 0.25f}, false, {{K::Moved, 110, 140}, {K::Released, 110, 140}}},
      {std::array{1.0f, 0.5f}, false, {{K::Exited}}},  // the right edge is off the panel
      {std::nullopt, false, {}},
      {std::array{0.5f, 0.5f}, false, {{K::Moved, 220, 280}}},
  };
  for (std::size_t k = 0; k < std::size(frames); ++k) {
    // Emptied each frame, so that the events compared are those of this update alone.
    panel.pointer_events.clear();
    std::optional<qel_xr::math::Pose> aim;
    if (frames[k].aim) aim = aim_at((*frames[k].aim)[0], (*frames[k].aim)[1]);
    pointer.update(panel, aim, frames[k].trigger, quad);
    // Asserted, because the loop below indexes both lists by the expected count.
    ASSERT_EQ(panel.pointer_events.size(), frames[k].events.size()) << "frame " << k;
    for (std::size_t e = 0; e < frames[k].events.size(); ++e) {
      EXPECT_EQ(panel.pointer_events[e].kind, frames[k].events[e].kind) << k << ":" << e;
      // The point has passed through a quaternion and a plane crossing, so it is compared with a
      // tolerance.
      EXPECT_NEAR(panel.pointer_events[e].x, frames[k].events[e].x, 1e-3) << k << ":" << e;
      EXPECT_NEAR(panel.pointer_events[e].y, frames[k].events[e].y, 1e-3) << k << ":" << e;
    }
  }
  EXPECT_TRUE(panel.pointer_touch);
}

// The pad may take over in the middle of a pinch. The panel must then get the release, or it would
// keep a press that nothing ends.
TEST(PanelPointer, AHandsHeldPressIsLetGoWhenThePadTakesOver) {
  view::StandInPanel panel{880, 1120, 2};
  panel.props.scale_factor = 2;
  PanelPointer pointer;
  const auto right = qel_assist::gesture::Hand::Right;
  // The hit is the panel's centre, and the last pair gives the two hands' pinches, with the right
  // one held.
  pointer.hand_step(panel, qel_assist::headset::QuadHit{0.5f, 0.5f, 1},
                    qel_assist::headset::PanelStart{right}, {false, true});
  ASSERT_TRUE(pointer.hand.press) << "the right hand holds its pinch";
  // Drops what the hand step sent, so that the release is the only event counted below.
  panel.pointer_events.clear();
  // There is no aim and no trigger here, so the release cannot come from the pad. It lands at 220,
  // 280, where the hand pressed.
  pointer.update(panel, std::nullopt, false, panel_quad());
  ASSERT_EQ(panel.pointer_events.size(), 1u);
  EXPECT_EQ(panel.pointer_events[0].kind, K::Released);
  EXPECT_FLOAT_EQ(panel.pointer_events[0].x, 220);
  EXPECT_FLOAT_EQ(panel.pointer_events[0].y, 280);
  EXPECT_FALSE(pointer.hand.press);
}

// asked remembers the disc already asked for, across calls. That is what lets the player close the
// panel without it opening again each frame.
TEST(DiscPrompt, ARequestAsksThePanelOnceAndAgainForAnotherDisc) {
  view::StandInPanel panel(880, 1120, 2);
  std::optional<std::uint8_t> asked;
  bool shown = false;
  disc_prompt(std::nullopt, asked, panel, shown);
  EXPECT_FALSE(panel.asked_disc);
  EXPECT_FALSE(shown);
  disc_prompt(2, asked, panel, shown);
  EXPECT_EQ(panel.asked_disc, 2);
  EXPECT_TRUE(shown);
  // Closed by the player while the request stands: it is not asked again.
  shown = false;
  panel.asked_disc.reset();
  disc_prompt(2, asked, panel, shown);
  EXPECT_FALSE(panel.asked_disc);
  EXPECT_FALSE(shown);
  // Another disc, or the same one after the request went, is asked for anew.
  disc_prompt(3, asked, panel, shown);
  EXPECT_EQ(panel.asked_disc, 3);
  EXPECT_TRUE(shown);
  // With no request standing, the remembered disc is forgotten. The panel's own record still says
  // 3 from before, so the last check reads shown instead.
  disc_prompt(std::nullopt, asked, panel, shown);
  shown = false;
  disc_prompt(3, asked, panel, shown);
  EXPECT_TRUE(shown);
}

}  // namespace
}  // namespace qel_headset
