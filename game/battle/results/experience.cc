// A member's share of the battle's experience split into its two pools, and one stat's chance
// to rise at a level-up.
#include "battle/results/results.h"
#include "mode/mode.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/clib.h"

using namespace battle;

namespace {

constexpr u16 kWholeShareFlag = 0x8000;   // game data flags: both pools get the whole share
constexpr u16 kBothPoolsBoost = 0x2000;   // flags32: both pools times 1.5
constexpr u16 kSecondPoolBoost = 0x1000;  // flags32: pool B times 1.5 again
constexpr u8 kStatCap = 200;

u32 at_least_one(u32 v) { return v == 0 ? 1 : v; }
u32 half_again(u32 v) { return v + v / 2; }

}  // namespace

extern "C" {

void battle_results_split_exp_into_pools(u32 share, u32 member, u32 mode) {
  u32& pool_a = at<u32>(kResultsPoolA);
  u32& pool_b = at<u32>(kResultsPoolB);
  if (mode == kSplitOther) {
    pool_a = pool_b = (share * 3) >> 2;
    return;
  }
  // Only a party member has a toCount pair; a larger index would write past the three.
  if (member >= kPartySlotCount) return;
  BattleWork& w = folded<BattleWork>(at<u32>(kResultsWork));
  const Combatant& r = w.records[member];
  const u32 wa = at_least_one(r.expWeightA), wb = at_least_one(r.expWeightB);
  u32 a = qel_mips_divu(share * wa, wa + wb);
  u32 b = qel_mips_divu(share * wb, wa + wb);
  const GameData& data = folded<GameData>(at<u32>(kResultsGameData));
  if ((data.flags & kWholeShareFlag) != 0) a = b = share;
  a = at_least_one(a);
  b = at_least_one(b);
  const u16 traits = folded<CharacterRecord>(at<u32>(kResultsRecord)).flags32;
  if ((traits & kBothPoolsBoost) != 0) {
    a = half_again(a);
    b = half_again(b);
  }
  if ((traits & kSecondPoolBoost) != 0) b = half_again(b);
  pool_a = a;
  pool_b = b;
  w.toCount[member][0] = static_cast<s32>(a);
  w.toCount[member][1] = static_cast<s32>(b);
}

u8 battle_results_grow_stat(u8 old, u8 target, s32 band_end, s32 level) {
  const s32 chance = qel_mips_div((static_cast<s32>(target) - old) * 100, band_end - level);
  const s32 roll = libc_rand() % 100;
  u32 value = old;
  if (static_cast<s16>(chance + roll - 50) > 49) value += 1;
  const u8 grown = static_cast<u8>(value);
  return grown > kStatCap ? kStatCap : grown;
}

}  // extern "C"
