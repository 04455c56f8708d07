// The effect script machine: a script started at the top or queued up to depth 5, and one run
// (the motion steps, the proximity, ground and timer handlers in that order, the target
// follower, then commands until one ends the run); the starters other battle parts use, the
// target codes, and the event thread's effect-done report.
#include "battle/battle.h"
#include "battle/objects/object_life.h"
#include "battle/objects/objects.h"
#include "battle/resolve/resolve.h"
#include "battle/scene/scene.h"
#include "battle/turn/turn.h"
#include "runtime/imports.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/geometry.h"
#include "system/system.h"

using namespace battle_objects;
using namespace effect_script;

namespace {

constexpr u32 kOwnStackBytes = 4096;
constexpr u32 kMenuSignals = 52;  // BattleMenu s32 counting the runs that signalled it
constexpr u32 kCodeSecondChild = 247, kCodeFirstChild = 248, kCodeSelf = 249, kCodeStage = 250;
constexpr u32 kCodeNone = 251, kCodeSource = 252, kCodeSelfRestart = 253;
constexpr u32 kCodeSelected = 254, kCodeFirstSelected = 255;
constexpr u32 kStageIndex = 31;
// The commands one run may execute, with the first runs of the starts its commands make inside
// it: real scripts end a run within a few hundred; a script whose jumps go round for ever, or
// scripts that keep starting each other, are stopped at their words.
constexpr u32 kMaxRunCommands = 65536;
// The debug log's lines for the two refusals.
constexpr u32 kRunTooLongBreak = 0xEF5C0001;
constexpr u32 kNestingRefusedBreak = 0xEF5C0002;

void motion_step(BattleObject& o, ModelPart& root) {
  s16 v[4] = {};
  s16* rotation = &root.rotation.vx;
  for (u32 k = 0; k < 3; k++) {
    o.spin[k] = static_cast<s16>(o.spin[k] + o.spinStep[k]);
    rotation[k] = static_cast<s16>(rotation[k] + (o.spin[k] >> 3));
  }
  for (u32 k = 0; k < 3; k++) {
    o.velocity[k] = static_cast<s16>(o.velocity[k] + o.acceleration[k]);
    v[k] = static_cast<s16>((o.velocity[k] * root.scale[k]) >> 12);
  }
  VECTOR w = {};
  ApplyMatrix(address_of(&root.worldMatrix), address_of(v), address_of(&w));
  const s32 moved[3] = {w.vx, w.vy, w.vz};
  for (u32 k = 0; k < 3; k++) root.translation[k] += (o.scale * moved[k]) >> 12;
}

// The ground handler's test: the root put back on the ground when it went below it.
bool reached_ground(BattleObject& o, ModelPart& root) {
  SVECTOR p = {static_cast<s16>(root.translation[0]), 0, static_cast<s16>(root.translation[2]), 0};
  s32 t = battle_find_scene_triangle_near(address_of(&p), o.groundTriangle,
                                          battle_scene::kObjectSearchDepth);
  o.groundTriangle = static_cast<s16>(t);
  if (t < 0) {
    t = battle_find_scene_triangle(address_of(&p));
    o.groundTriangle = static_cast<s16>(t);
  }
  s32 scratch[4] = {};
  battle_put_point_on_scene_triangle(address_of(&p), t, address_of(scratch));
  if (root.translation[1] <= p.vy) return false;
  root.translation[1] = p.vy;
  return true;
}

// The three handlers in order; a firing one is switched off and gives the run's start.
u32 run_handlers(BattleObject& o, ModelPart& root, s32 steps) {
  if (o.proximityHandler != 0) {
    const s32 d = battle_get_distance_to_position(address_of(&o));
    if (d <= static_cast<s16>(o.proximityRadius)) {
      const u32 at = o.proximityHandler;
      o.proximityHandler = 0;
      return at;
    }
  }
  if (o.groundHandler != 0 && reached_ground(o, root)) {
    const u32 at = o.groundHandler;
    o.groundHandler = 0;
    return at;
  }
  if (o.timerHandler != 0) {
    o.timerCount = static_cast<u16>(o.timerCount + steps);
    if (o.timerCount >= o.timerLength) {
      const u32 at = o.timerHandler;
      o.timerHandler = 0;
      return at;
    }
  }
  return o.scriptPc;
}

void run_script(u32 object, u32 pool, u32 done_flags, s32 steps, s32 catch_up, u32 outer);

// Past the nesting bound the start is refused, with one line in the debug log for the tree.
bool too_deep(u32 outer) {
  if (outer == 0) return false;
  const EffectRun& run = at<EffectRun>(outer);
  if (run.nesting < kMaxNesting) return false;
  EffectRun& tree = at<EffectRun>(run.tree);
  if (tree.refused == 0) qel_debug_break(kNestingRefusedBreak);
  tree.refused = 1;
  return true;
}

}  // namespace

void effect_script::start_nested(u32 object, u32 source, u32 pool, u32 script, u32 outer) {
  if (object == 0 || source == 0) return;
  BattleObject& o = folded<BattleObject>(object);
  const BattleObject& s = folded<BattleObject>(source);
  if (o.scriptDepth == 0) {
    if (too_deep(outer)) return;
    u32 pc = 0;
    if (script < kFirstExtraScript) {
      pc = folded<u32>(s.scripts + 4 * script);
    } else {
      // Without an extra file there is no table for scripts 80 and up, and past its count
      // there is no script: nothing starts.
      if (s.extraFile == 0) return;
      const u32 table = folded<u32>(s.extraFile + 4);
      const u32 entry = script - kExtraTableSkip;
      if (entry > folded<u32>(table)) return;
      pc = folded<u32>(table + 4 * entry);
    }
    o.scriptPc = pc;
    o.loopCount = 0;
    o.waitCount = 0;
    o.timerHandler = 0;
    o.groundHandler = 0;
    o.proximityHandler = 0;
    o.targetMask = static_cast<s16>(folded<u16>(battle::kSelectedSlotMask));
    o.extraFileStage = 0;
    run_script(object, pool, 0xFFFFFFFF, 1, 0, outer);
    return;
  }
  u32 level = kMaxDepth;
  if (o.scriptDepth < kMaxDepth) {
    o.scriptDepth = static_cast<u8>(o.scriptDepth + 1);
    level = o.scriptDepth;
  }
  o.requestObjects[level - 2] = s.index;
  o.requestScripts[level - 2] = static_cast<u8>(script);
}

namespace {

// One command more for the run's tree; false once the tree has executed its bound.
bool count_command(const EffectRun& run) {
  EffectRun& tree = at<EffectRun>(run.tree);
  if (tree.commands < kMaxRunCommands) {
    tree.commands += 1;
    return true;
  }
  if (tree.commands == kMaxRunCommands) qel_debug_break(kRunTooLongBreak);
  tree.commands = kMaxRunCommands + 1;
  return false;
}

void run_script(u32 object, u32 pool, u32 done_flags, s32 steps, s32 catch_up, u32 outer) {
  if (steps == 0) return;
  BattleObject& o = folded<BattleObject>(object);
  if (o.scriptPc == 0) return;
  heap_select_owner_tag(kOwnerTag, 0);
  ModelPart& root = part(o.hierarchy);
  for (s32 pass = 0; pass <= catch_up; pass++) {
    motion_step(o, root);
    qel_loop_poll();
  }
  EffectRun run = {};
  run.object = object;
  run.pool = pool;
  run.done_flags = done_flags;
  run.steps = steps;
  if (outer != 0) {
    const EffectRun& up = at<EffectRun>(outer);
    run.nesting = static_cast<u8>(up.nesting + 1);
    run.tree = up.tree;
  } else {
    run.tree = address_of(&run);
  }
  run.pc = run_handlers(o, root, steps);
  if (o.targetCode != 0) battle_place_object_at_target(object);
  run.menu_signal = 0;
  for (;;) {
    run.word = folded<u16>(run.pc);
    const u32 command = run.word & 0xFF;
    if (!count_command(run)) {
      run.end = kEndAt;
      run.next = run.pc;
    } else if (command == 0 || command > kLastCommand) {
      run.end = kEndAt;
      run.next = run.pc;
    } else {
      run.end = kEndAt;
      run.next = run.pc;
      battle_run_effect_command(address_of(&run), command);
    }
    qel_loop_poll();
    if (run.end == kContinue) {
      run.pc = run.next;
      continue;
    }
    if (run.end == kReturn) return;
    // The object may be gone or replaced: its record is read again.
    folded<BattleObject>(object).scriptPc = run.next;
    if (run.menu_signal != 0) {
      if (const u32 menu = folded<u32>(battle::kCurrentMenu)) folded<s32>(menu + kMenuSignals) += 1;
    }
    return;
  }
}

}  // namespace

extern "C" {

void battle_start_effect_script(u32 object, u32 source, u32 pool, u32 script) {
  start_nested(object, source, pool, script, 0);
}

void battle_run_effect_script(u32 object, u32 pool, u32 done_flags, s32 steps, s32 catch_up) {
  run_script(object, pool, done_flags, steps, catch_up, 0);
}

void battle_start_object_script(u32 index, u32 target_mask, u32 script) {
  folded<u16>(battle_objects::kSelectedObjectIndex) = static_cast<u16>(index);
  folded<u16>(battle::kSelectedSlotMask) = static_cast<u16>(target_mask);
  if (BattleObject* o = object_in_slot(index)) {
    o->notifyEventThread = 0;
    battle_start_effect_script(address_of(o), address_of(o), kEffectPool, script);
  }
}

void battle_start_object_script_on_own_stack(u32 index, u32 target_mask, u32 script) {
  const u32 stack = heap_alloc(kOwnStackBytes, heap::kFromTop);
  battle_start_object_script(index & 0xFFFF, target_mask & 0xFFFF, script);
  heap_free(stack);
}

void battle_start_slot_object_own_script(u32 index, u32 target_mask, u32 script) {
  const u16 saved_index = folded<u16>(battle_objects::kSelectedObjectIndex);
  const u16 saved_mask = folded<u16>(battle::kSelectedSlotMask);
  folded<u16>(battle_objects::kSelectedObjectIndex) = static_cast<u16>(index);
  folded<u16>(battle::kSelectedSlotMask) = static_cast<u16>(target_mask);
  if (BattleObject* o = object_in_slot(index)) {
    o->notifyEventThread = 0;
    if (battle_get_first_selected_slot() != index) {
      battle_start_effect_script(address_of(o), address_of(o), kEffectPool, script);
    }
  }
  folded<u16>(battle_objects::kSelectedObjectIndex) = saved_index;
  folded<u16>(battle::kSelectedSlotMask) = saved_mask;
}

u32 battle_resolve_target_code(u32 object, u32 code, u32 mask_out) {
  const BattleObject& o = folded<BattleObject>(object);
  u32 index = code & 0xFF;
  switch (code & 0xFF) {
    case kCodeSecondChild:
      index = static_cast<u8>(14 + 2 * o.index);
      break;
    case kCodeFirstChild:
      index = static_cast<u8>(13 + 2 * o.index);
      break;
    case kCodeSelf:
    case kCodeSelfRestart:
      index = o.index;
      break;
    case kCodeStage:
      index = kStageIndex;
      break;
    case kCodeNone:
      index = kCodeNone;
      break;
    case kCodeSource:
      index = o.sourceIndex;
      break;
    case kCodeSelected:
      index = folded<u8>(battle_objects::kSelectedObjectIndex);
      break;
    case kCodeFirstSelected:
      index = battle_get_first_selected_slot();
      break;
  }
  folded<u16>(mask_out) = static_cast<u16>(1u << (index % 32));
  return index;
}

void battle_mark_event_thread_effect_done(u32 thread) {
  const u32 states = folded<u32>(battle::kStateOfEventScript);
  folded<u8>(states + battle::kEventThreadBytes * thread + kNotifyDone) = 1;
}
}
