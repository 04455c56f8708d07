// The binding capture: chords from held keys, pad captures on the poll's masks, the binding
// with its notes, and refusals.

#include "qel_ui/bridge/input_capture.h"

#include "bridge_fixture.h"
#include "qel_ui/bridge/binding_lists.h"

namespace qel_ui::bridge {
namespace input_capture_test {
namespace {

using qel_settings::controls::AppBinding;

// Bit positions matter: a game row takes the lowest set bit of a press, so South wins over East,
// East over West and West over North.
constexpr std::uint32_t kSouth = 1u << 0, kEast = 1u << 1, kWest = 1u << 2, kNorth = 1u << 3;
// Bits 16 and 22 are stick directions. A shortcut capture made up of these two alone binds
// nothing, while Back, a button, can start a chord.
constexpr std::uint32_t kBack = 1u << 8, kLeftStickUp = 1u << 16, kRightStickLeft = 1u << 22;

// The capture lives in two places: the panel holds the row being listened to and the held flag,
// and `state` holds what was collected between calls. A test opens a capture with listen, feeds
// keys or masks, then reads the stored bindings back.
class InputCapture : public BridgeHarness {
 protected:
  void SetUp() override {
    BridgeHarness::SetUp();
    bind_memory();
  }
  bool press(const std::string& key) { return listen_key(state, *panel, *cell, key, true); }
  bool release(const std::string& key) { return listen_key(state, *panel, *cell, key, false); }
  // One pad poll after the last one.
  PadStep poll(std::uint32_t mask) {
    // The step gets the mask of the poll before as well, so `previous` is stored after the call.
    // Storing it first would make both masks equal and hide each press and release.
    const PadStep step = pad_capture_step(state, *panel, *cell, mask, previous);
    previous = mask;
    return step;
  }
  // A capture that has ended resets both values, the list to 0 and the row to -1, so a half reset
  // counts as still listening.
  bool idle() const { return panel->get_listen_list() == 0 && panel->get_listen_row() == -1; }
  const AppBinding& shortcut(AppAction action) { return stored().app_bindings.at(action); }
  const qel_settings::bindings::GameBinding& play(GameAction action) {
    return stored().game_bindings.play.at(action);
  }

  CaptureState state;
  std::uint32_t previous = 0;
};

// Pressing Ctrl, S, S again, then letting go of S and Ctrl gives one binding of two keys in the
// order pressed. The repeat adds no third entry.
TEST_F(InputCapture, AChordIsTheKeysHeldTogetherCompletedWhenTheLastIsLetGo) {
  panel->listen(kShortcutList, 0);
  EXPECT_TRUE(press("ControlLeft"));
  EXPECT_TRUE(panel->get_listen_held());
  EXPECT_TRUE(press("KeyS"));
  EXPECT_TRUE(press("KeyS")) << "a repeat";
  EXPECT_TRUE(release("KeyS"));
  EXPECT_FALSE(idle()) << "Ctrl is still held";
  EXPECT_TRUE(release("ControlLeft"));
  EXPECT_TRUE(idle());
  EXPECT_FALSE(panel->get_listen_held());
  // A shortcut's keyboard chord is replaced as a whole: the F5 it starts with is gone, while the
  // pad chord Back+South stays.
  EXPECT_EQ(shortcut(AppAction::SaveState).keyboard,
            (std::vector<std::string>{"ControlLeft", "KeyS"}));
  EXPECT_EQ(inputs_of(shortcut_rows()[0]), (std::vector<std::string>{"Ctrl+S", "Back+South"}));
  EXPECT_EQ(panel->get_binding_note(), "");
}

TEST_F(InputCapture, AChordKeepsItsFirstFourKeys) {
  panel->listen(kShortcutList, 1);
  // The fifth key finds the chord full and is dropped. The releases then come in a different
  // order, and with B still down the capture stays open. The stored order is that of the presses,
  // A to D.
  for (const char* key : {"KeyA", "KeyB", "KeyC", "KeyD", "KeyE"}) press(key);
  for (const char* key : {"KeyE", "KeyA", "KeyD", "KeyC"}) release(key);
  EXPECT_FALSE(idle());
  release("KeyB");
  EXPECT_EQ(shortcut(AppAction::LoadState).keyboard,
            (std::vector<std::string>{"KeyA", "KeyB", "KeyC", "KeyD"}));
}

TEST_F(InputCapture, AnUnrecognisedKeyJoinsNoChordButHoldsItOpen) {
  panel->listen(kShortcutList, 4);
  press("F1");
  // F1 is already down, so Q's release leaves one key held and the chord {KeyQ} waits for F1 to
  // come up.
  press("KeyQ");
  release("KeyQ");
  EXPECT_FALSE(idle());
  EXPECT_TRUE(panel->get_listen_held());
  release("F1");
  EXPECT_TRUE(idle());
  EXPECT_EQ(shortcut(AppAction::ToggleFastForward).keyboard, std::vector<std::string>{"KeyQ"});
  // An unrecognised key alone binds nothing and the capture goes on.
  panel->listen(kShortcutList, 4);
  // Nothing was collected this time, so the release clears the held flag but has no chord to
  // store, and the row goes on listening.
  press("F1");
  release("F1");
  EXPECT_FALSE(idle());
  EXPECT_FALSE(panel->get_listen_held());
}

TEST_F(InputCapture, OnTheGameListOnlyTheFirstKeyIsBound) {
  panel->listen(kGameList, 7);
  press("KeyJ");
  press("KeyK");
  release("KeyJ");
  release("KeyK");
  EXPECT_TRUE(idle());
  // A game row adds to its list where a shortcut replaces: J joins Space, and K, pressed second,
  // is dropped.
  EXPECT_EQ(play(GameAction::Jump).keyboard, (std::vector<std::string>{"Space", "KeyJ"}));
}

TEST_F(InputCapture, WithoutACaptureOnlyReleasesOfKeysPressedDuringOneAreTaken) {
  EXPECT_FALSE(press("KeyA"));
  EXPECT_FALSE(release("KeyA"));
  panel->listen(kShortcutList, 0);
  EXPECT_TRUE(press("KeyZ"));
  // Z is still down when the capture ends. Its release is taken once, because its press was, and
  // then forgotten, so a second release is passed on.
  panel->invoke_stop_listening();  // ended meanwhile, as the host's Escape ends it
  EXPECT_TRUE(release("KeyZ")) << "its release never reaches the panel or the game";
  EXPECT_FALSE(release("KeyZ"));
  EXPECT_EQ(shortcut(AppAction::SaveState).keyboard, std::vector<std::string>{"F5"});
}

TEST_F(InputCapture, APadCaptureBindsTheLowestInputOfTheFirstPressToAGameRow) {
  panel->listen(kGameList, 7);
  // The first poll of a capture records what is held and collects nothing. With an empty mask the
  // next press counts at once.
  EXPECT_TRUE(poll(0).started);
  poll(kNorth | kWest);
  EXPECT_TRUE(panel->get_listen_held());
  // West is up but North is still down, so the capture waits. The binding is made at the empty
  // mask, from the press collected earlier: of bits 2 and 3, bit 2, West, is the one stored.
  poll(kNorth);
  EXPECT_FALSE(idle());
  EXPECT_TRUE(poll(0).captured);
  EXPECT_TRUE(idle());
  EXPECT_FALSE(panel->get_listen_held());
  EXPECT_EQ(play(GameAction::Jump).gamepad, (std::vector<std::string>{"North", "West"}));
  EXPECT_EQ(play(GameAction::Menu).gamepad, std::vector<std::string>{}) << "West left Menu";
  EXPECT_EQ(panel->get_binding_note(), "West no longer plays Menu.");
}

TEST_F(InputCapture, TheInputThatStartedTheCaptureIsIgnoredUntilAllIsReleased) {
  panel->listen(kGameList, 0);
  // South is down from the start, so adding East still collects nothing. The empty poll makes the
  // capture ready, and West, pressed after it, is what gets bound.
  EXPECT_TRUE(poll(kSouth).started);
  poll(kSouth);
  poll(kSouth | kEast);
  EXPECT_FALSE(idle()) << "not ready: nothing is collected";
  poll(0);
  poll(kWest);
  poll(0);
  EXPECT_TRUE(idle());
  EXPECT_EQ(play(GameAction::Up).gamepad, (std::vector<std::string>{"Up", "LStickUp", "West"}));
}

TEST_F(InputCapture, AShortcutOfStickMovementsBindsNothingAndWaits) {
  panel->listen(kShortcutList, 3);
  poll(0);
  // Two stick directions make no shortcut, so at the release the pad's part of the capture is
  // dropped while the row keeps listening. The next poll therefore starts again and reports
  // `started`.
  poll(kLeftStickUp | kRightStickLeft);
  poll(0);
  EXPECT_FALSE(idle());
  EXPECT_FALSE(panel->get_listen_held());
  EXPECT_TRUE(poll(0).started) << "a fresh capture";
  poll(kBack);
  // Back is held while South joins it, and the chord keeps that order. Save state had the same
  // pair, so it loses its pad chord and the note says so.
  poll(kBack | kSouth);
  poll(0);
  EXPECT_TRUE(idle());
  EXPECT_EQ(shortcut(AppAction::ToggleRewind).gamepad, (std::vector<std::string>{"Back", "South"}));
  EXPECT_EQ(panel->get_binding_note(), "Back+South no longer does Save state.");
  EXPECT_EQ(shortcut(AppAction::SaveState).gamepad, std::vector<std::string>{});
}

TEST_F(InputCapture, WithoutACaptureThePollIsTheNavigations) {
  EXPECT_FALSE(poll(kSouth).captured);
  panel->listen(kGameList, 2);
  poll(0);
  // The capture is ended from the panel's side, so `state` still holds the pad's part. The next
  // poll must notice this and drop it, or South would be swallowed instead of navigating.
  panel->invoke_stop_listening();
  const PadStep step = poll(kSouth);
  EXPECT_FALSE(step.captured) << "the stale capture is dropped and the pad navigates";
  EXPECT_FALSE(state.pad);
}

TEST_F(InputCapture, KeysAndPadShareTheHeldFlag) {
  panel->listen(kShortcutList, 0);
  poll(0);
  poll(kBack);
  press("F1");
  release("F1");
  // F1's release leaves no key down, but Back still is, so the flag has to consider both devices
  // before it clears. The empty poll then binds Back alone.
  EXPECT_TRUE(panel->get_listen_held()) << "the pad still holds Back";
  poll(0);
  EXPECT_TRUE(idle());
  EXPECT_EQ(shortcut(AppAction::SaveState).gamepad, std::vector<std::string>{"Back"});
}

TEST_F(InputCapture, TheNoteNamesTheRowsTheInputLeaves) {
  const struct {
    const char* name;
    int list, row;
    std::vector<std::string> inputs;
    const char* note;
  } cases[] = {
      {"Space onto Jump from Confirm",
       kGameList,
       7,
       {"Space"},
       "Space no longer plays Confirm, talk."},
      {"Cancel's key onto Run: the same button", kGameList, 6, {"KeyF"}, ""},
      {"a row's own input", kGameList, 4, {"Space"}, ""},
      {"Run by its table label",
       kGameList,
       9,
       {"ShiftLeft"},
       "Left Shift no longer plays Run (held)."},
      {"a chord in another order",
       kShortcutList,
       1,
       {"KeyS", "ControlLeft"},
       "S+Ctrl no longer does Save state."},
      {"a pad chord",
       kShortcutList,
       2,
       {"East", "Back"},
       "East+Back no longer does Toggle rewind history."},
  };
  for (const auto& c : cases) {
    open(panel::Arrangement::Wide);
    Settings start;
    // Even with running as the default, the note in the Shift case calls the row Run (held).
    start.run_by_default = true;
    start.game_bindings.play[GameAction::Confirm].keyboard.push_back("Space");
    // Jump gives up Space and Confirm gets it, so the first case has exactly one row to name in
    // its note.
    start.game_bindings.play[GameAction::Jump].keyboard.clear();
    // The stored order is Ctrl then S. The case offering S then Ctrl still finds it, so chords are
    // compared without regard to order, while the note spells the new order.
    start.app_bindings[AppAction::SaveState].keyboard = {"ControlLeft", "KeyS"};
    bind_memory(start);
    panel->listen(c.list, c.row);
    bind_listened(*panel, *cell, c.list, c.row, c.inputs);
    EXPECT_TRUE(idle()) << c.name;
    EXPECT_EQ(panel->get_binding_note(), c.note) << c.name;
    // The service is new for each case and starts at 0, so 1 means a single change, also where the
    // note is empty.
    EXPECT_EQ(service->revision(), 1u) << c.name;
  }
}

TEST_F(InputCapture, ARowOutsideItsListEndsTheCaptureWithoutAChange) {
  const struct {
    int list, row;
    std::vector<std::string> inputs;
  } cases[] = {{kGameList, -1, {"KeyA"}},
               {kGameList, 19, {"KeyA"}},
               {kGameList, 3, {}},
               {kShortcutList, 28, {"KeyA"}},
               {kShortcutList, -2, {"KeyA"}}};
  for (const auto& c : cases) {
    // The capture is opened on row 0 when the case has a negative row, because -1 is what the
    // panel shows when idle. The raw row goes to bind_listened below, which must refuse it, or
    // empty inputs, without touching the settings or showing an error.
    panel->listen(c.list, std::max(c.row, 0));
    panel->set_binding_note("kept");
    bind_listened(*panel, *cell, c.list, c.row, c.inputs);
    EXPECT_TRUE(idle());
    EXPECT_EQ(service->revision(), 0u);
    EXPECT_EQ(panel->get_error(), "");
  }
}

TEST_F(InputCapture, ARefusalSaysWhyAndLeavesTheRows) {
  const auto rows = game_rows();
  panel->listen(kGameList, 7);
  const std::vector<std::string> unknown{"Bogus"};
  // The name is passed in directly: as a key press it would join no chord and so would not reach
  // the settings' own check.
  bind_listened(*panel, *cell, kGameList, 7, unknown);
  EXPECT_TRUE(idle());
  EXPECT_EQ(panel->get_error(), "Not applied: Bogus is not a key, gamepad input or mouse button");
  EXPECT_EQ(panel->get_binding_note(), "");
  EXPECT_EQ(inputs_of(game_rows()[7]), inputs_of(rows[7]));
  // A store that fails.
  open(panel::Arrangement::Wide);
  bind_to(std::make_shared<SettingsService>(
      SettingsService::with_defaults(std::make_unique<FullDisk>())));
  // The new panel must not inherit keys collected for the one before it.
  state = {};
  panel->listen(kGameList, 7);
  press("KeyE");
  release("KeyE");
  // A failed store reads "Not saved", a refused value "Not applied". In both cases the rows keep
  // their old inputs and no note claims that an input moved.
  EXPECT_EQ(panel->get_error(), "Not saved: the disk is full");
  EXPECT_EQ(panel->get_binding_note(), "") << "KeyE would have left Confirm";
  EXPECT_EQ(inputs_of(game_rows()[7]), (std::vector<std::string>{"Space", "North"}));
}

}  // namespace
}  // namespace input_capture_test
}  // namespace qel_ui::bridge
