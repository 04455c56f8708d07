// The battle frame test module's entries, each from the argument block: the frame and its
// waits, the masks and random numbers, the stage's steps and pulses, the frame utilities, the
// tick, the input reader, the turn timers and the attribute access, a battle of many ticks with
// the turns a turn logic would take, the records' layouts and addresses as the game program
// declares them; and the module's own boot, which loops on battle frames as the battle mode does.
#include "battle/battle.h"
#include "battle/resolve/resolve.h"
#include "battle/turn/turn.h"
#include "battle_frame_ids.h"
#include "runtime/cells.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/gpu.h"

using namespace battle_frame_test;

namespace {

u32 arg(u32 i) { return at<u32>(kArgs + 4 * i); }
s32 sarg(u32 i) { return static_cast<s32>(arg(i)); }
void result(u32 i, u32 value) { at<u32>(kResults + 4 * i) = value; }

void layout() {
  const u32 rows[] = {
#define BATTLE_SIZE(record, bytes) sizeof(record),
#define BATTLE_FIELD(record, member, offset) __builtin_offsetof(record, member),
#define BATTLE_ALIAS(record, member, offset) __builtin_offsetof(record, member),
#include "tests/battle/shared/battle_layout_rows.h"
#undef BATTLE_SIZE
#undef BATTLE_FIELD
#undef BATTLE_ALIAS
  };
  static_assert(sizeof(rows) / 4 <= kResultWords);
  for (u32 k = 0; k < sizeof(rows) / 4; ++k) result(k, rows[k]);
}

// The battle's ticks frame by frame, as the battle frame runs them; after each frame an
// attribute may change, and the next slot takes its turn when it is due: its timer computed
// afresh into both rows, as the turn logic does.
void run_battle() {
  const u32 ticks = at<u32>(kBattleScript);
  u32& logged = at<u32>(kTurnLog);
  logged = 0;
  battle_reset_turn_timers(kFlagArray);
  battle_update_alive_mask();
  TurnQueue& q = battle::turn_queue();
  u32 done = 0;
  for (u32 frame = 0; done < ticks && frame < kBattleStepCapacity; ++frame) {
    const BattleFrameStep& step =
        at<BattleFrameStep>(kBattleSteps + sizeof(BattleFrameStep) * frame);
    const u32 left = ticks - done - 1;
    const u32 catch_up = step.catch_up < left ? step.catch_up : left;
    battle_tick_frame(0);
    for (u32 k = 0; k < catch_up; ++k) battle_tick_frame(1);
    done += 1 + catch_up;
    if (step.kind == 1) battle_access_combatant_attr16(step.slot, step.attribute, step.value, 0);
    if (step.kind == 2) {
      battle_access_combatant_attr8(step.slot, step.attribute, static_cast<u8>(step.value), 0);
    }
    const u8 next = battle_find_next_turn_slot(step.skip);
    if (next < battle::kSlotCount && q.ready[next] == 1) {
      battle::area().work.commandIndex = step.command;
      const u8 timer = battle_compute_turn_timer(next);
      q.timers[0][next] = timer;
      q.timers[1][next] = timer;
      q.ready[next] = 0;
      if (logged < kTurnLogCapacity) {
        const u32 entry = kTurnLog + 4 + 4 * logged;
        at<u16>(entry) = static_cast<u16>(frame);
        at<u8>(entry + 2) = next;
        at<u8>(entry + 3) = timer;
      }
      logged += 1;
    }
    battle_update_alive_mask();
  }
}

void addresses() {
  using namespace battle;
  const u32 slots = area_field(__builtin_offsetof(BattleArea, slots));
  const u32 values[kAddressCount] = {
      kGraphics,
      kTargetCandidateMask,
      kTargetCursorSlot,
      kTargetCandidates,
      kCameraMatrix,
      area_field(__builtin_offsetof(BattleArea, sprites)),
      slots,
      sizeof(BattleSlot),
      __builtin_offsetof(BattleSlot, x),
      __builtin_offsetof(BattleSlot, z),
      kTurnState,
      kUi,
      kFrameMode,
      kArea,
      kWork,
      sizeof(Combatant),
      kTurnsActive,
      area_field(__builtin_offsetof(BattleArea, current)),
      area_field(__builtin_offsetof(BattleArea, ot)),
      area_field(__builtin_offsetof(BattleArea, buffers)),
      kFrameTicks,
      kCamera,
  };
  for (u32 k = 0; k < kAddressCount; ++k) result(k, values[k]);
}

}  // namespace

extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32, u32, u32) {
  switch (entry) {
    case kRunFrame:
      battle_run_frame();
      return 0;
    case kWaitFrame:
      battle_wait_frame();
      return 0;
    case kWaitForDisc:
      battle_wait_for_disc();
      return 0;
    case kCdWaitForReads:
      battle_cd_wait_for_reads();
      return 0;
    case kCountActiveTasks:
      return static_cast<u32>(battle_count_active_tasks());
    case kFreeAfterDrawsync:
      battle_free_after_drawsync(arg(0));
      return 0;
    case kSlotBit:
      return battle_get_slot_bit(static_cast<u8>(arg(0)));
    case kOtherSlotBits:
      return battle_get_other_slot_bits(static_cast<u8>(arg(0)));
    case kSlotInMask:
      return battle_is_slot_in_mask(static_cast<u16>(arg(0)), arg(1));
    case kFlagBit:
      return battle_get_flag_bit(static_cast<u8>(arg(0)));
    case kFlagInMask:
      return battle_is_flag_in_mask(static_cast<u16>(arg(0)), arg(1));
    case kRandomRange:
      return battle_random_range(sarg(0));
    case kStageSteps:
      return static_cast<u32>(battle_count_stage_steps());
    case kStagePulses:
      return battle_update_stage_pulses(sarg(0));
    case kAddPrims:
      battle_add_prims_to_ot(arg(0), sarg(1), sarg(2));
      return 0;
    case kScaledCapped:
      return battle_add_scaled_capped(sarg(0), arg(1));
    case kAnimationEventRuns:
      return battle_can_animation_event_run_for_slot(arg(0), static_cast<u8>(arg(1)));
    case kLayout:
      layout();
      return 0;
    case kAddresses:
      addresses();
      return 0;
    case kFrames:
      for (u32 k = 0; k < arg(0); ++k) battle_run_frame();
      return 0;
    case kTick:
      battle_tick_frame(static_cast<u8>(arg(0)));
      return 0;
    case kReadInput:
      battle_read_input();
      return 0;
    case kStepClutCycle:
      battle_step_clut_cycle();
      return 0;
    case kComputeTurnTimer:
      return battle_compute_turn_timer(static_cast<u8>(arg(0)));
    case kResetTurnTimers:
      battle_reset_turn_timers(arg(0));
      return 0;
    case kFindNextTurnSlot:
      return battle_find_next_turn_slot(static_cast<u8>(arg(0)));
    case kFindFirstSlotInMask:
      return battle_find_first_slot_in_mask(static_cast<u16>(arg(0)));
    case kUpdateAliveMask:
      battle_update_alive_mask();
      return 0;
    case kAttribute16:
      return battle_access_combatant_attr16(static_cast<u8>(arg(0)), static_cast<u8>(arg(1)),
                                            static_cast<u16>(arg(2)), arg(3));
    case kAttribute8:
      return battle_access_combatant_attr8(static_cast<u8>(arg(0)), static_cast<u8>(arg(1)),
                                           static_cast<u8>(arg(2)), arg(3));
    case kRunBattle:
      run_battle();
      return 0;
    case kChooseTarget:
      return battle_choose_target(static_cast<u16>(arg(0)), static_cast<u8>(arg(1)), arg(2));
    case kKnockDown:
      return static_cast<u32>(battle_knock_down_slots());
  }
  return 0xFFFFFFFF;
}

// The module's own boot, as the runtime enters it: interrupts open and the display on, then
// battle frames until the game stops.
extern "C" {
__attribute__((export_name("qel_run"))) void qel_run(u32, u32) {
  qel_intr_mask() = 0xFFFFFFFF;
  SetDispMask(1);
  for (;;) battle_wait_frame();
}
}
