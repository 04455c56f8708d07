// Every battle object brought up to date once a frame: a standing object is grounded and posed,
// then its part tweens and its animation track advance once per stage step, the track firing
// the events whose frame it reaches; last, one frame of the object's effect script runs.
#include "battle/battle.h"
#include "battle/objects/object_life.h"
#include "battle/objects/objects.h"
#include "battle/scene/scene.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"

namespace {

using namespace battle;

// One step of the track: the events due on its frame, then the frame advanced (or restarted).
void step_track(u32 object) {
  BattleObject& o = folded<BattleObject>(object);
  const s16 c = o.animFrame;
  if (c < 0) return;
  while (o.animEvent < o.animEventCount && folded<s16>(o.animCursor) == c) {
    o.animCursor = battle_run_object_animation_event(object, o.animCursor);
    o.animEvent = static_cast<s16>(o.animEvent + 1);
    qel_loop_poll();
  }
  const s16 next = static_cast<s16>(c + 1);
  o.animFrame = next;
  if (o.animLoopFrame >= 0 && next >= o.animLoopFrame) {
    o.animFrame = 0;
    o.animEvent = 0;
    o.animCursor = o.animEvents;
  }
}

}  // namespace

extern "C" void battle_update_objects(s32 stage_steps) {
  for (u32 i = 0; i < battle_objects::kObjectCount; i++) {
    const u32 object = battle_objects::object_address(i);
    if (object != 0 && folded<u32>(object) != 0) {
      BattleObject& o = folded<BattleObject>(object);
      u32 tweens = 0;
      if (o.visible != 0) {
        battle_put_object_on_ground(object);
        if (o.poseScaled != 0) {
          battle_pose_model_hierarchy_scaled(o.hierarchy, o.scale);
        } else {
          battle_pose_model_hierarchy(o.hierarchy, o.scale);
        }
        for (s32 step = 0; step < stage_steps; step++) {
          tweens |= battle_step_part_tweens(battle_objects::kEffectPool, o.hierarchy, o.tweenTag,
                                            o.scale);
          step_track(object);
          qel_loop_poll();
        }
      }
      battle_run_effect_script(object, battle_objects::kEffectPool, tweens, stage_steps,
                               area().frameTicks);
    }
    qel_loop_poll();
  }
}
