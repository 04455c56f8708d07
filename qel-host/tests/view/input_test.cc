// The view's input as event scripts: keys, the wheel, mouse buttons and fingers pushed through
// SDL's queue, gamepads as SDL's virtual joysticks.

#include "view/view_fixture.h"

namespace qel_host::view {
namespace {

using qel_core::action::GameAction;
using qel_settings::SettingChange;

constexpr std::uint16_t kNoButtons = 0;

// A value-initialized PadContext handed to each pad_buttons call below, so a change in the pad
// word comes from the scripted input and not from a change of context.
PadContext walking() { return {}; }

TEST_F(ViewTest, EscapeClosesTheQuitConfirmationFirstThenThePanel) {
  view_->set_panel_visible(true);
  // With both the confirmation and the panel open, one press of Escape closes only the upper
  // layer. The panel must survive the first press and go with the second.
  panel().quit_confirmation_open = true;
  key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, true);
  key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, false);
  EXPECT_TRUE(view_->panel_visible());
  EXPECT_FALSE(panel().quit_confirmation_open);
  key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, true);
  EXPECT_FALSE(view_->panel_visible());
  // Escape on a hidden panel opens it, and never reaches the game.
  key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, true);
  // No release was sent between this press and the one that closed the panel, so each key-down
  // pushed here acts without waiting for a key-up.
  EXPECT_TRUE(view_->panel_visible());
}

TEST_F(ViewTest, BackAndStartToggleThePanelOnceAndBackAloneStaysFromTheGame) {
  SDL_Joystick* pad = attach_pad();
  press(pad, SDL_CONTROLLER_BUTTON_BACK, true);
  view_->update_app(&*window_, nullptr);
  EXPECT_FALSE(view_->panel_visible());
  press(pad, SDL_CONTROLLER_BUTTON_START, true);
  view_->update_app(&*window_, nullptr);
  EXPECT_TRUE(view_->panel_visible());
  // Both buttons stay down over these turns. A toggle that looked only at the held state would
  // flip the panel on each turn, and after the first extra turn it would be hidden.
  for (int turn = 0; turn < 3; turn++) {
    view_->update_app(&*window_, nullptr);
    EXPECT_TRUE(view_->panel_visible()) << "held together they toggle once";
  }

  // Close it again, then let go of Start: Back alone reaches neither the game nor a shortcut.
  press(pad, SDL_CONTROLLER_BUTTON_START, false);
  press(pad, SDL_CONTROLLER_BUTTON_BACK, false);
  // This turn runs with both buttons up and ends the first hold. Since one hold toggles once, the
  // pair pressed next needs it to count as a new chord and close the panel.
  view_->update_app(&*window_, nullptr);
  press(pad, SDL_CONTROLLER_BUTTON_BACK, true);
  press(pad, SDL_CONTROLLER_BUTTON_START, true);
  view_->update_app(&*window_, nullptr);
  EXPECT_FALSE(view_->panel_visible());
  press(pad, SDL_CONTROLLER_BUTTON_START, false);
  view_->update_app(&*window_, nullptr);
  // Back is still down from the chord here, so the word must stay empty, although the same button
  // alone gives Select at the end of the test once it has been let go and pressed anew.
  EXPECT_EQ(view_->pad_buttons(walking(), nullptr), kNoButtons);
  EXPECT_TRUE(view_->app_requests().empty());

  // Once both are let go, Back alone is the game's Select.
  press(pad, SDL_CONTROLLER_BUTTON_BACK, false);
  view_->update_app(&*window_, nullptr);
  // The returned word is dropped. The call completes a turn with nothing held, before the press
  // that must count as the game's own.
  view_->pad_buttons(walking(), nullptr);
  press(pad, SDL_CONTROLLER_BUTTON_BACK, true);
  view_->update_app(&*window_, nullptr);
  EXPECT_EQ(view_->pad_buttons(walking(), nullptr), qel_core::action::button(GameAction::Select));
}

TEST_F(ViewTest, ThePressThatClosesThePanelDoesNotReachTheGame) {
  SDL_Joystick* pad = attach_pad();
  view_->set_panel_visible(true);
  panel().close_on_gamepad = true;
  press(pad, SDL_CONTROLLER_BUTTON_A, true);
  view_->update_app(&*window_, nullptr);
  EXPECT_FALSE(view_->panel_visible());
  EXPECT_EQ(panel().gamepad_calls, 1u);
  EXPECT_EQ(view_->pad_buttons(walking(), nullptr), kNoButtons);
  view_->update_app(&*window_, nullptr);
  EXPECT_EQ(view_->pad_buttons(walking(), nullptr), kNoButtons) << "held on, still kept back";
  press(pad, SDL_CONTROLLER_BUTTON_A, false);
  view_->update_app(&*window_, nullptr);
  // A turn with A up, its word unused, ends the hold that was kept back. The next press of the
  // same button then reaches the game as Confirm.
  view_->pad_buttons(walking(), nullptr);
  press(pad, SDL_CONTROLLER_BUTTON_A, true);
  view_->update_app(&*window_, nullptr);
  EXPECT_EQ(view_->pad_buttons(walking(), nullptr), qel_core::action::button(GameAction::Confirm));
}

TEST_F(ViewTest, AShortcutKeyDoesNotFireWhileAPanelTextFieldHasFocus) {
  view_->set_panel_visible(true);
  panel().text_focused = true;
  key(SDLK_F5, SDL_SCANCODE_F5, true);  // SaveState
  view_->update_app(&*window_, nullptr);
  // With a null game, a save shortcut that fires leaves "No game session." on the panel and one
  // notice on the overlay, as the second half shows. An empty error and no notice therefore mean
  // that the key did not fire.
  EXPECT_EQ(panel().props.error, "");
  EXPECT_TRUE(overlay().state_notices.empty());

  panel().text_focused = false;
  // F5 is let go, and a turn is run, before it is pressed again: the press made while the text
  // field had focus must not be the one that fires once focus is gone.
  key(SDLK_F5, SDL_SCANCODE_F5, false);
  view_->update_app(&*window_, nullptr);
  key(SDLK_F5, SDL_SCANCODE_F5, true);
  view_->update_app(&*window_, nullptr);
  EXPECT_EQ(panel().props.error, "No game session.");
  ASSERT_EQ(overlay().state_notices.size(), 1u);
  EXPECT_EQ(overlay().state_notices[0],
            (StandInOverlay::StateNotice{true, std::string("No game session.")}));
}

TEST_F(ViewTest, WheelNotchesOfPointFourAndPointSevenMakeOneZoomStep) {
  ASSERT_EQ(settings().graphics.zoom_out, 100);
  wheel(-0.4f);
  EXPECT_EQ(settings().graphics.zoom_out, 100);
  // Scrolling down zooms out, and fractions add up: 0.4 + 0.7 = 1.1 notches, which is one whole
  // step of 25 (100 to 125) with 0.1 kept for the next notch.
  wheel(-0.7f);
  EXPECT_EQ(settings().graphics.zoom_out, 125);
  EXPECT_NEAR(view_->zoom_remainder(), 0.1f, 1e-5);
  // A hundred steps of 25 would go far beyond the range, so this and the call below check the
  // limits: zoom_out stops at 500 going up and at 100 going down.
  view_->zoom(100);
  EXPECT_EQ(settings().graphics.zoom_out, 500);
  view_->zoom(-100);
  EXPECT_EQ(settings().graphics.zoom_out, 100);
  // The zoom already stands at its lower limit of 100, so one more step down leaves the value as
  // it is. The revision shows that no settings change was applied, which comparing the value alone
  // could not.
  const auto revision = settings_->revision();
  view_->zoom(-1);
  EXPECT_EQ(settings_->revision(), revision) << "an unchanged zoom applies nothing";
}

TEST_F(ViewTest, TheRightStickZoomsAtOnceThen400MsLaterThen150MsAfterEachStep) {
  SDL_Joystick* pad = attach_pad();
  // A turn of the main loop at `ms` since the view was made: the zoom after it.
  const auto turn_at = [&](int ms) {
    // The clock moves before the turn runs, so the view judges the stick against this time. The
    // caller tilts the stick first, which makes each row one turn with its stick position already
    // in place.
    time_ = std::chrono::milliseconds(ms);
    view_->update_app(&*window_, nullptr);
    view_->pad_buttons(walking(), nullptr);
    return settings().graphics.zoom_out;
  };
  struct Turn {
    int ms;
    Sint16 stick;  // the right stick's vertical axis, down positive
    std::uint16_t zoom;
  };
  // Each step is 25. The first comes at once, the second at 400 and the third at 550. The fourth
  // falls due at 700 but is taken at 710, so the fifth comes at 710 + 150 = 860; counted from 700
  // it would already show at 850, which the row at 859 rules out. Reversing at 902 steps back at
  // once and starts a new 400 ms wait, to 1302.
  const Turn turns[] = {
      {0, 32767, 125},
      {399, 32767, 125},
      {400, 32767, 150},
      {549, 32767, 150},
      {550, 32767, 175},
      // A late turn: the next step counts from it, not from when the step fell due.
      {710, 32767, 200},
      {859, 32767, 200},
      {860, 32767, 225},
      // Let go, the same direction again zooms at once; a new direction too.
      {900, 0, 225},
      {901, 32767, 250},
      {902, -32768, 225},
      {1301, -32768, 225},
      {1302, -32768, 200},
  };
  for (const Turn& turn : turns) {
    tilt(pad, SDL_CONTROLLER_AXIS_RIGHTY, turn.stick);
    EXPECT_EQ(turn_at(turn.ms), turn.zoom) << "at " << turn.ms << " ms";
  }
}

TEST_F(ViewTest, OnlyAQuickStillFingerOnThePictureIsATap) {
  // The whole window is the picture; the middle is on no control and off the stick's half.
  view_->deck().arrange(1280, 800, {0, 0, 1280, 800}, 1, {});
  touch(SDL_FINGERDOWN, 1, 0.5f, 0.5f);
  touch(SDL_FINGERUP, 1, 0.5f, 0.5f);
  ASSERT_EQ(view_->taps().size(), 1u);
  // Finger positions are fractions of the window, while a tap is recorded in window pixels: 0.5 of
  // 1280 and 0.5 of 800.
  EXPECT_EQ(view_->taps()[0], (std::pair{640.0f, 400.0f}));

  // Held 0.35 s is still a tap; 0.351 s is not.
  touch(SDL_FINGERDOWN, 2, 0.5f, 0.5f);
  pass(std::chrono::milliseconds(350));
  touch(SDL_FINGERUP, 2, 0.5f, 0.5f);
  EXPECT_EQ(view_->taps().size(), 2u) << "lifted after 0.35 s";
  touch(SDL_FINGERDOWN, 5, 0.5f, 0.5f);
  pass(std::chrono::milliseconds(351));
  touch(SDL_FINGERUP, 5, 0.5f, 0.5f);
  EXPECT_EQ(view_->taps().size(), 2u) << "lifted after 0.351 s";

  touch(SDL_FINGERDOWN, 3, 0.5f, 0.5f);
  // The cancel is handed straight to the view instead of going through SDL's queue. No time has
  // passed and the finger has not moved, so only the cancelling can keep it from being a tap.
  view_->finger(FingerKind::Cancelled, 3, 0.5f, 0.5f);
  EXPECT_EQ(view_->taps().size(), 2u) << "cancelled";

  touch(SDL_FINGERDOWN, 4, 0.5f, 0.5f);
  // The move is 0.02 of 1280, or 25.6 pixels, beyond the 14 allowed. The time is unchanged, so
  // distance alone decides.
  touch(SDL_FINGERMOTION, 4, 0.52f, 0.5f);
  touch(SDL_FINGERUP, 4, 0.52f, 0.5f);
  EXPECT_EQ(view_->taps().size(), 2u) << "moved more than 14 pixels";
}

TEST_F(ViewTest, TheCursorHidesThreeSecondsAfterTheMouseLastMovedOrPressed) {
  const auto motion = [&](Uint32 mouse) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = SDL_GetWindowID(window_->sdl_window());
    // SDL marks mouse events it makes from touches with SDL_TOUCH_MOUSEID in this field, which is
    // how a finger's motion can be told from a real mouse's.
    event.motion.which = mouse;
    event.motion.x = 10;
    push(event);
  };
  // What each turn of the main loop at `ms` since the view was made leaves the cursor.
  const auto hidden_at = [&](int ms) {
    time_ = std::chrono::milliseconds(ms);
    view_->update_app(&*window_, nullptr);
    return view_->cursor_hidden();
  };
  EXPECT_FALSE(hidden_at(2999));
  EXPECT_TRUE(hidden_at(3000));
  // The clock is set before the event is pushed, so the motion counts as happening at 3500 and the
  // cursor is due to hide at 6500, not a millisecond earlier.
  time_ = std::chrono::milliseconds(3500);
  motion(0);
  EXPECT_FALSE(hidden_at(3500));
  EXPECT_FALSE(hidden_at(6499));
  // A finger's mouse motion is no mouse activity; a button press is.
  motion(SDL_TOUCH_MOUSEID);
  // The touch motion came with the clock at 6499. Had it counted as activity, the cursor would
  // have stayed until 9499.
  EXPECT_TRUE(hidden_at(6500));
  click(20, 20, true);
  EXPECT_FALSE(hidden_at(6500));
  EXPECT_TRUE(hidden_at(9500));
  // The panel shows the cursor, and so does the setting off.
  view_->set_panel_visible(true);
  EXPECT_FALSE(hidden_at(9500));
  view_->set_panel_visible(false);
  // Closing the panel does not restart the three seconds: the last press was at 6500, so at 9500
  // the cursor hides again at once.
  EXPECT_TRUE(hidden_at(9500));
  change({SettingChange::HideIdleCursor{false}});
  EXPECT_FALSE(hidden_at(9500));
}

TEST_F(ViewTest, AClickOutsideThePictureClearsThePointer) {
  view_->set_game_image(gpu(), 320, 240, stripes(320, 240));
  render_window();
  click(640, 400, true);
  ASSERT_TRUE(view_->player_input().pointer);
  // The pointer is kept in the picture's own pixels: the middle of the 1280 wide window is column
  // 160 of 320.
  EXPECT_NEAR(view_->player_input().pointer->first, 160, 0.2);
  EXPECT_EQ(view_->player_input().mouse.held_buttons, 1);
  click(640, 400, false);
  // Cleared by hand, so that finding it set below proves the click outside the picture counted as
  // a move, even though it left no position.
  view_->player_input().pointer_moved = false;
  click(50, 400, true);
  EXPECT_EQ(view_->player_input().pointer, std::nullopt);
  EXPECT_TRUE(view_->player_input().pointer_moved);
  click(50, 400, false);
  click(50, 400, true, SDL_BUTTON_RIGHT);
  // held_buttons is a mask with 1 for left and 2 for right. The left button was released first, so
  // only the right one remains, and it is recorded although the click lies outside the picture.
  EXPECT_EQ(view_->player_input().mouse.held_buttons, 2);
}

TEST_F(ViewTest, ScancodesOf512AndAboveAreNeverRecorded) {
  // An Enter (the game's Start) with a scancode past SDL's table: no key set takes it.
  EXPECT_NO_THROW(key(SDLK_RETURN, static_cast<SDL_Scancode>(512), true));
  EXPECT_EQ(view_->pad_buttons(walking(), nullptr), kNoButtons);
  // The same keycode with its real scancode gives Start, so it was the scancode that kept the
  // press above out of the word.
  key(SDLK_RETURN, SDL_SCANCODE_RETURN, true);
  EXPECT_EQ(view_->pad_buttons(walking(), nullptr), qel_core::action::button(GameAction::Start));
}

TEST_F(ViewTest, ControlLettersReachThePanelWrappedInAControlPress) {
  view_->set_panel_visible(true);
  // No Ctrl key event comes before these two; they carry only the modifier flag. The Control press
  // and release around the letter's press must therefore be made up from that flag.
  key(SDLK_a, SDL_SCANCODE_A, true, KMOD_LCTRL);
  key(SDLK_a, SDL_SCANCODE_A, false, KMOD_LCTRL);
  key(SDLK_LCTRL, SDL_SCANCODE_LCTRL, true);
  key(SDLK_x, SDL_SCANCODE_X, true);  // printable text comes as text input
  const std::vector<PanelKeyEvent> expected{
      {KeyKind::Press, PanelKey::Control},   {KeyKind::Press, std::string("a")},
      {KeyKind::Release, PanelKey::Control}, {KeyKind::Release, std::string("a")},
      {KeyKind::Press, PanelKey::Control},
  };
  EXPECT_EQ(panel().key_events, expected);
}

TEST_F(ViewTest, TextInputReachesThePanelCharacterByCharacter) {
  view_->set_panel_visible(true);
  SDL_Event event{};
  event.type = SDL_TEXTINPUT;
  // The byte 0xff can never occur in UTF-8, so it must arrive as U+FFFD instead of spoiling the
  // text, while the two bytes of é arrive as one character. Each character gives a press and a
  // release.
  std::snprintf(event.text.text, sizeof event.text.text, "é\xff");
  push(event);
  const std::vector<PanelKeyEvent> expected{
      {KeyKind::Press, std::string("é")},
      {KeyKind::Release, std::string("é")},
      {KeyKind::Press, std::string("\uFFFD")},
      {KeyKind::Release, std::string("\uFFFD")},
  };
  EXPECT_EQ(panel().key_events, expected);
}

TEST_F(ViewTest, LosingFocusForgetsHeldInputAndReleasesAHeldRewind) {
  key(SDLK_r, SDL_SCANCODE_R, true);
  // This turn sees R held while the window still has focus, so there is a rewind for the loss of
  // focus to end.
  view_->update_app(&*window_, nullptr);
  view_->player_input().mouse.held_buttons = 1;
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  event.window.windowID = SDL_GetWindowID(window_->sdl_window());
  push(event);
  EXPECT_FALSE(view_->app_input().focused());
  ASSERT_FALSE(view_->app_requests().empty());
  // Only the newest request is checked, since holding R may already have queued others. No key-up
  // for R was pushed, so the release comes from losing focus.
  EXPECT_EQ(view_->app_requests().back(), AppRequest{AppRequest::Rewind{false}});
  EXPECT_EQ(view_->player_input().mouse.held_buttons, 0);
  EXPECT_GE(panel().pointer_cancels, 1u);
  EXPECT_EQ(view_->pad_buttons(walking(), nullptr), kNoButtons);
}

}  // namespace
}  // namespace qel_host::view

namespace qel_host::view {
namespace {

// An angle that is not given is left out of the command instead of being sent as zero. The
// difference matters: a command with neither angle acts as a switch.
qel_core::json::Value first_person(std::optional<float> yaw, std::optional<float> pitch) {
  qel_core::json::Value command = qel_core::json::Value::object();
  command["cmd"] = "first_person";
  if (yaw) command["yaw"] = *yaw;
  if (pitch) command["pitch"] = *pitch;
  return command;
}

TEST_F(ViewTest, TheFirstPersonCommandTurnsTheViewAndKeepsThePitchInItsRange) {
  constexpr std::uint32_t kInField = qel_settings::look::kInField;
  auto reply = view_->first_person_command(first_person(90, std::nullopt), kInField);
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_TRUE(view_->game_view().first_person());
  // The command takes degrees and the view keeps radians: 90 degrees is 1.5707964.
  EXPECT_NEAR(view_->game_view().angles().yaw, 1.5707964f, 1e-5);
  reply = view_->first_person_command(first_person(std::nullopt, 100), kInField);
  ASSERT_TRUE(reply) << reply.error();
  // 100 degrees would be about 1.745 radians, so the pitch stops at its limit of 1.396, which can
  // be compared exactly because it is the limit itself.
  EXPECT_EQ(view_->game_view().angles().pitch, 1.396f);
  reply = view_->first_person_command(first_person(450, std::nullopt), kInField);
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_NEAR(view_->game_view().angles().yaw, 1.5707964f, 1e-4) << "reduced by a whole turn";

  // A bare command switches it off; the Original renderer refuses to switch it on.
  ASSERT_TRUE(view_->first_person_command(first_person(std::nullopt, std::nullopt), kInField));
  EXPECT_FALSE(view_->game_view().first_person());
  auto graphics = settings().graphics;
  graphics.renderer = qel_settings::graphics::Renderer::Original;
  change({qel_settings::SettingChange::Graphics{graphics}});
  // First person is off at this point, so a bare command would switch it on. With the Original
  // renderer the command fails and the state stays off.
  EXPECT_FALSE(view_->first_person_command(first_person(std::nullopt, std::nullopt), kInField));
  EXPECT_FALSE(view_->game_view().first_person());
  EXPECT_EQ(view_->achievements_command(first_person(std::nullopt, std::nullopt)), std::nullopt);
}

}  // namespace
}  // namespace qel_host::view
