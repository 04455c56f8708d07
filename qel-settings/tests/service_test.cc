/*
 * Checks that settings are loaded from a store, changed one at a time and saved as a whole
 * document. A change passes through SettingsService::apply, which validates it, saves it, makes it
 * live, numbers it and then tells the subscribers; a refusal leaves the record and the revision as
 * they were. The Stores tests run this over a FileStore in a folder of their own and inspect the
 * bytes on disk. The SettingsService tests use stores in memory to see the order of events without
 * files.
 */
#include "qel_settings/service.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "qel_testkit/temp_dir.h"

namespace qel_settings {
namespace service_test {
namespace {

namespace fs = std::filesystem;
using qel_storage::Step;

// A missing file gives the same empty text as an empty one, so tests that care about the
// difference also look at entries().
std::string contents(const fs::path& path) {
  std::stringstream out;
  out << std::ifstream(path, std::ios::binary).rdbuf();
  return out.str();
}

// Replaces whatever the file held. The stream is a temporary, so the text is flushed and closed
// before the next statement reads the file.
void put(const fs::path& path, std::string_view text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Sorted because a directory is listed in no particular order.
std::vector<std::string> entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::ranges::sort(names);
  return names;
}

// No range check happens here, so a test can build a change that apply must refuse, such as 101.
SettingChange volume(std::int32_t percent) { return {SettingChange::MasterVolume{percent}}; }

// Gives a test its own folder and the path of a settings file in it that does not exist yet.
class Stores : public ::testing::Test {
 protected:
  // Builds a new store over the same path with each call, so opening again reads what is on disk
  // now. The fault, when given, is asked at the steps of a save and can make one fail.
  std::expected<SettingsService, LoadError> open_file(qel_storage::StepFault fault = nullptr) {
    return SettingsService::open(std::make_unique<FileStore>(file_, std::move(fault)));
  }
  std::string open_failure() {
    auto service = open_file();
    return service ? "opened" : service.error().message();
  }

  const qel_testkit::TempDir folder_;
  // Built from folder_, so it has to be declared after it: members are initialised in the order of
  // their declaration.
  const fs::path file_ = folder_ / "settings.json";
};

TEST_F(Stores, AMissingFileOpensAtTheDefaultsAndIsCreatedByTheFirstChange) {
  auto service = open_file();
  ASSERT_TRUE(service) << service.error().message();
  EXPECT_EQ(service->settings(), Settings::defaults());
  EXPECT_EQ(service->revision(), 0u);
  // Opening alone writes nothing, not even the defaults.
  EXPECT_TRUE(entries(folder_.path()).empty());

  const auto ack = service->apply(volume(55));
  ASSERT_TRUE(ack) << ack.error().message();
  EXPECT_EQ(ack->revision, 1u);
  // The settings file stands alone, so the temporary file used for saving is gone.
  EXPECT_EQ(entries(folder_.path()), std::vector<std::string>{"settings.json"});
  const std::string stored = contents(file_);
  EXPECT_EQ(stored, settings_file(service->settings()));
  EXPECT_TRUE(stored.starts_with("{\n  \"master_volume\": 55,\n"));
  EXPECT_EQ(stored.back(), '}');
}

TEST_F(Stores, TextThatIsNoSettingsObjectIsInvalid) {
  struct Case {
    std::string_view text;
    std::string_view message;
  };
  const Case cases[] = {
      {"", "stored settings are invalid: the file is empty"},
      {" \n", "stored settings are invalid: the file is empty"},
      {"[]", "stored settings are invalid: settings are not a JSON object"},
      {"80", "stored settings are invalid: settings are not a JSON object"},
      {"{\"master_volume\": 80,\n}",
       "stored settings are invalid: trailing comma at line 2 column 1"},
  };
  for (const Case& c : cases) {
    put(file_, c.text);
    EXPECT_EQ(open_failure(), c.message) << c.text;
    // A refused file keeps its bytes, so the player can still repair it.
    EXPECT_EQ(contents(file_), c.text);
  }
}

TEST_F(Stores, AFileThatCannotBeReadIsUnreadable) {
  // The lone byte E7 is not valid UTF-8. The literal is split after it because the a that follows
  // is also a hexadecimal digit and would be taken into the escape.
  put(file_,
      "{\"language\": \"Fran\xE7"
      "ais\"}");
  EXPECT_EQ(open_failure(),
            "settings could not be read: " + file_.string() + ": the file is not UTF-8 text");

  // These bytes are the proper encoding of the replacement character, so finding that character in
  // the text must not be taken as a sign of broken input.
  put(file_, "{\"language\": \"\xEF\xBF\xBD\"}");  // U+FFFD itself is text
  EXPECT_EQ(open_failure(), "opened");

  // The text is 1,048,579 bytes long and would otherwise read as an empty object, so its size is
  // the reason for the refusal.
  put(file_, std::string((1 << 20) + 1, ' ') + "{}");
  EXPECT_EQ(open_failure(),
            "settings could not be read: " + file_.string() + ": file exceeds size limit");

  fs::remove(file_);
  fs::create_directory(file_);
  const std::string folder = open_failure();
  // The rest of the message depends on the system, so the check stops at the path.
  EXPECT_TRUE(folder.starts_with("settings could not be read: " + file_.string() + ": ")) << folder;
}

// A player's hand edit with one typo: that member keeps its default, the others are taken, and
// the file stays as the player left it until the next change rewrites it whole.
TEST_F(Stores, AHandEditedFileWithATypoKeepsThatMemberAtItsDefault) {
  Settings edited;
  edited.voices = Voices::Japanese;
  edited.mouse_sensitivity = 120;
  std::string text = settings_file(edited);
  const std::string member = "\"text_speed\": \"Original\"";
  // If the member were ever written differently, find would return npos and replace would throw,
  // so the test cannot pass without planting the typo.
  text.replace(text.find(member), member.size(), "\"text_speed\": \"Fsat\"");
  put(file_, text);

  auto service = open_file();
  ASSERT_TRUE(service) << service.error().message();
  // The record edited still has text_speed at its default, which is what the misspelt value must
  // fall back to.
  EXPECT_EQ(service->settings(), edited);
  EXPECT_EQ(contents(file_), text);

  ASSERT_TRUE(service->apply({SettingChange::TextSpeed{TextSpeed::Fast}}));
  edited.text_speed = TextSpeed::Fast;
  EXPECT_EQ(contents(file_), settings_file(edited));
}

TEST_F(Stores, AnUnknownMemberIsDroppedWhenTheFileIsNextWritten) {
  put(file_, R"({"master_volume": 30, "volume": 7})");
  auto service = open_file();
  ASSERT_TRUE(service);
  EXPECT_EQ(service->settings().master_volume, 30);
  ASSERT_TRUE(service->apply({SettingChange::FastDisc{true}}));
  // The search includes both quotes, so the member master_volume does not match.
  EXPECT_EQ(contents(file_).find("\"volume\""), std::string::npos);
}

TEST_F(Stores, AChangeToTheSameValueIsStillWrittenNumberedAndObserved) {
  put(file_, settings_file(Settings::defaults()));
  auto service = open_file();
  ASSERT_TRUE(service);
  std::vector<std::uint64_t> seen;
  service->subscribe([&](const Ack& ack) { seen.push_back(ack.revision); });
  // The change leaves the document the same, so comparing contents alone could not prove a write.
  // With the file removed, its return does.
  fs::remove(file_);

  const auto ack = service->apply(volume(80));
  ASSERT_TRUE(ack);
  EXPECT_EQ(ack->revision, 1u);
  EXPECT_EQ(seen, std::vector<std::uint64_t>{1});
  EXPECT_EQ(contents(file_), settings_file(Settings::defaults()));
}

TEST_F(Stores, AFailedSaveAtAnyStepChangesNothing) {
  Settings before;
  before.master_volume = 20;
  const std::string previous = settings_file(before);
  // Each pass breaks a different step of the save, from creating the folder to the final rename,
  // and expects the same result from all of them.
  for (const Step failing : {Step::create_parent, Step::create_temporary, Step::write, Step::flush,
                             Step::close, Step::rename}) {
    // Written anew for each pass, so one step's outcome cannot carry over into the next.
    put(file_, previous);
    auto service = open_file([failing](Step step) -> std::optional<std::error_code> {
      if (step == failing) return std::make_error_code(std::errc::no_space_on_device);
      return std::nullopt;
    });
    ASSERT_TRUE(service);
    bool observed = false;
    service->subscribe([&](const Ack&) { observed = true; });

    const auto refused = service->apply(volume(50));
    ASSERT_FALSE(refused) << static_cast<int>(failing);
    EXPECT_EQ(refused.error().kind, Rejected::Kind::Unsaved);
    EXPECT_EQ(refused.error().change, volume(50));
    EXPECT_EQ(refused.error().message(),
              "MasterVolume(50) could not be saved: " + file_.string() + ": " +
                  std::make_error_code(std::errc::no_space_on_device).message());
    EXPECT_EQ(service->settings(), before);
    EXPECT_EQ(service->revision(), 0u);
    EXPECT_FALSE(observed);
    EXPECT_EQ(contents(file_), previous);
    // A failure after the temporary file was created must also remove it.
    EXPECT_EQ(entries(folder_.path()), std::vector<std::string>{"settings.json"});
  }
}

TEST_F(Stores, TheDefaultPathIsSettingsJsonInTheDataDirectory) {
  ::setenv("QEL_DATA_DIR", folder_.path().c_str(), 1);
  // The variable is unset before the result is checked, so it does not leak into later tests of
  // the same process.
  const auto path = FileStore::default_path();
  ::unsetenv("QEL_DATA_DIR");
  EXPECT_EQ(path, folder_.path() / "settings.json");
}

// A store that keeps every document it is given.
class RecordingStore final : public SettingsStore {
 public:
  // Keeps a reference, because the service takes ownership of the store and the test still has to
  // see the documents. The vector must outlive the service.
  explicit RecordingStore(std::vector<std::string>& saved) : saved_(saved) {}
  qel_storage::Result<std::optional<std::string>> load() const override {
    // A service built with ready settings has no reason to load, so reaching this fails the test.
    ADD_FAILURE() << "the service read its store";
    return std::nullopt;
  }
  qel_storage::Result<void> save(std::string_view document) override {
    // Copies the text, since the view need not stay valid after the call.
    saved_.emplace_back(document);
    return {};
  }

 private:
  std::vector<std::string>& saved_;
};

TEST(SettingsService, AppliedChangesAreStoredThenLiveThenObservedInOrder) {
  std::vector<std::string> saved;
  Settings start;
  start.fast_disc = true;
  SettingsService service =
      SettingsService::with_settings(start, std::make_unique<RecordingStore>(saved));
  EXPECT_EQ(service.settings(), start);
  EXPECT_TRUE(saved.empty());

  std::vector<std::string> log;
  service.subscribe([&](const Ack& ack) {
    // The record is live and stored before anyone hears of it.
    EXPECT_EQ(ack.settings, service.settings());
    EXPECT_EQ(ack.revision, service.revision());
    // The document saved last already matches when the observer runs, so a subscriber never hears
    // of a change that could still fail to save.
    EXPECT_EQ(saved.back(), settings_file(ack.settings));
    log.push_back("first " + change_text(ack.change) + " " + std::to_string(ack.revision));
  });
  service.subscribe(
      [&](const Ack& ack) { log.push_back("second " + std::to_string(ack.revision)); });

  ASSERT_TRUE(service.apply(volume(10)));
  // Refused by its range before the store is reached. The log gains no line, saved stays at one
  // document, and the next accepted change gets revision 2, not 3.
  const auto refused = service.apply(volume(101));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "MasterVolume(101) is invalid: volume must be 0-100");
  ASSERT_TRUE(service.apply({SettingChange::MovieSkip{true}}));

  EXPECT_EQ(log, (std::vector<std::string>{"first MasterVolume(10) 1", "second 1",
                                           "first MovieSkip(true) 2", "second 2"}));
  EXPECT_EQ(saved.size(), 2u);
  EXPECT_EQ(service.revision(), 2u);
  EXPECT_EQ(service.settings().master_volume, 10);
  EXPECT_TRUE(service.settings().movie_skip);
  // Set in the starting record and touched by no change, so it shows that apply alters one member
  // and keeps the others.
  EXPECT_TRUE(service.settings().fast_disc);
}

TEST(SettingsService, AMemoryStoreHoldsExactlyTheLastDocument) {
  auto owned = std::make_unique<MemoryStore>();
  // Taken before the pointer is moved. Moving a unique_ptr leaves the store where it is, so the
  // reference is good for as long as the service lives.
  const MemoryStore& store = *owned;
  SettingsService service = SettingsService::with_defaults(std::move(owned));
  // The outer result says that loading worked, and the empty optional inside says that nothing has
  // been saved yet.
  EXPECT_EQ(*store.load(), std::nullopt);

  ASSERT_TRUE(service.apply(volume(33)));
  ASSERT_TRUE(service.apply({SettingChange::Voices{Voices::Japanese}}));
  // A refused change must leave the last good document in the store.
  ASSERT_FALSE(service.apply({SettingChange::MouseSensitivity{5}}));
  EXPECT_EQ(*store.load(), settings_file(service.settings()));
  EXPECT_EQ(service.settings().master_volume, 33);
  EXPECT_EQ(service.settings().voices, Voices::Japanese);

  // A service opened over what it holds starts from the same record.
  auto reopened = std::make_unique<MemoryStore>();
  ASSERT_TRUE(reopened->save(**store.load()));
  const auto again = SettingsService::open(std::move(reopened));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->settings(), service.settings());
  // The revision counts changes made through one service and is not part of the document, so it
  // starts from 0 again.
  EXPECT_EQ(again->revision(), 0u);
}

}  // namespace
}  // namespace service_test
}  // namespace qel_settings

namespace qel_settings {
namespace service_test {
namespace {

// A file that could not be read is kept under a name of its own before the first save over it,
// each time under a name not yet taken.
TEST_F(Stores, AnUnreadableFileIsKeptBesideItBeforeTheFirstSave) {
  const fs::path first = folder_ / "settings.json.unreadable";
  const fs::path second = folder_ / "settings.json.unreadable.1";
  // One text lacks its closing brace and the other its colon, so neither parses and both make open
  // fail.
  const std::string typos[] = {"{\"master_volume\": 30,", "{\"text_speed\" \"Fast\"}"};
  for (const std::string& typo : typos) {
    put(file_, typo);
    ASSERT_FALSE(open_file());
    auto store = std::make_unique<FileStore>(file_);
    // Asks the store to set the file aside, but nothing is moved yet: the check below finds the
    // typo still in place until a change is applied.
    store->keep_before_saving();
    // Comparing addresses tells the first pass from the second, when settings.json.unreadable is
    // already taken and the name with .1 is next.
    const fs::path planned = &typo == &typos[0] ? first : second;
    EXPECT_EQ(store->notice(), file_.string() + " could not be read and is kept as " +
                                   planned.string() + " before settings are next saved");
    SettingsService service = SettingsService::with_defaults(std::move(store));
    EXPECT_EQ(contents(file_), typo) << "nothing is written before a change";
    // The first save sets the unreadable text aside and then writes the new document in its place.
    ASSERT_TRUE(service.apply(volume(45)));
    EXPECT_EQ(contents(planned), typo);
    EXPECT_EQ(contents(file_), settings_file(service.settings()));
    // Once the file has been kept, the notice no longer speaks of the next save.
    EXPECT_EQ(service.store_notice(),
              file_.string() + " could not be read and is kept as " + planned.string());
    ASSERT_TRUE(service.apply(volume(50)));
    // Had the second save kept a file as well, the readable settings would have been set aside as
    // if they were broken.
    EXPECT_EQ(contents(planned), typo) << "only the first save keeps the file";
  }
  EXPECT_EQ(contents(first), typos[0]);
  EXPECT_EQ(entries(folder_.path()),
            (std::vector<std::string>{"settings.json", "settings.json.unreadable",
                                      "settings.json.unreadable.1"}));
  // A store whose file was read keeps nothing and says nothing.
  FileStore plain(file_);
  EXPECT_EQ(plain.notice(), "");
}

// A settings.json that is a link stays one, the file it leads to holding the change, and the
// file's mode is kept.
TEST_F(Stores, ALinkStaysALinkAndTheModeIsKept) {
  const fs::path real = folder_ / "mine" / "settings.json";
  fs::create_directories(real.parent_path());
  put(real, "{}");
  fs::permissions(real, fs::perms(0600));
  fs::create_symlink(real, file_);
  auto service = open_file();
  ASSERT_TRUE(service) << service.error().message();
  ASSERT_TRUE(service->apply(volume(45)));
  // Renaming a new file onto the link would replace the link itself, so the save has to work on
  // the file that it leads to.
  EXPECT_TRUE(fs::is_symlink(file_));
  EXPECT_EQ(contents(real), settings_file(service->settings()));
  // A save puts a newly created file in place, so the old permissions survive only if they are
  // carried over to it.
  EXPECT_EQ(fs::status(real).permissions(), fs::perms(0600));
}

// A file that cannot be kept is not saved over.
TEST_F(Stores, AFileThatCannotBeKeptIsNotSavedOver) {
  // A folder with something in it stands where the settings file belongs, so it can neither be
  // read as settings nor kept as a file.
  fs::create_directory(file_);
  put(file_ / "inside", "x");
  auto store = std::make_unique<FileStore>(file_);
  store->keep_before_saving();
  SettingsService service = SettingsService::with_defaults(std::move(store));
  const auto refused = service.apply(volume(45));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, Rejected::Kind::Unsaved);
  // The failure to keep the file is reported as an unsaved change, with the cause in the reason.
  // The live settings and the revision do not move.
  EXPECT_NE(refused.error().reason.find("the unreadable file could not be kept"), std::string::npos)
      << refused.error().reason;
  EXPECT_EQ(contents(file_ / "inside"), "x");
  EXPECT_EQ(service.revision(), 0u);
}

}  // namespace
}  // namespace service_test
}  // namespace qel_settings
