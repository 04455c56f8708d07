// What the save screens refuse, each with a notice, nothing lost on the card and the game going
// on: a save the console's game wrote (listed, not loaded), a save of ours whose game data was
// damaged, a card without two free blocks, and a card pulled out while the save is written.
#include "menu_save_fixture.h"

namespace menu_save_test {
namespace {

// A card with one console save: its title frame, then the console's own data.
card::Image console_card() {
  card::Image image = card::formatted();
  const auto blocks = card::create(image, "BASLUS-273010", 1);
  EXPECT_TRUE(blocks.has_value());
  u8* data = image.data() + blocks->front() * kBlockBytes;
  data[0] = 'S', data[1] = 'C', data[2] = 0x11, data[3] = 1;
  std::memcpy(data + 4, "CONSOLE", 7);
  std::mt19937 random(7);
  for (u32 i = 256; i < kBlockBytes; ++i) data[i] = static_cast<u8>(random());
  return image;
}

// Loading the first row: a notice comes and no question follows; the menu stays.
void expect_refused(SaveRun& run, const Bytes& image) {
  const Bytes before = run.game_data();
  ASSERT_TRUE(run.choose()) << "the refusal's notice";
  // Answered as a question's yes would be: a refusal only goes away.
  run.answer_yes();
  ASSERT_GT(run.frames_until([&] { return !run.notice_open(); }, 100), 0);
  run.idle(60);
  EXPECT_FALSE(run.notice_open()) << "nothing follows";
  EXPECT_EQ(run.game_data(), before);
  EXPECT_EQ(run.image(0), image) << "nothing changed on the card";
  EXPECT_TRUE(run.file_screen_open()) << "the screen stays";
  run.tap(kPadCross);
  ASSERT_TRUE(run.file_screen_closed());
  EXPECT_NE(run.byte(kResultCode), 2);
  EXPECT_EQ(run.byte(kScreen), 2) << "the title load menu goes on";
  EXPECT_TRUE(run.error.empty()) << run.error;
}

TEST(SaveRefusals, AConsoleSaveIsListedButItsLoadIsRefusedWithANotice) {
  CardFolder folder;
  const card::Image image = console_card();
  folder.write(0, image);
  SaveRun run(folder.path());
  ASSERT_TRUE(run.ready() && run.open_load_screen()) << run.error;
  expect_refused(run, image);
}

TEST(SaveRefusals, ADamagedSaveOfOursIsRefusedWithANotice) {
  CardFolder folder;
  {
    SaveRun run(folder.path());
    ASSERT_TRUE(run.ready() && run.open_save_screen()) << run.error;
    ASSERT_TRUE(run.save_first_row(false)) << run.error;
    ASSERT_TRUE(run.file_screen_closed());
  }
  // The last byte of its game data changed (a bit flipped, table of cases: first and last).
  for (const u32 at : {384u, 384u + kGameDataBytes - 1}) {
    Bytes image = folder.read(0);
    const auto first = card::find(image, kFirstSaveName);
    ASSERT_TRUE(first.has_value());
    image[*first * kBlockBytes + at] ^= 0x40;
    CardFolder damaged;
    damaged.write(0, image);
    SaveRun run(damaged.path());
    ASSERT_TRUE(run.ready() && run.open_load_screen()) << run.error;
    const Bytes before = run.game_data();
    ASSERT_TRUE(run.choose()) << "the question";
    run.answer_yes();
    ASSERT_GT(run.frames_until([&] { return !run.notice_open(); }, 100), 0);
    ASSERT_GT(run.frames_until([&] { return run.notice_open(); }, 400), 0) << "the refusal";
    run.dismiss();
    EXPECT_EQ(run.game_data(), before) << "byte " << at;
    EXPECT_EQ(run.image(0), image);
    run.tap(kPadCross);
    ASSERT_TRUE(run.file_screen_closed());
    EXPECT_NE(run.byte(kResultCode), 2);
  }
}

TEST(SaveRefusals, ACardWithoutTwoFreeBlocksRefusesTheSaveWithANotice) {
  CardFolder folder;
  card::Image image = card::formatted();
  for (u32 k = 0; k < 14; ++k) {
    ASSERT_TRUE(card::create(image, "BESLES-0000" + std::to_string(k), 1).has_value());
  }
  folder.write(0, image);
  SaveRun run(folder.path());
  ASSERT_TRUE(run.ready() && run.open_save_screen()) << run.error;
  ASSERT_TRUE(run.save_first_row(false)) << run.error;
  EXPECT_EQ(run.image(0), image) << "nothing written";
  EXPECT_TRUE(run.file_screen_open()) << "the screen stays for another card";
  run.tap(kPadCross);
  ASSERT_TRUE(run.file_screen_closed());
  ASSERT_TRUE(run.main_menu_left()) << run.error;
}

TEST(SaveRefusals, ACardPulledOutWhileTheSaveIsWrittenLosesNothingOnIt) {
  CardFolder folder;
  SaveRun run(folder.path());
  ASSERT_TRUE(run.ready() && run.open_save_screen()) << run.error;
  run.play(111, 1);
  ASSERT_TRUE(run.save_first_row(false)) << run.error;
  ASSERT_TRUE(run.file_screen_closed());
  const Bytes kept = run.game_data();

  ASSERT_TRUE(run.open_file_screen()) << run.error;
  run.play(222, 2);
  ASSERT_TRUE(run.choose());
  run.answer_yes();
  // Out while a file is open for writing.
  ASSERT_GT(run.frames_until(
                [&] {
                  for (const auto& f : run.card().files())
                    if (f && (f->mode & card::kModeWrite)) return true;
                  return false;
                },
                400),
            0);
  run.card().set_present(0, false);
  ASSERT_GT(run.frames_until([&] { return run.notice_open(); }, 600), 0) << "the failure's notice";
  run.dismiss();
  run.card().set_present(0, true);
  run.idle(120);
  run.tap(kPadCross);
  ASSERT_TRUE(run.file_screen_closed());
  ASSERT_TRUE(run.main_menu_left()) << run.error;

  // The first save still loads whole.
  SaveRun fresh(folder.path());
  ASSERT_TRUE(fresh.ready() && fresh.open_load_screen()) << fresh.error;
  const card_file::Listing listing = card_file::list(fresh.image(0));
  ASSERT_NE(save_named(listing, kFirstSaveName), nullptr);
  ASSERT_TRUE(fresh.choose());
  fresh.restarts.clear();
  fresh.answer_yes();
  ASSERT_GT(fresh.frames_until([&] { return !fresh.restarts.empty(); }, 600), 0) << fresh.error;
  EXPECT_EQ(fresh.game_data(), kept);
}

}  // namespace
}  // namespace menu_save_test
