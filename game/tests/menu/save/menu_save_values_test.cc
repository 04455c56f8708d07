// What a save of ours must hold before a load takes it, its checksums made right so that only
// the value is at fault: each value the game goes on from out of its table is refused as a
// damaged save, with nothing taken and nothing waiting; the frames the listing shows are under
// their own check, and a file whose chain lost blocks is damaged; a save of the first layout
// still loads, and so does one made on the world map. And the card's room: free blocks as the card
// device counts them, on random cards too, a save needing two, a damaged save of ours giving up its
// blocks to the one saved over it.
#include "card/tests/card_model.h"
#include "menu_save_fixture.h"
#include "qel_testkit/slice/slice_disc.h"
#include "worldmap/modes.h"

namespace menu_save_test {
namespace {

namespace slice = qel_testkit::slice;

// GameData offsets the game reads after a load: vars[82], the map, the party, a character's gear,
// who rides a gear, the entry words and the music track.
using KitData = menu_kit::GameData;
constexpr u32 kVarsDisc = offsetof(KitData, vars) + 2 * 82, kMap = offsetof(KitData, map);
constexpr u32 kParty = offsetof(KitData, party), kCharacterRecords = offsetof(KitData, characters);
constexpr u32 kCharacterBytes = sizeof(menu_kit::CharacterRecord);
constexpr u32 kGearId = offsetof(menu_kit::CharacterRecord, gearId);
constexpr u32 kInGear = offsetof(KitData, inGear);
constexpr u32 kEntry = offsetof(KitData, entry), kEntryFlagWord = kEntry + 2 * 2;
constexpr u32 kTrack = offsetof(KitData, flagWords);
constexpr u32 kVersion = kLayout + 8, kLayoutDisc = kLayout + 20, kTitle = 4;

u8* data_at(u8* save, u32 offset) { return save + kGameDataAt + offset; }
void put_u16(u8* at, u16 v) { std::memcpy(at, &v, 2); }

// A card with one save of ours, written by the game on disc 1 with the kit's party.
struct Written {
  CardFolder folder;
  Bytes image;
};

void write_save(Written& w) {
  SaveRun run(w.folder.path());
  ASSERT_TRUE(run.ready() && run.open_save_screen()) << run.error;
  run.play(4321, 7);
  ASSERT_TRUE(run.save_first_row(false)) << run.error;
  ASSERT_TRUE(run.file_screen_closed());
  w.image = w.folder.read(0);
}

// kTaken: loaded for disc 2, whose prompt the load then waits at.
enum Outcome { kLoads, kTaken, kRefused, kListedDamaged };

// The load screen on the card: the first row loaded, refused after the question, or refused at
// once as a damaged listing; nothing left waiting.
void expect_load(const Bytes& image, Outcome outcome, const std::string& what) {
  SCOPED_TRACE(what);
  CardFolder folder;
  folder.write(0, image);
  SaveRun run(folder.path());
  ASSERT_TRUE(run.ready() && run.open_load_screen()) << run.error;
  const std::vector<Listed> rows = run.listed(0);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].kind, outcome == kListedDamaged ? kDamaged : kOurs);
  const Bytes before = run.game_data();
  ASSERT_TRUE(run.choose()) << "a notice";
  run.restarts.clear();
  if (outcome != kListedDamaged) {
    run.answer_yes();
    if (outcome == kLoads) {
      ASSERT_GT(run.frames_until([&] { return !run.restarts.empty(); }, 600), 0) << run.error;
      EXPECT_EQ(run.byte(kResultCode), 2);
      return;
    }
    if (outcome == kTaken) {
      ASSERT_GT(run.frames_until([&] { return run.byte(kResultCode) == 2; }, 600), 0) << run.error;
      EXPECT_NE(run.game_data(), before);
      return;
    }
    ASSERT_GT(run.frames_until([&] { return !run.notice_open(); }, 100), 0);
    ASSERT_GT(run.frames_until([&] { return run.notice_open(); }, 400), 0) << "the refusal";
  }
  run.dismiss();
  EXPECT_FALSE(run.notice_open());
  EXPECT_TRUE(run.file_screen_open()) << "the screen stays";
  EXPECT_EQ(run.game_data(), before) << "nothing taken";
  run.tap(kPadCross);
  ASSERT_TRUE(run.file_screen_closed());
  EXPECT_NE(run.byte(kResultCode), 2);
  EXPECT_EQ(run.byte(kScreen), 2) << "the title load menu goes on";
  EXPECT_TRUE(run.restarts.empty());
  EXPECT_TRUE(run.error.empty()) << run.error;
}

TEST(SaveValues, AValueTheGameCannotGoOnFromRefusesTheSave) {
  struct Case {
    const char* name;
    std::function<void(u8*)> change;
    Outcome outcome;
  };
  const auto party = [](u8 a, u8 b, u8 c) {
    return [=](u8* save) {
      data_at(save, kParty)[0] = a, data_at(save, kParty)[1] = b, data_at(save, kParty)[2] = c;
    };
  };
  const auto track = [](u16 t) { return [=](u8* s) { put_u16(data_at(s, kTrack), t); }; };
  // Slot 1 (character 1) riding, its gear as given.
  const auto riding = [](u8 in_gear, u8 gear) {
    return [=](u8* s) {
      data_at(s, kInGear)[1] = in_gear;
      data_at(s, kCharacterRecords + kCharacterBytes * 1 + kGearId)[0] = gear;
    };
  };
  const Case cases[] = {
      {"as written, checksums made again", [](u8*) {}, kLoads},
      {"a third disc", [](u8* s) { put_u16(data_at(s, kVarsDisc), 2); }, kRefused},
      {"disc 201", [](u8* s) { put_u16(data_at(s, kVarsDisc), 200); }, kRefused},
      {"map 999, past the field's files", [](u8* s) { put_u16(data_at(s, kMap), 999); }, kRefused},
      {"map 1, a file without data", [](u8* s) { put_u16(data_at(s, kMap), 1); }, kRefused},
      {"map 0 with the gear files' bit", [](u8* s) { put_u16(data_at(s, kMap), 0x4000); }, kLoads},
      {"character 11 in the party", party(0, 11, 2), kRefused},
      {"character 200 in the party", party(200, 1, 2), kRefused},
      {"one member twice", party(0, 0, 2), kRefused},
      {"no member", party(255, 255, 255), kRefused},
      {"one member", party(255, 2, 255), kLoads},
      {"a member's gear 20",
       [](u8* s) { data_at(s, kCharacterRecords + kCharacterBytes * 1 + kGearId)[0] = 20; },
       kRefused},
      {"a member's gear 19",
       [](u8* s) { data_at(s, kCharacterRecords + kCharacterBytes * 1 + kGearId)[0] = 19; },
       kLoads},
      {"a gear past the record on a character not in the party",
       [](u8* s) { data_at(s, kCharacterRecords + kCharacterBytes * 9 + kGearId)[0] = 77; },
       kLoads},
      {"music track 72, the table's last", track(72), kLoads},
      {"no music track", track(255), kLoads},
      {"music track 73, past the table", track(73), kRefused},
      {"music track 40000", track(40000), kRefused},
      {"a member riding its gear", riding(1, 3), kLoads},
      {"a member riding without a gear", riding(1, 255), kRefused},
      {"a member riding gear 20, past the record", riding(1, 20), kRefused},
      {"a riding byte of 2", riding(2, 3), kRefused},
      {"an empty slot riding",
       [](u8* s) { data_at(s, kParty)[1] = 255, data_at(s, kInGear)[1] = 1; }, kRefused},
      {"a field's entrance 0x7FFF, any entrance",
       [](u8* s) { put_u16(data_at(s, kEntryFlagWord), 0x7FFF); }, kLoads},
      {"the layout frame's disc 3", [](u8* s) { s[kLayoutDisc] = 2; }, kListedDamaged},
      {"no title frame", [](u8* s) { s[0] = s[1] = 0; }, kListedDamaged},
  };
  Written w;
  write_save(w);
  for (const Case& c : cases)
    expect_load(changed_save(w.image, kFirstSaveName, c.change), c.outcome, c.name);
}

// A save made on the world map: its map number names no field file and loads whatever its
// offset, as the world map writes it on its first entry or the field's exit to it hands it over.
// Its mode is one of the handler table's, and the travelling scene, which indexes its tables by
// the entry index, has an entry of its three; the other modes only compare the index and take
// any.
TEST(SaveValues, ASaveOnTheWorldMapLoadsAndAnEntryPastTheScenesTablesRefusesIt) {
  struct Case {
    const char* name;
    u16 map, heading, index, word;
    Outcome outcome;
    u16 disc = 0;  // the disc index asked for after the load; 0 the one in the drive
  };
  constexpr u16 kResume = kWorldmapModeBits + 1;
  constexpr u16 kTravelling = kTravellingMode, kLastEntry = kTravellingEntries - 1;
  const Case cases[] = {
      {"the world map's first entry", kWorldmapMap, 3072, 4095, 1, kLoads},
      {"the slice gate's exit", kWorldmapMap, slice::kArrivalHeading, slice::kArrivalEntry, 1,
       kLoads},
      {"an offset of 500, the largest heading the menu writes", kWorldmapMap + 500, 0x3FFF, 0, 0,
       kLoads},
      {"the last offset", kWorldmapMapBits, 0, 0, 0, kLoads},
      {"the world map's number with the gear files' bit", kWorldmapMap | 0x4000, 0, 0, 2, kLoads},
      {"the field's last number, no file", kWorldmapMap - 1, 0, 0, 1, kRefused},
      {"an entry index no arrival has", kWorldmapMap, 0, 0xFFFF, 1, kLoads},
      {"the last mode", kWorldmapMap, 0, 0, kWorldmapModes - 1, kLoads},
      {"a mode past the table", kWorldmapMap, 0, 0, kWorldmapModes, kRefused},
      {"mode 0x7FFF", kWorldmapMap, 0, 0, kWorldmapModeBits, kRefused},
      {"mode 0 with the resume bit", kWorldmapMap, 0, 0, kResume, kLoads},
      {"the travelling scene's first entry", kWorldmapMap, 0, 0, kTravelling, kLoads},
      {"the travelling scene's last entry", kWorldmapMap, 0, kLastEntry, kTravelling, kLoads},
      {"the travelling scene past its entries", kWorldmapMap, 0, kLastEntry + 1, kTravelling,
       kRefused},
      {"the travelling scene at entry 0xFFFF", kWorldmapMap, 0, 0xFFFF, kTravelling, kRefused},
      {"the travelling scene resumed past its entries", kWorldmapMap, 0, kLastEntry + 1,
       kTravelling | kResume, kRefused},
      {"the travelling scene's last entry for disc 2", kWorldmapMap, 0, kLastEntry, kTravelling,
       kTaken, 1},
      {"the travelling scene for disc 2, past its entries", kWorldmapMap, 0, kLastEntry + 1,
       kTravelling, kRefused, 1},
  };
  Written w;
  write_save(w);
  for (const Case& c : cases) {
    const auto change = [&](u8* s) {
      put_u16(data_at(s, kVarsDisc), c.disc);
      put_u16(data_at(s, kMap), c.map);
      put_u16(data_at(s, kEntry), c.heading);
      put_u16(data_at(s, kEntry + 2), c.index);
      put_u16(data_at(s, kEntryFlagWord), c.word);
    };
    expect_load(changed_save(w.image, kFirstSaveName, change), c.outcome, c.name);
  }
}

// What the listing shows (the title, the disc) is under the frames' checksum: a byte changed
// there, the checksums left as written, lists the save as damaged. The first layout guarded
// only the game data; its saves still load.
TEST(SaveValues, TheListedFramesAreCheckedAndTheFirstLayoutStillLoads) {
  Written w;
  write_save(w);
  const auto first = card::find(w.image, kFirstSaveName);
  ASSERT_TRUE(first.has_value());
  const std::size_t save = *first * kBlockBytes;
  for (const u32 at : {kTitle, kLayoutDisc, kLayout + 12u, kGameDataAt - 1}) {
    Bytes image = w.image;
    image[save + at] ^= 0x01;
    expect_load(image, kListedDamaged, "byte " + std::to_string(at) + " changed");
  }
  const auto first_layout = [](u8* s) {
    const u32 one = 1;
    std::memcpy(s + kVersion, &one, 4);
  };
  const Bytes old = changed_save(w.image, kFirstSaveName, first_layout);
  std::vector<u8> head(old.begin() + save + kLayout + 24, old.begin() + save + kLayout + 28);
  EXPECT_EQ(head, std::vector<u8>(4, 0)) << "the first layout had no frames' checksum";
  expect_load(old, kLoads, "the first layout");
  Bytes flipped = old;
  flipped[save + kLayoutDisc] = 1;
  expect_load(flipped, kLoads, "the first layout, its frames unguarded");
  Bytes damaged = old;
  damaged[save + kGameDataAt + 100] ^= 0x10;
  expect_load(damaged, kRefused, "the first layout, its game data changed");
}

// The card's room is what the card device can create files in: the directory frames whose state,
// ANDed with 0xF0, is 0xA0, whatever the files' sizes say or their chains reach, but for a free
// frame that a file's block links to, which that chain would claim; a save needs two.
TEST(SaveRoom, FreeBlocksAreTheFramesTheCardCanCreateFilesInAndASaveNeedsTwo) {
  struct File {
    u32 blocks;     // its chain
    u32 size_says;  // its directory frame's size, in blocks
  };
  struct Case {
    const char* name;
    std::vector<File> files;
    std::function<void(card::Image&)> change;  // after the files are made
    u32 free;                                  // as the card reader counts it
    u32 room;                                  // as the screen shows it
    bool saves;
  };
  const auto state = [](std::size_t d, u32 value) {
    return [=](card::Image& image) {
      auto f = card::frame(image, d);
      card::put_u32(f, 0, value);
      card::seal(f);
    };
  };
  // The first file's last block linked on into the free frame after the files.
  const auto links_into_free = [](card::Image& image) {
    auto f = card::frame(image, 3);
    card::put_u32(f, 0, card::kMiddleBlock);
    card::put_u16(f, 8, 3);  // block 4
    card::seal(f);
  };
  const Case cases[] = {
      {"a size of 15 blocks on a chain of one", {{1, 15}}, {}, 14, 14, true},
      {"a size of one block on a chain of three", {{3, 1}}, {}, 12, 12, true},
      {"thirteen blocks in use, two free", {{5, 5}, {4, 4}, {4, 4}}, {}, 2, 2, true},
      {"fourteen in use, one free", {{5, 5}, {5, 5}, {4, 1}}, {}, 1, 1, false},
      {"thirteen in use, an orphan block and one free",
       {{5, 5}, {4, 4}, {4, 4}},
       state(14, card::kMiddleBlock),
       1,
       1,
       false},
      {"a frame of state 0, neither in use nor free",
       {{5, 5}, {4, 4}, {4, 4}},
       state(15, 0),
       1,
       1,
       false},
      {"deleted blocks are free", {{5, 5}, {4, 4}, {4, 4}}, state(1, 0xA1), 3, 3, true},
      {"a chain that links into a free frame", {{3, 3}}, links_into_free, 12, 11, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    card::Image image = card::formatted();
    for (std::size_t k = 0; k < c.files.size(); ++k) {
      const auto made = card::create(image, "BESLES-0000" + std::to_string(k), c.files[k].blocks);
      ASSERT_TRUE(made.has_value());
      auto f = card::frame(image, made->front());
      card::put_u32(f, 4, c.files[k].size_says * kBlockBytes);
      card::seal(f);
    }
    if (c.change) c.change(image);
    ASSERT_EQ(card_file::list(image).free_blocks, c.free) << "the card reader's count";
    CardFolder folder;
    folder.write(0, image);
    SaveRun run(folder.path());
    ASSERT_TRUE(run.ready() && run.open_save_screen()) << run.error;
    EXPECT_EQ(run.word(game_globals::menu_card_blocks_used), 15 - c.room);
    ASSERT_TRUE(run.save_first_row(false)) << run.error;
    const auto names = names_on(run.image(0));
    EXPECT_EQ(std::count(names.begin(), names.end(), kFirstSaveName), c.saves ? 1 : 0);
    if (!c.saves) {
      EXPECT_EQ(run.image(0), image) << "nothing written";
      EXPECT_TRUE(run.card().write_errors().empty());
    }
    EXPECT_EQ(folder.read(0), run.image(0));
    EXPECT_TRUE(run.error.empty()) << run.error;
  }
}

// A card of random directory frames: any state, link, size and name of either prefix, checksums
// right or not.
card::Image random_card(std::mt19937& random) {
  constexpr u32 kStates[] = {0xA0, 0xA1, 0xA2, 0xA3, 0x51, 0x51,
                             0x52, 0x53, 0x00, 0xFF, 0x50, 0xB1};
  const char* kPrefixes[] = {"BASLUS-27301Q", "BASLUS-27301W", "BASLUS-27410", "BESLES-0000"};
  card::Image image = card::formatted();
  for (std::size_t i = card::kBlockSize; i < image.size(); ++i)
    image[i] = static_cast<u8>(random());
  for (u32 d = 1; d <= card::kDirectoryFrames; ++d) {
    auto f = card::frame(image, d);
    std::fill(f.begin(), f.end(), 0);
    const u32 state = kStates[random() % std::size(kStates)];
    card::put_u32(f, 0, state);
    card::put_u32(f, 4, static_cast<u32>(random() % 4) * kBlockBytes);
    card::put_u16(f, 8, random() % 3 == 0 ? card::kEndOfChain : static_cast<u16>(random() % 16));
    const std::string name = kPrefixes[random() % 4] + std::to_string(random() % 20);
    std::copy(name.begin(), name.end(), f.begin() + card::kNameOffset);
    if (random() % 8 != 0) card::seal(f);
  }
  return image;
}

// The screen's free blocks are the card's room on random cards, as a reader written from the
// card's rules counts it: each card put in while the file screen is closed, the screen opened
// again over it.
TEST(SaveRoom, TheScreensFreeBlocksAreTheCardsOnRandomCards) {
  constexpr u32 kCardsPerSeed = 8;
  for (const u32 seed : {11u, 23u, 47u}) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    CardFolder folder;
    SaveRun run(folder.path());
    ASSERT_TRUE(run.ready() && run.open_save_screen()) << run.error;
    for (u32 n = 0; n < kCardsPerSeed; ++n) {
      SCOPED_TRACE(n);
      run.tap(kPadCross);
      ASSERT_TRUE(run.file_screen_closed());
      run.idle(10);
      const card::Image image = random_card(random);
      ASSERT_TRUE(run.card().change(0, image, run.runtime().services().clock.cycles))
          << "the card put in";
      ASSERT_TRUE(run.open_file_screen()) << run.error;
      EXPECT_EQ(15 - run.word(game_globals::menu_card_blocks_used),
                card::testing::model::read(image).room);
    }
    EXPECT_TRUE(run.error.empty()) << run.error;
  }
}

// A damaged save of ours (cut short under its work name, or without its title frame) on a card
// with no other room: saving over it deletes it first, so the save takes its blocks; with too
// few blocks for a save even so, nothing changes.
TEST(SaveRoom, ASaveOverADamagedSaveOfOursTakesItsBlocks) {
  struct Case {
    const char* name;
    const char* damaged;
    u32 damaged_blocks;
    std::vector<u32> others;  // blocks of other games' files
    bool title_frame;
    bool saves;
  };
  const Case cases[] = {
      {"a save cut short under its work name", "BASLUS-27301W0", 2, {5, 4, 4}, true, true},
      {"a save of ours without its title frame", "BASLUS-27301Q3", 2, {5, 4, 4}, false, true},
      {"a work file of three blocks", "BASLUS-27301W4", 3, {5, 4, 3}, true, true},
      {"a work file of one block, one free", "BASLUS-27301W0", 1, {5, 4, 4}, true, true},
      {"a work file of one block, none free", "BASLUS-27301W0", 1, {5, 5, 4}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    card::Image image = card::formatted();
    const auto work = card::create(image, c.damaged, c.damaged_blocks);
    ASSERT_TRUE(work.has_value());
    for (const u32 b : *work) {
      for (u32 i = 0; i < kBlockBytes; ++i) image[b * kBlockBytes + i] = static_cast<u8>(b + i / 3);
    }
    if (c.title_frame) {
      image[work->front() * kBlockBytes] = 'S', image[work->front() * kBlockBytes + 1] = 'C';
    }
    for (std::size_t k = 0; k < c.others.size(); ++k)
      ASSERT_TRUE(card::create(image, "BESLES-0000" + std::to_string(k), c.others[k]));
    CardFolder folder;
    folder.write(0, image);
    SaveRun run(folder.path());
    ASSERT_TRUE(run.ready() && run.open_save_screen()) << run.error;
    const auto rows = run.listed(0);
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_EQ(rows[0].name, c.damaged);
    EXPECT_EQ(rows[0].kind, kDamaged);
    run.play(777, 3);
    ASSERT_TRUE(run.save_first_row(true)) << run.error;
    const card::Image after = run.image(0);
    EXPECT_EQ(folder.read(0), after);
    if (!c.saves) {
      EXPECT_EQ(after, image) << "nothing changed";
      continue;
    }
    const card_file::Listing listing = card_file::list(after);
    EXPECT_TRUE(listing.problems.empty()) << listing.problems.front();
    std::vector<std::string> ours;
    for (const auto& e : listing.saves) {
      if (e.name.starts_with("BASLUS")) ours.push_back(e.name);
    }
    ASSERT_EQ(ours, std::vector<std::string>{kFirstSaveName}) << "one save, the damaged one gone";
    const card_file::Entry* save = save_named(listing, kFirstSaveName);
    EXPECT_EQ(save->blocks, 2u);
    EXPECT_TRUE(save->problems.empty()) << save->problems.front();
    for (std::size_t k = 0; k < c.others.size(); ++k) {
      const std::string other = "BESLES-0000" + std::to_string(k);
      EXPECT_EQ(file_of(after, other), file_of(image, other)) << other;
    }
    run.tap(kPadCross);
    ASSERT_TRUE(run.file_screen_closed());
    EXPECT_TRUE(run.error.empty()) << run.error;
    // It loads back.
    SaveRun fresh(folder.path());
    ASSERT_TRUE(fresh.ready() && fresh.open_load_screen()) << fresh.error;
    ASSERT_EQ(fresh.listed(0).size(), 1u);
    EXPECT_EQ(fresh.listed(0)[0].kind, kOurs);
  }
}

// A file of ours whose chain holds fewer blocks than its size says is listed as damaged, not as a
// save the load would then fail to read.
TEST(SaveValues, AFileWhoseChainLostBlocksIsListedAsDamaged) {
  Written w;
  write_save(w);
  const auto first = card::find(w.image, kFirstSaveName);
  ASSERT_TRUE(first.has_value());
  const auto chain = card::chain(w.image, *first);
  ASSERT_EQ(chain.size(), 2u);
  struct Case {
    const char* name;
    std::function<void(card::Image&)> change;
  };
  const Case cases[] = {
      {"its first block links nowhere",
       [&](card::Image& image) {
         auto f = card::frame(image, *first);
         card::put_u16(f, 8, card::kEndOfChain);
         card::seal(f);
       }},
      {"its first block links past the card",
       [&](card::Image& image) {
         auto f = card::frame(image, *first);
         card::put_u16(f, 8, 15);
         card::seal(f);
       }},
  };
  for (const Case& c : cases) {
    card::Image image = w.image;
    c.change(image);
    ASSERT_EQ(card::chain(image, *first).size(), 1u);
    expect_load(image, kListedDamaged, c.name);
  }
}

// A file of ours whose directory gives it another size than a save's, its chain whole and its
// frames sound, is listed as damaged.
TEST(SaveValues, AFileOfOursOfAnotherSizeIsListedAsDamaged) {
  Written w;
  write_save(w);
  const auto first = card::find(w.image, kFirstSaveName);
  ASSERT_TRUE(first.has_value());
  for (const u32 size : {kBlockBytes, 2 * kBlockBytes - 1}) {
    card::Image image = w.image;
    auto f = card::frame(image, *first);
    card::put_u32(f, 4, size);
    card::seal(f);
    ASSERT_EQ(card::chain(image, *first).size(), 2u);
    expect_load(image, kListedDamaged, "a size of " + std::to_string(size));
  }
}

// A refusal's notice stays until a button, for longer than it takes to read; then goes by
// itself rather than hold the screen. (A button in the frames it opens in is not yet its.)
TEST(SaveNotices, ARefusalsNoticeStaysUntilAButton) {
  card::Image image = card::formatted();
  ASSERT_TRUE(card::create(image, "BESLES-00000", 14).has_value());
  for (const u32 wait : {300u, 10u}) {
    CardFolder folder;
    folder.write(0, image);
    SaveRun run(folder.path());
    ASSERT_TRUE(run.ready() && run.open_save_screen()) << run.error;
    ASSERT_TRUE(run.choose()) << "the card full notice";
    run.idle(static_cast<int>(wait));
    EXPECT_TRUE(run.notice_open()) << "after " << wait << " frames";
    run.tap(kPadCircle);
    EXPECT_GT(run.frames_until([&] { return !run.notice_open(); }, 60), 0) << "a button";
    EXPECT_TRUE(run.file_screen_open());
  }
  CardFolder folder;
  folder.write(0, image);
  SaveRun run(folder.path());
  ASSERT_TRUE(run.ready() && run.open_save_screen()) << run.error;
  ASSERT_TRUE(run.choose());
  EXPECT_GT(run.frames_until([&] { return !run.notice_open(); }, 2000), 300)
      << "unanswered, it goes once read";
}

}  // namespace
}  // namespace menu_save_test
