/*
 * Follows a settings change from JSON text to an applied record. Text is parsed and read into a
 * SettingChange, which is then either shown as its one-line text or applied through a
 * SettingsService over a MemoryStore, whose acknowledged settings are compared in generic JSON
 * form. The helpers return success and refusal as plain values, so a table can set expected
 * results and expected messages side by side. Reading settles names and types, while applying
 * settles whether the resulting record is valid, and the tests keep these two stages apart. Many
 * messages are compared word for word, so new wording, member order or defaults must be matched
 * here.
 */
#include "qel_settings/change.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "qel_settings/service.h"

namespace qel_settings {
namespace change_test {
namespace {

using controls::AppAction;
using qel_core::action::GameAction;

// The change read from the text as its one-line text, or the reader's message.
std::string reading(std::string_view text) {
  auto document = json::parse(text);
  // The prefix keeps a syntax error apart from the reader's own refusals, so a mistyped case
  // cannot pass for an expected message.
  if (!document) return "not JSON: " + document.error().message();
  auto change = read_change(document->root());
  // Both outcomes come back as one string. A text that is wrongly accepted therefore fails by
  // showing the change it became, which is easier to trace than a bare false.
  return change ? change_text(*change) : change.error().message();
}

// For texts that are meant to read well; a refusal here is a test failure and not a result to
// compare. EXPECT is used because the ASSERT macros return without a value, which does not compile
// in a function that returns one.
SettingChange change_of(std::string_view text) {
  auto document = json::parse(text);
  EXPECT_TRUE(document) << text;
  auto change = read_change(document->root());
  // The streamed part runs only when the expectation fails, so error() is not called on a change
  // that was read.
  EXPECT_TRUE(change) << text << ": " << change.error().message();
  // The fallback only lets the function return after the failure is recorded; ResetGameBindings
  // serves because it needs no payload.
  return change ? *change : SettingChange{SettingChange::ResetGameBindings{}};
}

// Hands over a new MemoryStore on each call, so nothing stored by one service can reach another.
SettingsService service_with(Settings settings = Settings::defaults()) {
  return SettingsService::with_settings(std::move(settings), std::make_unique<MemoryStore>());
}

// The member a pointer such as "/presentation/scale" names, made when absent.
json::Value& at_pointer(json::Value& value, std::string_view pointer) {
  // Walks down one name per pass. For "/presentation/scale" the first pass drops the slash, finds
  // the next one at 12, steps into "presentation" and leaves "/scale"; the second steps into
  // "scale" and leaves nothing. An empty pointer gives back the value itself. Names are taken
  // literally, without the ~0 and ~1 escapes of JSON Pointer.
  json::Value* at = &value;
  while (!pointer.empty()) {
    pointer.remove_prefix(1);
    // The last name has no slash after it, so find gives npos. The minimum turns that into the
    // remaining length, since remove_prefix must not go past the end of the view.
    const std::size_t slash = std::min(pointer.find('/'), pointer.size());
    at = &(*at)[pointer.substr(0, slash)];
    pointer.remove_prefix(slash);
  }
  return *at;
}

// The record after the change read from the text, in its generic form; or the refusal's text.
std::expected<json::Value, std::string> applied(std::string_view text,
                                                Settings start = Settings::defaults()) {
  // The service lives only for this call, so consecutive calls do not build on each other: each
  // change meets the given start record alone.
  SettingsService service = service_with(std::move(start));
  // Only refusals from apply come back as the error. A text that cannot be read fails inside
  // change_of instead, so tests of the reader's messages go through reading.
  auto ack = service.apply(change_of(text));
  if (!ack) return std::unexpected(ack.error().message());
  // The generic form lets a test reach members by their JSON names and compare two whole records
  // with one equality.
  return to_generic(ack->settings);
}

// Binds three orders together: the row number, the variant's index and the place of its name. A
// new variant therefore needs its row at its declared place; appended at the end, it would shift
// the rows after that place out of step.
TEST(SettingChange, EveryVariantReadsInDeclarationOrderAndShowsItself) {
  struct Case {
    std::string_view json;
    // Only the beginning of the expected text. The Replace and Graphics rows stop after their
    // first member, so they need no edit when later members or their defaults change.
    std::string_view text;
  };
  // One case per variant, in declaration order.
  const Case cases[] = {
      {R"({"Replace": {"master_volume": 7}})", "Replace(Settings { master_volume: 7, "},
      {R"({"BindApp": {"action": "Reset", "binding": {"keyboard": ["F5"], "gamepad": []}}})",
       R"(BindApp { action: Reset, binding: AppBinding { keyboard: ["F5"], gamepad: [] } })"},
      {R"({"FastForwardRate": {"Fixed": 10}})", "FastForwardRate(Fixed(10))"},
      {R"({"InvertTriggerChords": true})", "InvertTriggerChords(true)"},
      {R"({"MouseCamera": false})", "MouseCamera(false)"},
      {R"({"MouseSensitivity": 65535})", "MouseSensitivity(65535)"},
      {R"({"MouseDeadzone": 3})", "MouseDeadzone(3)"},
      {R"({"RunByDefault": true})", "RunByDefault(true)"},
      {R"({"HideIdleCursor": true})", "HideIdleCursor(true)"},
      {R"({"RewindEnabled": false})", "RewindEnabled(false)"},
      {R"({"RewindIntervalSeconds": 4294967295})", "RewindIntervalSeconds(4294967295)"},
      {R"({"RewindHistorySeconds": 60})", "RewindHistorySeconds(60)"},
      {R"({"MasterVolume": -2147483648})", "MasterVolume(-2147483648)"},
      {R"({"AudioOutput": "Wide"})", "AudioOutput(Wide)"},
      {R"({"Binaural": {"enabled": true}})",
       "Binaural(Config { enabled: true, spatial_music: true, positional_effects: true, "
       "music_immersion: 70, head_tracked_music: false, bypass: false })"},
      {R"({"Scale": "Integer"})", "Scale(Integer)"},
      {R"({"Filter": "Linear"})", "Filter(Linear)"},
      {R"({"ShowFps": true})", "ShowFps(true)"},
      {R"({"Fullscreen": true})", "Fullscreen(true)"},
      {R"({"Graphics": {"renderer": "Original"}})", "Graphics(Graphics { renderer: Original, "},
      {R"({"PauseOnFocusLoss": false})", "PauseOnFocusLoss(false)"},
      {R"({"BindGame": {"context": "Attack", "action": "AttackWeak",
                        "binding": {"keyboard": ["KeyQ"]}}})",
       R"(BindGame { context: Attack, action: AttackWeak, binding: GameBinding { keyboard: ["KeyQ"], gamepad: [], mouse: [] } })"},
      {R"({"BindGameInput": {"context": "Play", "action": "Confirm", "input": "KeyE"}})",
       R"(BindGameInput { context: Play, action: Confirm, input: "KeyE" })"},
      {R"({"UnbindGameInput": {"input": "Tab", "action": "Menu", "context": "Play"}})",
       R"(UnbindGameInput { context: Play, action: Menu, input: "Tab" })"},
      {R"({"BindAppChord": {"action": "SaveState", "chord": ["Back", "South"]}})",
       R"(BindAppChord { action: SaveState, chord: ["Back", "South"] })"},
      {R"({"UnbindAppChord": {"action": "SaveState", "gamepad": true}})",
       "UnbindAppChord { action: SaveState, gamepad: true }"},
      {R"("ResetGameBindings")", "ResetGameBindings"},
      {R"({"Assisted": {"touch_opacity": 50}})",
       "Assisted(Assisted { gestures: true, pointer: Head, ledge_brake: false, "
       "reduced_transparency: false, reduced_motion: false, touch_controls: true, "
       "touch_opacity: 50 })"},
      {R"({"RandomBattles": "Original"})", "RandomBattles(Original)"},
      {R"({"EncounterRate": "Half"})", "EncounterRate(Half)"},
      {R"({"TextSpeed": "Instant"})", "TextSpeed(Instant)"},
      {R"({"AutoAdvance": {"enabled": true, "dwell": 90}})",
       "AutoAdvance(AutoAdvance { enabled: true, dwell: 90 })"},
      {R"({"MovieSkip": true})", "MovieSkip(true)"},
      {R"({"MovieSubtitles": true})", "MovieSubtitles(true)"},
      {R"({"FastDisc": true})", "FastDisc(true)"},
      {R"({"Language": "BrazilianPortuguese"})", "Language(BrazilianPortuguese)"},
      {R"({"Voices": "Japanese"})", "Voices(Japanese)"},
  };
  // A name added without a row stops the build here. The equal sizes also keep the index into
  // kSettingChangeNames in range in the loop below.
  static_assert(std::size(cases) == kSettingChangeNames.size());
  for (std::size_t k = 0; k < std::size(cases); k++) {
    // Reading judges types and not ranges: -2147483648 passes here as an i32, though applying
    // MasterVolume refuses numbers outside 0-100.
    const SettingChange change = change_of(cases[k].json);
    EXPECT_EQ(change.value.index(), k) << cases[k].json;
    EXPECT_EQ(change.name(), kSettingChangeNames[k]);
    // The text follows the declared member order and not that of the JSON: UnbindGameInput is
    // given input first and still shows context first. Members left out of a payload show their
    // defaults, such as music_immersion: 70 for a Binaural that names only enabled.
    EXPECT_TRUE(change_text(change).starts_with(cases[k].text))
        << cases[k].json << " shows as " << change_text(change);
  }
}

// Whole sentences are compared, position included. The column is where the reader stood when it
// refused: in {"MouseCamera": 1} the digit is the 17th character, while a second member is noticed
// only at the closing brace, column 41 in the row with MasterVolume and MouseCamera.
TEST(SettingChange, TheReaderRefusesWithTheJsonReadersSentences) {
  struct Case {
    std::string_view json;
    // Holds the one-line text instead when the row is accepted, as for both spellings of
    // ResetGameBindings.
    std::string_view message;
  };
  // Strictness differs by payload. BindApp passes over an unknown "note" and reads on, whereas
  // Replace refuses the unknown "volume". A repeated member is refused at its second key, so the
  // value after it is not reached: column 69 is the closing quote of the second "gamepad".
  const Case cases[] = {
      {R"("ResetGameBindings")", "ResetGameBindings"},
      {R"({"ResetGameBindings": null})", "ResetGameBindings"},
      {R"({"ResetGameBindings": 1})",
       "invalid type: integer `1`, expected unit at line 1 column 23"},
      // A variant with a payload is no bare name.
      {R"("MasterVolume")",
       "invalid type: unit variant, expected newtype variant at line 1 column 14"},
      {R"({"MasterVolume": 50, "MouseCamera": true})",
       "invalid value: map, expected map with a single key at line 1 column 41"},
      {"{}", "invalid value: map, expected map with a single key at line 1 column 2"},
      {"null", "invalid type: null, expected string or map at line 1 column 4"},
      {"[\"MasterVolume\", 5]",
       "invalid type: sequence, expected string or map at line 1 column 19"},
      {R"({"MasterVolume": 2147483648})",
       "invalid value: integer `2147483648`, expected i32 at line 1 column 27"},
      {R"({"MouseDeadzone": -1})", "invalid value: integer `-1`, expected u16 at line 1 column 20"},
      {R"({"MouseCamera": 1})",
       "invalid type: integer `1`, expected a boolean at line 1 column 17"},
      {R"({"AudioOutput": "wide"})",
       "unknown variant `wide`, expected one of `Mono`, `Stereo`, `Wide` at line 1 column 22"},
      // Named members: each required, none twice, others passed over, no array form.
      {R"({"BindApp": {"action": "SaveState"}})", "missing field `binding` at line 1 column 35"},
      {R"({"BindApp": {"action": "SaveState", "note": "mine"}})",
       "missing field `binding` at line 1 column 51"},
      {R"({"BindApp": {"note": 1, "action": "SaveState", "binding": [["F6"], []]}})",
       R"(BindApp { action: SaveState, binding: AppBinding { keyboard: ["F6"], gamepad: [] } })"},
      {R"({"UnbindAppChord": {"action": "SaveState", "gamepad": true, "gamepad": false}})",
       "duplicate field `gamepad` at line 1 column 69"},
      {R"({"UnbindAppChord": ["SaveState", true]})",
       "invalid type: sequence, expected struct variant SettingChange::UnbindAppChord at line 1 "
       "column 38"},
      {R"({"BindAppChord": {"action": "SaveState", "chord": "F6"}})",
       "invalid type: string \"F6\", expected a sequence at line 1 column 54"},
      {R"({"BindGameInput": {"context": "play", "action": "Confirm", "input": "KeyE"}})",
       "unknown variant `play`, expected `Play` or `Attack` at line 1 column 36"},
      // `Replace` reads strictly: a bad member refuses the whole change.
      {R"({"Replace": {"master_volume": 50, "volume": 5}})",
       "unknown field `volume`, expected one of `master_volume`, `audio_output`, `binaural`, "
       "`presentation`, `graphics`, `game_bindings`, `app_bindings`, `fast_forward_rate`, "
       "`invert_trigger_chords`, `mouse_camera`, `mouse_sensitivity`, `mouse_deadzone`, "
       "`run_by_default`, `hide_idle_cursor`, `rewind_enabled`, `rewind_interval_seconds`, "
       "`rewind_history_seconds`, `pause_on_focus_loss`, `assisted`, `random_battles`, "
       "`encounter_rate`, `text_speed`, `auto_advance`, `movie_skip`, `movie_subtitles`, "
       "`fast_disc`, `language`, `voices` at line 1 column 42"},
      {R"({"Replace": {"master_volume": 300}})",
       "invalid value: integer `300`, expected u8 at line 1 column 33"},
      // Names are case-sensitive and have no aliases.
      {R"({"masterVolume": 5})",
       "unknown variant `masterVolume`, expected one of `Replace`, `BindApp`, `FastForwardRate`, "
       "`InvertTriggerChords`, `MouseCamera`, `MouseSensitivity`, `MouseDeadzone`, "
       "`RunByDefault`, `HideIdleCursor`, `RewindEnabled`, `RewindIntervalSeconds`, "
       "`RewindHistorySeconds`, `MasterVolume`, `AudioOutput`, `Binaural`, `Scale`, `Filter`, "
       "`ShowFps`, `Fullscreen`, `Graphics`, `PauseOnFocusLoss`, `BindGame`, `BindGameInput`, "
       "`UnbindGameInput`, `BindAppChord`, `UnbindAppChord`, `ResetGameBindings`, `Assisted`, "
       "`RandomBattles`, `EncounterRate`, `TextSpeed`, `AutoAdvance`, `MovieSkip`, "
       "`MovieSubtitles`, `FastDisc`, `Language`, `Voices` at line 1 column 15"},
  };
  for (const Case& c : cases) EXPECT_EQ(reading(c.json), c.message) << c.json;
}

TEST(SettingChange, TheOneLineTextEscapesStrings) {
  // Built directly, because the text form is under test and not the reader. The input holds a real
  // quote, backslash and newline, and is no key name, so change_text must not depend on a valid
  // input.
  const SettingChange change{SettingChange::BindGameInput{bindings::InputContext::Play,
                                                          GameAction::Confirm, "Key\"E\\\n"}};
  // In the raw string each escape is two visible characters. An unescaped newline would split the
  // one-line text, and an unescaped quote would end the string early for whoever reads it.
  EXPECT_EQ(change_text(change),
            R"(BindGameInput { context: Play, action: Confirm, input: "Key\"E\\\n" })");
}

// Checks two things per change: the named member has the new value, and the rest of the record
// equals the defaults. The second half catches a change wired to the wrong member or to an extra
// one.
TEST(SettingChange, EachSingleMemberChangeSetsItsOwnMember) {
  struct Case {
    std::string_view change;
    // The narrowest place that may differ. For Graphics and Assisted it names a single member
    // inside the struct, which works because the members left out of the payload are read as
    // defaults, and the start record holds defaults too.
    std::string_view pointer;
    std::string_view value;  // JSON
  };
  // Several values sit on the edge of what is accepted: volume 0 and 100, sensitivity 200, and a
  // rewind interval of 30, which still fits the default history while 31 is refused further down.
  const Case cases[] = {
      {R"({"FastForwardRate": "Uncapped"})", "/fast_forward_rate", R"("Uncapped")"},
      {R"({"InvertTriggerChords": true})", "/invert_trigger_chords", "true"},
      {R"({"MouseCamera": true})", "/mouse_camera", "true"},
      {R"({"MouseSensitivity": 200})", "/mouse_sensitivity", "200"},
      {R"({"MouseDeadzone": 0})", "/mouse_deadzone", "0"},
      {R"({"RunByDefault": true})", "/run_by_default", "true"},
      {R"({"HideIdleCursor": false})", "/hide_idle_cursor", "false"},
      {R"({"RewindEnabled": false})", "/rewind_enabled", "false"},
      {R"({"RewindIntervalSeconds": 30})", "/rewind_interval_seconds", "30"},
      {R"({"RewindHistorySeconds": 3600})", "/rewind_history_seconds", "3600"},
      {R"({"MasterVolume": 0})", "/master_volume", "0"},
      {R"({"MasterVolume": 100})", "/master_volume", "100"},
      {R"({"AudioOutput": "Wide"})", "/audio_output", R"("Wide")"},
      {R"({"Binaural": {"enabled": true, "music_immersion": 100}})", "/binaural",
       R"({"bypass": false, "enabled": true, "head_tracked_music": false,
           "music_immersion": 100, "positional_effects": true, "spatial_music": true})"},
      {R"({"Scale": "Stretch"})", "/presentation/scale", R"("Stretch")"},
      {R"({"Filter": "Linear"})", "/presentation/filter", R"("Linear")"},
      {R"({"ShowFps": true})", "/presentation/show_fps", "true"},
      {R"({"Fullscreen": true})", "/presentation/fullscreen", "true"},
      {R"({"Graphics": {"zoom_out": 500}})", "/graphics/zoom_out", "500"},
      {R"({"PauseOnFocusLoss": false})", "/pause_on_focus_loss", "false"},
      {R"({"Assisted": {"gestures": false}})", "/assisted/gestures", "false"},
      {R"({"RandomBattles": "Original"})", "/random_battles", R"("Original")"},
      {R"({"EncounterRate": "Half"})", "/encounter_rate", R"("Half")"},
      {R"({"TextSpeed": "Fast"})", "/text_speed", R"("Fast")"},
      {R"({"AutoAdvance": {"enabled": true}})", "/auto_advance",
       R"({"dwell": 120, "enabled": true})"},
      {R"({"MovieSkip": true})", "/movie_skip", "true"},
      {R"({"MovieSubtitles": true})", "/movie_subtitles", "true"},
      {R"({"FastDisc": true})", "/fast_disc", "true"},
      {R"({"Language": "French"})", "/language", R"("French")"},
      {R"({"Voices": "Japanese"})", "/voices", R"("Japanese")"},
  };
  // Not const, since at_pointer takes a value it may add members to.
  json::Value defaults = to_generic(Settings::defaults());
  for (const Case& c : cases) {
    const auto after = applied(c.change);
    // The lines below dereference the result, so a refused change has to end the test here and not
    // merely be noted.
    ASSERT_TRUE(after) << c.change << ": " << after.error();
    json::Value changed = *after;
    // The expected value is parsed and written again so that spacing cannot matter; the one for
    // Binaural is spread over two lines. Its members stand in alphabetical order, as the generic
    // form writes them.
    EXPECT_EQ(json::write_compact(at_pointer(changed, c.pointer)),
              json::write_compact(*json::parse_value(c.value)))
        << c.change;
    // Nothing else moved.
    json::Value rest = *after;
    // Puts the default back at the one place that was allowed to change. Whatever still differs
    // from the defaults afterwards was moved by mistake.
    at_pointer(rest, c.pointer) = at_pointer(defaults, c.pointer);
    EXPECT_EQ(rest, defaults) << c.change;
  }
}

// Takes the nearest values outside the range and both ends of i32. The record's own volume is a
// u8, so the check has to come before any narrowing: -2147483648 cut to its low eight bits is 0,
// which would pass as silence.
TEST(SettingChange, TheVolumeMustBeAPercentage) {
  for (const char* volume : {"-1", "101", "-2147483648", "2147483647"}) {
    const std::string change = std::string(R"({"MasterVolume": )") + volume + "}";
    EXPECT_EQ(applied(change).error(),
              std::string("MasterVolume(") + volume + ") is invalid: volume must be 0-100");
  }
}

// These values all read without complaint and are refused only on applying, with the change's
// one-line text in front of the reason.
TEST(SettingChange, SingleMembersAreJudgedWithTheWholeRecord) {
  // The expected text has an en dash here and multiplication signs further down, so the source has
  // to stay UTF-8 and the characters must not be replaced by look-alikes.
  EXPECT_EQ(applied(R"({"MouseSensitivity": 5})").error(),
            "MouseSensitivity(5) is invalid: mouse sensitivity must be 10–200 percent");
  // The reason names the history length, a member this change does not touch. The check must
  // therefore see the record as it would be after the change, not just the new number.
  EXPECT_EQ(applied(R"({"RewindIntervalSeconds": 31})").error(),
            "RewindIntervalSeconds(31) is invalid: rewind interval cannot exceed the history "
            "length");
  // A fixed rate of 3 has the right type, but only the listed steps are valid, so this cannot be a
  // plain range check.
  EXPECT_EQ(applied(R"({"FastForwardRate": {"Fixed": 3}})").error(),
            "FastForwardRate(Fixed(3)) is invalid: fast-forward rate must be 1×, 5×, 10×, 15×, "
            "20× or Uncapped");
}

TEST(SettingChange, PickingASoundModeEndsBinauralPlay) {
  Settings binaural;
  binaural.binaural.enabled = true;
  for (const char* mode : {"Mono", "Stereo"}) {
    // Mono is already set before the first round. Picking it again must still turn binaural play
    // off, so a change may not be skipped just because the mode itself stays the same.
    binaural.audio_output = AudioOutput::Mono;
    const auto after = applied(std::string(R"({"AudioOutput": ")") + mode + "\"}", binaural);
    ASSERT_TRUE(after) << mode;
    EXPECT_EQ((*after)["audio_output"], mode);
    EXPECT_EQ((*after)["binaural"]["enabled"], false) << mode;
  }
}

TEST(SettingChange, BindingAWholeShortcutRefusesAChordInUseButBindingAChordTakesIt) {
  // F8 is LoadState's default key. Setting a whole binding leaves other entries alone, so the
  // clash reaches the record's check and is refused.
  EXPECT_EQ(
      applied(R"({"BindApp": {"action": "SaveState",
                                    "binding": {"keyboard": ["F8"], "gamepad": []}}})")
          .error(),
      R"(BindApp { action: SaveState, binding: AppBinding { keyboard: ["F8"], gamepad: [] } })"
      " is invalid: SaveState and LoadState use the same binding chord");
  // The limit counts distinct inputs, so F5 twice fails although two is below four. Only the
  // reason is compared, as the leading change text is covered above.
  EXPECT_TRUE(applied(R"({"BindApp": {"action": "SaveState",
                                      "binding": {"keyboard": ["F5", "F5"], "gamepad": []}}})")
                  .error()
                  .ends_with(" is invalid: binding chords have at most four distinct inputs"));

  // The same key given as a chord succeeds: it is taken from LoadState first, so the record that
  // is checked has no clash.
  const auto taken = applied(R"({"BindAppChord": {"action": "SaveState", "chord": ["F8"]}})");
  ASSERT_TRUE(taken) << taken.error();
  const json::Value& shortcuts = (*taken)["app_bindings"];
  // Only the keyboard side is replaced, F5 by F8; the gamepad chord stays as it was.
  EXPECT_EQ(json::write_compact(shortcuts["SaveState"]),
            R"({"gamepad":["Back","South"],"keyboard":["F8"]})");
  // The action that loses its key keeps its entry, with an empty keyboard list and its gamepad
  // chord untouched.
  EXPECT_EQ(json::write_compact(shortcuts["LoadState"]),
            R"({"gamepad":["Back","North"],"keyboard":[]})");

  // An empty chord is no way to clear a shortcut; UnbindAppChord does that.
  EXPECT_EQ(applied(R"({"BindAppChord": {"action": "SaveState", "chord": []}})").error(),
            "BindAppChord { action: SaveState, chord: [] } is invalid: a chord holds at least one "
            "input");
}

TEST(SettingChange, UnbindingAChordEmptiesOneSideOfAnEntryOnly) {
  // The flag picks the side to clear: false empties the keyboard list, true the gamepad list.
  const auto keyboard = applied(R"({"UnbindAppChord": {"action": "SaveState", "gamepad": false}})");
  ASSERT_TRUE(keyboard);
  EXPECT_EQ(json::write_compact((*keyboard)["app_bindings"]["SaveState"]),
            R"({"gamepad":["Back","South"],"keyboard":[]})");
  const auto gamepad = applied(R"({"UnbindAppChord": {"action": "SaveState", "gamepad": true}})");
  ASSERT_TRUE(gamepad);
  EXPECT_EQ(json::write_compact((*gamepad)["app_bindings"]["SaveState"]),
            R"({"gamepad":[],"keyboard":["F5"]})");
  // An action without an entry gets none, and the change is still applied and stored.
  auto owned = std::make_unique<MemoryStore>();
  // Taken before the pointer is moved away. Moving a unique_ptr leaves the object where it is, so
  // the reference stays good for as long as the service keeps its store.
  const MemoryStore& store = *owned;
  SettingsService service = SettingsService::with_defaults(std::move(owned));
  // Reset has no entry in the default bindings, which makes it the case with nothing to clear.
  const auto none = service.apply(change_of(R"({"UnbindAppChord": {"action": "Reset",
                                                                  "gamepad": true}})"));
  ASSERT_TRUE(none);
  // The revision goes up although the record ends equal to the defaults, so a raised revision does
  // not prove that a value differs.
  EXPECT_EQ(none->revision, 1u);
  EXPECT_EQ(none->settings, Settings::defaults());
  EXPECT_EQ(*store.load(), settings_file(Settings::defaults()));
}

TEST(SettingChange, GameBindingEditsStayInTheirContext) {
  // Names only the keyboard list. The other two lists read as empty, and the new binding replaces
  // the entry whole, so the expected entry has no gamepad or mouse input.
  const auto attack = applied(R"({"BindGame": {"context": "Attack", "action": "AttackWeak",
                                               "binding": {"keyboard": ["KeyQ"]}}})");
  ASSERT_TRUE(attack) << attack.error();
  const json::Value defaults = to_generic(Settings::defaults());
  // The untouched context is compared as a whole, so an edit that leaks into any play entry fails.
  EXPECT_EQ((*attack)["game_bindings"]["play"], defaults["game_bindings"]["play"]);
  EXPECT_EQ(json::write_compact((*attack)["game_bindings"]["attack"]["AttackWeak"]),
            R"({"gamepad":[],"keyboard":["KeyQ"],"mouse":[]})");

  // BindGameInput adds a single input: KeyQ goes to the end of the keyboard list, after the two
  // defaults, and the name alone decides which list it joins.
  const auto added =
      applied(R"({"BindGameInput": {"context": "Play", "action": "Confirm", "input": "KeyQ"}})");
  ASSERT_TRUE(added) << added.error();
  EXPECT_EQ(json::write_compact((*added)["game_bindings"]["play"]["Confirm"]["keyboard"]),
            R"(["KeyE","Backslash","KeyQ"])");
  // Reading takes any string as an input; the wrong case of "Keye" is found only when the change
  // is applied.
  EXPECT_EQ(applied(R"({"BindGameInput": {"context": "Play", "action": "Confirm",
                                          "input": "Keye"}})")
                .error(),
            R"(BindGameInput { context: Play, action: Confirm, input: "Keye" } is invalid: )"
            "Keye is not a key, gamepad input or mouse button");

  // Starts from the defaults again, so the KeyQ added above is not here and Backslash alone
  // remains.
  const auto removed =
      applied(R"({"UnbindGameInput": {"context": "Play", "action": "Confirm", "input": "KeyE"}})");
  ASSERT_TRUE(removed) << removed.error();
  EXPECT_EQ(json::write_compact((*removed)["game_bindings"]["play"]["Confirm"]["keyboard"]),
            R"(["Backslash"])");
}

TEST(SettingChange, ResettingGameBindingsRestoresBothContexts) {
  // One entry is erased from each context, so a reset that restores only one of them leaves a
  // difference.
  Settings edited;
  edited.game_bindings.play.erase(GameAction::Confirm);
  edited.game_bindings.attack.erase(GameAction::AttackWeak);
  // The bare name and the form with a null payload must act alike.
  for (const char* change : {R"("ResetGameBindings")", R"({"ResetGameBindings": null})"}) {
    const auto after = applied(change, edited);
    ASSERT_TRUE(after) << change;
    EXPECT_EQ(*after, to_generic(Settings::defaults())) << change;
  }
}

TEST(SettingChange, AReplacementIsTakenWholeOrNotAtAll) {
  Settings wanted;
  wanted.master_volume = 10;
  wanted.voices = Voices::Japanese;
  // The missing entry must survive the round trip. A reader that filled absent shortcuts from the
  // defaults would bring SaveState back and fail the comparison below.
  wanted.app_bindings.erase(AppAction::SaveState);
  // The file text of a record is used directly as the payload, so what settings_file writes must
  // also pass the strict reading of Replace.
  const auto after = applied(std::string(R"({"Replace": )") + settings_file(wanted) + "}");
  ASSERT_TRUE(after) << after.error();
  EXPECT_EQ(*after, to_generic(wanted));

  SettingsService service = service_with();
  Settings broken = wanted;
  // 40 exceeds the default history length, which already refuses 31. The other edits in this
  // record are valid.
  broken.rewind_interval_seconds = 40;
  const auto refused = service.apply({SettingChange::Replace{broken}});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, Rejected::Kind::Invalid);
  EXPECT_EQ(refused.error().reason, "rewind interval cannot exceed the history length");
  // The message shows the refused record, with its volume of 10, and not the one still in force.
  EXPECT_TRUE(refused.error().message().starts_with("Replace(Settings { master_volume: 10, "));
  // Nothing of the refused record may stick, not even the volume of 10, which would have been
  // valid alone.
  EXPECT_EQ(service.settings(), Settings::defaults());
}

// Numbers outside 0 to 2 give no mode instead of a fallback, so the caller must handle the empty
// result. 0xFFFFFFFF is what -1 becomes as an unsigned 32-bit number.
TEST(SettingChange, TheGamesSoundModeNumbers) {
  EXPECT_EQ(audio_output_from_game_mode(0), AudioOutput::Mono);
  EXPECT_EQ(audio_output_from_game_mode(1), AudioOutput::Stereo);
  EXPECT_EQ(audio_output_from_game_mode(2), AudioOutput::Wide);
  EXPECT_EQ(audio_output_from_game_mode(3), std::nullopt);
  EXPECT_EQ(audio_output_from_game_mode(0xFFFFFFFF), std::nullopt);
}

}  // namespace
}  // namespace change_test
}  // namespace qel_settings
