// Damaged cards a save meets, as a failing card or another program leaves them: a file of ours
// whose links run into another game's save, names longer than the card's search tells, and a
// card whose room the damaged files of ours hold. Every save leaves the other files byte for
// byte on the card and on disk.
#include "card/tests/card_images.h"
#include "menu_save_fixture.h"

namespace menu_save_test {
namespace {

namespace crafted = card::testing;
constexpr u8 kForeign = 4;
constexpr const char* kWorkName = "BASLUS-27301W";

std::string work_name(u32 k) { return kWorkName + std::to_string(k); }
std::string other_name(u32 k) { return "BESLES-0000" + std::to_string(k) + "OTHER"; }

// The two blocks of a save the screen writes, from a run on a blank card.
Bytes our_save_blocks() {
  CardFolder folder;
  SaveRun run(folder.path());
  EXPECT_TRUE(run.ready() && run.open_save_screen()) << run.error;
  EXPECT_TRUE(run.save_first_row(false)) << run.error;
  const Bytes file = file_of(run.image(0), kFirstSaveName);
  EXPECT_EQ(file.size(), 128 + 2 * kBlockBytes);
  return file.empty() ? Bytes(2 * kBlockBytes) : Bytes(file.begin() + 128, file.end());
}

void put_blocks(Bytes& image, u32 first_block, const Bytes& blocks) {
  std::ranges::copy(blocks, image.begin() + first_block * kBlockBytes);
}

// Each of the named files as it was: its directory frame and its blocks.
void expect_kept(const Bytes& after, const Bytes& before, const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    const Bytes was = file_of(before, name);
    ASSERT_FALSE(was.empty()) << name;
    EXPECT_EQ(file_of(after, name), was) << name << ", byte for byte";
  }
}

std::vector<std::string> other_names(u32 count) {
  std::vector<std::string> names;
  for (u32 k = 1; k <= count; ++k) names.push_back(other_name(k));
  return names;
}

// A save to the first row of a card: the files the screen listed before it and the card after
// it, which is the one on disk.
struct Saved {
  std::vector<Listed> before;
  Bytes image;
};
Saved save_on_first_row(const CardFolder& folder, const Bytes& image, bool over) {
  folder.write(0, image);
  SaveRun run(folder.path());
  EXPECT_TRUE(run.ready() && run.open_save_screen()) << run.error;
  Saved saved{run.listed(0), {}};
  EXPECT_TRUE(run.save_first_row(over)) << run.error;
  saved.image = run.image(0);
  EXPECT_EQ(folder.read(0), saved.image) << "the card on disk is the device's";
  EXPECT_TRUE(run.error.empty()) << run.error;
  return saved;
}

void expect_new_save(const Bytes& image) {
  const card_file::Listing listing = card_file::list(image);
  const card_file::Entry* save = save_named(listing, kFirstSaveName);
  ASSERT_NE(save, nullptr);
  EXPECT_EQ(save->blocks, 2u);
  EXPECT_TRUE(save->problems.empty()) << save->problems.front();
}

// Thirteen one-block saves of another game in blocks 1 to 13 and our work file in 14, sized two
// blocks, its link naming block 3 (another game's first block).
TEST(SaveDamagedCards, AWorkFileLinkingIntoAnotherGamesSaveGoesWithoutIt) {
  const Bytes image = crafted::work_file_into_another_save();
  CardFolder folder;
  const Saved saved = save_on_first_row(folder, image, true);
  ASSERT_EQ(saved.before.size(), 1u);
  EXPECT_EQ(saved.before[0].kind, kDamaged);
  expect_kept(saved.image, image, other_names(13));
  expect_new_save(saved.image);
  EXPECT_EQ(names_on(saved.image).size(), 14u) << "the work file gone, the new save beside";
  EXPECT_TRUE(card_file::list(saved.image).problems.empty());
}

// Twelve saves of another game in blocks 1 to 12 and a save of ours that reads sound but whose
// links run into block 3, another game's first block: from its first block in 14, or on from its
// last. Listed as damaged, it is deleted first and replaced in 13 and 14.
TEST(SaveDamagedCards, ASoundSaveWhoseLinksRunIntoAnotherGamesSaveListsAsDamaged) {
  const Bytes ours = our_save_blocks();
  struct Case {
    const char* name;
    u32 first, last;  // the blocks it holds
  };
  const Case cases[] = {{"its first block links on", 14, 14}, {"its last block links on", 13, 14}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes image = crafted::others_card(12);
    if (c.first == 14) {
      ASSERT_TRUE(card::create(image, "HELD", 1).has_value());
    }
    const u32 blocks = c.last - c.first + 1;
    ASSERT_TRUE(card::create(image, kFirstSaveName, blocks).has_value());
    if (c.first == 14) crafted::set_frame(image, 13, card::kFreeBlock, card::kEndOfChain);
    put_blocks(image, c.first, Bytes(ours.begin(), ours.begin() + blocks * kBlockBytes));
    // The first frame gives the save's two blocks; a last one gives no size.
    crafted::link_to(image, c.last, 3, blocks == 1 ? 2 * kBlockBytes : 0);
    CardFolder folder;
    const Saved saved = save_on_first_row(folder, image, true);
    ASSERT_EQ(saved.before.size(), 1u);
    EXPECT_EQ(saved.before[0].kind, kDamaged) << "its links run into another file";
    expect_kept(saved.image, image, other_names(12));
    expect_new_save(saved.image);
    const auto replaced = card::find(saved.image, kFirstSaveName);
    ASSERT_TRUE(replaced.has_value());
    EXPECT_EQ(card::chain(saved.image, *replaced), (std::vector<u32>{13, 14}));
    EXPECT_TRUE(card_file::list(saved.image).problems.empty());
  }
}

// Names of 20 bytes, and of 21 with no terminator, as the card allows: the search tells 19 of
// them, so the screen lists them as another program's files, never replaces or loads them, and
// a save beside them leaves them whole.
TEST(SaveDamagedCards, NamesLongerThanTheSearchTellsAreAnotherProgramsAndLeftWhole) {
  const Bytes ours = our_save_blocks();
  const std::string twenty = "BASLUS-27301Q0ABCDEF", twenty_one = "BASLUS-27301Q1ABCDEFG";
  Bytes image = card::formatted();
  ASSERT_TRUE(card::create(image, twenty, 2).has_value());
  ASSERT_TRUE(card::create(image, twenty_one.substr(0, 20), 2).has_value());
  auto third = card::frame(image, 3);
  third[card::kNameOffset + 20] = static_cast<u8>(twenty_one.back());
  card::seal(third);
  put_blocks(image, 1, ours);
  put_blocks(image, 3, ours);
  ASSERT_EQ(card::entry_name(image, 3), twenty_one);
  CardFolder folder;
  folder.write(0, image);
  {
    SaveRun run(folder.path());
    ASSERT_TRUE(run.ready() && run.open_save_screen()) << run.error;
    const std::vector<Listed> rows = run.listed(0);
    ASSERT_EQ(rows.size(), 2u);
    for (const Listed& l : rows) EXPECT_EQ(l.kind, kForeign) << l.name;
    // Chosen, it says so and asks nothing: a yes's buttons only put the notice away.
    for (const int row : {0, 1}) {
      SCOPED_TRACE(row);
      ASSERT_TRUE(run.choose()) << "the notice";
      run.answer_yes();
      ASSERT_GT(run.frames_until([&] { return !run.notice_open(); }, 100), 0);
      run.idle(60);
      EXPECT_FALSE(run.notice_open()) << "no question follows";
      EXPECT_EQ(run.image(0), image) << "nothing written";
      run.tap(kPadDown);
    }
    // The free place takes the save; the long names stay whole beside it.
    ASSERT_TRUE(run.save_first_row(false)) << run.error;
    const Bytes after = run.image(0);
    expect_kept(after, image, {twenty, twenty_one});
    expect_new_save(after);
    EXPECT_EQ(folder.read(0), after);
  }
  SaveRun load(folder.path());
  ASSERT_TRUE(load.ready() && load.open_load_screen()) << load.error;
  const Bytes before = load.game_data();
  ASSERT_TRUE(load.choose()) << "the refusal";
  load.answer_yes();
  ASSERT_GT(load.frames_until([&] { return !load.notice_open(); }, 100), 0);
  load.idle(60);
  EXPECT_FALSE(load.notice_open()) << "no question follows";
  EXPECT_EQ(load.game_data(), before) << "nothing loaded";
  EXPECT_TRUE(load.file_screen_open());
}

// Damaged files of ours count as room together: a save deletes the chosen one, then the others
// in their order, as many as it needs, and no more; a card whose damaged files hold too little
// refuses the save and stays as it was.
TEST(SaveDamagedCards, DamagedFilesOfOursMakeRoomTogether) {
  struct Case {
    const char* name;
    std::vector<std::string> files;  // one block each, in directory order
    u32 downs;                       // to the row saved to
    bool over;                       // that row is a file
    std::vector<std::string> after;  // the files then, in directory order
  };
  std::vector<std::string> fifteen, after_fifteen = {kFirstSaveName};
  for (u32 k = 0; k < 15; ++k) fifteen.push_back(work_name(k));
  for (u32 k = 2; k < 15; ++k) after_fifteen.push_back(work_name(k));
  std::vector<std::string> mixed, after_mixed = {kFirstSaveName};
  for (u32 k = 0; k < 13; ++k) {
    if (k == 7) mixed.push_back(other_name(1));
    mixed.push_back(work_name(k));
  }
  mixed.push_back(other_name(2));
  after_mixed.insert(after_mixed.end(), mixed.begin() + 2, mixed.end());
  std::vector<std::string> too_little = other_names(14);
  too_little.push_back(work_name(0));
  const Case cases[] = {
      {"fifteen unfinished saves, the first chosen", fifteen, 0, true, after_fifteen},
      {"thirteen unfinished saves beside two of another game, the free place chosen", mixed, 13,
       false, after_mixed},
      {"fourteen saves of another game and one unfinished", too_little, 0, true, too_little},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::pair<std::string, u32>> files;
    for (const std::string& name : c.files) files.push_back({name, 1});
    const Bytes image = crafted::card_with(files);
    CardFolder folder;
    folder.write(0, image);
    SaveRun run(folder.path());
    ASSERT_TRUE(run.ready() && run.open_save_screen()) << run.error;
    for (u32 k = 0; k < c.downs; ++k) run.tap(kPadDown);
    ASSERT_TRUE(run.save_first_row(c.over)) << run.error;
    const Bytes after = run.image(0);
    EXPECT_EQ(names_on(after), c.after);
    std::vector<std::string> kept;
    for (const std::string& name : c.after)
      if (name != kFirstSaveName) kept.push_back(name);
    expect_kept(after, image, kept);
    if (c.after == c.files) {
      EXPECT_EQ(after, image) << "refused: nothing changed";
    } else {
      expect_new_save(after);
    }
    EXPECT_EQ(folder.read(0), after);
    EXPECT_TRUE(run.error.empty()) << run.error;
  }
}

}  // namespace
}  // namespace menu_save_test
