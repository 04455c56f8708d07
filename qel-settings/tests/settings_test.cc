/*
 * Checks the settings record's written forms, its strict reader and some of its plain behaviour.
 * The default record is written as the settings file, as a generic JSON value and as diagnostic
 * text, and each form is checked for content and member order. Strict reading is tested apart from
 * validation: the reader refuses unknown names and values that do not fit their type, while a
 * value that fits but breaks a rule is read and left to validate(). The remaining tests cover the
 * independence of copies and the list of maps without random battles.
 */
#include "qel_settings/settings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "reading.h"

namespace qel_settings {
namespace settings_test {
namespace {

using qel_core::time::FastForwardRate;
using testing::jq;

// Binary mode keeps line endings as they are on disk, since the text is compared byte for byte. A
// file that cannot be opened gives an empty string, so the comparison fails instead of passing
// unnoticed.
std::string file_text(const std::string& name) {
  std::stringstream out;
  out << std::ifstream(std::string(QEL_SETTINGS_TEST_DATA) + "/" + name, std::ios::binary).rdbuf();
  return out.str();
}

// The record read strictly from the text, or the refusal's message.
std::expected<Settings, std::string> strict(std::string_view text) {
  // Validation is not run here, so a record that comes back may still break a rule; callers that
  // care ask validation() for it.
  auto document = json::parse(text);
  if (!document) return std::unexpected(document.error().message());
  auto settings = read<Settings>(document->root());
  if (!settings) return std::unexpected(settings.error().message());
  return *settings;
}

// Gives one string for both outcomes, "valid" or the message of the broken rule.
std::string validation(const Settings& settings) {
  const Check check = settings.validate();
  return check ? "valid" : check.error();
}

TEST(Settings, TheDefaultFileIsTheCommittedOne) {
  const std::string text = settings_file(Settings::defaults());
  EXPECT_EQ(text, file_text("default_settings.json"));
  EXPECT_TRUE(text.starts_with("{\n  \"master_volume\": 80,\n"));
  // The file ends at its closing brace, without a final newline.
  EXPECT_EQ(text.back(), '}');
  // keys_unsorted lists the keys as they stand in the file, which is the record's member order;
  // jq's plain `keys` would sort them and hide a change of order.
  EXPECT_EQ(jq("-r 'keys_unsorted | join(\",\")'", text),
            "master_volume,audio_output,binaural,presentation,graphics,game_bindings,"
            "app_bindings,fast_forward_rate,invert_trigger_chords,mouse_camera,mouse_sensitivity,"
            "mouse_deadzone,run_by_default,hide_idle_cursor,rewind_enabled,"
            "rewind_interval_seconds,rewind_history_seconds,pause_on_focus_loss,assisted,"
            "random_battles,encounter_rate,text_speed,auto_advance,movie_skip,movie_subtitles,"
            "fast_disc,language,voices");
  // With -S jq sorts the keys, which makes the file comparable with the generic form. Both must
  // then hold the same content, differing only in the order in which they list it.
  EXPECT_EQ(jq("-S .", text), json::write_pretty(to_generic(Settings::defaults())));
}

TEST(Settings, TheGenericFormListsKeysInByteOrder) {
  const json::Value value = to_generic(Settings::defaults());
  // A new member changes this count, the key list above, the unknown-field message and the array
  // that is one element too long, so these have to be updated together.
  ASSERT_EQ(value.size(), 28u);
  EXPECT_EQ(value.begin().key(), "app_bindings");
  EXPECT_EQ(std::prev(value.end()).key(), "voices");
}

TEST(Settings, TheDiagnosticTextStartsWithTheMembersInOrder) {
  const std::string text = diagnostic(Settings::defaults());
  // Only the start, one pair from the middle and the end are checked, so most of the text can
  // change without failing here.
  EXPECT_TRUE(
      text.starts_with("Settings { master_volume: 80, audio_output: Stereo, binaural: "
                       "Config { enabled: false, spatial_music: true, "))
      << text;
  EXPECT_NE(text.find("fast_forward_rate: Fixed(10), invert_trigger_chords: false"),
            std::string::npos);
  EXPECT_TRUE(text.ends_with("language: English, voices: English }")) << text;
}

TEST(Settings, TheStrictReaderTakesMembersAndDefaults) {
  EXPECT_EQ(strict("{}"), Settings::defaults());
  Settings japanese;
  japanese.voices = Voices::Japanese;
  EXPECT_EQ(strict(R"({"voices": "Japanese"})"), japanese);
  // The positional form: missing trailing members keep their defaults.
  Settings quiet;
  // 20 and Mono are the first two members in the record's order, so reordering the members would
  // change what a positional document means.
  quiet.master_volume = 20;
  quiet.audio_output = AudioOutput::Mono;
  EXPECT_EQ(strict(R"([20, "Mono"])"), quiet);
  // Writing a record and reading it back must give an equal record, for changed members as well as
  // defaults.
  EXPECT_EQ(strict(settings_file(quiet)), quiet);
}

TEST(Settings, TheStrictReaderRefusesWithTheRecordsWords) {
  struct Case {
    std::string_view text;
    std::string_view message;
  };
  // For a refused key or value the column is that of its last character: in the first case the
  // closing quote of "volume" is the ninth. The long array has 29 elements for 28 members, and the
  // final 0 is the one too many. 300 and -1 are refused here because neither fits a u8.
  const Case cases[] = {
      {R"({"volume": 3})",
       "unknown field `volume`, expected one of `master_volume`, `audio_output`, `binaural`, "
       "`presentation`, `graphics`, `game_bindings`, `app_bindings`, `fast_forward_rate`, "
       "`invert_trigger_chords`, `mouse_camera`, `mouse_sensitivity`, `mouse_deadzone`, "
       "`run_by_default`, `hide_idle_cursor`, `rewind_enabled`, `rewind_interval_seconds`, "
       "`rewind_history_seconds`, `pause_on_focus_loss`, `assisted`, `random_battles`, "
       "`encounter_rate`, `text_speed`, `auto_advance`, `movie_skip`, `movie_subtitles`, "
       "`fast_disc`, `language`, `voices` at line 1 column 9"},
      {"null", "invalid type: null, expected struct Settings at line 1 column 4"},
      {"\"x\"", "invalid type: string \"x\", expected struct Settings at line 1 column 3"},
      {"[80,\"Stereo\",{},{},{},{},{},\"Uncapped\",false,false,50,40,false,true,true,1,30,"
       "true,{},\"Original\",\"Original\",\"Original\",{},false,false,false,\"English\","
       "\"English\",0]",
       "invalid length 29, expected fewer elements in array at line 1 column 162"},
      {R"({"master_volume": 300})",
       "invalid value: integer `300`, expected u8 at line 1 column 21"},
      {R"({"master_volume": -1})", "invalid value: integer `-1`, expected u8 at line 1 column 20"},
      {R"({"mouse_deadzone": 1.5})",
       "invalid type: floating point `1.5`, expected u16 at line 1 column 22"},
  };
  for (const Case& c : cases) {
    const auto read = strict(c.text);
    ASSERT_FALSE(read.has_value()) << c.text;
    EXPECT_EQ(read.error(), c.message) << c.text;
  }
  // Presentation passes over keys it does not know.
  EXPECT_EQ(strict(R"({"presentation": {"volume": 3}})"), Settings::defaults());
}

TEST(Settings, ValuesThatReadAndThatValidationRefuses) {
  struct Case {
    std::string_view text;
    std::string_view validation;
  };
  // These values fit their types, so the strict reader accepts them and only validate() objects. A
  // volume of 150 fits a u8 but is over 100, whereas 300 would already be refused in reading.
  const Case cases[] = {
      {R"({"master_volume": 150})", "volume must be 0-100"},
      {R"({"mouse_sensitivity": 5})", "mouse sensitivity must be 10–200 percent"},
      {R"({"rewind_interval_seconds": 40, "rewind_history_seconds": 30})",
       "rewind interval cannot exceed the history length"},
      {R"({"fast_forward_rate": "Uncapped"})", "valid"},
      {R"({"fast_forward_rate": {"Fixed": 20}})", "valid"},
      {R"({"fast_forward_rate": {"Fixed": 3}})",
       "fast-forward rate must be 1×, 5×, 10×, 15×, 20× or Uncapped"},
  };
  for (const Case& c : cases) {
    const auto read = strict(c.text);
    ASSERT_TRUE(read.has_value()) << c.text << ": " << read.error();
    EXPECT_EQ(validation(*read), c.validation) << c.text;
  }
  // The loop has already asserted that this same text reads, so the result holds a value. It also
  // shows that Uncapped is the unbounded rate and not a large fixed one.
  EXPECT_EQ(strict(R"({"fast_forward_rate": "Uncapped"})")->fast_forward_rate,
            FastForwardRate::unbounded());
}

TEST(Settings, ACopySharesNothingWithItsOriginal) {
  const Settings original;
  Settings copy = original;
  // One edit changes a chord inside an entry and the next removes an entry, so sharing would show
  // whether it were of single entries or of the whole map.
  copy.app_bindings.at(controls::AppAction::SaveState).keyboard = {"KeyZ"};
  copy.app_bindings.erase(controls::AppAction::LoadState);
  EXPECT_EQ(original.app_bindings, controls::defaults());
  // Makes sure that the edits took effect; otherwise the check on the original would prove
  // nothing.
  EXPECT_NE(copy.app_bindings, original.app_bindings);
}

TEST(Settings, RandomBattlesAreOffOnThePlatformingMapsOnly) {
  Settings settings;
  // The default record switches random battles off on exactly these eleven maps. Vectors are
  // compared element by element, so the ascending order matters too.
  EXPECT_EQ(settings.random_battles_off(),
            (std::vector<std::uint16_t>{22, 172, 173, 175, 407, 409, 412, 413, 414, 415, 416}));
  // With the original battles chosen no map is exempted, so the list is empty.
  settings.random_battles = RandomBattles::Original;
  EXPECT_TRUE(settings.random_battles_off().empty());
}

}  // namespace
}  // namespace settings_test
}  // namespace qel_settings
