// The field map's disc that starts the kit battle: the map's bundle carries the battle's
// encounter set in place of its own, and the battle's directories, overlay file and executable
// rows stand beside the map's directory, the file tables in the executable.
#include "qel_testkit/battle/field_battle.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "executable_text.h"
#include "qel_testkit/battle/battle_description.h"
#include "qel_testkit/disc/sectors.h"
#include "qel_testkit/files.h"

namespace qel_testkit::battle {
namespace field_battle_test {
namespace {

using disc::TessaluneDisc;
constexpr u32 kMap = 2, kSlot = 2, kOverlayFile = 9;
constexpr std::size_t kUserData = 24;  // a raw Form 1 sector's data, after sync and headers

SetupBattle sample_battle() {
  const auto text = read_bounded_text(QEL_SAMPLE_BATTLE, 1u << 20);
  EXPECT_TRUE(text);
  auto battle = read_battle_description(text.value_or(""));
  EXPECT_TRUE(battle) << battle.error();
  return battle.value_or(SetupBattle{});
}

field::MapDescription sample_map() {
  auto map = field::read_map_description(
      R"({"map": 2, "encounter_set": {"fill": 7, "size": 512},
          "map_image": {"fill": 1, "size": 2048}})");
  EXPECT_TRUE(map) << map.error();
  return map.value_or(field::MapDescription{});
}

// `n` bytes of the built disc from the first sector of file `number` of `directory` on.
Bytes file_bytes(const TessaluneDisc& d, u32 directory, u32 number, std::size_t n) {
  const Bytes raw = d.build();
  Bytes out;
  for (std::size_t s = d.sector_of(directory, number); out.size() < n; ++s) {
    const std::size_t at = s * disc::kSectorSize + kUserData;
    if (at + disc::kForm1Data > raw.size()) break;
    const std::size_t take = std::min(disc::kForm1Data, n - out.size());
    out.insert(out.end(), raw.begin() + at, raw.begin() + at + take);
  }
  return out;
}

Bytes le_words(std::initializer_list<u32> words) {
  Bytes b;
  for (const u32 w : words) {
    for (u32 k = 0; k < 4; ++k) b.push_back(static_cast<u8>(w >> (8 * k)));
  }
  return b;
}

TEST(FieldBattle, TheMapsDiscCarriesTheBattlesSetFilesAndRows) {
  SetupBattle battle = sample_battle();
  const field::MapDescription map = sample_map();
  auto d = field_battle_disc(map, battle, kSlot, kOverlayFile);
  ASSERT_TRUE(d) << d.error();

  // The map's bundle as its file on the disc: the formation in slot 2 of its set, the map's own
  // set gone.
  auto set = encounter_set(battle.formation, kSlot);
  ASSERT_TRUE(set);
  field::MapDescription with_set = map;
  with_set.contents.encounter_set = *set;
  auto expected = field::map_bundle(with_set.contents);
  auto own = field::map_bundle(map.contents);
  ASSERT_TRUE(expected && own);
  ASSERT_NE(*expected, *own);
  const Bytes bundle =
      file_bytes(*d, field::kFieldDirectory, field::bundle_file(kMap), expected->size());
  EXPECT_EQ(bundle, *expected);
  EXPECT_NE(d->sector_of(field::kFieldDirectory, field::map_image_file(kMap)), 0u);

  // The battle beside it: its directories, its overlay at the resident file given (the field
  // mode's file before it left empty), the mode table's entry 2 naming the battle's main routine
  // and the file, and the file tables in the executable.
  auto kit = field_battle(battle, kSlot);
  ASSERT_TRUE(kit) << kit.error();
  EXPECT_EQ(kit->encounter_set, *set);
  for (const auto& [directory, files] : kit->disc.directories) {
    SCOPED_TRACE(directory);
    EXPECT_NE(d->sector_of(directory, files.size()), 0u);
    EXPECT_EQ(d->sector_of(directory, files.size() + 1), 0u);
    EXPECT_EQ(file_bytes(*d, directory, 1, files.front().size()), files.front());
  }
  EXPECT_EQ(file_bytes(*d, kResidentDirectory, kOverlayFile, kit->disc.mode_overlay.size()),
            kit->disc.mode_overlay);
  EXPECT_EQ(d->sector_of(kResidentDirectory, kOverlayFile - 1), 0xFFFFFFu);
  EXPECT_EQ(text_at(*d, kModeTable + 16 * kBattleMode, 16),
            le_words({kBattleModeEntry, kBattleImageEnd - 4, kBattleAreaEnd, 1}));
  EXPECT_EQ(text_at(*d, kModeOverlayFiles + 4 * kBattleMode, 4), le_words({kOverlayFile}));
  EXPECT_EQ(text_at(*d, TessaluneDisc::kTextAddress, 4), le_words({0xFFFFFFFF}));
}

// A slot outside the set or an overlay file the boot reads is refused with its reason.
TEST(FieldBattle, ABadSlotOrOverlayFileIsRefused) {
  const struct {
    u32 slot, file;
    const char* error;
  } cases[] = {{kEncounterSetSlots, kOverlayFile, "slot"}, {kSlot, kBootFiles, "the boot reads"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    SetupBattle battle = sample_battle();
    auto d = field_battle_disc(sample_map(), battle, c.slot, c.file);
    ASSERT_FALSE(d);
    EXPECT_NE(d.error().find(c.error), std::string::npos) << d.error();
  }
}

}  // namespace
}  // namespace field_battle_test
}  // namespace qel_testkit::battle
