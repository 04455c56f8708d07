/*
 * Checks the three things done with a debug request: validation against its rules, reading from
 * JSON and writing back to JSON. The tests run tables of cases through small helpers and compare
 * whole strings, so a change to one letter or column number in a message fails here. Reading and
 * validation are separate steps: the reader takes a field map of 65535 because it fits a u16, and
 * the limit of 1023 counts only once validate() runs. Code that accepts requests has to do both,
 * reading first.
 */
#include "qel_core/debug/request.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qel_core::debug {
namespace {

constexpr std::string_view kFieldRefusal = "Field map must be between 0 and 1023.";
constexpr std::string_view kBattleRefusal =
    "Choose formation 0\u201315, at least one party member, and Off, Normal or Bar Gears.";
constexpr std::string_view kMenuRefusal =
    "Choose a menu screen and a valid character, shop or disc number.";
constexpr std::string_view kMovieRefusal =
    "Choose movie 0\u201363 and Picture, Picture and audio, or Audio.";

// Folds the result into one string so that accepted and refused cases can share a table. Success
// becomes "valid", so no refusal may use that text.
std::string verdict(const Request& request) {
  const auto checked = request.validate();
  return checked ? "valid" : checked.error();
}

TEST(DebugRequest, ValidationFollowsEachVariantsRules) {
  struct Case {
    Request request;
    std::string_view verdict;
  };
  // Most limits are tested on both sides. Party value 11 marks an empty place: {11, 11, 0} passes
  // with one member, {11, 11, 11} has none and is refused, and a 12 is refused even beside two
  // valid members. The limit of a menu parameter depends on the screen: screen 3 takes 30 but not
  // 31, screens 4 and 5 take 255, and screen 6 takes 1 but not 2.
  const std::vector<Case> cases = {
      {{Field{1023, 0}}, "valid"},
      {{Field{1024, 0}}, kFieldRefusal},
      {{Field{0, 65535}}, "valid"},
      {{Battle{15, 255, {11, 11, 0}, {0, 1, 2}}}, "valid"},
      {{Battle{16, 0, {0, 11, 11}, {0, 0, 0}}}, kBattleRefusal},
      {{Battle{0, 0, {11, 11, 11}, {0, 0, 0}}}, kBattleRefusal},
      {{Battle{0, 0, {12, 0, 0}, {0, 0, 0}}}, kBattleRefusal},
      {{Battle{0, 0, {0, 1, 2}, {0, 3, 0}}}, kBattleRefusal},
      {{Worldmap{}}, "valid"},
      {{Battling{}}, "valid"},
      {{Menu{3, 30}}, "valid"},
      {{Menu{3, 31}}, kMenuRefusal},
      {{Menu{0, 31}}, kMenuRefusal},
      {{Menu{4, 255}}, "valid"},
      {{Menu{5, 255}}, "valid"},
      {{Menu{6, 1}}, "valid"},
      {{Menu{6, 2}}, kMenuRefusal},
      {{Menu{7, 0}}, kMenuRefusal},
      {{Menu{7, 255}}, kMenuRefusal},
      {{Movie{63, 2}}, "valid"},
      {{Movie{64, 0}}, kMovieRefusal},
      {{Movie{0, 3}}, kMovieRefusal},
  };
  for (const Case& c : cases) EXPECT_EQ(verdict(c.request), c.verdict) << text(c.request);
}

TEST(DebugRequest, RefusalsUseTheEnDash) {
  // size() counts bytes, and the en dash takes three in UTF-8, so 79 characters make 81 bytes here
  // and 59 make 61 in the movie text. A plain hyphen would give 79 and 59. The validation test
  // compares these same constants with the real refusals, which carries the check over to them.
  EXPECT_EQ(kBattleRefusal.size(), 81u);
  EXPECT_EQ(kMovieRefusal.size(), 61u);
}

std::string reading(std::string_view text_form) {
  auto document = json::parse(text_form);
  // The prefix keeps a syntax error in a test's own JSON apart from a refusal by the reader, which
  // would otherwise look alike in the result.
  if (!document) return "not JSON: " + document.error().message();
  auto request = read_request(document->root());
  return request ? text(*request) : request.error().message();
}

TEST(DebugRequest, ReadsObjectsInAnyKeyOrderAndTheArrayForm) {
  // The array form has no keys, so its values must follow the order of the printed fields: for a
  // battle formation, file, party, gears. A worldmap object lets extra keys pass, even a `map`
  // holding an array, whereas a field object with an extra key is refused.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"tool": "field", "map": 3, "entry": 1})", "Field { map: 3, entry: 1 }"},
      {R"({"entry": 1, "map": 3, "tool": "field"})", "Field { map: 3, entry: 1 }"},
      {R"(["field", 3, 1])", "Field { map: 3, entry: 1 }"},
      {R"({"tool": "battle", "gears": [1, 1, 2], "party": [0, 11, 5], "file": 255,
           "formation": 2})",
       "Battle { formation: 2, file: 255, party: [0, 11, 5], gears: [1, 1, 2] }"},
      {R"(["battle", 2, 255, [0, 11, 5], [1, 1, 2]])",
       "Battle { formation: 2, file: 255, party: [0, 11, 5], gears: [1, 1, 2] }"},
      {R"({"tool": "worldmap"})", "Worldmap"},
      {R"({"tool": "worldmap", "cmd": "debug", "map": [1]})", "Worldmap"},
      {R"(["battling"])", "Battling"},
      {R"({"parameter": 4, "tool": "menu", "screen": 5})", "Menu { screen: 5, parameter: 4 }"},
      {R"({"tool": "movie", "movie": 63, "kind": 2})", "Movie { movie: 63, kind: 2 }"},
      // Values outside the rules read; validation refuses them later.
      {R"({"tool": "field", "map": 65535, "entry": 0})", "Field { map: 65535, entry: 0 }"},
  };
  for (const auto& [json_text, outcome] : cases)
    EXPECT_EQ(reading(json_text), outcome) << json_text;
}

TEST(DebugRequest, ReaderRefusesShapesOutsideTheRules) {
  // Columns count from 1 and name the last character of the offending token: `"cmd"` fills columns
  // 41 to 45, and 70000 fills 26 to 30. A missing field or a wrong length shows only at the
  // closing brace or bracket, so its column is reported, such as 27 for the missing `entry`. Where
  // the JSON spans two lines the fault comes before the break; moving the break ahead of it would
  // change the expected position.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"tool": "field", "map": 3, "entry": 1, "cmd": "debug"})",
       "unknown field `cmd`, expected one of `tool`, `map`, `entry` at line 1 column 45"},
      {R"({"tool": "field", "map": 70000, "entry": 1})",
       "invalid value: integer `70000`, expected u16 at line 1 column 30"},
      {R"({"tool": "field", "map": -1, "entry": 1})",
       "invalid value: integer `-1`, expected u16 at line 1 column 27"},
      {R"({"tool": "field", "map": 3})", "missing field `entry` at line 1 column 27"},
      {R"({"tool": "field", "map": 3, "map": 4, "entry": 1})",
       "duplicate field `map` at line 1 column 33"},
      {R"({"tool": "battle", "formation": 0, "file": 0, "party": [0, 11], "gears": [0, 0, 0]})",
       "invalid length 2, expected 3 elements at line 1 column 62"},
      {R"({"tool": "battle", "formation": 0, "file": 0, "party": [0, 1, 2, 3],
           "gears": [0, 0, 0]})",
       "invalid length 4, expected 3 elements at line 1 column 67"},
      {R"({"tool": "battle", "formation": 256, "file": 0, "party": [0, 0, 0],
           "gears": [0, 0, 0]})",
       "invalid value: integer `256`, expected u8 at line 1 column 35"},
      {R"({"tool": "menu", "screen": 1.0, "parameter": 0})",
       "invalid type: floating point `1.0`, expected u8 at line 1 column 30"},
      {R"({"map": 3, "entry": 1})", "missing field `tool` at line 1 column 22"},
      {R"({"tool": "fields", "map": 3, "entry": 1})",
       "unknown variant `fields`, expected one of `field`, `battle`, `worldmap`, `battling`, "
       "`menu`, `movie` at line 1 column 17"},
      {R"({"tool": 0})", "invalid type: integer `0`, expected a string at line 1 column 10"},
      {R"({"tool": "worldmap", "tool": "field"})", "duplicate field `tool` at line 1 column 27"},
      {R"({"tool": "field", "tool": "worldmap"})", "duplicate field `tool` at line 1 column 24"},
      {R"(["field", 3])", "invalid length 2, expected 3 elements at line 1 column 12"},
      {R"(["worldmap", 1])",
       "invalid length 2, expected fewer elements in array at line 1 column 15"},
      {"[]", "invalid length 0, expected a tool first at line 1 column 2"},
      {R"("worldmap")",
       "invalid type: string \"worldmap\", expected a debug request at line 1 column 10"},
  };
  for (const auto& [json_text, outcome] : cases)
    EXPECT_EQ(reading(json_text), outcome) << json_text;
}

TEST(DebugRequest, WriterPutsTheToolFirstAndReadsBackEqual) {
  // Written text is compared byte for byte, so key order and the lack of spaces are part of what
  // is tested, not just the values.
  const std::vector<std::pair<Request, std::string>> cases = {
      {{Field{1023, 7}}, R"({"tool":"field","map":1023,"entry":7})"},
      {{Battle{3, 200, {11, 0, 10}, {2, 1, 0}}},
       R"({"tool":"battle","formation":3,"file":200,"party":[11,0,10],"gears":[2,1,0]})"},
      {{Worldmap{}}, R"({"tool":"worldmap"})"},
      {{Battling{}}, R"({"tool":"battling"})"},
      {{Menu{6, 1}}, R"({"tool":"menu","screen":6,"parameter":1})"},
      {{Movie{12, 1}}, R"({"tool":"movie","movie":12,"kind":1})"},
  };
  for (const auto& [request, written] : cases) {
    const std::string out = json::write_compact(to_json(request));
    EXPECT_EQ(out, written);
    auto document = json::parse(out);
    // ASSERT rather than EXPECT, because the next line dereferences the document; going on without
    // one would be undefined behaviour. The same holds for `back` below.
    ASSERT_TRUE(document);
    const auto back = read_request(document->root());
    ASSERT_TRUE(back) << back.error().message();
    EXPECT_EQ(*back, request) << out;
  }
}

}  // namespace
}  // namespace qel_core::debug
