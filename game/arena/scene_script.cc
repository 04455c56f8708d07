// The scene-script interpreter and the routines that start scripts and scenes. A frame runs
// commands until one waits; commands that count frames share one timer, which starting a
// script clears. The fighter commands act on the scene fighter, which stays chosen across
// scripts until a script picks the other.
#include "arena/scene_script.h"

#include "arena/actor.h"
#include "arena/bout.h"
#include "arena/brain.h"
#include "arena/camera.h"
#include "arena/effects.h"
#include "arena/fighting.h"
#include "arena/menus.h"
#include "arena/motion.h"
#include "arena/scene.h"
#include "arena/stage.h"
#include "arena/task.h"
#include "dialogue/dialogue.h"
#include "hooks/hooks.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "sound/sound.h"
#include "system/geometry.h"
#include "system/pad.h"

using namespace arena;

namespace {

// Interprets byte scripts that puppeteer the two fighters, the camera, the message window and a
// screen marker. Entering a scene looks up its script, resets health and marker, and points the
// program counter at the first command. The per-frame runner then decodes an opcode with its
// operands, hands them to one dispatcher, and moves on only when that reports Next. Progress lives
// in globals such as the counter, the shared timer and the chosen fighter, so a script must be
// started before the runner is called, and a waiting command must be able to run again from its
// top on the next frame.
constexpr s32 kDrive = 240, kDriveFast = 255;
constexpr s32 kCloseEnough = 255, kBackOffUntil = 1025, kClearAt = 2048;
constexpr s32 kCircleLeft = -1024, kCircleRight = 1024, kAway = 2048;
constexpr s32 kCameraLiftLimit = 1536, kCameraHeight = -768;
constexpr s32 kMarkerHomeX = 160, kMarkerHomeY = 109;
constexpr s32 kMenuSound = 55;
constexpr s16 kMenuWindowY = 180, kMenuWindowLines = 2, kLessonWindowY = 154,
              kLessonWindowLines = 4;
constexpr u32 kChoiceTitleText = 66;
constexpr u8 kChoiceWindowSpeed = 30;
constexpr s32 kFirstBehindMessage = 67, kFirstAheadMessage = 68;
constexpr u32 kMenuMusicStop = 0, kSettleFirst = 1, kSettleSecond = 2, kLiftCamera = 3;
constexpr s32 kSettleMoves = 20, kRiseAbove = 64;
// Releasing guard clears flag bits 3 to 5 along with the held bit, while raising it sets the held
// bit alone.
constexpr u32 kGuardBits = kActorGuardHeld | 7u << 3;
constexpr u32 kFloorKindBits = kFloorKindMask << kActorFloorKindShift;

Actor& actor_at(u32 address) { return folded<Actor>(address); }
Actor& first() { return at<Actor>(kFirstActor); }
Actor& second() { return at<Actor>(kSecondActor); }
s32& global(u32 address) { return at<s32>(address); }
u32& pc() { return at<u32>(kScriptPc); }
s32& timer() { return at<s32>(kSceneWaitTimer); }

// Wrapping arithmetic: positions and operands come from the disc.
s32 plus(s32 a, s32 b) { return static_cast<s32>(static_cast<u32>(a) + static_cast<u32>(b)); }
s32 minus(s32 a, s32 b) { return static_cast<s32>(static_cast<u32>(a) - static_cast<u32>(b)); }
s32 times(s32 a, s32 b) { return static_cast<s32>(static_cast<u32>(a) * static_cast<u32>(b)); }

// The count must match what run_command reads. An opcode left out here gets no operands, so its
// operand byte would be run as the next command.
u32 operand_count(u8 op) {
  switch (op) {
    case kOpWait:
    case kOpCircleLeft:
    case kOpCircleRight:
    case kOpMessage:
    case kOpDashCircle:
    case kOpStage:
    case kOpViewMode:
    case kOpEffectPhase:
    case kOpFullHealth:
    case kOpLastHealth:
    case kOpCharge:
    case kOpChargeHold:
    case kOpMovePair:
    case kOpGuard:
      return 1;
    case kOpMarker:
      return 2;
    default:
      return 0;
  }
}

// The push lasts one frame, because arena_scene_run_script zeroes the chosen fighter's state
// before it runs commands; a command that keeps moving calls this again on each waiting frame.
// Headings are relative to the opponent: 0 closes in and 2048, half a turn, backs off.
void drive(Actor& f, s32 heading, s32 magnitude = kDrive) {
  f.state = magnitude;
  f.target_angle = heading;
  f.unkCE = 0;
}

// A counted command's step: true when the count has just run out and the script goes on.
bool count_down(u8 n) {
  // The call that finds the timer at 0 only loads it, so n = 3 waits on three frames and finishes
  // on the fourth. With n = 0 the load leaves 0 and the command keeps waiting.
  if (timer() == 0) {
    timer() = n;
    return false;
  }
  return --timer() == 0;
}

// Health in 256ths of the maximum, so fighters with different maximums can be compared: 50 of 200
// gives 64.
s32 health_share(const Actor& a) { return qel_mips_div(a.hp * 256, a.max_hp); }

void stage_command(u8 s) {
  switch (s) {
    case kMenuMusicStop:
      sound_stop_seq(static_cast<u32>(global(kMusicSeq)));
      sound_stop_all_effects();
      break;
    case kSettleFirst:
      arena_scene_settle_actor_on_floor(kFirstActor);
      // Message 67 is chosen when the second fighter's share is the smaller; equal shares give 68.
      global(kSceneMessageNumber) =
          health_share(second()) < health_share(first()) ? kFirstBehindMessage : kFirstAheadMessage;
      break;
    case kSettleSecond:
      arena_scene_settle_actor_on_floor(kSecondActor);
      break;
    case kLiftCamera: {
      const s32 d = global(kBoutPairFlatDistance);
      // Up is negative y, so the distance is negated: 1000 apart gives -1000, while 2000 is capped
      // to -1536.
      at<VECTOR>(kCameraPosition).vy = minus(0, d < kCameraLiftLimit ? d : kCameraLiftLimit);
      break;
    }
    default:
      break;
  }
}

// Shifts both fighters and the camera by one offset, which keeps their spacing while the pair's
// midpoint lands on spot p. Fighters at x 100 and 300 sent to a spot at 1000 end at 900 and 1100.
// A p of 4 or more has no spot: nothing moves sideways, but the heights are still reset and the
// ground effects cleared.
void move_pair(u8 p) {
  VECTOR& a = first().pos;
  VECTOR& b = second().pos;
  const s32 mx = qel_mips_div(plus(a.vx, b.vx), 2);
  const s32 mz = qel_mips_div(plus(a.vz, b.vz), 2);
  const bool spot = p < 4;
  const s32 dx = spot ? minus(at<s32>(kSceneSpotX + 4 * p), mx) : 0;
  const s32 dz = spot ? minus(at<s32>(kSceneSpotZ + 4 * p), mz) : 0;
  VECTOR* const pair[] = {&a, &b};
  for (VECTOR* v : pair) {
    v->vx = plus(v->vx, dx);
    v->vz = plus(v->vz, dz);
    v->vy = 0;
  }
  VECTOR& camera = at<VECTOR>(kCameraPosition);
  camera.vx = plus(camera.vx, dx);
  camera.vz = plus(camera.vz, dz);
  camera.vy = kCameraHeight;
  arena_effect_clear_ground_effects();
}

Actor& health_target(Actor& f, u8 w) { return w == 0 ? f : actor_at(f.opponent); }

enum class Step { Next, Wait };

// Carries out the command at the script's position; Next moves past it.
Step run_command(u8 op, u8 a, u8 b) {
  // Looked up afresh for each command, so a switch of fighter takes effect from the next command,
  // even within the same frame.
  Actor& f = actor_at(at<u32>(kSceneActor));
  const u32 actor = at<u32>(kSceneActor);
  const s32 distance = global(kBoutPairFlatDistance);
  switch (op) {
    case kOpWait:
      return count_down(a) ? Step::Next : Step::Wait;
    case kOpFirstFighter:
      at<u32>(kSceneActor) = kFirstActor;
      return Step::Next;
    case kOpSecondFighter:
      at<u32>(kSceneActor) = kSecondActor;
      return Step::Next;
    case kOpClearInputs:
      arena_actor_clear_inputs(actor);
      return Step::Next;
    case kOpAttack:
      arena_actor_queue_input(actor, 1);
      return Step::Next;
    case kOpOtherAttack:
      arena_actor_queue_input(actor, 2);
      return Step::Next;
    case kOpJump:
      arena_actor_queue_input(actor, 4);
      return Step::Next;
    case kOpSpecial:
      arena_actor_queue_input(actor, 3);
      return Step::Next;
    case kOpBackDash:
    case kOpBackDashToo:
      arena_actor_queue_input(actor, 5);
      return Step::Next;
    case kOpCloseIn:
      if (distance <= kCloseEnough) return Step::Next;
      drive(f, 0);
      return Step::Wait;
    case kOpBackOff:
      if (distance >= kBackOffUntil) return Step::Next;
      drive(f, kAway);
      return Step::Wait;
    case kOpGetClear:
      // This test comes before the distance, so a fighter in the far quadrant is driven out of it
      // even when the pair is already more than 2048 apart.
      if (arena_brain_is_in_far_quadrant(actor) != 0) {
        const s32 bearing =
            ratan2(minus(f.pos.vx, kStageCentre), minus(f.pos.vz, kStageCentre)) & 4095;
        // 3072 and 2048 are directions on the stage; subtracting the pair's heading turns them
        // into the opponent-relative angle that drive takes.
        drive(f, minus(bearing < 513 ? 3072 : 2048, global(kBoutPairHeading)), kDriveFast);
        return Step::Wait;
      }
      if (distance > kClearAt) return Step::Next;
      drive(f, kAway);
      return Step::Wait;
    case kOpCircleLeft:
    case kOpCircleRight:
    case kOpDashCircle:
      // The count is tested first, so the finishing frame gives no push. A dash circle turns left
      // and also sets the dash flag, which stays set afterwards until a script start clears it.
      if (count_down(a)) return Step::Next;
      drive(f, op == kOpCircleRight ? kCircleRight : kCircleLeft);
      if (op == kOpDashCircle) f.flags |= kActorDashHeld;
      return Step::Wait;
    case kOpMessage:
      global(kSceneMessageNumber) = a;
      return Step::Next;
    case kOpEndWindowWait:
      window_end_wait(kSceneMessageWindow);
      return Step::Next;
    case kOpMarker:
      // Doubling lets one byte reach across the screen in steps of 2: 80 gives 160. Only the
      // target changes here, not the marker's present position.
      global(kMarkerTargetX) = 2 * a;
      global(kMarkerTargetY) = b;
      at<u8>(kMarkerShown) = 1;
      return Step::Next;
    case kOpStage:
      stage_command(a);
      return Step::Next;
    case kOpViewMode:
      global(kCameraViewMode) = a;
      return Step::Next;
    case kOpEffectPhase:
      global(kSceneEffectPhase) = a;
      return Step::Next;
    case kOpConfirm: {
      const u8 waiting = window_get_wait_state(kSceneMessageWindow);
      if (waiting == 0 || (at<u16>(pad::kPort0Pressed) & kPadRightFace) == 0) return Step::Wait;
      window_end_wait(kSceneMessageWindow);
      // Wait state 1 lets the script go on. In any other nonzero state the press only ends that
      // wait, and the script stays here for another.
      return waiting == 1 ? Step::Next : Step::Wait;
    }
    case kOpConfirmPage: {
      const u8 waiting = window_get_wait_state(kSceneMessageWindow);
      if ((waiting == 2 || waiting == 3) && (at<u16>(pad::kPort0Pressed) & kPadRightFace) != 0) {
        window_end_wait(kSceneMessageWindow);
        // The counter is stepped here and Wait returned, so the next command first runs on the
        // following frame and cannot react to this same press.
        pc() += 1;
      }
      return Step::Wait;
    }
    case kOpHideMarker:
      // Position and target are set together, leaving no gap between them when the marker is next
      // shown.
      global(kMarkerTargetX) = global(kMarkerX) = kMarkerHomeX;
      global(kMarkerTargetY) = global(kMarkerY) = kMarkerHomeY;
      at<u8>(kMarkerShown) = 0;
      return Step::Next;
    case kOpFullHealth: {
      Actor& g = health_target(f, a);
      g.hp = g.max_hp;
      return Step::Next;
    }
    case kOpLastHealth:
      health_target(f, a).hp = 1;
      return Step::Next;
    case kOpLeave:
      arena_mode_set_state(kStateLeave);
      window_close(kChoiceWindow);
      return Step::Next;
    case kOpCharge:
      f.charge = static_cast<s16>(a * 16);
      return Step::Next;
    case kOpChargeHold:
      at<s16>(kSceneChargeHold) = static_cast<s16>(a * 16);
      return Step::Next;
    case kOpMovePair:
      move_pair(a);
      return Step::Next;
    case kOpGuard:
      if (a != 0) {
        f.flags |= kActorGuardHeld;
      } else {
        f.flags &= ~kGuardBits;
      }
      return Step::Next;
    default:
      // 16 and 17 mean nothing: the script stays on them.
      return Step::Wait;
  }
}

// 0 ends a script; past the last command nothing is known either.
bool ends_script(u8 op) { return op == kOpEnd || op > kOpLast; }

}  // namespace

extern "C" {

// The timer must be cleared because a count left by an interrupted script would be taken over by
// the new script's first counted command. The chosen fighter and the charge hold are left as they
// were.
void arena_scene_start_script(u32 script) {
  pc() = script;
  first().state = 0;
  second().state = 0;
  timer() = 0;
  first().flags &= ~kActorDashHeld;
  second().flags &= ~kActorDashHeld;
}

// The scene must lie in 0 to 9, the entries of the script table. Scene 0 opens the choice list and
// uses a shorter, lower message window than the lessons do.
void arena_scene_enter(s32 scene) {
  at<u8>(kChoiceOpen) = scene == kMenuScene ? 1 : 0;
  Window& w = at<Window>(kSceneMessageWindow);
  if (scene == kMenuScene) {
    arena_sound_play_effect(kMenuSound);
    w.screen_y = kMenuWindowY;
    w.lines = kMenuWindowLines;
  } else {
    w.screen_y = kLessonWindowY;
    w.lines = kLessonWindowLines;
  }
  arena_scene_start_script(at<u32>(kSceneScripts + 4 * static_cast<u32>(scene)));
  global(kMarkerTargetX) = global(kMarkerX) = kMarkerHomeX;
  global(kMarkerTargetY) = global(kMarkerY) = kMarkerHomeY;
  // Zero switches the hold off, so a charge floor set in the previous scene does not carry over.
  at<s16>(kSceneChargeHold) = 0;
  first().hp = first().max_hp;
  second().hp = second().max_hp;
}

// Both sides are taken from the computer, since the script drives the fighters. Entering the
// opening scene comes last and sets up the message window, marker and health.
void arena_scene_start_tutorial() {
  ArenaSettings& s = at<ArenaSettings>(kSettings);
  s.computer_first = s.computer_second = 0;
  arena_mode_set_state(kStateTutorial);
  global(kMatchKind) = kMatchTutorial;
  at<u8>(kBoutRubberBand) = 0;
  window_open(kChoiceWindow, 320, 112, 162, 42, 28, 8);
  window_queue_message(kChoiceWindow,
                       text_get_resource_entry(at<u32>(kCaptionTexts), kChoiceTitleText));
  at<Window>(kChoiceWindow).speed = kChoiceWindowSpeed;
  arena_scene_start_script(kTutorialOpening);
  at<s8>(kChoiceCursor) = 0;
  global(kCameraViewMode) = 0;
  global(kSceneEffectPhase) = 0;
  arena_scene_enter(kOpeningScene);
}

void arena_scene_run_script() {
  actor_at(at<u32>(kSceneActor)).state = 0;
  s16& hold = at<s16>(kSceneChargeHold);
  if (hold != 0) {
    Actor& f = actor_at(at<u32>(kSceneActor));
    // The hold is a floor that only rises: with a hold of 160, a charge of 100 is lifted to 160,
    // while a charge of 200 raises the hold to 200.
    const s16 c = f.charge > hold ? f.charge : hold;
    f.charge = c;
    hold = c;
  }
  for (;;) {
    const u32 at_pc = pc();
    const u8 op = folded<u8>(at_pc);
    // The counter is not moved, so a finished script stays finished on later frames until another
    // is started.
    if (ends_script(op)) return;
    const u32 operands = operand_count(op);
    const u8 a = operands > 0 ? folded<u8>(at_pc + 1) : 0;
    const u8 b = operands > 1 ? folded<u8>(at_pc + 2) : 0;
    if (run_command(op, a, b) == Step::Wait) return;
    // Steps over the opcode and its operands: a marker command at 100 continues at 103. A waiting
    // command returns before this, so it is decoded again next frame.
    pc() = at_pc + 1 + operands;
    qel_loop_poll();
  }
}

// Walks the fighter away from nearby rises: it probes eight directions, steps opposite to the
// highest rise found, and repeats until none is left or the move limit is reached.
void arena_scene_settle_actor_on_floor(u32 actor) {
  Actor& a = actor_at(actor);
  const u32 pos = actor + __builtin_offsetof(Actor, pos);
  for (s32 moves = 0;;) {
    a.pos.vy = arena_stage_get_ground_height(pos, 1);
    s32 best = a.pos.vy;
    s32 found = -1;
    for (u32 i = 0; i < kFloorStepCount; i++) {
      const FloorStep& step = at<FloorStep>(kSceneFloorSteps + sizeof(FloorStep) * i);
      VECTOR probe = a.pos;
      probe.vx = plus(probe.vx, times(kFloorStepScale, step.x));
      probe.vz = plus(probe.vz, times(kFloorStepScale, step.z));
      const s32 h = arena_stage_get_ground_height(address_of(&probe), 1);
      // Smaller heights are higher, and each new find must beat the best so far by more than 64.
      // From ground at -100, a probe of -150 is ignored, -200 is taken, and a later -250 is not.
      if (h < minus(best, kRiseAbove)) {
        best = h;
        found = static_cast<s32>(i);
      }
      qel_loop_poll();
    }
    if (found < 0) {
      a.pos.vy = arena_stage_get_ground_height(pos, 1);
      break;
    }
    const FloorStep& away = at<FloorStep>(kSceneFloorSteps + sizeof(FloorStep) * found);
    a.pos.vx = minus(a.pos.vx, times(kFloorStepScale, away.x));
    a.pos.vz = minus(a.pos.vz, times(kFloorStepScale, away.z));
    // Stepping away from one rise can lead toward another and back, so the limit guarantees an
    // end.
    if (++moves == kSettleMoves) break;
  }
  a.floor_y = arena_stage_get_ground_height(pos, 1);
  const u32 kind = (arena_stage_get_ground_square(pos) >> kFloorKindShift) & kFloorKindMask;
  // Only the floor-kind bits are replaced; the fighter's other flags survive.
  a.flags = (a.flags & ~kFloorKindBits) | kind << kActorFloorKindShift;
}

}  // extern "C"
