// What a save of ours must hold before a load takes it, its checksums made right so that only
// the value is at fault: each value the game goes on from out of its table is refused as a
// damaged save, with nothing taken and nothing waiting; the frames the listing shows are under
// their own check; a save of the first layout still loads. And the card's room: free blocks
// counted from the files' chains, a save needing two.
#include "menu_save_fixture.h"

namespace menu_save_test {
namespace {

// GameData offsets the game reads after a load: vars[82], the map (past the kit record's named
// fields), the party, a character's gear.
using KitData = menu_kit::GameData;
constexpr u32 kVarsDisc = offsetof(KitData, vars) + 2 * 82, kMap = 0x231A;
constexpr u32 kParty = offsetof(KitData, party), kCharacterRecords = offsetof(KitData, characters);
constexpr u32 kCharacterBytes = sizeof(menu_kit::CharacterRecord);
constexpr u32 kGearId = offsetof(menu_kit::CharacterRecord, gearId);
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

enum Outcome { kLoads, kRefused, kListedDamaged };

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
      {"the layout frame's disc 3", [](u8* s) { s[kLayoutDisc] = 2; }, kListedDamaged},
      {"no title frame", [](u8* s) { s[0] = s[1] = 0; }, kListedDamaged},
  };
  Written w;
  write_save(w);
  for (const Case& c : cases)
    expect_load(changed_save(w.image, kFirstSaveName, c.change), c.outcome, c.name);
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

// The blocks in use are the blocks the files' chains hold, whatever their directory sizes say,
// and a save needs two free: the screen's count and whether it saves follow the chains.
TEST(SaveRoom, FreeBlocksAreCountedFromTheChainsAndASaveNeedsTwo) {
  struct File {
    u32 blocks;     // its chain
    u32 size_says;  // its directory frame's size, in blocks
  };
  struct Case {
    const char* name;
    std::vector<File> files;
    u32 used;
    bool saves;
  };
  const Case cases[] = {
      {"a size of 15 blocks on a chain of one", {{1, 15}}, 1, true},
      {"a size of one block on a chain of three", {{3, 1}}, 3, true},
      {"a file of three blocks", {{3, 3}}, 3, true},
      {"thirteen blocks in use, two free", {{5, 5}, {4, 4}, {4, 4}}, 13, true},
      {"fourteen in use, one free", {{5, 5}, {5, 5}, {4, 1}}, 14, false},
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
    CardFolder folder;
    folder.write(0, image);
    SaveRun run(folder.path());
    ASSERT_TRUE(run.ready() && run.open_save_screen()) << run.error;
    EXPECT_EQ(run.word(game_globals::menu_card_blocks_used), c.used);
    ASSERT_TRUE(run.save_first_row(false)) << run.error;
    const auto names = names_on(run.image(0));
    EXPECT_EQ(std::count(names.begin(), names.end(), kFirstSaveName), c.saves ? 1 : 0);
    if (!c.saves) {
      EXPECT_EQ(run.image(0), image) << "nothing written";
    }
    EXPECT_EQ(folder.read(0), run.image(0));
    EXPECT_TRUE(run.error.empty()) << run.error;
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
