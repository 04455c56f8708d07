// The selected object is kept out of the other standing combatants and the stage's obstacle
// circles once a frame, so it never walks through either.
#include "battle/battle.h"
#include "battle/objects/object_life.h"
#include "battle/objects/objects.h"
#include "battle/scene/scene.h"
#include "battle/turn/turn.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"

namespace {

using namespace battle;
using battle_objects::object_address;

constexpr u16 kClearanceOff = 0x20;
constexpr u8 kNotAttached = 0xFF;
constexpr u32 kCombatantObjects = 11;

// Axes 0, 1 and 2 are x, y and z; the object address must not be zero.
s32 root_coordinate(u32 object, u32 axis) {
  return battle_objects::part(folded<BattleObject>(object).hierarchy).translation[axis];
}

}  // namespace

extern "C" void battle_keep_selected_object_clear() {
  const u32 s = at<u16>(battle_objects::kSelectedObjectIndex);
  const u32 selected = object_address(s);
  // The flag skips the obstacle circles as well as the combatants.
  if (selected == 0 || (folded<BattleObject>(selected).flags & kClearanceOff) != 0) return;
  // A set bit lets the selected object pass through the combatant with that index.
  const u16 passed = at<u16>(kSelectedSlotMask);
  for (u32 i = 0; i < kCombatantObjects; i++) {
    const u32 other = object_address(i);
    if (other != 0 && i != s && folded<BattleObject>(other).parentIndex == kNotAttached &&
        (passed >> i & 1) == 0 && folded<BattleObject>(other).visible != 0) {
      const s32 oy = root_coordinate(other, 1);
      const s32 sy = root_coordinate(selected, 1);
      // Both height ranges must overlap, each top lying above the other's root. A selected object
      // at y 0 with height 100 is not held back by one at y -150, since its top of -100 is below
      // that.
      if (oy - battle_get_object_height(i) < sy && sy - battle_get_object_height(s) < oy) {
        battle_keep_object_away_from_point(
            static_cast<s32>(s), root_coordinate(other, 0), root_coordinate(other, 2),
            battle_get_object_radius(i) + battle_get_object_radius(s));
      }
    }
    qel_loop_poll();
  }
  // Each circle is three 16-bit values, x, z and radius, hence the stride of 6. Heights are not
  // compared here, and a count of zero or less does nothing.
  const u32 circles = at<u32>(kStageCircles);
  const s16 count = at<s16>(kStageCircleCount);
  for (s32 c = 0; c < count; c++) {
    const u32 circle = circles + 6 * static_cast<u32>(c);
    battle_keep_object_away_from_point(static_cast<s32>(s), folded<s16>(circle),
                                       folded<s16>(circle + 2),
                                       battle_get_object_radius(s) + folded<s16>(circle + 4));
    qel_loop_poll();
  }
}
