// Shared by the battle results test module and its hosts: entry numbers, the argument and result
// cells, the blocks the tests fill and the call log with its tags.
#pragma once

namespace battle_results_test {

constexpr unsigned kArgs = 0x80180000;     // eight words
constexpr unsigned kResults = 0x80180100;  // the random runs' results
constexpr unsigned kResultWords = 2048;

// Blocks the tests fill: the game data, the work area's copy and the member cards.
constexpr unsigned kGameDataBlock = 0x80190000;  // GameData, 9,048 bytes
constexpr unsigned kWorkBlock = 0x801A0000;      // BattleWork, 24,520 bytes
constexpr unsigned kCardBlocks = 0x801AD000;     // three MemberCards of 5,628 bytes
constexpr unsigned kCardBytes = 5628;
constexpr unsigned kUiBlock = 0x801B2000;  // BattleUi, 268 bytes
constexpr unsigned kInventoryIds = 0x801B3000;
constexpr unsigned kInventoryCounts = 0x801B3400;
// Frames the frame-wait double runs before it leaves the confirm key pressed; 0 never.
constexpr unsigned kCrossAfterFrames = 0x801B4000;
constexpr unsigned kSummaryBlock = 0x801B6000;  // 14,988 bytes
constexpr unsigned kOtBlock = 0x801BA000;       // a small ordering table

// One random case of the split and growth run: the inputs, then what came out.
struct SplitCase {
  unsigned share, member_flags;  // member's weights A and B, bytes 0 and 1; flags32, bytes 2-3
  unsigned game_flags;           // the game data's flags word
  unsigned seed;                 // libc_rand_seed before the growth
  unsigned char old, target, band_end, level;
};
constexpr unsigned kSplitCases = 0x80100000;
constexpr unsigned kSplitOutcomes = 0x80140000;
constexpr unsigned kSplitBatch = 4000;
struct SplitOutcome {
  unsigned pool_a, pool_b, to_count_a, to_count_b;
  unsigned grown, seed;
};

// The call log: a count, then for each call its tag and five argument words.
constexpr unsigned kLog = 0x801C0000;
constexpr unsigned kLogWords = 6;
constexpr unsigned kLogCapacity = 4096;

enum Tag : unsigned {
  kTagGlyph = 1,  // digit, entry, x, y, buffer
  kTagSound,      // effect
  kTagWaitFrame,  // the pressed key then, the waiting byte
  kTagGrowWindows,
  kTagGaugesAndWindows,
};

enum Entry : unsigned {
  kSplit = 1,  // share, member, mode
  kGrow,       // old, target, band end, level -> the new value
  kSplitRuns,  // count: the random cases at kSplitCases, outcomes after them
  kWriteBack,
  kCardLevels,  // use game data
  kCardTotals,
  kCardToCount,
  kGaugeBar,  // quads, colour
  kStartFanfare,
  kWaitForCross,
  kAddToInventory,  // id, count, capacity (the lists at kInventoryIds and kInventoryCounts)
  kResultsHud,
  kWriteBackByRow,  // the write-back through the battle overlay's row
};

}  // namespace battle_results_test
