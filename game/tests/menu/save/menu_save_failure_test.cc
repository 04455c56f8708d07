// Saves over a save of ours while the card stays in and its stores fail (the filesystem full,
// card1.mcd made unwritable, a store failing on the second write of the save or from it on),
// and with the run cut short after each of the save's stores: the old save stays byte for byte,
// no failed call leaves its change in the card, and a fresh run lists nothing as another game's
// save and loads what it should.
#include "menu_save_fixture.h"

namespace menu_save_test {
namespace {

constexpr u32 kOldGold = 111, kNewGold = 222;
constexpr u16 kOldAi = 1, kNewAi = 2;

// A folder whose card 1 holds one save of ours, its game data kept.
struct OldSave {
  CardFolder folder;
  Bytes image;
  Bytes game_data;
};

void write_old_save(OldSave& old) {
  SaveRun run(old.folder.path());
  ASSERT_TRUE(run.ready() && run.open_save_screen()) << run.error;
  run.play(kOldGold, kOldAi);
  ASSERT_TRUE(run.save_first_row(false)) << run.error;
  ASSERT_TRUE(run.file_screen_closed());
  old.game_data = run.game_data();
  old.image = old.folder.read(0);
  ASSERT_EQ(names_on(old.image), std::vector<std::string>{kFirstSaveName});
}

// On the save screen over the old save: yes, then the notice that ends the save, put away.
void save_over_first_row(SaveRun& run) {
  run.play(kNewGold, kNewAi);
  ASSERT_TRUE(run.choose()) << "the question";
  run.answer_yes();
  ASSERT_GT(run.frames_until([&] { return !run.notice_open(); }, 100), 0);
  ASSERT_GT(run.frames_until([&] { return run.notice_open(); }, 600), 0) << "the save's notice";
  run.dismiss();
}

// Loads the first row of the open load screen; the game data it took, or nothing.
std::optional<Bytes> load_chosen(SaveRun& run) {
  if (!run.choose()) return std::nullopt;
  run.restarts.clear();
  run.answer_yes();
  if (run.frames_until([&] { return !run.restarts.empty(); }, 600) < 0) return std::nullopt;
  return run.game_data();
}

TEST(SaveStoreFailures, AFailedSaveWithTheCardInLeavesTheCardAsItWasAndTheOldSaveWhole) {
  // The card after the failed save: byte for byte as it was; with the save's work file made
  // and deleted again by the stores that held; or with that work file left, listed as damaged
  // and never as another game's.
  enum After { kAsItWas, kFreedAgain, kWorkFileLeft };
  struct Case {
    const char* name;
    std::function<std::optional<std::string>(int)> failing;
    After after;
    bool fails_again;  // the next attempt meets the same failure
  };
  const auto full = [](int) { return std::optional<std::string>("No space left on device"); };
  const auto second_only = [](int n) {
    return n == 2 ? std::optional<std::string>("No space left on device") : std::nullopt;
  };
  const auto from_second = [](int n) {
    return n >= 2 ? std::optional<std::string>("Input/output error") : std::nullopt;
  };
  const Case cases[] = {{"full", full, kAsItWas, true},
                        {"failing on the second store", second_only, kFreedAgain, false},
                        {"failing from the second store on", from_second, kWorkFileLeft, true}};
  OldSave old;
  write_old_save(old);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    old.folder.write(0, old.image);
    SaveRun run(old.folder.path());
    ASSERT_TRUE(run.ready() && run.open_save_screen()) << run.error;
    run.script(std::make_shared<StoreScript>(StoreScript{c.failing}));
    save_over_first_row(run);
    const Bytes in_device = run.image(0);
    EXPECT_EQ(file_of(in_device, kFirstSaveName), file_of(old.image, kFirstSaveName))
        << "the old save, byte for byte";
    EXPECT_EQ(old.folder.read(0), in_device) << "the card on disk is the device's";
    const bool left = c.after == kWorkFileLeft;
    const auto expected = left ? std::vector<std::string>{kFirstSaveName, kSecondWorkName}
                               : std::vector<std::string>{kFirstSaveName};
    EXPECT_EQ(names_on(in_device), expected);
    EXPECT_EQ(card_file::list(in_device).free_blocks, left ? 11u : 13u);
    if (c.after == kAsItWas) {
      EXPECT_EQ(in_device, old.image) << "the failed call undone";
    }
    // The screen lists what the card holds now, nothing as the console's.
    const std::vector<Listed> rows = run.listed(0);
    ASSERT_EQ(rows.size(), expected.size());
    EXPECT_EQ(rows[0].kind, kOurs);
    if (left) {
      EXPECT_EQ(rows[1].kind, kDamaged) << rows[1].name;
    }
    if (c.fails_again) {
      const Bytes once = run.image(0);
      save_over_first_row(run);
      EXPECT_EQ(run.image(0), once) << "a second failed attempt changes nothing";
    }
    run.tap(kPadCross);
    ASSERT_TRUE(run.file_screen_closed());
    EXPECT_TRUE(run.error.empty()) << run.error;

    SaveRun fresh(old.folder.path());
    ASSERT_TRUE(fresh.ready()) << fresh.error;
    ASSERT_TRUE(fresh.open_load_screen()) << fresh.error;
    EXPECT_EQ(load_chosen(fresh), std::optional<Bytes>(old.game_data)) << fresh.error;
  }
}

// The save over a work file left by a failed save deletes it first: its number is free again.
TEST(SaveStoreFailures, ASaveOverAnUnfinishedOneDeletesIt) {
  OldSave old;
  write_old_save(old);
  SaveRun run(old.folder.path());
  ASSERT_TRUE(run.ready() && run.open_save_screen()) << run.error;
  run.script(std::make_shared<StoreScript>(StoreScript{[](int n) {
    return n >= 2 ? std::optional<std::string>("Input/output error") : std::nullopt;
  }}));
  save_over_first_row(run);
  ASSERT_EQ(names_on(run.image(0)), (std::vector<std::string>{kFirstSaveName, kSecondWorkName}));
  run.script(std::make_shared<StoreScript>());
  run.tap(kPadDown);  // the unfinished file's row
  save_over_first_row(run);
  EXPECT_EQ(names_on(run.image(0)), (std::vector<std::string>{kFirstSaveName, kSecondSaveName}))
      << "saved under the number the unfinished file held";
  EXPECT_EQ(card_file::list(run.image(0)).free_blocks, 11u);
  EXPECT_EQ(file_of(run.image(0), kFirstSaveName), file_of(old.image, kFirstSaveName));
  EXPECT_EQ(old.folder.read(0), run.image(0));
}

// A card that answers the save's read-back with other bytes than were written: the save is
// refused before it takes a save's name, its work file deleted again and the old save kept.
TEST(SaveStoreFailures, ASaveThatReadsBackOtherBytesIsRefusedAndTheOldSaveKept) {
  OldSave old;
  write_old_save(old);
  SaveRun run(old.folder.path());
  ASSERT_TRUE(run.ready() && run.open_save_screen()) << run.error;
  const int& altered = run.alter_reads();
  save_over_first_row(run);
  EXPECT_EQ(altered, 1) << "the one whole-save read, the read-back";
  EXPECT_EQ(names_on(run.image(0)), std::vector<std::string>{kFirstSaveName});
  EXPECT_EQ(file_of(run.image(0), kFirstSaveName), file_of(old.image, kFirstSaveName))
      << "the old save, byte for byte";
  EXPECT_EQ(card_file::list(run.image(0)).free_blocks, 13u) << "the work file's blocks freed";
  EXPECT_EQ(old.folder.read(0), run.image(0));
  run.tap(kPadCross);
  ASSERT_TRUE(run.file_screen_closed());
  EXPECT_TRUE(run.error.empty()) << run.error;
  SaveRun fresh(old.folder.path());
  ASSERT_TRUE(fresh.ready() && fresh.open_load_screen()) << fresh.error;
  EXPECT_EQ(load_chosen(fresh), std::optional<Bytes>(old.game_data)) << fresh.error;
}

// card1.mcd turned into a folder after the screen opened: the real storage cannot replace it.
TEST(SaveStoreFailures, ACardFileMadeUnwritableAfterTheScreenOpenedChangesNothing) {
  OldSave old;
  write_old_save(old);
  SaveRun run(old.folder.path());
  ASSERT_TRUE(run.ready() && run.open_save_screen()) << run.error;
  std::filesystem::remove(old.folder.card(0));
  std::filesystem::create_directory(old.folder.card(0));
  save_over_first_row(run);
  EXPECT_EQ(run.image(0), old.image) << "the card in the device as it was";
  EXPECT_TRUE(std::filesystem::is_directory(old.folder.card(0)));
  EXPECT_EQ(run.card().pending_writes(), 1u) << "the failed store reported";
  EXPECT_FALSE(run.card().write_errors().empty());
  run.tap(kPadCross);
  ASSERT_TRUE(run.file_screen_closed());
  EXPECT_TRUE(run.error.empty()) << run.error;
}

// Cut short after each store of a save over the old one (create, write, rename, delete): a fresh
// run finds the old save byte for byte or the new one whole, and never a file under a save's
// name that is not whole.
TEST(SaveCutShort, AfterEachStoreAFreshRunListsAndLoadsWhatTheCardHolds) {
  struct Case {
    int kept;
    std::vector<std::string> names;
    std::vector<u8> kinds;  // as the fresh run lists them
    bool old_loads;         // the first row is the old save; otherwise the new one
  };
  const Case cases[] = {
      {0, {kFirstSaveName}, {kOurs}, true},
      {1, {kFirstSaveName, kSecondWorkName}, {kOurs, kDamaged}, true},
      {2, {kFirstSaveName, kSecondWorkName}, {kOurs, kDamaged}, true},
      {3, {kFirstSaveName, kSecondSaveName}, {kOurs, kOurs}, true},
      {4, {kSecondSaveName}, {kOurs}, false},
  };
  OldSave old;
  write_old_save(old);
  Bytes new_game_data;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kept << " stores kept");
    old.folder.write(0, old.image);
    {
      SaveRun run(old.folder.path());
      ASSERT_TRUE(run.ready() && run.open_save_screen()) << run.error;
      run.script(std::make_shared<StoreScript>(StoreScript{{}, c.kept}));
      save_over_first_row(run);
      new_game_data = run.game_data();
    }
    const Bytes disk = old.folder.read(0);
    EXPECT_EQ(names_on(disk), c.names);
    if (c.old_loads) {
      EXPECT_EQ(file_of(disk, kFirstSaveName), file_of(old.image, kFirstSaveName));
    }

    SaveRun fresh(old.folder.path());
    ASSERT_TRUE(fresh.ready()) << fresh.error;
    ASSERT_TRUE(fresh.open_load_screen()) << fresh.error;
    std::vector<u8> kinds;
    for (const Listed& l : fresh.listed(0)) kinds.push_back(l.kind);
    EXPECT_EQ(kinds, c.kinds) << "as the fresh run lists them";
    EXPECT_EQ(load_chosen(fresh), std::optional<Bytes>(c.old_loads ? old.game_data : new_game_data))
        << fresh.error;
  }
}

}  // namespace
}  // namespace menu_save_test
