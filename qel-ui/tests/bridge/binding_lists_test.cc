// The binding tables' rows, the labels of inputs and chords, the pad input mask and the text of
// a refused change.

#include "qel_ui/bridge/binding_lists.h"

#include <cmath>
#include <limits>

#include "bridge_fixture.h"

namespace qel_ui::bridge {
namespace binding_lists_test {
namespace {

using qel_settings::controls::AppBinding;

// The prefixes Key and Digit are dropped only when exactly one character follows: KeyQ gives Q,
// while KeyAB, Digit10 and a bare Key come back unchanged. Modifiers lose their side here, so
// ShiftRight is just Shift. A name without a rule of its own, such as NumpadEnter, is its own
// label.
TEST(KeyLabel, NamesKeysShortly) {
  const struct {
    const char* key;
    const char* label;
  } cases[] = {
      {"KeyQ", "Q"},
      {"Digit0", "0"},
      {"Backquote", "`"},
      {"Backslash", "\\"},
      {"ShiftRight", "Shift"},
      {"ControlLeft", "Ctrl"},
      {"AltRight", "Alt"},
      {"MetaLeft", "Meta"},
      {"PageDown", "Page Down"},
      {"ArrowLeft", "Left"},
      {"Slash", "/"},
      {"BracketRight", "]"},
      {"F5", "F5"},
      {"Space", "Space"},
      {"NumpadEnter", "NumpadEnter"},
      {"KeyAB", "KeyAB"},
      {"Digit10", "Digit10"},
      {"Key", "Key"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(key_label(c.key), c.label) << c.key;
}

// Unlike key_label, this keeps a modifier's side, so ShiftRight reads Right Shift. Names that are
// neither modifier, mouse nor stick read as key_label has them: Minus gives -. The pad's Up and
// the keyboard's ArrowUp share one label, so a label cannot be turned back into its input.
TEST(InputLabel, NamesEveryKindOfInput) {
  const struct {
    const char* input;
    const char* label;
  } cases[] = {
      {"ShiftRight", "Right Shift"},
      {"ControlLeft", "Left Ctrl"},
      {"AltLeft", "Left Alt"},
      {"MetaRight", "Right Meta"},
      {"MouseLeft", "Click"},
      {"MouseRight", "Right-click"},
      {"MouseMiddle", "Middle-click"},
      {"RStickLeft", "Right stick left"},
      {"LStickUp", "Left stick up"},
      {"South", "South"},
      {"Up", "Up"},
      {"ArrowUp", "Up"},
      {"KeyA", "A"},
      {"Minus", "-"},
      {"NumpadEnter", "NumpadEnter"},
  };
  for (const auto& c : cases) EXPECT_EQ(input_label(c.input), c.label) << c.input;
}

// The inputs keep their given order, even with the modifier last, and modifiers lose their side as
// in key_label. An empty chord gives an empty text, without a stray plus sign.
TEST(ChordText, JoinsPadButtonsAsNamedAndKeysByTheirLabels) {
  const struct {
    std::vector<std::string> inputs;
    const char* text;
  } cases[] = {
      {{"ControlLeft", "KeyS"}, "Ctrl+S"},
      {{"Back", "South"}, "Back+South"},
      {{"Up"}, "Up"},
      // A name that is no pad button makes the whole chord a keyboard one.
      {{"South", "KeyA"}, "South+A"},
      {{"ArrowUp", "ShiftLeft"}, "Up+Shift"},
      {{}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(chord_text(c.inputs), c.text) << c.text;
}

TEST(PadInputMask, ReadsButtonsAndBothSticksByTheirRules) {
  // The last case pairs this with a y of 0.9, which alone would be past half way: one unreadable
  // axis of the right stick silences the other too.
  constexpr float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    const char* name;
    std::size_t buttons;    // how many the host reports
    std::vector<int> held;  // which of them are held
    std::vector<float> axes;
    // Bits 0 to 15 are the buttons by index, so buttons 0 and 15 give 0x8001. The left stick has
    // bits 16 to 19 for up, down, left and right, and a negative y is up. On the right stick, 20
    // is up, 22 left and 23 right. The left stick may set two bits at once, the right stick only
    // its larger axis, with x winning a tie.
    std::uint32_t mask;
  } cases[] = {
      {"nothing held", 16, {}, {}, 0},
      {"South and Right", 16, {0, 15}, {}, 0x8001},
      {"a seventeenth button is not read", 17, {16}, {}, 0},
      {"missing buttons count as released", 2, {1}, {}, 0x2},
      {"exactly half way is not past it", 16, {}, {0.5f, -0.5f}, 0},
      {"just past half way right", 16, {}, {0.51f, 0}, 1u << 19},
      {"a left diagonal sets two", 16, {}, {-0.6f, -0.7f}, (1u << 18) | (1u << 16)},
      {"one axis reads x only", 16, {}, {-0.9f}, 1u << 18},
      {"left stick down", 16, {}, {0, 0.8f}, 1u << 17},
      {"the right stick keeps its larger axis", 16, {}, {0, 0, 0.6f, -0.7f}, 1u << 20},
      {"a right tie keeps x", 16, {}, {0, 0, 0.6f, 0.6f}, 1u << 23},
      {"a right stick left", 16, {}, {0, 0, -0.9f, 0.2f}, 1u << 22},
      {"a missing right y reads 0", 16, {}, {0, 0, 0.4f}, 0},
      {"a right axis not a number rests both", 16, {}, {0, 0, nan, 0.9f}, 0},
  };
  for (const auto& c : cases) {
    // Larger than the highest count in the table, 17. The span passes on only the first c.buttons
    // flags, so a short report really is short and not padded with released buttons.
    bool buttons[32] = {};
    for (int i : c.held) buttons[i] = true;
    EXPECT_EQ(pad_input_mask(std::span<const bool>(buttons, c.buttons), c.axes), c.mask) << c.name;
  }
}

// Browser persistence goes in at row 21 of the full list and at row 9 of the backups, just ahead
// of the BIOS import in both. The rows from there on move down by one, so a row number means an
// action only together with the storage flag.
TEST(OfferedActions, LeaveOutBrowserPersistenceWithoutBrowserStorage) {
  const auto without = offered_actions(false), with = offered_actions(true);
  ASSERT_EQ(without.size(), 28u);
  ASSERT_EQ(with.size(), 29u);
  EXPECT_EQ(without[21], AppAction::ImportBios);
  EXPECT_EQ(with[21], AppAction::RequestPersistence);
  EXPECT_EQ(without[27], AppAction::ToggleFirstPerson);
  const auto backups = backup_actions(false), backups_with = backup_actions(true);
  ASSERT_EQ(backups.size(), 10u);
  ASSERT_EQ(backups_with.size(), 11u);
  EXPECT_EQ(backups.front(), AppAction::ExportState);
  EXPECT_EQ(backups[9], AppAction::ImportBios);
  EXPECT_EQ(backups_with[9], AppAction::RequestPersistence);
  // The label table is in the order of the enum's values, so an action's value is also its row. A
  // new action has to take the same place in both.
  for (std::size_t row = 0; row < app_action_labels().size(); ++row)
    EXPECT_EQ(static_cast<std::size_t>(app_action_labels()[row].action), row);
}

TEST(Describe, TellsAStoreFailureFromARefusal) {
  using qel_settings::Rejected;
  // One past the top of the range. The expected texts hold nothing of the change itself: the kind
  // picks the prefix and the message follows as given.
  const SettingChange change{SettingChange::MasterVolume{101}};
  EXPECT_EQ(describe({Rejected::Kind::Invalid, change, "volume must be 0-100"}),
            "Not applied: volume must be 0-100");
  EXPECT_EQ(describe({Rejected::Kind::Unsaved, change, "disk full"}), "Not saved: disk full");
}

TEST(Chords, ListTheKeyboardChordBeforeThePadChordAndSkipEmptyOnes) {
  Settings settings;
  // The flag in a ChordItem is true for the pad's chord and false for the keyboard's.
  EXPECT_EQ(chords(settings, AppAction::SaveState),
            (std::vector<ChordItem>{{false, "F5"}, {true, "Back+South"}}));
  EXPECT_EQ(chords(settings, AppAction::ExportCard1), std::vector<ChordItem>{}) << "no entry";
  // The keyboard half comes first in the binding and is empty here, so a single item is left, the
  // pad's.
  settings.app_bindings[AppAction::Reset] = AppBinding{{}, {"Back", "Start"}};
  EXPECT_EQ(chords(settings, AppAction::Reset), (std::vector<ChordItem>{{true, "Back+Start"}}));
}

using BindingRows = BridgeHarness;

TEST_F(BindingRows, TheShortcutRowsAreTheOfferedActionsWithTheirChords) {
  Settings settings;
  settings.app_bindings[AppAction::ImportBios] = AppBinding{{"ControlLeft", "KeyB"}, {}};
  // The settings are all that is passed besides the panel; whether browser storage is offered is
  // read from the panel itself. That is why the same settings give 28 rows here and 29 once the
  // flag is set.
  show_binding(*panel, settings);
  auto rows = shortcut_rows();
  ASSERT_EQ(rows.size(), 28u);
  EXPECT_EQ(rows[0].action, "Save state");
  EXPECT_EQ(inputs_of(rows[0]), (std::vector<std::string>{"F5", "Back+South"}));
  EXPECT_EQ(rows[21].action, "Import BIOS (save titles)");
  EXPECT_EQ(inputs_of(rows[21]), std::vector<std::string>{"Ctrl+B"});
  // An offered action without a chord keeps its row, with no inputs in it.
  EXPECT_TRUE(inputs_of(rows[12]).empty());
  panel->set_browser_storage(true);
  show_binding(*panel, settings);
  rows = shortcut_rows();
  ASSERT_EQ(rows.size(), 29u);
  EXPECT_EQ(rows[21].action, "Request browser persistence");
  EXPECT_EQ(rows[28].action, "Toggle first-person view");
  EXPECT_EQ(inputs_of(rows[28]), (std::vector<std::string>{"V", "Back+R1"}));
}

// Rows are checked by position: row 4 shows the order within a row, two keys, then the pad's
// South, then the mouse's Click. The inputs are named by input_label, so row 6 tells the two Shift
// keys apart.
TEST_F(BindingRows, TheGameRowsListKeysThenPadThenMouseAndRunReadsWalkWhenRunIsTheDefault) {
  Settings settings;
  show_game_binding(*panel, settings);
  auto rows = game_rows();
  ASSERT_EQ(rows.size(), 19u);
  EXPECT_EQ(rows[4].action, "Confirm, talk");
  EXPECT_EQ(inputs_of(rows[4]), (std::vector<std::string>{"E", "\\", "South", "Click"}));
  EXPECT_EQ(inputs_of(rows[9]), (std::vector<std::string>{"Left", "L1", "Right stick left"}));
  EXPECT_EQ(rows[6].action, "Run (held)");
  EXPECT_EQ(inputs_of(rows[6]), (std::vector<std::string>{"Left Shift", "Right Shift", "East"}));
  EXPECT_EQ(rows[18].action, "Attack: End the sequence");
  EXPECT_EQ(inputs_of(rows[18]), (std::vector<std::string>{"D", "East"}));
  settings.run_by_default = true;
  // Removing the binding must not remove the row, or the rows after Jump would move up and no
  // longer match their actions.
  settings.game_bindings.play.erase(GameAction::Jump);
  show_game_binding(*panel, settings);
  rows = game_rows();
  EXPECT_EQ(rows[6].action, "Walk (held)");
  EXPECT_EQ(rows[7].action, "Jump");
  EXPECT_TRUE(inputs_of(rows[7]).empty()) << "an action without a binding has no inputs";
}

// Replacing a row that did not change would give it a new inputs list, and whatever shows that row
// would be built again for nothing. The test therefore watches both the model's notices and the
// identity of the lists.
TEST_F(BindingRows, ShowingAgainReplacesOnlyTheRowsThatDiffer) {
  Settings settings;
  show_game_binding(*panel, settings);
  const auto model = panel->get_game_bindings();
  const auto before = rows_of(model);
  std::vector<std::size_t> changed;
  const auto token = model->listen([&](const qel_toolkit::ModelChange& c) {
    // A notice of another kind, such as an insertion or a removal, fails here, so the update has
    // to work row by row.
    EXPECT_EQ(c.kind, qel_toolkit::ModelChange::Kind::Changed);
    changed.push_back(c.index);
  });
  show_game_binding(*panel, settings);
  EXPECT_EQ(panel->get_game_bindings(), model);
  EXPECT_TRUE(changed.empty()) << "unchanged settings replace no row";
  // Jump is row 7. Only its keyboard half is changed, so the row ends as J followed by the pad's
  // North, which was there before.
  settings.game_bindings.play[GameAction::Jump].keyboard = {"KeyJ"};
  show_game_binding(*panel, settings);
  EXPECT_EQ(panel->get_game_bindings(), model) << "the same model, rows replaced in place";
  EXPECT_EQ(changed, std::vector<std::size_t>{7});
  const auto after = rows_of(model);
  for (std::size_t i = 0; i < after.size(); ++i) {
    if (i == 7) continue;
    EXPECT_EQ(after[i].inputs, before[i].inputs) << "row " << i << " keeps its identity";
  }
  EXPECT_EQ(inputs_of(after[7]), (std::vector<std::string>{"J", "North"}));
  // Another row count is a new model.
  const auto shortcuts = (show_binding(*panel, settings), panel->get_bindings());
  // The flag takes the list from 28 rows to 29. Whoever kept the earlier model has to fetch it
  // from the panel again, since it is no longer the one shown.
  panel->set_browser_storage(true);
  show_binding(*panel, settings);
  EXPECT_NE(panel->get_bindings(), shortcuts);
}

// The list is filled anew by set_backup_actions, which reads the flag from the panel. With storage
// the extra action takes index 9 and the BIOS import moves from there to 10.
TEST_F(BindingRows, TheBackupListFollowsBrowserStorage) {
  set_backup_actions(*panel);
  auto labels = rows_of(panel->get_backup_actions());
  ASSERT_EQ(labels.size(), 10u);
  EXPECT_EQ(labels.front(), "Export state backup");
  EXPECT_EQ(labels.back(), "Import BIOS (save titles)");
  panel->set_browser_storage(true);
  set_backup_actions(*panel);
  labels = rows_of(panel->get_backup_actions());
  ASSERT_EQ(labels.size(), 11u);
  EXPECT_EQ(labels[9], "Request browser persistence");
}

}  // namespace
}  // namespace binding_lists_test
}  // namespace qel_ui::bridge
