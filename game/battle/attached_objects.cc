// Objects riding on others (a weapon in a hand, an effect on a gear's part): each takes its
// parent's visibility, may turn with the parent's part, and is placed at its offset in that
// part's space. A parent that no longer exists detaches the object for good.
#include "battle/battle.h"
#include "battle/objects/object_life.h"
#include "battle/objects/objects.h"
#include "gte/gte.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/geometry.h"

namespace {

using battle_objects::element;
using battle_objects::object_address;

constexpr u8 kNotAttached = 0xFF;
constexpr u16 kKeepOwnShown = 0x10;
constexpr u32 kScratchMatrix = 0x1F800000;

u32 base_matrix(u32 part) { return part + __builtin_offsetof(ModelPart, localMatrix); }
u32 world_matrix(u32 part) { return part + __builtin_offsetof(ModelPart, worldMatrix); }

void place(BattleObject& o, const BattleObject& parent) {
  const s16 p = o.childParam0;
  const u32 root = parent.hierarchy;
  if (o.parentMode != 0) {
    u32 turn = world_matrix(root);
    if (p != 0) {
      MulMatrix0(world_matrix(root), world_matrix(element(root, static_cast<u16>(p))),
                 kScratchMatrix);
      turn = kScratchMatrix;
    }
    MulMatrix2(turn, base_matrix(o.hierarchy));
    MulMatrix2(turn, world_matrix(o.hierarchy));
  }
  u32 frame = base_matrix(root);
  if (p != 0) {
    CompMatrix(base_matrix(root), world_matrix(element(root, static_cast<u16>(p))), kScratchMatrix);
    frame = kScratchMatrix;
  }
  set_rotation(frame);
  qel_gte_SetTransMatrix(frame);
  SVECTOR offset{o.childParam1, o.childParam2, o.childParam3, 0};
  qel_gte_ldv0(address_of(&offset));
  qel_gte_rt();
  ModelPart& own = battle_objects::part(o.hierarchy);
  qel_gte_stlvnl(address_of(&own.localMatrix.t[0]));
  qel_gte_stlvnl(address_of(&own.translation[0]));
}

}  // namespace

extern "C" void battle_update_attached_objects() {
  for (u32 i = 0; i < battle_objects::kObjectCount; i++) {
    const u32 object = object_address(i);
    if (object != 0 && folded<BattleObject>(object).parentIndex != kNotAttached) {
      BattleObject& o = folded<BattleObject>(object);
      const u32 parent = object_address(o.parentIndex);  // 32 and up: no parent
      if (parent == 0) {
        o.parentIndex = kNotAttached;
      } else {
        const BattleObject& p = folded<BattleObject>(parent);
        if ((o.flags & kKeepOwnShown) == 0) o.visible = p.visible;
        if (o.visible != 0) place(o, p);
      }
    }
    qel_loop_poll();
  }
}
