// The arena rounds test module's entry: the bout update and the outcome, the round reset and the
// mode task's round start, the brain's routines one by one, the practice step, and the
// harness's frame (the bout update, then the view through the rig).
#include "arena/actor.h"
#include "arena/bout.h"
#include "arena/brain.h"
#include "arena/camera.h"
#include "arena/fighting.h"
#include "arena/scene.h"
#include "arena_rounds_ids.h"
#include "runtime/memory.h"
#include "system/system.h"
#include "tests/arena/fighting/arena_fighting_ids.h"

using namespace arena_rounds_test;

// Runs one game routine per call, picked by an entry number, on the actors, brains and bout state
// already lying in game memory. Operands come from the argument words the host writes before the
// call; a routine with a result hands it back as a u32, and the rest return 0. A number the switch
// does not know goes on to arena_rounds_more_entries, so a linked module can add entries by
// defining that function over its weak double. The view declared here is replaced at link time in
// the same way.
extern "C" void arena_view_draw_arena(u32 rig);
// Entries a module adds over these (the benchmark's over the real view).
extern "C" u32 arena_rounds_more_entries(u32 entry);

// The host reaches these fields by plain offsets into the module's memory, so a field that moved
// in the struct alone would have the tests read and write its neighbours unnoticed; here it stops
// the build.
static_assert(__builtin_offsetof(arena::Brain, owner) == brain::owner);
static_assert(__builtin_offsetof(arena::Brain, timer) == brain::timer);
static_assert(__builtin_offsetof(arena::Brain, unk6) == brain::unk6);
static_assert(__builtin_offsetof(arena::Brain, unk7) == brain::unk7);
static_assert(__builtin_offsetof(arena::Brain, mode) == brain::mode);
static_assert(__builtin_offsetof(arena::Brain, unk9) == brain::unk9);
static_assert(__builtin_offsetof(arena::Brain, unkA) == brain::unkA);
static_assert(__builtin_offsetof(arena::Brain, unkC) == brain::unkC);
static_assert(__builtin_offsetof(arena::Brain, unkE) == brain::unkE);
static_assert(__builtin_offsetof(arena::Brain, unkF) == brain::unkF);
static_assert(__builtin_offsetof(arena::Brain, unk10) == brain::unk10);
static_assert(__builtin_offsetof(arena::Brain, unk14) == brain::unk14);
static_assert(__builtin_offsetof(arena::Brain, unk18) == brain::unk18);
static_assert(__builtin_offsetof(arena::Brain, unk1C) == brain::unk1C);
static_assert(__builtin_offsetof(arena::Brain, unk20) == brain::unk20);
static_assert(__builtin_offsetof(arena::Brain, unk24) == brain::unk24);
static_assert(__builtin_offsetof(arena::Brain, unk28) == brain::unk28);
static_assert(__builtin_offsetof(arena::Brain, unk2C) == brain::unk2C);
static_assert(__builtin_offsetof(arena::Brain, unk30) == brain::unk30);
static_assert(__builtin_offsetof(arena::Actor, unk4F) == actor_more::unk4F);
static_assert(__builtin_offsetof(arena::Actor, unkF2) == actor_more::unkF2);
static_assert(__builtin_offsetof(arena::Actor, unkF4) == actor_more::unkF4);
static_assert(__builtin_offsetof(arena::Actor, unkA8) == actor_more::unkA8);
static_assert(__builtin_offsetof(arena::Actor, unk90B) == actor_more::unk90B);
static_assert(__builtin_offsetof(arena::Actor, move_count) == actor_more::move_count);
static_assert(__builtin_offsetof(arena::Actor, unk998) == actor_more::unk998);
static_assert(__builtin_offsetof(arena::Actor, unk99A) == actor_more::unk99A);
// The host's offset is named ring while the struct's field is unk9CC; both are 0x9CC.
static_assert(__builtin_offsetof(arena::Actor, unk9CC) == actor_more::ring);
static_assert(__builtin_offsetof(arena::Actor, unk15D8) == actor_more::unk15D8);
static_assert(__builtin_offsetof(arena::Actor, unk15F6) == actor_more::unk15F6);
static_assert(__builtin_offsetof(arena::Actor, unk15F8) == actor_more::unk15F8);
static_assert(__builtin_offsetof(arena::Actor, brain) == actor_more::brain);
static_assert(__builtin_offsetof(arena::Actor, backdrop) == actor_more::backdrop);
// The host writes the states and the pad doubles read them at this stride: state 3 starts at
// kPadStates + 8 + 8 * 3, which is 0x80040020.
static_assert(sizeof(PadState) == kPadStateBytes);

namespace {
// Argument words lie 4 bytes apart, so arg(2) reads kArgs + 8.
u32 arg(u32 k) { return at<u32>(arena_fighting_test::kArgs + 4 * k); }
// Same bits read as signed: 0xFFFFFC00 becomes -1024.
s32 sarg(u32 k) { return static_cast<s32>(arg(k)); }

constexpr u32 kFirst = arena::kFirstActor, kSecond = arena::kSecondActor;

// The mode task's round start as far as the bout needs it.
void round_start() {
  at<arena::Actor>(kFirst).unkCC = 1024;
  at<arena::Actor>(kSecond).unkCC = -1024;
  arena_actor_reset_for_round(kFirst);
  arena_actor_reset_for_round(kSecond);
  // Placed after the resets, so these positions stand whatever the resets leave in pos. Both share
  // y and z and are 16512 - 16000 = 512 apart on x.
  VECTOR& a = at<arena::Actor>(kFirst).pos;
  VECTOR& b = at<arena::Actor>(kSecond).pos;
  a.vx = 16000, a.vy = 0, a.vz = 16256;
  b.vx = 16512, b.vy = 0, b.vz = 16256;
}

// The update runs first, so that the camera and the view work from the state this frame leaves.
void harness_frame() {
  arena_bout_update();
  // The fixture's SetUp clears the memory holding this word, so it is 0 until kHarnessStart stores
  // a rig. With 0 the camera steps are skipped, yet the view is still called.
  const u32 rig = at<u32>(kHarnessRig);
  if (rig != 0) {
    arena_camera_frame_actors_for_bout();
    arena_node_aim_rig_camera(rig);
  }
  arena_view_draw_arena(rig);
}
}  // namespace

// The attribute exports the function from the WebAssembly module under this exact name, by which
// the host finds it. The three unnamed parameters are ignored.
extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32, u32, u32) {
  switch (entry) {
    case arena_fighting_test::kNothing:
      return 0;
    case kHeapInit:
      heap_init();
      return 0;
    case kHeapAlloc:
      return heap_alloc(arg(0), sarg(1));
    case kSetUpFighter:
      arena_actor_init_from_model_file(arg(0), arg(1), arg(2));
      return 0;
    case arena_fighting_test::kFixedTables:
      arena_install_fixed_tables();
      return 0;
    case kBoutUpdate:
      arena_bout_update();
      return 0;
    case kRecordOutcome:
      arena_bout_record_outcome(sarg(0));
      return 0;
    case kResetForRound:
      arena_actor_reset_for_round(arg(0));
      return 0;
    // Touches only the two actors; the fixture's round_start sets the countdown to 90 and clears
    // the bout's flags after this call.
    case kRoundStart:
      round_start();
      return 0;
    case kBrainUpdate:
      arena_brain_update(arg(0));
      return 0;
    case kEnterIdle:
      arena_brain_enter_idle_mode(arg(0));
      return 0;
    case kEnterAttack:
      arena_brain_enter_attack_mode(arg(0));
      return 0;
    case kEnterDistance:
      arena_brain_enter_distance_mode(arg(0));
      return 0;
    case kEnterApproach:
      arena_brain_enter_approach_mode(arg(0));
      return 0;
    case kRoll:
      // Takes the brain's address, not the actor's, as do the two command entries below; entries
      // that need both take the actor first.
      arena_brain_roll_choices(arg(0));
      return 0;
    case kAttackStep:
      arena_brain_take_attack_step(arg(0), arg(1));
      return 0;
    case kSteer:
      arena_brain_steer(arg(0), sarg(1), sarg(2));
      return 0;
    case kHpAbove:
      // The cast keeps the bits, so a negative result reaches the host as a large u32 and must be
      // read back as signed.
      return static_cast<u32>(arena_brain_is_hp_above_fraction(arg(0), sarg(1)));
    case kCheckCharge:
      return static_cast<u32>(arena_brain_check_special_charge(arg(0), sarg(1)));
    case kCompareCharge:
      return static_cast<u32>(arena_brain_compare_charge(arg(0)));
    case kFarQuadrant:
      return static_cast<u32>(arena_brain_is_in_far_quadrant(arg(0)));
    case kDecideAttack:
      return static_cast<u32>(arena_brain_decide_attack(arg(0)));
    case kDecideCloseIn:
      return static_cast<u32>(arena_brain_decide_close_in(arg(0), sarg(1)));
    case kRetreat:
      return static_cast<u32>(arena_brain_apply_retreat_rule(arg(0), arg(1)));
    case kReactWithGuard:
      arena_brain_react_with_guard(arg(0), arg(1));
      return 0;
    case kChooseAttack:
      return static_cast<u32>(arena_brain_choose_attack(arg(0), arg(1)));
    case kJumpAttack:
      arena_brain_jump_attack(arg(0));
      return 0;
    case kRandomAttacks:
      arena_brain_queue_random_attacks(arg(0));
      return 0;
    case kUseSpecial:
      arena_brain_use_special_move(arg(0), arg(1));
      return 0;
    case kCommandRandomAttacks:
      arena_brain_command_random_attacks(arg(0), sarg(1));
      return 0;
    case kCommandBattle:
      arena_brain_command_battle(arg(0), sarg(1));
      return 0;
    case kPracticeStep:
      arena_brain_run_practice_command();
      return 0;
    case kHarnessStart:
      at<u32>(kHarnessRig) = arena_node_alloc_light_rig(0);
      return 0;
    case kHarnessFrame:
      harness_frame();
      return 0;
    case kHarnessFrames:
      // Nothing clears the logs between these frames. With the view's double logging one record a
      // frame, a run of 600 fills the bout's log, which drops whatever comes after its 500th
      // record.
      for (u32 n = arg(0); n > 0; --n) harness_frame();
      return 0;
  }
  // Reached only when no case matched, as each case returns; the weak double answers 0xFFFFFFFF.
  return arena_rounds_more_entries(entry);
}
