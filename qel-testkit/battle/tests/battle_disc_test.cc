#include "qel_testkit/battle/battle_disc.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>

#include "executable_text.h"
#include "qel_testkit/battle/battle_description.h"
#include "qel_testkit/battle/overlay.h"

namespace qel_testkit::battle {
namespace battle_disc_test {
namespace {

u32 word(const Bytes& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<u32>(b[at + 3]) << 24;
}

TEST(BattleDiscKit, TheGrowthFileCountsItsRecordsEachAtItsOffsets) {
  GrowthRecord a{70, 500, {1, 2, 3, 4, 5}, {6, 7}};
  GrowthRecord b{0xFFFFFFFF, 9, {200, 0, 0, 0, 0}, {0, 255}};
  const Bytes file = growth_file({a, b});
  ASSERT_EQ(file.size(), 4u + 32);
  EXPECT_EQ(word(file, 0), 2u);
  for (const auto& [at, r] : {std::pair{4u, a}, std::pair{20u, b}}) {
    EXPECT_EQ(word(file, at), r.step_a);
    EXPECT_EQ(word(file, at + 4), r.step_b);
    EXPECT_EQ(Bytes(file.begin() + at + 8, file.begin() + at + 13),
              Bytes(r.targets_a.begin(), r.targets_a.end()));
    EXPECT_EQ(Bytes(file.begin() + at + 13, file.begin() + at + 15),
              Bytes(r.targets_b.begin(), r.targets_b.end()));
    EXPECT_EQ(file[at + 15], 0);
  }
}

// Every placed overlay is in its directory under its file number, the growth file after the
// high overlays, and the mode entry names the main routine and loads its overlay.
TEST(BattleDiscKit, TheDiscPlacesEveryOverlayAndTheGrowthFile) {
  std::ifstream in(QEL_SAMPLE_BATTLE);
  std::stringstream text;
  text << in.rdbuf();
  auto battle = read_battle_description(text.str());
  ASSERT_TRUE(battle) << battle.error();
  const Bytes growth = growth_file({GrowthRecord{1, 2, {}, {}}});
  SetupOverlayData data;
  data.member_files[1] = {7, 0x5EC0};
  data.image_widths[11] = 24;
  data.image_x = 0x1234;
  auto disc = battle_disc(*battle, growth, {}, data);
  ASSERT_TRUE(disc) << disc.error();
  const auto files_of = [&](u32 directory) -> const std::vector<Bytes>* {
    for (const auto& [d, files] : disc->directories) {
      if (d == directory) return &files;
    }
    return nullptr;
  };
  for (const BattleOverlay::Placed& p : BattleOverlay::kPlaced) {
    SCOPED_TRACE(std::string(p.overlay));
    const std::vector<Bytes>* files = files_of(p.directory);
    ASSERT_NE(files, nullptr);
    ASSERT_GE(files->size(), p.file);
    auto image = BattleOverlay::placed(p.overlay);
    ASSERT_TRUE(image) << image.error();
    Bytes file = (*files)[p.file - 1];
    ASSERT_EQ(file.size(), image->bytes.size());
    if (p.overlay == "battlesetup") {
      // The set-up data over the image: triangles from 0x801E8A00, the files, widths and x.
      const u32 at = kMemberSpriteFiles - p.base;
      EXPECT_EQ(word(file, at + 8), 7u);
      EXPECT_EQ(word(file, at + 12), 0x5EC0u);
      EXPECT_EQ(word(file, at), 0u);
      EXPECT_EQ(file[kMemberImageWidths + 11 - p.base], 24);
      EXPECT_EQ(file[kMemberImageX - p.base] | file[kMemberImageX + 1 - p.base] << 8, 0x1234);
      const Triangle& t = data.triangles.burst_upper_left;
      EXPECT_EQ(static_cast<std::int16_t>(file[0x2A00 + 2] | file[0x2A00 + 3] << 8), t[0].y);
      // The rest is the image's.
      std::copy(image->bytes.begin() + 0x2A00, image->bytes.begin() + 0x2AE6,
                file.begin() + 0x2A00);
    }
    EXPECT_EQ(file, image->bytes);
  }
  const std::vector<Bytes>* setup = files_of(kSetupDirectory);
  ASSERT_NE(setup, nullptr);
  ASSERT_EQ(setup->size(), kGrowthFile);
  EXPECT_EQ(setup->back(), growth);
  EXPECT_EQ(disc->mode_entry[0], kBattleModeEntry);
  EXPECT_EQ(disc->mode_entry[3], 1u);
  EXPECT_EQ(word(disc->mode_overlay, 0), kBattleImageEnd - kBattleOverlayArea);
}

// The kit's disc of a described battle carries the description's growth records as the growth
// file, and an empty one when it gives none.
TEST(BattleDiscKit, TheKitDiscsGrowthFileIsTheDescriptions) {
  for (const char* text : {R"({"growth": [{"step_a": 50, "targets_a": [200, 0, 0, 0, 9]},
                                          {"step_b": 3}]})",
                           "{}"}) {
    SCOPED_TRACE(text);
    auto battle = read_battle_description(text);
    ASSERT_TRUE(battle) << battle.error();
    auto disc = kit_battle_disc(*battle);
    ASSERT_TRUE(disc) << disc.error();
    const std::vector<Bytes>* setup = nullptr;
    for (const auto& [d, files] : disc->directories) {
      if (d == kSetupDirectory) setup = &files;
    }
    ASSERT_NE(setup, nullptr);
    ASSERT_EQ(setup->size(), kGrowthFile);
    EXPECT_EQ(setup->back(), growth_file(battle->growth));
    EXPECT_EQ(word(setup->back(), 0), battle->growth.size());
  }
}

}  // namespace
}  // namespace battle_disc_test
}  // namespace qel_testkit::battle

namespace qel_testkit::battle::joined {

using disc::TessaluneDisc;
constexpr u32 kOtherModeFile = 8;  // another mode's overlay, the first file after the boot's

// A small battle: two set-up files, one member file and its overlay.
BattleDisc small_battle() {
  BattleDisc b;
  b.directories = {{kSetupDirectory, {Bytes(40, 1), Bytes(70, 2)}},
                   {kMemberDirectory, {Bytes(9, 3)}}};
  b.mode_overlay = Bytes(3000, 0x5A);
  return b;
}

TessaluneDisc disc_with_another_mode() {
  TessaluneDisc d = TessaluneDisc::standard(TessaluneDisc::Tables::kInExecutable);
  d.file(kResidentDirectory, Bytes(100, 7));
  return d;
}

// The battle joins a disc that holds another mode: its overlay at the file given (empty entries
// before it where the resident directory ends sooner), each of its directories with its files,
// and the mode table's entry 2 and overlay-file entry naming the file.
TEST(BattleDiscJoin, TheBattleGoesBesideTheModesAlreadyOnTheDisc) {
  for (const u32 file : {kOtherModeFile + 1, kOtherModeFile + 3}) {
    SCOPED_TRACE(file);
    TessaluneDisc d = disc_with_another_mode();
    const BattleDisc b = small_battle();
    auto added = add_battle(d, b, file);
    ASSERT_TRUE(added) << added.error();
    EXPECT_NE(d.sector_of(kResidentDirectory, kOtherModeFile), 0u);
    for (u32 padded = kOtherModeFile + 1; padded < file; ++padded) {
      EXPECT_EQ(d.sector_of(kResidentDirectory, padded), 0xFFFFFFu) << padded;
    }
    EXPECT_NE(d.sector_of(kResidentDirectory, file), 0u);
    EXPECT_NE(d.sector_of(kResidentDirectory, file), 0xFFFFFFu);
    EXPECT_EQ(d.sector_of(kResidentDirectory, file + 1), 0u);
    for (const auto& [directory, files] : b.directories) {
      EXPECT_NE(d.sector_of(directory, files.size()), 0u) << directory;
      EXPECT_EQ(d.sector_of(directory, files.size() + 1), 0u) << directory;
    }
    Bytes entry;
    for (const u32 w : b.mode_entry) {
      for (u32 k = 0; k < 4; ++k) entry.push_back(static_cast<u8>(w >> (8 * k)));
    }
    EXPECT_EQ(text_at(d, kModeTable + 16 * kBattleMode, 16), entry);
    EXPECT_EQ(text_at(d, kModeOverlayFiles + 4 * kBattleMode, 4),
              (Bytes{static_cast<u8>(file), 0, 0, 0}));
  }
}

// A file the boot reads, a file another mode holds, or a directory that already has entries is
// refused, and the disc stays as it was.
TEST(BattleDiscJoin, AClashIsRefusedAndChangesNothing) {
  const struct {
    const char* name;
    u32 file;
    std::optional<u32> taken_directory;
    const char* error;
  } cases[] = {
      {"a boot file", kBootFiles, std::nullopt, "the boot reads"},
      {"another mode's file", kOtherModeFile, std::nullopt, "already on the disc"},
      {"a set-up directory in use", kOtherModeFile + 1, kSetupDirectory, "already has entries"},
      {"a member directory in use", kOtherModeFile + 1, kMemberDirectory, "already has entries"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TessaluneDisc d = disc_with_another_mode();
    if (c.taken_directory) d.file(*c.taken_directory, Bytes(5, 9));
    const Bytes index = d.file_index(), exe = d.executable();
    auto added = add_battle(d, small_battle(), c.file);
    ASSERT_FALSE(added);
    EXPECT_NE(added.error().find(c.error), std::string::npos) << added.error();
    EXPECT_EQ(d.file_index(), index);
    EXPECT_EQ(d.executable(), exe);
  }
}

// The encounter set holds the formation in its slot and nothing in the others.
TEST(BattleDiscJoin, TheEncounterSetHoldsTheFormationInItsSlot) {
  BattleFormation f{};
  f.battle = 7;
  f.flags = 0x10;
  f.enemyIds[0] = 3;
  f.enemyGroups[7] = 2;
  const u8* bytes = reinterpret_cast<const u8*>(&f);
  for (const u32 slot : {0u, 5u, kEncounterSetSlots - 1}) {
    SCOPED_TRACE(slot);
    auto set = encounter_set(f, slot);
    ASSERT_TRUE(set) << set.error();
    ASSERT_EQ(set->size(), 512u);
    for (u32 k = 0; k < set->size(); ++k) {
      const u32 at = k - 32 * slot;
      EXPECT_EQ((*set)[k], k / 32 == slot ? bytes[at] : 0) << k;
    }
  }
  EXPECT_FALSE(encounter_set(f, kEncounterSetSlots));
}

}  // namespace qel_testkit::battle::joined
