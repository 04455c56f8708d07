// The results screen after a won battle: the experience split with the stat growth, the member
// cards' number rows, the gauge bars, the fanfare with the wait for the confirm button, the won
// items' merge into the inventory, and the party's write-back into the game data.
#pragma once

#include "battle/battle.h"
#include "runtime/types.h"

namespace battle {
constexpr u32 kResultsGameData = game_globals::battle_results_game_data_ptr;  // GameData*
constexpr u32 kResultsWork = game_globals::battle_results_work_ptr;           // BattleWork*
constexpr u32 kResultsRecord = game_globals::battle_results_current_record;   // CharacterRecord*
constexpr u32 kResultsPoolA = game_globals::battle_results_exp_pool_a;
constexpr u32 kResultsPoolB = game_globals::battle_results_exp_pool_b;
// The split's modes: a fighting party member, and the other case (three quarters to both).
constexpr u32 kSplitMember = 0;
constexpr u32 kSplitOther = 1;
}  // namespace battle

extern "C" {
void battle_results_split_exp_into_pools(u32 share, u32 member, u32 mode);
u8 battle_results_grow_stat(u8 old, u8 target, s32 band_end, s32 level);
}
