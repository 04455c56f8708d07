// The practice commands: in a practice match the second fighter carries out the command the
// player picked (one of 14) instead of its brain's own decisions, paced by its Brain's timer,
// steered by its heading and speed goals and guarded by its defending bit. Codes of 14 and above
// do what command 0 does.
#include "arena/actor.h"
#include "arena/brain.h"
#include "arena/camera.h"
#include "arena/fighting.h"
#include "runtime/memory.h"
#include "system/clib.h"

using namespace arena;

namespace {

constexpr u32 kGuardRaises = 7u << 3;
constexpr s16 kFullDrive = 255;
constexpr s32 kApproachStop = 255;
constexpr s32 kKeepAwayStop = 2049;

enum PracticeCommand : u8 {
  kStand = 0,
  kGuardOnAndOff = 1,
  kPlayerControl = 2,
  kQuickAttacks = 3,
  kSlowAttacks = 4,
  kSpecial = 5,
  kJumpSpecial = 6,
  kJump = 7,
  kApproach = 8,
  kKeepAway = 9,
  kBackDash = 10,
  kBattleLevel0 = 11,
  kBattleLevel1 = 12,
  kBattleLevel2 = 13,
};

// Commands that act every frame; the rest wait for the timer.
bool acts_every_frame(u8 c) {
  return c == kPlayerControl || c == kApproach || c == kKeepAway || c == kBattleLevel0 ||
         c == kBattleLevel1 || c == kBattleLevel2;
}

void start_afresh(Actor& a, Brain& b, u8 c) {
  b.timer = 0;
  b.unkC = 0;
  a.flags &= ~kActorGuardHeld;
  a.state = 0;
  a.flags &= ~kGuardRaises;
  b.unk2C &= ~kRollDefending;
  at<u8>(kBrainLastCommand) = c;
  a.unkCE = static_cast<s16>(a.unkCC + 2048);
}

// While `go` holds, a new leg each time the timer runs out; otherwise a stop.
void leg(Brain& b, bool go, s32 heading_from, s32 timer_spread) {
  if (!go) {
    b.timer = 1;
    b.unkC = 0;
    return;
  }
  const s16 t = b.timer;
  b.timer = static_cast<s16>(t - 1);
  if (t != 0) return;
  b.unkA = static_cast<s16>(heading_from + libc_rand() % 1536);
  b.timer = static_cast<s16>(10 + libc_rand() % timer_spread);
  b.unkC = kFullDrive;
}

void toggle_guard(Actor& a, Brain& b) {
  b.unk2C ^= kRollDefending;
  if ((b.unk2C & kRollDefending) != 0) {
    a.flags |= kActorGuardHeld;
    b.timer = 60;
  } else {
    a.flags &= ~(kActorGuardHeld | kGuardRaises);
    b.timer = 30;
  }
}

}  // namespace

extern "C" {

void arena_brain_command_random_attacks(u32 brain, s32 slow) {
  arena_brain_queue_random_attacks(kSecondActor);
  folded<Brain>(brain).timer = slow != 0 ? 30 : 10;
}

void arena_brain_command_battle(u32 brain, s32 level) {
  folded<Brain>(brain).unkF = static_cast<u8>(level);
  arena_brain_update_keeping_level(kSecondActor);
}

void arena_brain_run_practice_command() {
  ArenaSettings& settings = at<ArenaSettings>(kSettings);
  settings.computer_second = 1;
  const u8 c = at<u8>(kSettingsCommand);
  Actor& a = at<Actor>(kSecondActor);
  const u32 brain = a.brain;
  Brain& b = folded<Brain>(brain);
  if (c != at<u8>(kBrainLastCommand)) start_afresh(a, b, c);
  if ((b.unk2C & kRollDefending) != 0) a.flags |= kActorGuardHeld;
  if (!acts_every_frame(c)) {
    const s16 t = b.timer;
    b.timer = static_cast<s16>(t - 1);
    if (t != 0) return;
  }
  switch (c) {
    case kGuardOnAndOff:
      toggle_guard(a, b);
      break;
    case kPlayerControl:
      settings.computer_second = 0;
      return;
    case kQuickAttacks:
      arena_brain_command_random_attacks(brain, 0);
      break;
    case kSlowAttacks:
      arena_brain_command_random_attacks(brain, 1);
      break;
    case kSpecial:
      arena_actor_queue_input(kSecondActor, kCommandSpecial);
      b.timer = 60;
      break;
    case kJumpSpecial:
      arena_actor_queue_input(kSecondActor, kCommandJump);
      arena_actor_queue_input(kSecondActor, kCommandSpecial);
      b.timer = 60;
      break;
    case kJump:
      arena_actor_queue_input(kSecondActor, kCommandJump);
      b.timer = 60;
      break;
    case kApproach:
      leg(b, at<s32>(kBoutPairFlatDistance) > kApproachStop, -768, 120);
      break;
    case kKeepAway:
      leg(b, at<s32>(kBoutPairFlatDistance) < kKeepAwayStop, 1280, 50);
      break;
    case kBackDash:
      arena_actor_queue_back_dash(kSecondActor);
      b.timer = 60;
      break;
    case kBattleLevel0:
    case kBattleLevel1:
    case kBattleLevel2:
      arena_brain_command_battle(brain, c - kBattleLevel0);
      return;
    default:
      b.timer = 1;
      break;
  }
  arena_brain_steer(kSecondActor, b.unkA, b.unkC);
}

}  // extern "C"
