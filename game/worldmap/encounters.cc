// Random encounters: countdown timers re-drawn every period of movement, advanced by the
// actors that move the party, and the frame loop's step that turns an expiry into a battle
// with a formation picked by the weights of the zone under the party.
#include "field/exits.h"
#include "field/map_load.h"
#include "runtime/runtime.h"
#include "system/clib.h"
#include "worldmap/party.h"

namespace {

using namespace worldmap;
using namespace worldmap::party;

constexpr u32 kTimers = 16;
constexpr s32 kPeriod = 384, kFlyingPeriod = 768;
constexpr u32 kBrackets = 5;
constexpr u32 kSetBytes = 512;
constexpr u32 kRowBytes = 16;
constexpr s32 kSpecialLayer = 4;
constexpr u32 kRedrawTries = 4096;  // a period shorter than the timers cannot give them all
constexpr s16 kNoName = -1;

s16& timer(u32 i) { return at<s16>(worldmap_encounter_timers + 2 * i); }
u32 timers_in_use() {
  const s32 n = word(worldmap_encounter_timer_count);
  return n < 0 ? 0 : (static_cast<u32>(n) > kTimers ? kTimers : static_cast<u32>(n));
}

// A value from 1 to the period that none of the first `i` timers holds.
s16 draw_distinct(u32 i, s32 period) {
  s32 t = 0;
  for (u32 tries = 0; tries < kRedrawTries; tries++) {
    t = qel_mips_rem(libc_rand(), period) + 1;
    bool taken = false;
    for (u32 j = 0; j < i; j++) taken = taken || timer(j) == t;
    if (!taken) break;
  }
  return static_cast<s16>(t);
}

// The level bracket of the story's progress: the brackets are read from the second, and the
// row is the number read before the first above it.
u32 level_bracket(u16 progress) {
  u32 k = 0;
  for (u32 i = 1; i < kBrackets; i++) {
    if (at<u16>(worldmap_encounter_level_brackets + 2 * i) > progress) break;
    k = i;
  }
  return k;
}

// The formation the zone's weights choose for r: the first whose weights so far pass r.
u32 weighted_pick(const u8 (&weights)[kRowBytes], u32 r) {
  u32 sum = 0;
  for (u32 j = 0; j < kRowBytes; j++) {
    sum += weights[j];
    if (sum > r) return j;
  }
  return kRowBytes - 1;
}

// A formation from the zone under the camera's follow point; true when the loop stops for it.
bool pick() {
  const VECTOR& at_party = at<VECTOR>(worldmap_camera_follow_target);
  const u32 cell_word = worldmap_terrain_get_cell(at_party.vx, at_party.vz);
  s32 zone = (folded<u8>(cell_word + 3) >> 2) & 15;
  if (worldmap_terrain_get_layer(worldmap_camera_follow_target) == kSpecialLayer) {
    zone = at<s16>(worldmap_layer4_encounter_kinds + 2 * static_cast<u32>(zone));
    if (zone < 0 || zone >= static_cast<s32>(kEncounterSets)) return false;
  }
  const u32 set = cell(worldmap_encounter_sets + 4 * static_cast<u32>(zone));
  if (set == 0) return false;
  const u32 row = set + kSetBytes + kRowBytes * level_bracket(story_progress());
  u8 weights[kRowBytes];
  s32 sum = 0;
  for (u32 j = 0; j < kRowBytes; j++) {
    weights[j] = folded<u8>(row + j);
    sum += weights[j];
  }
  if (sum < 1) return false;
  const u32 r = static_cast<u32>(qel_mips_rem(libc_rand(), sum));
  for (u32 b = 0; b < kSetBytes; b++) at<u8>(field::kEncounterSet + b) = folded<u8>(set + b);
  at<u8>(field_exits::kFormationSelectedIndex) = static_cast<u8>(weighted_pick(weights, r));
  word(worldmap_loop_running) = 0;
  word(worldmap_loop_result) = 1;
  at<u8>(field_exits::kBattleKind) = 0;
  for (s32 i = 0; i < kMembers; i++) at<u16>(kRidingBefore + 2 * static_cast<u32>(i)) = in_gear(i);
  return true;
}

}  // namespace

extern "C" {

void worldmap_encounter_reset_timers() {
  for (u32 i = kTimers; i-- > 0;) timer(i) = 0;
  word(worldmap_encounter_reroll_timer) = 1;
  word(worldmap_encounter_period) = aboard_flying() ? kFlyingPeriod : kPeriod;
  word(worldmap_encounter_timer_count) = 1;
  word(worldmap_encounter_expired_count) = 0;
}

void worldmap_encounter_update_timers() {
  const u32 n = timers_in_use();
  s32& reroll = word(worldmap_encounter_reroll_timer);
  reroll -= 1;
  if (reroll == 0) {
    const s32 period = word(worldmap_encounter_period);
    for (u32 i = 0; i < n; i++) timer(i) = draw_distinct(i, period);
    reroll = period;
  }
  s32& expired = word(worldmap_encounter_expired_count);
  expired = 0;
  for (u32 i = 0; i < n; i++) {
    const u16 v = static_cast<u16>(timer(i));
    timer(i) = static_cast<s16>(v - 1);
    if (v == 1) expired += 1;
  }
}

s32 worldmap_encounter_check() {
  const bool battle =
      word(worldmap_encounter_expired_count) != 0 && word(worldmap_screen_fade_active) == 0 &&
      word(worldmap_menu_requested) == 0 && at<s16>(worldmap_path_name_id) == kNoName &&
      at<s16>(worldmap_destination_name_id) == kNoName && word(worldmap_loop_running) != 0 &&
      pick();
  word(worldmap_encounter_expired_count) = 0;
  return battle ? 1 : 0;
}

}  // extern "C"
