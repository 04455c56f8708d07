/*
 * Checks shortcuts and app requests on their own, without a service or store. JSON text goes
 * through the readers and comes back as the value's text or the refusal message, so most tests are
 * tables of input and outcome. Reading a binding settles only its shape; validate then judges
 * counts and names, and bind_chord ends with the same judgement after moving a chord between
 * actions. The default bindings are the common starting point, so changing one also changes the
 * expected maps further down.
 */
#include "qel_settings/controls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reading.h"

namespace qel_settings::controls {
namespace {

using testing::reading;
using Inputs = std::vector<std::string>;

// Shared by the validation table and the bind_chord table, which must report the same reasons.
constexpr std::string_view kCountMessage = "binding chords have at most four distinct inputs";
constexpr std::string_view kKeyboardMessage =
    "keyboard inputs use KeyboardEvent.code names, e.g. F5 or ControlLeft+KeyS";
constexpr std::string_view kGamepadMessage =
    "gamepad buttons: South, East, West, North, L1, R1, LT, RT, Back, Start, L3, R3, Up, Down, "
    "Left, Right";

TEST(AppAction, NamesInDeclarationOrder) {
  // Each name reads back as the action at its own place, and the last action has the last name.
  for (std::size_t k = 0; k < kAppActionNames.size(); k++) {
    // The reader takes JSON, so the bare name is wrapped in quotes to make a document of its own.
    const auto document = json::parse("\"" + std::string(kAppActionNames[k]) + "\"");
    ASSERT_TRUE(document);
    const auto action = read<AppAction>(document->root());
    ASSERT_TRUE(action) << kAppActionNames[k];
    EXPECT_EQ(static_cast<std::size_t>(*action), k) << kAppActionNames[k];
  }
  // Names the last action by hand, because the loop above walks only the names and would not see
  // an action beyond them. When an action is appended, this line has to move on to it.
  EXPECT_EQ(static_cast<std::size_t>(AppAction::ToggleFirstPerson) + 1, kAppActionNames.size());
  EXPECT_EQ(name(AppAction::SaveState), "SaveState");
  EXPECT_EQ(name(AppAction::Rewind), "Rewind");
  EXPECT_EQ(name(AppAction::RequestPersistence), "RequestPersistence");
  EXPECT_EQ(name(AppAction::ToggleFirstPerson), "ToggleFirstPerson");
  EXPECT_EQ(reading<AppAction>(R"("ImportBios")"), "ImportBios");
  // 47 is the length of the expected text, which ends just before the list of names. The check
  // thus survives new actions, but the number must follow any change to the text.
  EXPECT_EQ(reading<AppAction>(R"("importBios")").substr(0, 47),
            "unknown variant `importBios`, expected one of `");
}

// The place in the name table fixes the bit: place 0 gives 1, place 3 gives 8. Reordering the
// names would change the meaning of each mask.
TEST(GamepadButtons, EachNameHasItsBitAndNearMissesHaveNone) {
  for (std::size_t k = 0; k < kGamepadButtonNames.size(); k++) {
    EXPECT_EQ(gamepad_bit(kGamepadButtonNames[k]), 1u << k) << kGamepadButtonNames[k];
  }
  // The misses include swapped letters, cut and extended names, other cases and a trailing space.
  // Lookup must compare the whole name exactly and do no trimming, so telling names apart by
  // length or first letter is not enough.
  for (const std::string_view miss : {"", "L2", "R2", "Lt", "U", "Uq", "Sout", "Souths", "Stark",
                                      "Norths", "Eats", "Bakc", "left", "Up ", "Select", "SOUTH"}) {
    EXPECT_FALSE(gamepad_bit(miss)) << miss;
  }
}

// Parsing only splits, trims and drops empty pieces; it accepts names that validation would
// refuse, such as "Key A".
TEST(AppBinding, ParseSplitsAtPlusSignsAndTrimsUnicodeWhiteSpace) {
  struct Case {
    std::string keyboard;
    std::string gamepad;
    AppBinding parsed;
  };
  // "Back++South" splits into "Back", an empty piece and "South", and the empty one is dropped;
  // "+++" leaves nothing at all. In UTF-8 a no-break space is the two bytes C2 A0, so the lone A0
  // and the lone C2 in the last row are not white space, and trimming must work on whole
  // characters.
  const std::vector<Case> cases = {
      {"ControlLeft + KeyS", "", {{"ControlLeft", "KeyS"}, {}}},
      {" + ", "Back+", {{}, {"Back"}}},
      {"", "Back++South", {{}, {"Back", "South"}}},
      {"+++", " \t ", {{}, {}}},
      // Ideographic space, no-break space, tab and line separator around the names.
      {"\u3000KeyA\u00A0+\tKeyB\u2028", "\u2003Start\u205F", {{"KeyA", "KeyB"}, {"Start"}}},
      // White space inside a piece stays, and so do bytes that are not UTF-8.
      {"Key A+\xA0KeyB\xC2", "", {{"Key A", "\xA0KeyB\xC2"}, {}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AppBinding::parse(c.keyboard, c.gamepad), c.parsed)
        << c.keyboard << " | " << c.gamepad;
  }
}

// Both sides are counted before a name on either is looked at: "keya" beside a doubled South
// reports the count, not the bad key.
TEST(AppBinding, ValidationCountsBeforeItChecksNames) {
  struct Case {
    AppBinding binding;
    std::string_view outcome;
  };
  // The limit holds for each side by itself, so four keys and four buttons together are valid, and
  // so is a binding with nothing on either side. F1 is refused although browsers use that code, so
  // the accepted keys are fewer than the KeyboardEvent.code names.
  const std::vector<Case> cases = {
      {{{"KeyA", "KeyB", "KeyC", "KeyD", "KeyE"}, {}}, kCountMessage},
      {{{"KeyA", "KeyA"}, {}}, kCountMessage},
      {{{}, {"Back", "South", "Back"}}, kCountMessage},
      {{{"KeyA", "KeyB", "KeyC", "KeyD", "KeyE"}, {"Sotuh"}}, kCountMessage},
      {{{"keya"}, {"South", "South"}}, kCountMessage},
      {{{"keya"}, {}}, kKeyboardMessage},
      {{{"F1"}, {}}, kKeyboardMessage},
      {{{"KeyA"}, {"Select"}}, kGamepadMessage},
      {{{"KeyA"}, {"back"}}, kGamepadMessage},
      {{{"ControlLeft", "KeyS"}, {"Select", "South"}}, kGamepadMessage},
      {{{"KeyA", "KeyB", "KeyC", "KeyD"}, {"Back", "Start", "LT", "RT"}}, "valid"},
      {{{}, {}}, "valid"},
  };
  for (const Case& c : cases) {
    const Check checked = c.binding.validate();
    EXPECT_EQ(checked ? "valid" : checked.error(), c.outcome) << diagnostic(c.binding);
  }
}

TEST(AppBinding, JsonIsAnObjectOfBothListsOrATwoElementArray) {
  // In the array form the place decides: keyboard first, gamepad second, with exactly two
  // elements. The object form refuses unknown and repeated members, unlike the named members of a
  // BindApp change, which pass over unknown ones. A missing member is known only at the closing
  // brace, hence column 20 for an object of 20 characters.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"keyboard": ["ControlLeft", "KeyS"], "gamepad": ["Back", "South"]})",
       R"(AppBinding { keyboard: ["ControlLeft", "KeyS"], gamepad: ["Back", "South"] })"},
      {R"({"gamepad": [], "keyboard": ["F5"]})", R"(AppBinding { keyboard: ["F5"], gamepad: [] })"},
      {R"([["F5"], ["Back", "LT"]])",
       R"(AppBinding { keyboard: ["F5"], gamepad: ["Back", "LT"] })"},
      // Names are checked by validation, not by reading.
      {R"({"keyboard": ["nope"], "gamepad": []})",
       R"(AppBinding { keyboard: ["nope"], gamepad: [] })"},
      {R"({"keyboard": ["F5"]})", "missing field `gamepad` at line 1 column 20"},
      {R"({"keyboard": [], "keyboard": [], "gamepad": []})",
       "duplicate field `keyboard` at line 1 column 27"},
      {R"({"keyboard": [], "gamepad": [], "mouse": []})",
       "unknown field `mouse`, expected `keyboard` or `gamepad` at line 1 column 39"},
      {R"([["F5"]])", "invalid length 1, expected 2 elements at line 1 column 8"},
      {R"([[], [], []])", "invalid length 3, expected fewer elements in array at line 1 column 12"},
      {R"({"keyboard": "F5", "gamepad": []})",
       "invalid type: string \"F5\", expected a sequence at line 1 column 17"},
      {R"({"keyboard": [5], "gamepad": []})",
       "invalid type: integer `5`, expected a string at line 1 column 15"},
      {R"("F5")", "invalid type: string \"F5\", expected struct AppBinding at line 1 column 4"},
  };
  for (const auto& [text, outcome] : cases) EXPECT_EQ(reading<AppBinding>(text), outcome) << text;
  // Writing uses the object form with keyboard first, whichever form was read.
  EXPECT_EQ(json::write_compact(to_json(AppBinding{{"F5"}, {}})),
            R"({"keyboard":["F5"],"gamepad":[]})");
}

TEST(AppBindings, SevenDefaultChords) {
  // No two actions share a chord on either side, which the record's check would refuse as a clash.
  const AppBindings expected = {
      {AppAction::SaveState, {{"F5"}, {"Back", "South"}}},
      {AppAction::LoadState, {{"F8"}, {"Back", "North"}}},
      {AppAction::Rewind, {{"KeyR"}, {"Back", "LT"}}},
      {AppAction::ToggleRewind, {{"F7"}, {"Back", "East"}}},
      {AppAction::ToggleFastForward, {{"Backquote"}, {"Back", "RT"}}},
      {AppAction::ToggleAutoAdvance, {{"KeyT"}, {"Back", "West"}}},
      {AppAction::ToggleFirstPerson, {{"KeyV"}, {"Back", "R1"}}},
  };
  EXPECT_EQ(defaults(), expected);
  // The defaults must pass the same check as a user's own bindings, since a change is judged with
  // the whole record around it.
  for (const auto& [action, binding] : defaults()) EXPECT_TRUE(binding.validate()) << name(action);
}

TEST(AppBindings, WrittenInActionOrderAndReadBack) {
  const std::string written = json::write_compact(to_json(defaults()));
  // SaveState comes before LoadState because the map follows the order in which actions are
  // declared, not the alphabet.
  EXPECT_TRUE(written.starts_with(
      R"({"SaveState":{"keyboard":["F5"],"gamepad":["Back","South"]},"LoadState":{"keyboard")"))
      << written;
  auto document = json::parse(written);
  ASSERT_TRUE(document);
  const auto back = read<AppBindings>(document->root());
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_EQ(*back, defaults());
  // An empty map is written as empty; the defaults are not filled in.
  EXPECT_EQ(json::write_compact(to_json(AppBindings{})), "{}");
}

TEST(AppBindings, ReadingRefusesAKeyThatIsNoActionAndKeepsTheLaterOfTwoEqualKeys) {
  // The refusal comes at the key itself: column 58 is the closing quote of "Quicksave", before its
  // value is read. One bad key refuses the whole map, although SaveState was already read.
  const std::string quicksave = reading<AppBindings>(
      R"({"SaveState": {"keyboard": [], "gamepad": []}, "Quicksave": {"keyboard": ["F5"], "gamepad": []}})");
  EXPECT_TRUE(quicksave.starts_with("unknown variant `Quicksave`, expected one of `SaveState`, "))
      << quicksave;
  EXPECT_TRUE(quicksave.ends_with("`ToggleFirstPerson` at line 1 column 58")) << quicksave;
  // The later Reset replaces the earlier one entirely, F9 included, with no merging of lists.
  // ToggleFps shows before Reset because the map is in action order, not text order.
  EXPECT_EQ(
      reading<AppBindings>(
          R"({"Reset": [["F9"], []], "ToggleFps": [[], []], "Reset": [["F10"], ["Start"]]})"),
      R"({ToggleFps: AppBinding { keyboard: [], gamepad: [] }, Reset: AppBinding { keyboard: ["F10"], gamepad: ["Start"] }})");
  EXPECT_EQ(reading<AppBindings>("[]"),
            "invalid type: sequence, expected a map at line 1 column 2");
  // The position counts from the start of the whole text, so an error inside a nested binding can
  // still be found: column 26 is the inner closing brace.
  EXPECT_EQ(reading<AppBindings>(R"({"Reset": {"keyboard": []}})"),
            "missing field `gamepad` at line 1 column 26");
}

TEST(SameChord, AnyOrderButNeverEmpty) {
  struct Case {
    Inputs a;
    Inputs b;
    bool same;
  };
  // Two empty chords are not the same; otherwise any two actions without a shortcut would clash.
  // Lengths are tried both ways round, so a chord that is part of a longer one does not match in
  // either direction.
  const std::vector<Case> cases = {
      {{"Back", "South"}, {"South", "Back"}, true},
      {{"Back", "South"}, {"Back", "South"}, true},
      {{}, {}, false},
      {{"Back"}, {"Back", "South"}, false},
      {{"Back", "South"}, {"Back"}, false},
      {{"Back", "South"}, {"Back", "North"}, false},
      {{"KeyS"}, {"keys"}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(same_chord(c.a, c.b), c.same)
        << ::testing::PrintToString(c.a) << ::testing::PrintToString(c.b);
  }
}

// Each row compares the whole map after the call, so it also shows what happened to the actions
// that were not named.
TEST(BindChord, MovesTheChordFromEveryOtherActionOnItsSide) {
  struct Case {
    std::string what;
    AppAction action;
    Inputs chord;
    std::string outcome;
    AppBindings after;
  };
  // Builds an expected map from the defaults by replacing whole entries. Indexing adds an entry
  // that is absent, which the Reset rows rely on.
  auto with = [](std::initializer_list<std::pair<const AppAction, AppBinding>> changes) {
    AppBindings b = defaults();
    for (const auto& [action, binding] : changes) b[action] = binding;
    return b;
  };
  // South+Back takes the chord from SaveState although that holds Back+South, and the new owner
  // keeps the order it was given. A chord goes to the gamepad side only if all its inputs are
  // buttons; with KeyQ in it, even Back lands on the keyboard side and fails there as a key name.
  const std::vector<Case> cases = {
      {"Back+South to LoadState",
       AppAction::LoadState,
       {"Back", "South"},
       "valid",
       with({{AppAction::SaveState, {{"F5"}, {}}},
             {AppAction::LoadState, {{"F8"}, {"Back", "South"}}}})},
      {"South+Back to LoadState",
       AppAction::LoadState,
       {"South", "Back"},
       "valid",
       with({{AppAction::SaveState, {{"F5"}, {}}},
             {AppAction::LoadState, {{"F8"}, {"South", "Back"}}}})},
      {"F5 to LoadState",
       AppAction::LoadState,
       {"F5"},
       "valid",
       with({{AppAction::SaveState, {{}, {"Back", "South"}}},
             {AppAction::LoadState, {{"F5"}, {"Back", "North"}}}})},
      {"F9 to Reset, which had no entry",
       AppAction::Reset,
       {"F9"},
       "valid",
       with({{AppAction::Reset, {{"F9"}, {}}}})},
      {"Back+KeyQ goes to the keyboard side and fails",
       AppAction::Reset,
       {"Back", "KeyQ"},
       std::string(kKeyboardMessage),
       with({{AppAction::Reset, {{"Back", "KeyQ"}, {}}}})},
      {"five buttons fail the count",
       AppAction::SaveState,
       {"L1", "R1", "L3", "R3", "Up"},
       std::string(kCountMessage),
       with({{AppAction::SaveState, {{"F5"}, {"L1", "R1", "L3", "R3", "Up"}}}})},
      {"an empty chord", AppAction::Reset, {}, "a chord holds at least one input", defaults()},
  };
  for (const Case& c : cases) {
    AppBindings bindings = defaults();
    // The edit comes before the check, so after a bad name or count the map already holds the
    // refused chord. A caller that needs the old bindings must work on a copy. Only the empty
    // chord is turned away before anything is written.
    const Check bound = bind_chord(bindings, c.action, c.chord);
    EXPECT_EQ(bound ? "valid" : bound.error(), c.outcome) << c.what;
    // Compares the printed forms, so a failure shows both maps in readable text.
    EXPECT_EQ(diagnostic(bindings), diagnostic(c.after)) << c.what;
  }
}

// Gives the request's text or the refusal, as the reading helper does for the other types, since
// requests have their own read_request and request_text.
std::string request_reading(std::string_view text) {
  auto document = json::parse(text);
  if (!document) return "not JSON: " + document.error().message();
  auto request = read_request(document->root());
  return request ? request_text(*request) : request.error().message();
}

TEST(AppRequest, ReadFromAOneMemberObjectNamingTheVariant) {
  // A Debug payload is told apart by its "tool" member or, in array form, by its first element,
  // with the members following in order. Members that the tool does not use are passed over, such
  // as x for "worldmap", but a missing one is refused.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"Action": "SaveState"})", "Action(SaveState)"},
      {R"({"Action": "Rewind"})", "Action(Rewind)"},
      {R"({"Rewind": true})", "Rewind(true)"},
      {R"({"UiRewind": false})", "UiRewind(false)"},
      {R"({"Debug": {"tool": "field", "map": 3, "entry": 1}})",
       "Debug(Field { map: 3, entry: 1 })"},
      {R"({"Debug": ["battle", 1, 2, [0, 11, 11], [1, 0, 0]]})",
       "Debug(Battle { formation: 1, file: 2, party: [0, 11, 11], gears: [1, 0, 0] })"},
      {R"({"Debug": {"tool": "worldmap", "x": 1}})", "Debug(Worldmap)"},
      {R"({"Rewind": 1})", "invalid type: integer `1`, expected a boolean at line 1 column 12"},
      {R"({"UiRewind": "true"})",
       "invalid type: string \"true\", expected a boolean at line 1 column 19"},
      {R"("Rewind")", "invalid type: unit variant, expected newtype variant at line 1 column 8"},
      {R"({})", "invalid value: map, expected map with a single key at line 1 column 2"},
      {R"({"Rewind": true, "UiRewind": true})",
       "invalid value: map, expected map with a single key at line 1 column 34"},
      {R"({"Pause": true})",
       "unknown variant `Pause`, expected one of `Debug`, `Action`, `Rewind`, `UiRewind` at line "
       "1 column 8"},
      {R"({"Debug": {"tool": "field"}})", "missing field `map` at line 1 column 27"},
      {"[]", "invalid type: sequence, expected string or map at line 1 column 2"},
  };
  for (const auto& [text, outcome] : cases) EXPECT_EQ(request_reading(text), outcome) << text;
}

TEST(AppRequest, WrittenAsItIsReadAndReadBackEqual) {
  // The nested braces follow the types: the request holds a Debug, which holds one debug tool,
  // here Movie.
  const std::vector<std::pair<AppRequest, std::string>> cases = {
      {{AppRequest::Action{AppAction::ImportCard2}}, R"({"Action":"ImportCard2"})"},
      {{AppRequest::Rewind{true}}, R"({"Rewind":true})"},
      {{AppRequest::UiRewind{false}}, R"({"UiRewind":false})"},
      {{AppRequest::Debug{{qel_core::debug::Movie{5, 2}}}},
       R"({"Debug":{"tool":"movie","movie":5,"kind":2}})"},
  };
  for (const auto& [request, written] : cases) {
    // The exact text is checked besides the round trip, because a writer and reader that agreed on
    // a wrong name would still read back equal.
    EXPECT_EQ(json::write_compact(request_json(request)), written);
    auto document = json::parse(written);
    ASSERT_TRUE(document);
    const auto back = read_request(document->root());
    ASSERT_TRUE(back) << back.error().message();
    EXPECT_EQ(*back, request) << written;
  }
}

}  // namespace
}  // namespace qel_settings::controls
