// Saving and loading end to end: a save written from the field's main menu in one process, that
// process ended, its card image loaded by a fresh process whose title load menu loads the save
// back into equal game data; the card as the project's card reader lists it; a save over a
// chosen save after a yes, and kept after a no.
#include <sys/wait.h>
#include <unistd.h>

#include "menu_save_fixture.h"

namespace menu_save_test {
namespace {

constexpr u32 kSavedGold = 4242;
constexpr u16 kSavedAi = 0x1234;

// The child's run: saves, leaves the menu, writes the game data it saved beside the cards.
[[noreturn]] void save_in_child(const CardFolder& folder) {
  int code = 1;
  {
    SaveRun run(folder.path());
    if (run.ready() && run.open_save_screen()) {
      run.play(kSavedGold, kSavedAi);
      if (run.save_first_row(false) && run.file_screen_closed() && run.main_menu_left()) {
        const Bytes data = run.game_data();
        std::ofstream out(folder.path() / "saved.bin", std::ios::binary);
        out.write(reinterpret_cast<const char*>(data.data()),
                  static_cast<std::streamsize>(data.size()));
        code = run.error.empty() ? 0 : 2;
      }
    }
  }
  _exit(code);
}

TEST(SaveRoundTrip, ASaveWrittenByOneProcessLoadsInAFreshProcessAsEqualGameData) {
  CardFolder folder;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) save_in_child(folder);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the saving process failed";
  std::ifstream in(folder.path() / "saved.bin", std::ios::binary);
  const Bytes saved(std::istreambuf_iterator<char>(in), {});
  ASSERT_EQ(saved.size(), kGameDataBytes);

  // The card file as the project's card reader lists it.
  const Bytes image = folder.read(0);
  ASSERT_EQ(image.size(), card::kImageSize);
  const card_file::Listing listing = card_file::list(image);
  ASSERT_EQ(listing.saves.size(), 1u);
  const card_file::Entry& save = listing.saves[0];
  EXPECT_EQ(save.name, kFirstSaveName);
  EXPECT_EQ(save.blocks, 2u);
  EXPECT_EQ(save.kind.game, card_file::Game::tessalune);
  EXPECT_TRUE(save.problems.empty()) << save.problems.front();
  EXPECT_TRUE(listing.problems.empty());
  EXPECT_EQ(listing.free_blocks, 13u);
  EXPECT_EQ(save.title, menu_kit::kSaveTitles[menu_kit::Options{}.title_line])
      << "the save titles' line of the game's story step";
  EXPECT_TRUE(card_file::list(folder.read(1)).saves.empty()) << "slot 2 untouched";

  // A fresh process loads it from the title load menu.
  SaveRun run(folder.path());
  ASSERT_TRUE(run.ready()) << run.error;
  ASSERT_TRUE(run.open_load_screen()) << run.error;
  ASSERT_NE(run.game_data(), saved);
  run.play(0, 0);
  ASSERT_TRUE(run.choose()) << "the question";
  run.restarts.clear();
  run.answer_yes();
  ASSERT_GT(run.frames_until([&] { return !run.restarts.empty(); }, 600), 0) << run.error;
  EXPECT_EQ(run.byte(kResultCode), 2) << "a saved game was loaded";
  EXPECT_EQ(run.game_data(), saved);
  EXPECT_EQ(run.word(kGold), kSavedGold);
  EXPECT_EQ(run.ai_variable(), kSavedAi) << "the AI variable comes back from the flag word";
  EXPECT_EQ(folder.read(0), image) << "a load writes nothing";
}

TEST(SaveOver, ASaveOverAChosenSaveReplacesItAfterYesAndKeepsItAfterNo) {
  CardFolder folder;
  SaveRun run(folder.path());
  ASSERT_TRUE(run.ready()) << run.error;
  ASSERT_TRUE(run.open_save_screen()) << run.error;
  run.play(111, 1);
  ASSERT_TRUE(run.save_first_row(false)) << run.error;
  ASSERT_TRUE(run.file_screen_closed());
  const Bytes first = run.image(0);
  const card_file::Listing first_listing = card_file::list(first);
  ASSERT_NE(save_named(first_listing, kFirstSaveName), nullptr);

  // No keeps the card as it was.
  ASSERT_TRUE(run.open_file_screen()) << run.error;
  run.play(222, 2);
  ASSERT_TRUE(run.choose());
  run.idle(10);
  run.tap(kPadCircle);
  run.idle(30);
  EXPECT_EQ(run.image(0), first);
  // Yes writes the new save, then deletes the old.
  run.tap(kPadCircle);
  ASSERT_TRUE(run.frames_until([&] { return run.notice_open(); }, 100) > 0);
  run.answer_yes();
  ASSERT_GT(run.frames_until([&] { return !run.notice_open(); }, 100), 0);
  ASSERT_GT(run.frames_until([&] { return run.notice_open(); }, 400), 0) << "the saved notice";
  run.dismiss();
  ASSERT_TRUE(run.file_screen_closed());
  ASSERT_TRUE(run.main_menu_left()) << run.error;
  const card_file::Listing after = card_file::list(run.image(0));
  ASSERT_EQ(after.saves.size(), 1u);
  EXPECT_EQ(after.saves[0].name, "BASLUS-27301Q1") << "written beside the old, which went after";
  EXPECT_EQ(after.free_blocks, 13u);

  SaveRun fresh(folder.path());
  ASSERT_TRUE(fresh.ready() && fresh.open_load_screen()) << fresh.error;
  ASSERT_TRUE(fresh.choose());
  fresh.restarts.clear();
  fresh.answer_yes();
  ASSERT_GT(fresh.frames_until([&] { return !fresh.restarts.empty(); }, 600), 0) << fresh.error;
  EXPECT_EQ(fresh.word(kGold), 222u);
  EXPECT_EQ(fresh.ai_variable(), 2);
}

TEST(SaveSecondCard, DownChoosesTheSecondCardsFreePlaceAndTheSaveGoesThere) {
  CardFolder folder;
  SaveRun run(folder.path());
  ASSERT_TRUE(run.ready() && run.open_save_screen()) << run.error;
  const Bytes first = run.image(0);
  run.play(333, 3);
  run.tap(kPadDown);
  ASSERT_TRUE(run.save_first_row(false)) << run.error;
  ASSERT_TRUE(run.file_screen_closed());
  EXPECT_EQ(run.image(0), first) << "slot 1 untouched";
  const card_file::Listing listing = card_file::list(run.image(1));
  ASSERT_EQ(listing.saves.size(), 1u);
  EXPECT_EQ(listing.saves[0].name, kFirstSaveName);
  EXPECT_EQ(folder.read(1), run.image(1)) << "stored in card2.mcd";
}

// The save prompt's save is for the next disc and its screen stays open after the save.
TEST(SavePrompt, TheSavePromptsSaveAsksForTheSecondDiscAndItsScreenStaysOpen) {
  CardFolder folder;
  SaveRun run(folder.path());
  ASSERT_TRUE(run.ready() && run.enter_screen(6)) << run.error;
  ASSERT_GT(
      run.frames_until([&] { return run.word(kStateCurrent) != 0 && run.byte(kScreen) == 6; }, 200),
      0);
  // The first question's first answer saves.
  ASSERT_GT(run.frames_until([&] { return run.notice_open(); }, 300), 0) << run.error;
  run.idle(10);
  run.tap(kPadCircle);
  ASSERT_GT(run.frames_until(
                [&] {
                  return run.file_screen_open() &&
                         run.byte(run.word(kStateCurrent) + kViewZoom) == 0;
                },
                400),
            0)
      << run.error;
  run.idle(20);
  ASSERT_TRUE(run.save_first_row(false)) << run.error;
  run.idle(30);
  EXPECT_TRUE(run.file_screen_open()) << "the screen stays after the save";
  run.tap(kPadCross);
  ASSERT_TRUE(run.file_screen_closed());
  const card_file::Listing listing = card_file::list(run.image(0));
  ASSERT_EQ(listing.saves.size(), 1u);
  EXPECT_EQ(listing.saves[0].kind.disc, std::optional<u32>{2}) << "a load asks for disc 2";
  EXPECT_TRUE(run.error.empty()) << run.error;
}

}  // namespace
}  // namespace menu_save_test
