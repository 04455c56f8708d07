// The results screen after a won battle: the experience split with the stat growth, the member
// cards' number rows, the gauge bars, the fanfare with the wait for the confirm button, the won
// items' merge into the inventory, and the party's write-back into the game data.
//
// The files:
// - The results screen (`results/`, its door `results/results.h`): the experience split into its
//   two pools and the stat growth (`experience.cc`); the member cards' level and experience rows,
//   the fanfare with the wait for the confirm button and the won items' merge into an inventory
//   list (`cards.cc`); the party's write-back into the game data (`write_back.cc`); the results
//   screen's HUD, which links the cards' and the summary block's groups (`hud.cc`).
#pragma once

#include "battle/battle.h"
#include "runtime/types.h"

namespace battle {
constexpr u32 kResultsGameData = game_globals::battle_results_game_data_ptr;  // GameData*
constexpr u32 kResultsWork = game_globals::battle_results_work_ptr;           // BattleWork*
constexpr u32 kResultsRecord = game_globals::battle_results_current_record;   // CharacterRecord*
constexpr u32 kResultsPoolA = game_globals::battle_results_exp_pool_a;
constexpr u32 kResultsPoolB = game_globals::battle_results_exp_pool_b;
constexpr u8 kBlankDigit = 255;
constexpr u32 kFanfarePlayed = game_globals::battle_results_fanfare_played;
constexpr u32 kFanfareStarted = game_globals::mode_result_fanfare_started;
// The shared bank's effects of the fanfare, in the order they start.
constexpr u32 kFanfareEffects[] = {92, 93, 94};
// A member card's number groups: 80-byte double-buffered glyph entries, each group with its
// count and buffer bytes; card 0's byte 5624 says whether the B rows are shown.
struct CardGroup {
  u32 offset;
  u8 room;
  u32 count;  // the count byte; the buffer byte follows it
};
constexpr CardGroup kLevelRows[] = {{1920, 3, 5604}, {2160, 3, 5606}};
constexpr CardGroup kTotalRows[] = {{3200, 8, 5616}, {3840, 8, 5618}};
constexpr CardGroup kToCountRows[] = {{4480, 7, 5620}, {5040, 7, 5622}};
constexpr u32 kCardBytes = 5628;
constexpr u32 kSummaryPrims = game_globals::battle_summary_window_prims;  // 14,988-byte block
constexpr u32 kSummaryBytes = 14988;
// The battle UI's show bytes of the results screen: the cards, the summary, the summary's
// first group with the H entries, the L groups.
constexpr u32 kUiShowCards = 160;
constexpr u32 kUiShowSummary = 161;
constexpr u32 kUiShowHeader = 143;
constexpr u32 kUiShowLists = 172;
constexpr u32 kCardCount = 3;

// The split's modes: a fighting party member, and the other case (three quarters to both).
constexpr u32 kSplitMember = 0;
constexpr u32 kSplitOther = 1;
}  // namespace battle

extern "C" {
void battle_results_split_exp_into_pools(u32 share, u32 member, u32 mode);
u8 battle_results_grow_stat(u8 old, u8 target, s32 band_end, s32 level);
// The member cards' number rows: the levels (saved at set-up, or the game data's), the
// experience totals and the experience still to count.
void battle_results_build_card_levels(u32 use_game_data);
void battle_results_build_card_exp_totals();
void battle_results_build_card_exp_to_count();
// The results screen's HUD, linked into the HUD entry every frame of frame mode 0.
void battle_draw_results_hud();
// The victory fanfare, once per results screen, and the wait for the confirm button.
void battle_results_start_fanfare();
void battle_results_wait_for_cross_with_fanfare();
// count pieces of item id merged into a list of ids and counts of capacity entries.
void battle_results_add_to_inventory_list(u32 id, u32 count, u32 ids, u32 counts, u32 capacity);
}
