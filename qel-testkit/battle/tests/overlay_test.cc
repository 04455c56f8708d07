#include "qel_testkit/battle/overlay.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "dispatch_map_reader.h"
#include "qel_testkit/battle/records.h"
#include "qel_testkit/game_memory/module_memory.h"

namespace qel_testkit::battle {
namespace {

const BattleOverlay& overlay() {
  static const BattleOverlay o = [] {
    auto loaded = BattleOverlay::load();
    if (!loaded) {
      ADD_FAILURE() << loaded.error();
      return BattleOverlay{};
    }
    return *loaded;
  }();
  return o;
}

std::uint64_t word64(game_memory::ModuleMemory& m, std::uint32_t address) {
  std::uint64_t v = 0;
  std::memcpy(&v, m.base() + address, 8);
  return v;
}

TEST(BattleOverlay, EveryOverlayHasItsCheckedRowsAndOneCodePerGroup) {
  std::map<std::uint32_t, std::string> overlay_at;
  std::map<std::string, std::vector<std::uint8_t>> bytes_of_group;
  for (const auto& c : overlay().code()) {
    overlay_at[c.address] = c.overlay;
    const auto [kept, fresh] = bytes_of_group.emplace(c.group, c.bytes);
    if (!fresh) {
      EXPECT_EQ(kept->second, c.bytes) << c.group;
    }
  }
  // A row of each overlay: the menu update, a frame curve, a loader step, the event script's
  // completion; and a set-up row that runs the battle overlay's code has that code.
  struct Row {
    std::uint32_t address;
    const char* overlay;
  };
  for (const Row& r : {Row{0x800B9F78, "battle"}, Row{0x801E0850, "battlehigh"},
                       Row{0x801E6C80, "battlesetup"}, Row{0x801E93E8, "battlescript"}}) {
    EXPECT_EQ(overlay_at[r.address], r.overlay) << r.address;
  }
  const auto code_at = [&](std::uint32_t address) {
    for (const auto& c : overlay().code()) {
      if (c.address == address) return c.bytes;
    }
    return std::vector<std::uint8_t>{};
  };
  EXPECT_EQ(code_at(0x801E6F64), code_at(0x800AFC68));
  EXPECT_FALSE(code_at(0x801E6F64).empty());
  std::set<std::vector<std::uint8_t>> distinct;
  for (const auto& [group, bytes] : bytes_of_group) distinct.insert(bytes);
  EXPECT_EQ(distinct.size(), bytes_of_group.size());
  EXPECT_EQ(overlay().digests().size(), bytes_of_group.size());
}

TEST(BattleOverlay, InstallWritesTheCodeTheDigestsMatchAndBitTables) {
  game_memory::ModuleMemory m;
  ASSERT_TRUE(overlay().install(m.memory()));
  std::map<std::uint32_t, std::uint64_t> digest_at;
  for (const auto& d : overlay().digests()) digest_at[d.entry] = d.value;
  auto map = qel_dispatch_test::read_dispatch_map(QEL_TEST_DISPATCH_MAP, QEL_TEST_STUB_NAMES,
                                                  QEL_TEST_DIGEST_GROUPS);
  ASSERT_TRUE(map) << map.error();
  for (const auto& c : overlay().code()) {
    const std::vector<std::uint8_t> placed(m.base() + c.address,
                                           m.base() + c.address + c.bytes.size());
    ASSERT_EQ(placed, c.bytes) << c.address;
    // The dispatchers compare the bytes in memory with the group's entry of the table.
    const std::uint32_t entry = qel_dispatch_test::digest_entry(map->groups.at(c.group));
    EXPECT_EQ(word64(m, entry), qel_dispatch_test::fnv1a64(placed.data(), placed.size()))
        << c.group;
    EXPECT_EQ(word64(m, entry + 8) & 0xFFFFFFFF, 1u);
    EXPECT_EQ(digest_at.at(entry), word64(m, entry));
  }
  for (unsigned n = 0; n < 16; ++n) {
    std::uint16_t slot = 0, flag = 0;
    std::memcpy(&slot, m.base() + kSlotBits + 2 * n, 2);
    std::memcpy(&flag, m.base() + kFlagBits + 2 * n, 2);
    EXPECT_EQ(slot, 1u << n) << n;
    EXPECT_EQ(flag, 1u << n) << n;
  }
}

std::uint32_t word32(game_memory::ModuleMemory& m, std::uint32_t address) {
  std::uint32_t v = 0;
  std::memcpy(&v, m.base() + address, 4);
  return v;
}

TEST(BattleOverlay, InstallWritesTheFormulaTableAndTheComboTables) {
  game_memory::ModuleMemory m;
  ASSERT_TRUE(overlay().install(m.memory()));
  auto map = qel_dispatch_test::read_dispatch_map(QEL_TEST_DISPATCH_MAP, QEL_TEST_STUB_NAMES,
                                                  QEL_TEST_DIGEST_GROUPS);
  ASSERT_TRUE(map) << map.error();
  // Entry k is the row whose battle code calls formula k.
  for (unsigned k = 0; k < BattleOverlay::kFormulas; ++k) {
    const std::uint32_t address = word32(m, BattleOverlay::kFormulaTable + 4 * k);
    EXPECT_EQ(address, overlay().formula_table()[k]);
    const auto* row = map->find(9, address);
    ASSERT_NE(row, nullptr) << k;
    EXPECT_TRUE(
        row->candidates.front().routine.starts_with("battle_formula" + std::to_string(k) + "_"))
        << row->candidates.front().routine;
  }
  // Gear entry k is the row whose battle code calls gear formula k; entry 9 names none.
  for (unsigned k = 0; k < BattleOverlay::kGearFormulas; ++k) {
    const std::uint32_t address = word32(m, BattleOverlay::kGearFormulaTable + 4 * k);
    EXPECT_EQ(address, overlay().gear_formula_table()[k]);
    if (k == BattleOverlay::kMissingGearFormula) {
      EXPECT_EQ(address, 0u);
      continue;
    }
    const auto* row = map->find(9, address);
    ASSERT_NE(row, nullptr) << k;
    bool named = false;
    for (const auto& c : row->candidates) {
      named = named || c.routine.starts_with("battle_gear_formula" + std::to_string(k) + "_");
    }
    EXPECT_TRUE(named) << k;
  }
  // Each pointer of the search order names an 8-byte pattern: its steps, then 255.
  const auto& patterns = BattleOverlay::combo_patterns();
  for (unsigned p = 0; p < BattleOverlay::kPatternSearchOrder; ++p) {
    const std::uint32_t at = word32(m, BattleOverlay::kComboPatterns + 4 * p);
    const auto& want = patterns[p < patterns.size() ? p : 0];
    for (unsigned i = 0; i < BattleOverlay::kPatternBytes; ++i) {
      EXPECT_EQ(m.base()[at + i], i < want.size() ? want[i] : 255) << p << " " << i;
    }
  }
  for (unsigned c = 0; c < 16; ++c) {
    EXPECT_EQ(word32(m, BattleOverlay::kDeathblowsByCharacter + 4 * c),
              BattleOverlay::kDeathblowList);
  }
  EXPECT_EQ(m.base()[BattleOverlay::kDeathblowList + 12], 12);
  EXPECT_EQ(m.base()[BattleOverlay::kGearComboStepTable + 14], 14);
  EXPECT_EQ(m.base()[BattleOverlay::kCommandSealBits + 2 * 9 + 1], 0x02);
  // The AP timer table as the game reaches it, from eight bytes a row before its first row; the
  // separator rows after it, up to the seal bits.
  constexpr std::uint32_t kTimersByMax = 0x800C31D4;
  for (unsigned max = 3; max <= 7; ++max) {
    for (unsigned left = 0; left < 8; ++left) {
      EXPECT_EQ(m.base()[kTimersByMax + 8 * max + left], BattleOverlay::ap_timer(max, left))
          << max << " " << left;
    }
    for (unsigned i = 0; i < 6; ++i) {
      EXPECT_EQ(m.base()[BattleOverlay::kSeparatorRows + 6 * (max - 3) + i],
                BattleOverlay::separator(max, i));
    }
  }
  EXPECT_EQ(BattleOverlay::kSeparatorRows + 30, BattleOverlay::kCommandSealBits - 2);
  EXPECT_EQ(BattleOverlay::kApTimerTable + 40, BattleOverlay::kSeparatorRows);
}

// The high overlays' files each reach the next one's base; the first carries the results' own
// flag clear, so that a battle after any other mode starts its results with the fanfare unplayed.
TEST(BattleOverlay, TheHighOverlaysReachTheNextBaseAndClearTheResultsFanfareFlag) {
  std::uint32_t next = 0x801E0000;
  for (const BattleOverlay::Placed& p : BattleOverlay::kPlaced) {
    if (p.directory != 12) continue;
    SCOPED_TRACE(std::string(p.overlay));
    EXPECT_EQ(p.base, next);
    next = p.base + p.size;
    auto image = BattleOverlay::placed(p.overlay);
    ASSERT_TRUE(image) << image.error();
    ASSERT_EQ(image->bytes.size(), p.size);
    const bool holds_flag = BattleOverlay::kResultsFanfarePlayed >= p.base &&
                            BattleOverlay::kResultsFanfarePlayed < next;
    EXPECT_EQ(holds_flag, p.overlay == "battlehigh");
    if (holds_flag) {
      EXPECT_EQ(image->bytes[BattleOverlay::kResultsFanfarePlayed - p.base], 0);
    }
  }
  EXPECT_EQ(next, 0x801EA000u) << "the high overlays' span";
}

}  // namespace
}  // namespace qel_testkit::battle
