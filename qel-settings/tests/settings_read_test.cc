/*
 * Checks the tolerant reader and the validation rules with tables of cases, each starting from a
 * fresh default record. Reading cases pass JSON text through the parser and Settings::read, then
 * compare the result with the defaults after a small edit, and also require it to be valid.
 * Validation cases edit a default record directly and compare the outcome, as text, with the exact
 * message expected. Two further tests cover documents that are not objects and default shortcuts
 * whose chords a document has already used.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "qel_settings/settings.h"

namespace qel_settings {
namespace settings_read_test {
namespace {

using controls::AppAction;
using qel_core::time::FastForwardRate;

// Parse errors and the reader's own refusals both come back as plain text, so a case can print
// either. Text that does not parse never reaches the reader.
std::expected<Settings, std::string> tolerant(std::string_view text) {
  auto document = json::parse(text);
  if (!document) return std::unexpected(document.error().message());
  return Settings::read(document->root());
}

// Turns success into the word "valid", so that one string column in a table covers both outcomes.
std::string validation(const Settings& settings) {
  const Check check = settings.validate();
  return check ? "valid" : check.error();
}

// Builds an expected record by naming only what differs from the defaults; everything the edit
// leaves alone is thereby expected to stay at its default.
Settings with(const std::function<void(Settings&)>& edit) {
  Settings settings;
  edit(settings);
  return settings;
}

TEST(SettingsRead, TakesWhatItCanAndKeepsDefaultsForTheRest) {
  struct Case {
    std::string_view text;
    Settings want;
  };
  // In the second case 500 does not fit the volume's type, so the volume keeps its default while
  // text_speed beside it is taken. In the third the unknown `volume` is passed over without harm
  // to the known members.
  const Case cases[] = {
      {"{}", Settings::defaults()},
      {R"({"master_volume": 500, "text_speed": "Fast"})",
       with([](Settings& s) { s.text_speed = TextSpeed::Fast; })},
      {R"({"volume": 3, "mouse_camera": true, "fast_disc": true})", with([](Settings& s) {
         s.mouse_camera = true;
         s.fast_disc = true;
       })},
      {R"({"rewind_interval_seconds": 60, "rewind_history_seconds": 120})", with([](Settings& s) {
         // An interval of 60 exceeds the default history and is refused when it stands alone, as
         // the next case shows. Here it is taken although it comes first in the text, because the
         // document also brings a history of 120.
         s.rewind_interval_seconds = 60;
         s.rewind_history_seconds = 120;
       })},
      {R"({"rewind_interval_seconds": 60})", Settings::defaults()},
      {R"({"rewind_history_seconds": 10, "rewind_interval_seconds": 20})",
       with([](Settings& s) { s.rewind_history_seconds = 10; })},
      {R"({"master_volume": {"value": 50}, "movie_skip": true})",
       with([](Settings& s) { s.movie_skip = true; })},
      // A partial nested object changes only the members it names; a bad one among them is
      // dropped, its siblings taken.
      {R"({"auto_advance": {"enabled": true, "dwell": 5}, "assisted": {"touch_opacity": 50}})",
       with([](Settings& s) {
         // The dwell of 5 is below the minimum of 30, so it keeps its default and only `enabled`
         // changes.
         s.auto_advance.enabled = true;
         s.assisted.touch_opacity = 50;
       })},
      {R"({"binaural": {"enabled": true, "music_immersion": 101, "Enabled": 1}})",
       with([](Settings& s) { s.binaural.enabled = true; })},
      // A chord is refused whole, never taken apart; its sibling is taken.
      {R"({"app_bindings": {"SaveState": {"keyboard": ["F1", "Nowhere"], "gamepad": []}}})",
       with([](Settings& s) { s.app_bindings[AppAction::SaveState].gamepad.clear(); })},
      // LoadState takes F5; SaveState's default keyboard chord is then taken.
      {R"({"app_bindings": {"LoadState": {"keyboard": ["F5"], "gamepad": []}}})",
       with([](Settings& s) {
         s.app_bindings[AppAction::LoadState] = controls::AppBinding{{"F5"}, {}};
         // Only the clashing chord is emptied. LoadState's gamepad chord is empty here, so
         // SaveState keeps its default Back and South.
         s.app_bindings[AppAction::SaveState] = controls::AppBinding{{}, {"Back", "South"}};
       })},
      // An entry with both chords empty stays so.
      {R"({"app_bindings": {"SaveState": {"keyboard": [], "gamepad": []}}})",
       with([](Settings& s) { s.app_bindings[AppAction::SaveState] = {}; })},
  };
  for (const Case& c : cases) {
    const auto read = tolerant(c.text);
    ASSERT_TRUE(read.has_value()) << c.text << ": " << read.error();
    // Compared as diagnostic text, so that a failure shows both records in readable form.
    EXPECT_EQ(diagnostic(*read), diagnostic(c.want)) << c.text;
    // Needed beside the comparison, which would also pass if the expected record were itself
    // invalid.
    EXPECT_EQ(validation(*read), "valid") << c.text;
  }
}

// Each text is well-formed JSON, so the refusal comes from the reader and not from the parser.
// `[80]` is refused too, although the strict reader accepts the positional array form.
TEST(SettingsRead, RefusesOnlyADocumentThatIsNoObject) {
  for (const std::string_view text : {"[]", "[80]", "3", "\"settings\"", "null", "true"}) {
    const auto read = tolerant(text);
    ASSERT_FALSE(read.has_value()) << text;
    EXPECT_EQ(read.error(), "settings are not a JSON object") << text;
  }
}

// LoadState is given both of SaveState's default chords, the keyboard's F5 and the gamepad's Back
// and South, so nothing is left for SaveState.
TEST(SettingsRead, TheDefaultShortcutsFillOnlyFreeChords) {
  const auto read = tolerant(R"({"app_bindings": {"LoadState": {"keyboard": ["F5"],
      "gamepad": ["Back", "South"]}}})");
  ASSERT_TRUE(read.has_value());
  const controls::AppBindings defaults = controls::defaults();
  // at() needs the entry to exist: SaveState must stay in the map with both chords empty, not be
  // left out.
  EXPECT_EQ(read->app_bindings.at(AppAction::SaveState), controls::AppBinding{});
  for (const auto& [action, binding] : defaults) {
    // Every other action must keep its default binding, which shows that a clash affects only the
    // action whose chord was used.
    if (action == AppAction::SaveState || action == AppAction::LoadState) continue;
    EXPECT_EQ(read->app_bindings.at(action), binding) << name(action);
  }
}

TEST(SettingsValidate, EveryRuleAtItsBoundaries) {
  struct Case {
    std::function<void(Settings&)> edit;
    std::string_view message;
  };
  // Messages are compared exactly, so the en dash in some ranges and the hyphen in others are not
  // interchangeable.
  const std::string_view sensitivity = "mouse sensitivity must be 10–200 percent";
  const std::string_view deadzone = "mouse deadzone must be 0–100 pixels";
  const std::string_view interval = "rewind interval must be 1–3600 seconds";
  const std::string_view history = "rewind history must be 1–3600 seconds";
  const std::string_view volume = "volume must be 0-100";
  const std::string_view dwell = "the auto-advance dwell must be 30–600 vertical blanks";
  const std::string_view opacity = "the touch controls' opacity must be 10–100 percent";
  const std::string_view rate = "fast-forward rate must be 1×, 5×, 10×, 15×, 20× or Uncapped";
  // Makes an edit for a given rate. The inner lambda captures `n` by value because it is stored in
  // the table and called after this call has returned.
  const auto fixed = [](std::uint32_t n) {
    return [n](Settings& s) { s.fast_forward_rate = FastForwardRate::fixed(n); };
  };
  // Where one edit breaks two rules, the row also fixes which is reported. An interval of 3601
  // exceeds the history as well, and a history of 0 is shorter than the interval, yet both give
  // the range message. To test an interval of 3600 as valid, the history has to be raised with it.
  const Case cases[] = {
      {[](Settings& s) { s.mouse_sensitivity = 10; }, "valid"},
      {[](Settings& s) { s.mouse_sensitivity = 200; }, "valid"},
      {[](Settings& s) { s.mouse_sensitivity = 9; }, sensitivity},
      {[](Settings& s) { s.mouse_sensitivity = 201; }, sensitivity},
      {[](Settings& s) { s.mouse_deadzone = 100; }, "valid"},
      {[](Settings& s) { s.mouse_deadzone = 101; }, deadzone},
      {[](Settings& s) { s.rewind_interval_seconds = 1; }, "valid"},
      {[](Settings& s) { s.rewind_interval_seconds = 0; }, interval},
      {[](Settings& s) { s.rewind_interval_seconds = 3601; }, interval},
      {[](Settings& s) { s.rewind_history_seconds = 1; }, "valid"},
      {[](Settings& s) { s.rewind_history_seconds = 0; }, history},
      {[](Settings& s) { s.rewind_history_seconds = 3601; }, history},
      {[](Settings& s) { s.rewind_interval_seconds = s.rewind_history_seconds = 3600; }, "valid"},
      {[](Settings& s) { s.rewind_interval_seconds = s.rewind_history_seconds = 30; }, "valid"},
      {[](Settings& s) { s.rewind_interval_seconds = 31; },
       "rewind interval cannot exceed the history length"},
      {fixed(1), "valid"},
      {fixed(5), "valid"},
      {fixed(10), "valid"},
      {fixed(15), "valid"},
      {fixed(20), "valid"},
      {fixed(2), rate},
      {fixed(25), rate},
      {[](Settings& s) { s.master_volume = 100; }, "valid"},
      {[](Settings& s) { s.master_volume = 101; }, volume},
      {[](Settings& s) { s.auto_advance.dwell = 30; }, "valid"},
      {[](Settings& s) { s.auto_advance.dwell = 600; }, "valid"},
      {[](Settings& s) { s.auto_advance.dwell = 29; }, dwell},
      {[](Settings& s) { s.auto_advance.dwell = 601; }, dwell},
      {[](Settings& s) { s.assisted.touch_opacity = 10; }, "valid"},
      {[](Settings& s) { s.assisted.touch_opacity = 100; }, "valid"},
      {[](Settings& s) { s.assisted.touch_opacity = 9; }, opacity},
      {[](Settings& s) { s.assisted.touch_opacity = 101; }, opacity},
      {[](Settings& s) { s.binaural.music_immersion = 100; }, "valid"},
      {[](Settings& s) { s.binaural.music_immersion = 101; }, "music immersion must be 0-100"},
      // Rules 1 and 8 broken together: the first wins.
      {[](Settings& s) {
         s.master_volume = 200;
         s.fast_forward_rate = FastForwardRate::fixed(3);
       },
       rate},
      {[](Settings& s) {
         // The same two keys in another order are the same chord, so this is a clash.
         s.app_bindings[AppAction::SaveState].keyboard = {"ControlLeft", "KeyS"};
         s.app_bindings[AppAction::Reset].keyboard = {"KeyS", "ControlLeft"};
       },
       "SaveState and Reset use the same binding chord"},
      {[](Settings& s) {
         // Sharing one key, here KeyS, is no clash; the whole set of keys has to match.
         s.app_bindings[AppAction::SaveState].keyboard = {"ControlLeft", "KeyS"};
         s.app_bindings[AppAction::Reset].keyboard = {"KeyS", "ShiftLeft"};
       },
       "valid"},
      {[](Settings& s) {
         // Gamepad chords are compared as well as keyboard ones. The message names LoadState first
         // although Reset is the one edited.
         s.app_bindings[AppAction::Reset].gamepad = s.app_bindings[AppAction::LoadState].gamepad;
       },
       "LoadState and Reset use the same binding chord"},
      {[](Settings& s) { s.app_bindings[AppAction::Reset].keyboard = {"Nowhere"}; },
       "keyboard inputs use KeyboardEvent.code names, e.g. F5 or ControlLeft+KeyS"},
  };
  // The edits cannot be printed, so a failure gives the row's index, counted from 0; inserting a
  // row shifts the numbers after it.
  for (std::size_t k = 0; k < std::size(cases); k++) {
    Settings settings;
    cases[k].edit(settings);
    EXPECT_EQ(validation(settings), cases[k].message) << "case " << k;
  }
}

}  // namespace
}  // namespace settings_read_test
}  // namespace qel_settings
