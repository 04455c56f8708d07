#pragma once

// The kit's fighters as the synthetic disc carries them, with moves a bout can run on: the 35
// animation numbers with their lengths, rules and tracks (a sway, a walk, four spinning swings,
// a fall), their blend and rate bytes, the combo table that leads through the moves, the move
// slots, the frame events (swings from the body's centre out to the arm, a sound, a shot, the
// special), the header's anchors, radii and speeds, the roster's move list, the shot kinds and
// the moves' names. Every event's part and vertex is one the fighter's model has.

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "qel_testkit/arena/fighter_files.h"

namespace qel_testkit::arena {

inline constexpr std::uint32_t kAnimCount = 35;
// Ids whose set-up reaches further parts (model 13 an extra part under part 12, part 13 hidden)
// get that many; the others kDiscFighterParts.
inline constexpr std::uint32_t kDiscFighterParts = 8, kExtraPartFighterParts = 14;
std::uint32_t disc_fighter_parts(std::uint32_t model_id);

enum RuleKind : std::uint8_t { kOnce, kLoop, kHold, kOnceAndStay };
struct AnimPlan {
  std::int16_t length;
  RuleKind rule;
  std::int8_t next;  // -1: none
};
std::array<AnimPlan, kAnimCount> anim_plans();
// The overlay's rule table: {kind, next} by animation number.
Bytes anim_rules();
// The combo states: 0 -1-> 1, 0 -2-> 2, 1 and 2 -1-> 3, -2-> 4, 3 and 4 -1-> 5 (no move), -2-> 1;
// move slot s plays move s for states 1 to 4.
Bytes combo_transitions();
inline constexpr std::uint32_t kComboStates = 15, kKitMoves = 4;
std::array<std::string, kComboStates> combo_names();  // entry 0 unused, empty
std::string ether_attack_name();
// Seven 8-byte kinds: 0 the special's homing shot, 2 move 4's straight one.
Bytes shot_kinds();
// Model id m's 32-byte roster record (story threshold 0): strength, chances, the four combo
// states' shares and the special's strength.
Bytes move_list(std::uint32_t model_id);

// A track's key stream from runs of (delta a frame, frames).
Bytes track_keys(const std::vector<std::pair<int, int>>& runs);

// The fighter file's description: the kit fighter with its moves.
Fighter disc_fighter(std::uint32_t model_id);

}  // namespace qel_testkit::arena
