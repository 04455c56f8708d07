// The battle results test module's entries, each from the argument block, and the random run of
// splits and growths the host model checks.
#include "battle/battle.h"
#include "battle/results/results.h"
#include "battle_results_ids.h"
#include "dispatch/dispatchers.h"
#include "dispatch/routines.h"
#include "mode/mode.h"
#include "runtime/memory.h"
#include "system/clib.h"

using namespace battle_results_test;

namespace {

// The address handed to the indirect call, so the write-back is also tested through dispatch by
// address.
constexpr u32 kWriteBackRow = 0x8009BE0C;

// Arguments are consecutive 32-bit words in the block, so argument 2 is at kArgs + 8.
u32 arg(u32 i) { return at<u32>(kArgs + 4 * i); }
s32 sarg(u32 i) { return static_cast<s32>(arg(i)); }

// Each case sets member 0's weights and the current record's flags, splits in mode 0, then grows
// one stat from the case's seed.
void split_runs(u32 count) {
  // Both arrays are indexed up to count, so a larger request is cut to the batch size.
  if (count > kSplitBatch) count = kSplitBatch;
  BattleWork& w = at<BattleWork>(kWorkBlock);
  GameData& data = at<GameData>(kGameDataBlock);
  CharacterRecord& record = data.characters[0];
  for (u32 k = 0; k < count; ++k) {
    const SplitCase& c = at<SplitCase>(kSplitCases + sizeof(SplitCase) * k);
    SplitOutcome& o = at<SplitOutcome>(kSplitOutcomes + sizeof(SplitOutcome) * k);
    // member_flags packs three values: weight A in bits 0 to 7, weight B in bits 8 to 15 and the
    // record's flags in the upper half.
    w.records[0].expWeightA = static_cast<u8>(c.member_flags);
    w.records[0].expWeightB = static_cast<u8>(c.member_flags >> 8);
    record.flags32 = static_cast<u16>(c.member_flags >> 16);
    data.flags = static_cast<u16>(c.game_flags);
    // Counts from the previous case could pass for this one's, so both are set to -1 before the
    // split.
    w.toCount[0][0] = w.toCount[0][1] = -1;
    battle_results_split_exp_into_pools(c.share, 0, battle::kSplitMember);
    o.pool_a = at<u32>(battle::kResultsPoolA);
    o.pool_b = at<u32>(battle::kResultsPoolB);
    o.to_count_a = static_cast<u32>(w.toCount[0][0]);
    o.to_count_b = static_cast<u32>(w.toCount[0][1]);
    // The seed is stored right before the growth and read back right after, so the outcome shows
    // how far the generator advanced.
    at<u32>(clib::kRandSeed) = c.seed;
    o.grown = battle_results_grow_stat(c.old, c.target, c.band_end, c.level);
    o.seed = at<u32>(clib::kRandSeed);
  }
}

}  // namespace

// Only entry is used of the four parameters; the routines' arguments must already be in the block
// when this is called.
extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32, u32, u32) {
  switch (entry) {
    case kSplit:
      battle_results_split_exp_into_pools(arg(0), arg(1), arg(2));
      return 0;
    case kGrow:
      // The stat and its target are cut to a byte, while the band's end and the level stay signed
      // words.
      return battle_results_grow_stat(static_cast<u8>(arg(0)), static_cast<u8>(arg(1)), sarg(2),
                                      sarg(3));
    case kSplitRuns:
      split_runs(arg(0));
      return 0;
    case kWriteBack:
      battle_write_party_to_game_data();
      return 0;
    case kWriteBackByRow:
      qel_icall_void__aa9e61f5(kWriteBackRow);
      return 0;
    case kResultsHud:
      battle_draw_results_hud();
      return 0;
    case kCardLevels:
      battle_results_build_card_levels(arg(0));
      return 0;
    case kCardTotals:
      battle_results_build_card_exp_totals();
      return 0;
    case kCardToCount:
      battle_results_build_card_exp_to_count();
      return 0;
    case kGaugeBar:
      battle_results_init_gauge_bar(arg(0), sarg(1));
      return 0;
    case kStartFanfare:
      battle_results_start_fanfare();
      return 0;
    case kWaitForCross:
      battle_results_wait_for_cross_with_fanfare();
      return 0;
    case kAddToInventory:
      battle_results_add_to_inventory_list(arg(0), arg(1), kInventoryIds, kInventoryCounts, arg(2));
      return 0;
  }
  // An unknown entry returns a value no growth can give, since a grown stat is a byte.
  return 0xFFFFFFFF;
}
