/*
 * Checks how the settings service exports and imports backups and answers settings commands. Most
 * tests run on a memory store; those about saving use a file store in a temporary folder, where a
 * write can be inspected or made to fail. The helpers boil an outcome down to one line of text, so
 * that tables can compare whole messages, positions included. An accepted import or change raises
 * the revision by one and a refused one leaves it alone, which the tests use to tell whether
 * anything was applied.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "qel_settings/service.h"
#include "qel_testkit/temp_dir.h"
#include "reading.h"

namespace qel_settings {
namespace backup_test {
namespace {

namespace fs = std::filesystem;
using testing::jq;

SettingsService in_memory(Settings settings = Settings::defaults()) {
  return SettingsService::with_settings(std::move(settings), std::make_unique<MemoryStore>());
}

// What importing the text answers: the record's one-line text after it, or the refusal.
std::string importing(std::string_view text) {
  // A fresh service for each text, so an accepted one gives revision 1 whatever the rows before it
  // did.
  SettingsService service = in_memory();
  const auto ack = service.import_backup(text);
  if (!ack) return ack.error();
  // The acknowledgement must carry the settings as they stand after the import, not those parsed
  // from the backup before defaults were filled in.
  EXPECT_EQ(ack->settings, service.settings());
  return "revision " + std::to_string(ack->revision);
}

// Both arguments are pasted in as raw JSON. The exact blanks matter, because expected columns are
// counted from this text: with {} and 1 it is 30 characters long, so an x after one more blank is
// reported at column 32.
std::string backup_of(std::string_view settings, std::string_view version = "1") {
  return "{\"settings\": " + std::string(settings) + ", \"version\": " + std::string(version) + "}";
}

TEST(SettingsBackup, TheExportListsKeysInByteOrderAtEveryDepth) {
  const std::string text = in_memory().export_backup();
  EXPECT_TRUE(text.starts_with("{\n  \"settings\": {\n    \"app_bindings\": {\n")) << text;
  EXPECT_TRUE(text.ends_with("\n  },\n  \"version\": 1\n}")) << text;
  // jq -S sorts the keys at each depth, so getting the same text back shows that the export was
  // already sorted and indented alike.
  EXPECT_EQ(jq("-S .", text), text);
  EXPECT_EQ(jq("-c '.settings'", text), json::write_compact(to_generic(Settings::defaults())));
}

TEST(SettingsBackup, AnExportImportsAsAReplacementThatRewritesTheFile) {
  Settings mine;
  mine.master_volume = 15;
  mine.language = qel_core::locale::Language::Italian;
  mine.app_bindings.erase(controls::AppAction::ToggleFirstPerson);
  // Game bindings are taken as they are, so AttackEnd is still missing after the import, unlike
  // the app shortcut erased above.
  mine.game_bindings.attack.erase(qel_core::action::GameAction::AttackEnd);
  const std::string backup = in_memory(mine).export_backup();

  const qel_testkit::TempDir folder;
  const fs::path file = folder / "settings.json";
  SettingsService service = SettingsService::with_defaults(std::make_unique<FileStore>(file));
  // Gives the import something to undo. The backup has FastDisc off, so a mere merge of differing
  // members could leave it on, and this change is also why the import lands on revision 2.
  ASSERT_TRUE(service.apply({SettingChange::FastDisc{true}}));
  const auto ack = service.import_backup(backup);
  ASSERT_TRUE(ack) << ack.error();
  EXPECT_EQ(ack->revision, 2u);
  EXPECT_EQ(ack->change.name(), "Replace");
  // The tolerant reader gives back the missing default shortcut whose chords are free.
  mine.app_bindings.emplace(controls::AppAction::ToggleFirstPerson,
                            controls::defaults().at(controls::AppAction::ToggleFirstPerson));
  EXPECT_EQ(service.settings(), mine);
  std::stringstream stored;
  stored << std::ifstream(file, std::ios::binary).rdbuf();
  // The file must hold the settings as completed by the reader, including the restored shortcut,
  // in the normal file format and not in the backup's own layout.
  EXPECT_EQ(stored.str(), settings_file(mine));
}

// Strictness applies to the outer object alone. Positions name the last character of the offending
// token, so the closing quote of "note" in the first such row is column 7, while a missing field
// is reported at the closing brace.
TEST(SettingsBackup, TheBackupIsReadStrictly) {
  struct Case {
    std::string text;
    std::string answer;
  };
  // The version number is judged only once the whole text has been read, which is why its refusal
  // has no position and why an unknown member wins over a wrong version. The array form is
  // accepted with the version first and the settings second.
  const Case cases[] = {
      {backup_of("{}"), "revision 1"},
      {R"({"version": 1, "settings": {}})", "revision 1"},
      {R"([1, {"voices": "Japanese"}])", "revision 1"},
      {backup_of("{}", "2"), "incompatible settings backup version"},
      {backup_of("{}", "0"), "incompatible settings backup version"},
      // An unknown member is refused before the version is looked at.
      {R"({"note": "old", "settings": {}, "version": 2})",
       "unknown field `note`, expected `version` or `settings` at line 1 column 7"},
      {R"({"settings": {}, "version": 2, "note": "old"})",
       "unknown field `note`, expected `version` or `settings` at line 1 column 37"},
      {"{\"settings\": {},\n \"version\": 1,\n \"version\": 1}",
       "duplicate field `version` at line 3 column 10"},
      {R"({"settings": {}, "settings": {}, "version": 1})",
       "duplicate field `settings` at line 1 column 27"},
      {R"({"settings": {}})", "missing field `version` at line 1 column 16"},
      {R"({"version": 1})", "missing field `settings` at line 1 column 14"},
      {R"({"settings": {}, "version": -1})",
       "invalid value: integer `-1`, expected u32 at line 1 column 30"},
      {R"({"settings": {}, "version": "1"})",
       "invalid type: string \"1\", expected u32 at line 1 column 31"},
      {"[1]", "invalid length 1, expected 2 elements at line 1 column 3"},
      {"[1, {}, 3]", "invalid length 3, expected fewer elements in array at line 1 column 10"},
      {R"("settings")",
       "invalid type: string \"settings\", expected struct Backup at line 1 column 10"},
      {"null", "invalid type: null, expected struct Backup at line 1 column 4"},
      {backup_of("{}") + " x", "trailing characters at line 1 column 32"},
      {"", "the file is empty"},
      {"\n\n", "the file is empty"},
      // The settings themselves are read tolerantly; only a value that is no object is refused.
      {backup_of("[80]"), "settings are not a JSON object"},
      {backup_of("null"), "settings are not a JSON object"},
  };
  for (const Case& c : cases) EXPECT_EQ(importing(c.text), c.answer) << c.text;
}

// Each member is judged by itself: 500 is out of range and leaves the default volume, the unknown
// volume member is ignored, and voices is still taken over.
TEST(SettingsBackup, BadMembersOfTheBackedUpSettingsKeepTheirDefaults) {
  SettingsService service = in_memory();
  const auto ack = service.import_backup(
      backup_of(R"({"master_volume": 500, "voices": "Japanese", "volume": 3})"));
  ASSERT_TRUE(ack) << ack.error();
  Settings expected;
  expected.voices = Voices::Japanese;
  EXPECT_EQ(service.settings(), expected);
}

TEST(SettingsBackup, AnImportThatCannotBeSavedChangesNothing) {
  const qel_testkit::TempDir folder;
  // The hook answers the storage steps with an error, so the save fails without needing a folder
  // that is really read-only.
  SettingsService service = SettingsService::with_defaults(std::make_unique<FileStore>(
      folder / "settings.json", [](qel_storage::Step) -> std::optional<std::error_code> {
        return std::make_error_code(std::errc::read_only_file_system);
      }));
  const auto refused = service.import_backup(backup_of(R"({"voices": "Japanese"})"));
  ASSERT_FALSE(refused);
  // The refusal prints the change that was tried. Its volume is the default 80 because the backup
  // names only voices.
  EXPECT_TRUE(refused.error().starts_with("Replace(Settings { master_volume: 80, "));
  EXPECT_NE(refused.error().find(" }) could not be saved: "), std::string::npos) << refused.error();
  // Settings and revision stay as they were, so what is in memory cannot run ahead of what is on
  // disk.
  EXPECT_EQ(service.settings(), Settings::defaults());
  EXPECT_EQ(service.revision(), 0u);
}

// The reply written as the command channel writes it, or "not handled".
std::string reply_to(SettingsService& service, std::string_view request) {
  // The value is dereferenced below, so requests passed here have to be valid JSON.
  const auto value = json::parse_value(request);
  EXPECT_TRUE(value) << request;
  // An empty reply means that the request is not a settings command, which differs from a refusal:
  // that comes back as an object with an error member.
  const auto reply = service.command(*value);
  return reply ? json::write_compact(*reply) : "not handled";
}

TEST(SettingsCommands, EveryReplyOfTheTable) {
  SettingsService service = in_memory();
  const std::string defaults = json::write_compact(to_generic(Settings::defaults()));
  // This command answers with the bare settings; only settings_apply wraps them together with a
  // revision.
  EXPECT_EQ(reply_to(service, R"({"cmd": "settings"})"), defaults);
  EXPECT_TRUE(defaults.starts_with(R"({"app_bindings":{"LoadState":)")) << defaults;

  struct Case {
    std::string_view request;
    std::string_view reply;
  };
  // There are two kinds of refusal. Text that cannot be read as a change says "not a setting
  // change", and an absent change member is read as null; a change that reads well but breaks a
  // rule, such as a volume of 120, is named and called invalid.
  const Case refusals[] = {
      {R"({"cmd": "settings_apply"})",
       R"({"error":"not a setting change: invalid type: null, expected string or map"})"},
      {R"({"cmd": "settings_apply", "change": {"MasterVolume": 120}})",
       R"({"error":"MasterVolume(120) is invalid: volume must be 0-100"})"},
      {R"({"cmd": "settings_apply", "change": "MasterVolume"})",
       R"({"error":"not a setting change: invalid type: unit variant, expected newtype variant"})"},
      {R"({"cmd": "settings_apply", "change": {"MasterVolume": 50, "MouseCamera": true}})",
       R"({"error":"not a setting change: invalid value: map, expected map with a single key"})"},
      {R"({"cmd": "settings_apply", "change": {"BindApp": {"action": "SaveState"}}})",
       R"({"error":"not a setting change: missing field `binding`"})"},
  };
  for (const Case& c : refusals) EXPECT_EQ(reply_to(service, c.request), c.reply) << c.request;
  EXPECT_EQ(service.revision(), 0u);

  // Makes revision 1 and gives the reset a binding to undo, so that a reset doing nothing could
  // not pass.
  ASSERT_TRUE(service.apply(
      {SettingChange::BindGame{bindings::InputContext::Play, qel_core::action::GameAction::Jump,
                               bindings::GameBinding::parse("KeyJ", "", "")}}));
  const std::string reset =
      reply_to(service, R"({"cmd": "settings_apply", "change": "ResetGameBindings"})");
  EXPECT_EQ(reset, R"({"revision":2,"settings":)" + defaults + "}");
  EXPECT_EQ(reply_to(service, R"({"cmd": "settings"})"), defaults);

  const std::string louder =
      reply_to(service, R"({"cmd": "settings_apply", "change": {"MasterVolume": 90}})");
  EXPECT_TRUE(louder.starts_with(R"({"revision":3,"settings":{)")) << louder;
  EXPECT_NE(louder.find(R"("master_volume":90,)"), std::string::npos) << louder;
}

// The command has to be the exact lower-case string in the cmd member of an object. Anything else
// gets no reply at all, not an error, so that another handler can still take it.
TEST(SettingsCommands, OtherRequestsAreLeftToOtherHandlers) {
  SettingsService service = in_memory();
  for (const char* request :
       {R"({"cmd": "status"})", R"({"cmd": "Settings"})", R"({"cmd": 1})",
        R"({"change": "ResetGameBindings"})", R"(["settings"])", R"("settings")"}) {
    EXPECT_EQ(reply_to(service, request), "not handled") << request;
  }
  EXPECT_EQ(service.revision(), 0u);
}

TEST(SettingsCommands, AChangeThatCannotBeSavedIsAnsweredWithTheError) {
  // A folder where the file should be.
  const qel_testkit::TempDir folder;
  // The failure comes from the store's own look at its target, not from a hook, and the reply must
  // name the path and state that nothing was written.
  SettingsService service =
      SettingsService::with_defaults(std::make_unique<FileStore>(folder.path()));
  EXPECT_EQ(reply_to(service, R"({"cmd": "settings_apply", "change": {"FastDisc": true}})"),
            R"({"error":"FastDisc(true) could not be saved: )" + folder.path().string() +
                ": a directory, not a plain file: nothing was written\"}");
  EXPECT_FALSE(service.settings().fast_disc);
}

}  // namespace
}  // namespace backup_test
}  // namespace qel_settings
