// Damaged cards a save meets, as a failing card or another program leaves them: a file of ours
// whose links run into another game's save, names longer than the card's search tells, a card
// whose room the damaged files of ours hold, free frames a damaged link names, two files of one
// name, damaged saves sharing a block, and a few hundred cards damaged at random, read before
// and after by a model of the card's rules. Every save leaves the other files byte for byte on
// the card and on disk, and a save that does not fit changes nothing.
#include "card/tests/card_images.h"
#include "card/tests/card_model.h"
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

// The load screen over the card refuses its first row: a yes only puts the notice away, nothing
// is loaded and the file screen stays.
void expect_the_first_row_not_loaded(const CardFolder& folder) {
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
  expect_the_first_row_not_loaded(folder);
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

namespace model = card::testing::model;
constexpr u8 kTwin = 5;

// The room the screen shows for card 1.
u32 shown_room(SaveRun& run) { return 15 - run.word(game_globals::menu_card_blocks_used); }

// The screen on a card, a row chosen and a yes given when the row asks: what it listed and the
// room it showed before, the card after, whether it reported the save made (the screen closes
// then), and what it listed and showed after.
struct RowSave {
  std::vector<Listed> rows;
  u32 room_before = 0;
  Bytes image;
  bool saved = false;
  u32 room_after = 0;
  std::vector<Listed> rows_after;
};

// The frames a save's last notice and the screen's close take, with room to spare.
constexpr int kNoticeFrames = 600, kClosingFrames = 120;

// On the open screen: row `downs` chosen, its question (when it asks one) answered yes, and the
// notice that follows put away.
bool act_on_row(SaveRun& run, u32 downs, bool asks, RowSave& out) {
  for (u32 k = 0; k < downs; ++k) run.tap(kPadDown);
  if (!run.choose()) return false;
  if (asks) {
    run.answer_yes();
    if (run.frames_until([&] { return !run.notice_open(); }, 100) < 0) return false;
    if (run.frames_until([&] { return run.notice_open(); }, kNoticeFrames) < 0) return false;
  }
  // The rows were built again before the notice, and are put away when the screen closes.
  out.room_after = shown_room(run);
  out.rows_after = run.listed(0);
  run.dismiss();
  out.saved = run.frames_until([&] { return !run.file_screen_open(); }, kClosingFrames) > 0;
  out.image = run.image(0);
  return run.error.empty();
}

RowSave save_on_row(const CardFolder& folder, const Bytes& image, u32 downs, bool asks) {
  folder.write(0, image);
  SaveRun run(folder.path());
  RowSave out;
  EXPECT_TRUE(run.ready() && run.open_save_screen()) << run.error;
  out.rows = run.listed(0);
  out.room_before = shown_room(run);
  EXPECT_TRUE(act_on_row(run, downs, asks, out)) << run.error;
  EXPECT_EQ(folder.read(0), out.image) << "the card on disk is the device's";
  return out;
}

// The new save on a card after a save: whole, no other link naming its blocks, listed sound.
void expect_whole_save(const Bytes& image, const std::string& name,
                       const std::vector<u32>& blocks) {
  const model::Card after = model::read(image);
  const model::File* save = after.file(name);
  ASSERT_NE(save, nullptr) << name;
  EXPECT_EQ(save->walk, blocks);
  EXPECT_EQ(save->links, blocks);
  EXPECT_EQ(save->own, blocks);
  const card_file::Listing listing = card_file::list(image);
  const card_file::Entry* entry = save_named(listing, name);
  ASSERT_NE(entry, nullptr);
  EXPECT_TRUE(entry->problems.empty()) << entry->problems.front();
}

// Each named file as it was, as the model reads it: its directory frame, and the directory frame
// and the block of every block of its walk.
void expect_held(const Bytes& after, const Bytes& before, const std::vector<std::string>& names) {
  const model::Card was = model::read(before);
  for (const std::string& name : names) {
    const model::File* f = was.file(name);
    ASSERT_NE(f, nullptr) << name;
    EXPECT_EQ(model::held_bytes(after, *f), model::held_bytes(before, *f))
        << name << ", byte for byte";
  }
}

// One-block saves of another game on the frames given, "OTHER<d>" on frame d.
Bytes others_on(const std::vector<u32>& frames) {
  Bytes image = card::formatted();
  for (const u32 d : frames) {
    crafted::file_at(image, d, "OTHER" + std::to_string(d), kBlockBytes, {});
    put_blocks(image, d, crafted::save_data(1, static_cast<u8>(d)));
  }
  return image;
}
std::vector<u32> frames_but(const std::vector<u32>& left_out) {
  std::vector<u32> frames;
  for (u32 d = 1; d <= 15; ++d)
    if (std::ranges::find(left_out, d) == left_out.end()) frames.push_back(d);
  return frames;
}

// A save goes only onto frames that no link of a file's block names, the room the screen shows
// is those frames, and a delete frees only its own file's blocks, a file that starts in the last
// frame among the others.
TEST(SaveDamagedCards, ANewSaveTakesNoFrameADamagedLinkNames) {
  const Bytes ours = our_save_blocks();
  // Another game's saves but in 5 and 11; our save in 14 lost its second block and links to 11;
  // a work file in 15.
  Bytes lost = others_on(frames_but({5, 11, 14, 15}));
  crafted::file_at(lost, 14, "BASLUS-27301Q1", 2 * kBlockBytes, 11);
  put_blocks(lost, 14, Bytes(ours.begin(), ours.begin() + kBlockBytes));
  crafted::file_at(lost, 15, "BASLUS-27301W2", kBlockBytes, {});
  // 5 free; the work file in 13, chosen, is deleted first, and our save in 14 that lost its
  // block links to 13.
  Bytes named_first = others_on(frames_but({5, 13, 14}));
  crafted::file_at(named_first, 13, "BASLUS-27301W0", kBlockBytes, {});
  crafted::file_at(named_first, 14, "BASLUS-27301Q1", 2 * kBlockBytes, 13);
  // 12 and 13 free; a work file in 14 and another game's save in 15 both run into block 3.
  Bytes last_frame = others_on(frames_but({3, 12, 13, 14, 15}));
  crafted::set_frame(last_frame, 3, card::kLastBlock, card::kEndOfChain);
  crafted::file_at(last_frame, 14, "BASLUS-27301W0", 2 * kBlockBytes, 3);
  crafted::file_at(last_frame, 15, "OTHER15", 2 * kBlockBytes, 3);
  put_blocks(last_frame, 15, crafted::save_data(1, 15));
  // 5, 6 and 7 free; another game's save in 4 lost its second block and links to 5.
  Bytes other_lost = others_on(frames_but({4, 5, 6, 7}));
  crafted::file_at(other_lost, 4, "OTHER4", 2 * kBlockBytes, 5);
  struct Case {
    const char* name;
    Bytes image;
    u32 downs;
    bool asks;
    u32 room_before, room_after;
    std::vector<u32> save;          // the new save's blocks
    std::vector<std::string> kept;  // byte for byte
    std::vector<std::string> gone;
  };
  const Case cases[] = {
      {"a link from another game's save that lost its block",
       other_lost,
       0,
       false,
       2,
       0,
       {6, 7},
       {"OTHER4", "OTHER1", "OTHER15"},
       {}},
      {"a link from a save that lost its block, the free place chosen",
       lost,
       2,
       false,
       1,
       1,
       {5, 11},
       {"OTHER1", "OTHER10", "OTHER13", "BASLUS-27301W2"},
       {"BASLUS-27301Q1"}},
      {"a link to the chosen file's first block",
       named_first,
       0,
       true,
       1,
       1,
       {5, 13},
       {"OTHER4", "OTHER12", "OTHER15"},
       {"BASLUS-27301W0", "BASLUS-27301Q1"}},
      {"a file in the last frame sharing the chosen file's block",
       last_frame,
       0,
       true,
       2,
       1,
       {12, 13},
       {"OTHER15", "OTHER1", "OTHER11"},
       {"BASLUS-27301W0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CardFolder folder;
    const RowSave out = save_on_row(folder, c.image, c.downs, c.asks);
    EXPECT_EQ(out.room_before, c.room_before) << "the frames a save may take";
    ASSERT_TRUE(out.saved) << "reported saved";
    expect_whole_save(out.image, kFirstSaveName, c.save);
    expect_held(out.image, c.image, c.kept);
    for (const std::string& name : c.gone) EXPECT_FALSE(card::find(out.image, name)) << name;
    EXPECT_EQ(out.room_after, c.room_after);
    EXPECT_EQ(out.room_after, model::read(out.image).room);
  }
}

// Two files of one name, as another program can write them: both are listed as such and never
// replaced, deleted or loaded, whichever is sound; a save beside them keeps both byte for byte.
TEST(SaveDamagedCards, TwoFilesOfOneNameAreListedAndLeftAsTheyAre) {
  const Bytes ours = our_save_blocks();
  struct Case {
    const char* name;
    u32 sound, damaged;       // the sound twin's first block (of two), the damaged one's
    std::vector<u32> beside;  // the blocks a save beside them takes
  };
  const Case cases[] = {{"the sound one first", 3, 7, {5, 6}},
                        {"the damaged one first", 7, 3, {4, 5}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes image = others_on({1, 2});
    crafted::file_at(image, c.sound, kFirstSaveName, 2 * kBlockBytes, c.sound + 1);
    crafted::set_frame(image, c.sound + 1, card::kLastBlock, card::kEndOfChain);
    put_blocks(image, c.sound, ours);
    crafted::file_at(image, c.damaged, kFirstSaveName, 2 * kBlockBytes, {});
    put_blocks(image, c.damaged, Bytes(ours.begin(), ours.begin() + kBlockBytes));
    for (const u32 row : {0u, 1u}) {
      SCOPED_TRACE(row);
      CardFolder folder;
      const RowSave out = save_on_row(folder, image, row, false);
      ASSERT_EQ(out.rows.size(), 2u);
      for (const Listed& l : out.rows) EXPECT_EQ(l.kind, kTwin) << l.name;
      EXPECT_FALSE(out.saved);
      EXPECT_EQ(out.image, image) << "refused: nothing changed";
    }
    CardFolder folder;
    const RowSave beside = save_on_row(folder, image, 2, false);
    ASSERT_TRUE(beside.saved);
    expect_whole_save(beside.image, kSecondSaveName, c.beside);
    for (const u32 d : {c.sound, c.damaged}) {
      const model::File twin = model::read_file(image, d);
      EXPECT_EQ(model::held_bytes(beside.image, twin), model::held_bytes(image, twin)) << d;
    }
    expect_the_first_row_not_loaded(folder);
  }
}

// A delete takes the file of the chosen row by its first block, checked to hold its name alone,
// never the first file of that name: here the card's search hides the sound save of two of one
// name from the listing, and the save over the damaged one it shows deletes neither.
TEST(SaveDamagedCards, ADeleteTakesTheChosenRowsFileNeverAnotherOfItsName) {
  const Bytes ours = our_save_blocks();
  Bytes image = others_on({1, 2});
  crafted::file_at(image, 3, kFirstSaveName, 2 * kBlockBytes, 4);
  crafted::set_frame(image, 4, card::kLastBlock, card::kEndOfChain);
  put_blocks(image, 3, ours);
  crafted::file_at(image, 7, kFirstSaveName, 2 * kBlockBytes, {});
  CardFolder folder;
  folder.write(0, image);
  SaveRun run(folder.path());
  ASSERT_TRUE(run.ready());
  bool listing = false;
  run.alter([&](qel_imports::Import number, std::span<const u32> args, u32& answer,
                qel_core::devices::DeviceContext& context, qel_core::runtime::CardPort& device) {
    const bool first = number == qel_imports::number_of("card_firstfile");
    if (first) {
      Bytes pattern(32);
      const bool read = context.memory.read(args[0], pattern).has_value();
      const auto end = std::ranges::find(pattern, 0);
      listing = read && end != pattern.begin() && end != pattern.end() && *(end - 1) == '*';
    }
    if (!listing || answer != 1 || (!first && number != qel_imports::number_of("card_nextfile")))
      return;
    const u32 entry = args[first ? 1 : 0];
    Bytes block(1);
    if (!context.memory.read(entry + 32, block) || block[0] != 3) return;
    const std::array<u32, 1> again{entry};
    answer = device.import(qel_imports::number_of("card_nextfile"), again, context).value_or(0);
  });
  ASSERT_TRUE(run.open_save_screen()) << run.error;
  const std::vector<Listed> rows = run.listed(0);
  ASSERT_EQ(rows.size(), 1u) << "the sound one hidden";
  EXPECT_EQ(rows[0].kind, kDamaged);
  RowSave out;
  ASSERT_TRUE(act_on_row(run, 0, true, out)) << run.error;
  EXPECT_FALSE(out.saved) << "the delete refused";
  EXPECT_EQ(out.image, image) << "neither file deleted";
  EXPECT_EQ(folder.read(0), image);
}

// A save that will not fit changes nothing: the room is counted before the first delete, as
// the deletes will leave the card (what each adds, never a damaged file's links or blocks a
// link names), and a damaged file that shares its blocks, whole once the other goes, is only
// deleted when chosen.
TEST(SaveDamagedCards, ASaveThatWillNotFitChangesNothing) {
  // Two damaged saves of ours sharing block 5, Q2 in 4 and Q1 in 13; no frame free.
  Bytes sharing = others_on(frames_but({4, 5, 13}));
  crafted::file_at(sharing, 4, "BASLUS-27301Q2", 2 * kBlockBytes, 5);
  crafted::set_frame(sharing, 5, card::kLastBlock, card::kEndOfChain);
  crafted::file_at(sharing, 13, "BASLUS-27301Q1", 2 * kBlockBytes, 5);
  // Another game's saves in 1 to 13 and 15, a work file in 14 linking to block 3.
  Bytes into_other = crafted::work_file_into_another_save();
  crafted::file_at(into_other, 15, "OTHER15", kBlockBytes, {});
  // 15 free; a work file in 13 whose block another game's damaged save in 14 links to.
  Bytes named = others_on(frames_but({13, 14, 15}));
  crafted::file_at(named, 13, "BASLUS-27301W0", kBlockBytes, {});
  crafted::file_at(named, 14, "BESLES-00014OTHER", 2 * kBlockBytes, 13);
  struct Case {
    const char* name;
    Bytes image;
    u32 downs;
    bool asks;
  };
  const Case cases[] = {
      {"two damaged saves sharing a block, the free place chosen", sharing, 2, false},
      {"two damaged saves sharing a block, one chosen", sharing, 0, true},
      {"a work file whose links reach another game's save", into_other, 0, true},
      {"a work file whose block another game's link names", named, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CardFolder folder;
    const RowSave out = save_on_row(folder, c.image, c.downs, c.asks);
    EXPECT_FALSE(out.saved);
    EXPECT_EQ(out.image, c.image) << "refused: nothing changed";
    EXPECT_EQ(out.room_before, model::read(c.image).room);
  }
}

// A save whose blocks, as the card tells them after the write, are not all its own is taken back
// and reported as not written, never as saved: here the card's search answers one own block for
// the file under the save's work name.
TEST(SaveDamagedCards, ASaveWhoseBlocksAreNotAllItsOwnIsTakenBack) {
  CardFolder folder;
  SaveRun run(folder.path());
  ASSERT_TRUE(run.ready() && run.open_save_screen()) << run.error;
  const std::string work = "bu00:" + work_name(0);
  int told = 0;
  run.alter([&](qel_imports::Import number, std::span<const u32> args, u32& answer,
                qel_core::devices::DeviceContext& context, qel_core::runtime::CardPort&) {
    if (number != qel_imports::number_of("card_firstfile") || answer != 1) return;
    Bytes pattern(work.size() + 1);
    if (!context.memory.read(args[0], pattern) || pattern.back() != 0) return;
    if (std::string(pattern.begin(), pattern.end() - 1) != work) return;
    context.memory.write(args[1] + 36, Bytes{1});
    ++told;
  });
  RowSave out;
  ASSERT_TRUE(act_on_row(run, 0, false, out)) << run.error;
  EXPECT_GT(told, 0) << "the check asked the card";
  EXPECT_FALSE(out.saved) << "not reported saved";
  EXPECT_TRUE(names_on(out.image).empty()) << "the work file taken back";
  EXPECT_EQ(model::read(out.image).room, 15u);
  EXPECT_EQ(out.room_after, 15u);
}

// Saves on damaged cards drawn at random on fixed seeds, a card a time put in while the screen is
// closed and a row of it chosen at random, each card read before and after by the model of the
// card's rules: the room shown is the card's; a save reported made is whole, listed as ours and
// beside every other file but the chosen one and damaged ones of ours, byte for byte; one not
// made changed nothing; and one that fits is made.
TEST(SaveDamagedCards, RandomDamagedCardsKeepEveryOtherFile) {
  constexpr u32 kCardsPerSeed = 100;
  const Bytes ours = our_save_blocks();
  const auto own_name = [](const std::string& name) {
    const std::string prefix(kWorkName, std::strlen(kWorkName) - 1);
    if (!name.starts_with(prefix) || name.size() < prefix.size() + 2 ||
        name.size() > prefix.size() + 4)
      return false;
    const char mark = name[prefix.size()];
    return (mark == 'Q' || mark == 'W') && std::all_of(name.begin() + prefix.size() + 1, name.end(),
                                                       [](char c) { return c >= '0' && c <= '9'; });
  };
  u32 saved = 0, refused = 0;
  for (const u32 seed : {101u, 202u, 303u}) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    CardFolder folder;
    SaveRun run(folder.path());
    ASSERT_TRUE(run.ready() && run.open_save_screen()) << run.error;
    for (u32 n = 0; n < kCardsPerSeed; ++n) {
      SCOPED_TRACE(testing::Message() << "card " << n);
      if (run.file_screen_open()) {
        run.tap(kPadCross);
        ASSERT_TRUE(run.file_screen_closed());
      }
      const Bytes image = crafted::damaged_card(random, ours);
      // Put in once the card is no longer busy with the last save.
      ASSERT_GT(run.frames_until(
                    [&] {
                      return run.card()
                          .change(0, image, run.runtime().services().clock.cycles)
                          .has_value();
                    },
                    200),
                0);
      ASSERT_TRUE(run.open_file_screen()) << run.error;
      const model::Card before = model::read(image);
      RowSave out;
      out.rows = run.listed(0);
      ASSERT_EQ(shown_room(run), before.room) << "the room as the card holds it";
      const u32 row = static_cast<u32>(random() % (out.rows.size() + 1));
      const bool file = row < out.rows.size();
      const u8 kind = file ? out.rows[row].kind : 0;
      const bool left_alone = kind == kForeign || kind == kTwin;
      ASSERT_TRUE(act_on_row(run, row, file && !left_alone, out)) << run.error;
      ASSERT_EQ(folder.read(0), out.image) << "the card on disk is the device's";
      ASSERT_EQ(out.room_after, model::read(out.image).room) << "the room after";
      if (!out.saved) {
        ++refused;
        ASSERT_EQ(out.image, image) << "not made: nothing changed";
        ASSERT_FALSE(before.room >= 2 && !left_alone) << "a save that fits is made";
        continue;
      }
      ++saved;
      ASSERT_FALSE(left_alone);
      // What the save may delete: the chosen file, and damaged files of ours.
      std::vector<std::string> deletable;
      if (file) deletable.push_back(out.rows[row].name);
      for (const Listed& l : out.rows)
        if (l.kind == kDamaged && own_name(l.name)) deletable.push_back(l.name);
      const model::Card after = model::read(out.image);
      for (const model::File& f : before.files) {
        const bool kept = model::held_bytes(out.image, f) == model::held_bytes(image, f);
        const bool may_go = std::ranges::find(deletable, f.name) != deletable.end();
        ASSERT_TRUE(kept || may_go) << f.name << " in " << f.first << ", byte for byte";
      }
      // The one file that was not on the card as it is: the save.
      std::vector<const model::File*> made;
      for (const model::File& f : after.files) {
        const bool was = std::ranges::any_of(before.files, [&](const model::File& b) {
          return b.first == f.first && b.name == f.name &&
                 model::held_bytes(image, b) == model::held_bytes(out.image, f);
        });
        if (!was) made.push_back(&f);
      }
      ASSERT_EQ(made.size(), 1u) << "one new save";
      ASSERT_TRUE(own_name(made[0]->name)) << made[0]->name;
      expect_whole_save(out.image, made[0]->name, made[0]->walk);
      ASSERT_EQ(made[0]->walk.size(), 2u);
      ASSERT_TRUE(std::ranges::any_of(out.rows_after, [&](const Listed& l) {
        return l.name == made[0]->name && l.kind == kOurs;
      })) << "the next listing has it as a save of ours";
    }
    EXPECT_TRUE(run.error.empty()) << run.error;
  }
  EXPECT_GT(saved, 60u) << "saves made";
  EXPECT_GT(refused, 30u) << "saves refused";
}

}  // namespace
}  // namespace menu_save_test
