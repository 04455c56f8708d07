// Effect script commands 42 to 80: distance and task waits, handlers armed from the arming
// command's own address, counted loops counting in the script word, relative and conditional
// jumps, the replay of queued requests, the sound fade and the results window, and the root's
// motion: turns toward a point, spin, velocity and acceleration, placement at a slot or on the
// sphere around the target point, and the approach speed.
#include "battle/battle.h"
#include "battle/objects/effect_command.h"
#include "battle/objects/object_life.h"
#include "battle/objects/objects.h"
#include "battle/resolve/resolve.h"
#include "battle/scene/scene.h"
#include "battle/turn/turn.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "sound/sound.h"
#include "system/clib.h"
#include "system/geometry.h"

using namespace battle_objects;

namespace effect_script {
namespace {

// Battle slots 0 to 10 have a place on the field; `place_root` moves nothing for an index past
// them.
constexpr u32 kSlotCount = 11;
constexpr u32 kEventCount = 32;
constexpr u32 kFirstScannedEvent = 2;
constexpr u8 kEventSkipped = 247, kEventEndsTurn = 254;
constexpr u32 kTestedSlots = 13;  // command 62 looks at slots 0 to 12 of the mask
constexpr u8 kTestObjectFlag = 8;
constexpr u16 kObjectFlagPasses = 2;
constexpr u8 kOnTargetSphere = 251;
constexpr u32 kKnockedOutBits = 16;

// Products and sums the console takes in wrapping 32-bit arithmetic.
s32 mul(s32 a, s32 b) { return static_cast<s32>(static_cast<u32>(a) * static_cast<u32>(b)); }
s32 add(s32 a, s32 b) { return static_cast<s32>(static_cast<u32>(a) + static_cast<u32>(b)); }
// The squares are summed in 32 bits, so the sum has to stay below 2 to the 31 for a true length;
// along a single axis that allows a difference of 46340.
s32 length3(s32 dx, s32 dy, s32 dz) {
  return SquareRoot0(add(add(mul(dy, dy), mul(dx, dx)), mul(dz, dz)));
}

ModelPart& root_of(const Command& c) { return part(c.hierarchy()); }

// Commands 42 and 43 measure with the object's own distance call and are one word long; 44 and 45
// carry a point in three more words.
void wait_point_distance(Command& c, u32 command) {
  const ModelPart& root = root_of(c);
  s32 d = 0;
  u32 length = 1;
  if (command <= 43) {
    d = battle_get_distance_to_position(c.object());
  } else {
    d = length3(c.w(1) - root.translation[0], c.w(2) - root.translation[1],
                c.w(3) - root.translation[2]);
    length = 4;
  }
  // Equality waits both ways: with radius 100, command 42 goes on at 99 and command 43 at 101,
  // while at exactly 100 both wait.
  const bool closer = command == 42 || command == 44;
  if (closer ? d >= c.o.radius : d <= c.o.radius) return c.wait();
  c.go_on(length);
}

void wait_tasks(Command& c) {
  if (battle_count_active_tasks() != 0) return c.wait();
  c.go_on(1);
}

// The word after the loop's start command is the counter and the high byte of the start word the
// number of passes. The counter is raised before the test, so the body runs at least once: a count
// of 3 jumps back at 1 and 2 and falls through at 3.
void count_loop_pass(Command& c) {
  const u32 start = c.p + static_cast<u32>(static_cast<s32>(c.w(1)));
  const u16 counter = static_cast<u16>(folded<u16>(start + 2) + 1);
  folded<u16>(start + 2) = counter;
  const u32 count = folded<u16>(start) >> 8;
  if (static_cast<s32>(count) > static_cast<s16>(counter)) {
    c.run.end = kContinue;
    // Resuming four bytes on skips command 48 and its counter word; going back to `start` itself
    // would zero the counter again and the loop would not end.
    c.run.next = start + 4;
    return;
  }
  c.go_on(2);
}

void jump_if(Command& c, bool condition) {
  if (condition) return c.jump(c.w(1));
  c.go_on(2);
}

// Command 58: the first event record from 2 on that is not skipped decides; when every one is
// skipped the command waits as 47 does.
void wait_tasks_for_event(Command& c) {
  // Starting as skipped lets the scan begin, and the same value left at the end means that no
  // record decided.
  u8 type = kEventSkipped;
  for (u32 k = kFirstScannedEvent; k < kEventCount && type == kEventSkipped; k++) {
    type = battle::area().events[k].type;
    qel_loop_poll();
  }
  // Going on at once needs a deciding type below 254, an object with `fromFiles` set and no event
  // thread to notify; failing one of these, the command waits for the tasks.
  const bool waits_as_47 = type == kEventSkipped || type >= kEventEndsTurn || c.o.fromFiles == 0 ||
                           c.o.notifyEventThread != 0;
  if (waits_as_47) return wait_tasks(c);
  c.go_on(1);
}

// Codes 2, 3 and 5 give class 5, codes 0 and 1 class 0, and code 4 or anything from 6 up class 4.
// A test number outside 0, 4 and 5 therefore fails for a selected slot.
u8 result_class(u8 code) {
  constexpr u8 kClasses[6] = {0, 0, 5, 5, 4, 5};
  return code < 6 ? kClasses[code] : 4;
}

// Command 62: every selected slot passes the test of A. Without a current event record the
// code tests fail.
bool selected_slots_pass(u8 test) {
  const u16 mask = folded<u16>(battle::kSelectedSlotMask);
  // The stored index counts from one, so 0 becomes -1 and means no current event.
  const s32 event = folded<s32>(battle::kAreaEventIndex) - 1;
  const bool has_record = event >= 0 && event < static_cast<s32>(kEventCount);
  // Without a record the address falls back to event 0 to stay inside the array; the code read
  // there is not used, because `has_record` fails the slot first.
  const u32 record = battle::kArea + __builtin_offsetof(BattleArea, events) +
                     sizeof(BattleEvent) * static_cast<u32>(has_record ? event : 0);
  // An empty mask passes, since no slot is there to fail, and so does a test number above 8, which
  // neither branch handles.
  bool pass = true;
  for (u32 k = 0; k < kTestedSlots; k++) {
    if ((mask & (1u << k)) != 0) {
      if (test < kTestObjectFlag) {
        const u8 code = folded<u8>(record + __builtin_offsetof(BattleEvent, codes) + k);
        if (!has_record || result_class(code) != test) pass = false;
      } else if (test == kTestObjectFlag) {
        const BattleObject* o = object_in_slot(k);
        if (o == nullptr || (o->flags & kObjectFlagPasses) == 0) pass = false;
      }
    }
    qel_loop_poll();
  }
  return pass;
}

// Pitch comes from the height difference over the horizontal distance; without it the part is
// turned to pitch 0.
void turn_to_target(Command& c, bool with_pitch) {
  const ModelPart& root = root_of(c);
  const s32 tx = c.o.targetPoint[0], ty = c.o.targetPoint[1], tz = c.o.targetPoint[2];
  s32 pitch = 0;
  if (with_pitch) {
    const s32 dx = tx - root.translation[0], dz = tz - root.translation[2];
    const s32 horizontal = SquareRoot0(add(mul(dz, dz), mul(dx, dx)));
    pitch = static_cast<s16>(ratan2(ty - root.translation[1], horizontal));
  }
  const s32 yaw = static_cast<s16>(ratan2(root.translation[0] - tx, root.translation[2] - tz));
  // A root already on the point has no direction to turn to, so it keeps its rotation. The
  // yaw-only form ignores height here, as a point straight above gives no yaw either.
  const bool on_point = tx == root.translation[0] && tz == root.translation[2] &&
                        (!with_pitch || ty == root.translation[1]);
  if (!on_point) battle_turn_part_to(c.run.pool, c.hierarchy(), c.a, pitch, yaw, 0);
  c.go_on(1);
}

// Results are cut to 16 bits, so adding past 32767 wraps to negative.
void set_vector(s16 (&v)[3], const Command& c, bool adding) {
  for (u32 k = 0; k < 3; k++) v[k] = static_cast<s16>((adding ? v[k] : 0) + c.w(1 + k));
}

// Command 74: the root on a slot's place, or on the line from the target point through it at
// about `radius`. A slot past the eleven leaves it where it is.
void place_root(Command& c) {
  ModelPart& root = root_of(c);
  if (c.a != kOnTargetSphere) {
    // The resolver also writes a slot mask, which has to go somewhere though it is not needed
    // here.
    u16 scratch = 0;
    const u32 slot = battle_resolve_target_code(c.object(), c.a, address_of(&scratch));
    if (slot < kSlotCount) {
      const BattleSlot& s = battle::area().slots[slot];
      // Just x and z are taken from the slot; the root keeps its height.
      root.translation[0] = static_cast<u16>(s.x);
      root.translation[2] = static_cast<u16>(s.z);
    }
    return c.go_on(1);
  }
  s32 diff[3];
  for (u32 k = 0; k < 3; k++) diff[k] = root.translation[k] - c.o.targetPoint[k];
  const s32 d = length3(diff[0], diff[1], diff[2]);
  for (u32 k = 0; k < 3; k++) {
    // The added 1 avoids dividing by zero when the root is on the target point, where it then
    // stays. It also lands slightly short: an offset of (300, 0, 400) with radius 1000 gives
    // 300000 / 501 = 598 and 400000 / 501 = 798, a distance of about 997.
    root.translation[k] = add(c.o.targetPoint[k], qel_mips_div(mul(c.o.radius, diff[k]), d + 1));
  }
  c.go_on(1);
}

void set_approach_speed(Command& c) {
  const ModelPart& root = root_of(c);
  const s32 d =
      length3(c.o.targetPoint[0] - root.translation[0], c.o.targetPoint[1] - root.translation[1],
              c.o.targetPoint[2] - root.translation[2]);
  const s32 frames = c.a == 0 ? 1 : c.a;
  const s32 speed = qel_mips_div(d, frames);
  // `motion_step` multiplies the velocity by both scales, so they are divided out here. At unit
  // scales (4096), distance 600 over 10 frames gives speed 60 and, halved, a velocity of 30.
  const s32 size = (root.scale[2] * c.o.scale) >> 12;
  const s32 v = qel_mips_div(mul(speed, 4096), size) / 2;
  c.o.velocity[2] = static_cast<s16>(v);
  const s32 heading =
      ratan2(root.translation[0] - c.o.targetPoint[0], root.translation[2] - c.o.targetPoint[2]);
  // Angles have 4096 to the turn. The test asks whether the root's yaw is within a quarter turn of
  // the yaw `turn_to_target` would give: a difference of 0 leaves 1024, bit clear, and the speed
  // becomes negative; a difference of 2048 leaves 3072, bit set, and it stays positive.
  if (((heading + 1024 - root.rotation.vy) & 2048) == 0)
    c.o.velocity[2] = static_cast<s16>(-c.o.velocity[2]);
  c.go_on(1);
}

}  // namespace

// The replay of the queued requests, each entry read again before its call; there are entries
// for levels 2 to 5 only, whatever depth a script set.
void replay_requests(Command& c, u32 depth) {
  // Depth has to be cleared before the first start, because `start_nested` queues a request
  // instead of running it while the depth is not 0.
  c.o.scriptDepth = 0;
  const u32 last = depth < kMaxDepth ? depth : kMaxDepth;
  // Level 2 is stored in entry 0, so depth 3 replays entries 0 and 1, oldest first, and depth 0 or
  // 1 replays nothing.
  for (u32 k = 1; k < last; k++) {
    c.start(c.object(), object_address(c.o.requestObjects[k - 1]), c.o.requestScripts[k - 1]);
    qel_loop_poll();
  }
  // The replayed starts set the object's script position themselves, so this run leaves instead of
  // going on with its own commands.
  c.leave();
}

namespace {

// Finding script A anywhere in the queue replays the whole queue, not just that entry; otherwise
// the script simply goes on.
void replay_if_queued(Command& c) {
  const u32 d = c.o.scriptDepth;
  if (d <= 1) return c.go_on(1);
  const u32 last = d < kMaxDepth ? d : kMaxDepth;
  bool found = false;
  for (u32 k = 1; k < last && !found; k++) {
    found = c.o.requestScripts[k - 1] == c.a;
    qel_loop_poll();
  }
  if (!found) return c.go_on(1);
  replay_requests(c, d);
}

}  // namespace

// Each case must settle how the run proceeds, since `run_script` presets an end at this same word.
// Numbers not handled here pass to `run_from_81`.
void run_from_42(Command& c, u32 command) {
  BattleObject& o = c.o;
  const u32 pool = c.run.pool;
  ModelPart& root = root_of(c);
  switch (command) {
    case 42:
    case 43:
    case 44:
    case 45:
      return wait_point_distance(c, command);
    case 46:
      // The radius is copied when the handler is armed, so a later change of `radius` leaves the
      // trigger distance alone. A zero A disarms the handler.
      o.proximityRadius = static_cast<u16>(o.radius);
      o.proximityHandler = c.a != 0 ? c.p + static_cast<u32>(static_cast<s32>(c.w(1))) : 0;
      return c.go_on(2);
    case 47:
      return wait_tasks(c);
    case 48:
      // Clears the counter that command 49 raises, so a loop entered again starts from zero.
      folded<u16>(c.p + 2) = 0;
      return c.go_on(2);
    case 49:
      return count_loop_pass(c);
    case 50:
      return c.jump(c.w(1));
    case 51:
      return jump_if(c, folded<u8>(game_globals::battle_start_mode) != 0);
    case 52:
      return jump_if(c, o.fromFiles == 0);
    case 53:
      return jump_if(c, libc_rand() > 0x3FFF);
    case 54:
      // The count grows by `steps` at the start of later runs: length 10 at 2 steps a run fires on
      // the fifth.
      o.timerCount = 0;
      o.timerLength = c.uw(1);
      o.timerHandler = c.a != 0 ? c.p + static_cast<u32>(static_cast<s32>(c.w(2))) : 0;
      return c.go_on(3);
    case 55:
      o.groundHandler = c.a != 0 ? c.p + static_cast<u32>(static_cast<s32>(c.w(1))) : 0;
      return c.go_on(2);
    case 56:
    case 57:
      battle_start_homing_turn(pool, c.hierarchy(), command - 56, c.a, c.lo(1), c.hi(1),
                               o.targetPoint[0], o.targetPoint[1], o.targetPoint[2]);
      return c.go_on(2);
    case 58:
      return wait_tasks_for_event(c);
    case 59: {
      // Only bits 0 to 15 are tested, so an object whose low five index bits give 16 or more does
      // not jump.
      const u32 bit = o.index & 31u;
      return jump_if(c, bit < kKnockedOutBits && (battle::area().knockedOut & (1u << bit)) != 0);
    }
    case 60:
      sound_slide_effect_volume(
          static_cast<s32>(battle_get_sound_bank_id(c.object(), c.a) + c.lo(1)), 0, c.hi(1));
      return c.go_on(2);
    case 61:
      return replay_if_queued(c);
    case 62:
      return jump_if(c, selected_slots_pass(c.a));
    case 63:
      battle_show_results_if_menu_open();
      return c.go_on(1);
    case 64:
      battle_turn_part_to(pool, c.hierarchy(), c.a, c.w(1), c.w(2), c.w(3));
      return c.go_on(4);
    case 65:
      battle_turn_part_to(pool, c.hierarchy(), c.a, static_cast<s16>(root.rotation.vx + c.w(1)),
                          static_cast<s16>(root.rotation.vy + c.w(2)),
                          static_cast<s16>(root.rotation.vz + c.w(3)));
      return c.go_on(4);
    case 66:
      return turn_to_target(c, true);
    case 67:
      return turn_to_target(c, false);
    case 68:
    case 69:
      // `motion_step` adds an eighth of the spin to the rotation per pass, so 80 here turns the
      // root by 10.
      set_vector(o.spin, c, command == 69);
      return c.go_on(4);
    case 70:
    case 71:
      set_vector(o.spinStep, c, command == 71);
      return c.go_on(4);
    case 72:
      o.childOfFile = c.a;
      return c.go_on(1);
    case 73:
      for (u32 k = 0; k < 3; k++) root.translation[k] = c.w(1 + k);
      return c.go_on(4);
    case 74:
      return place_root(c);
    case 75:
    case 76:
      set_vector(o.velocity, c, command == 76);
      return c.go_on(4);
    case 77:
    case 78:
      set_vector(o.acceleration, c, command == 78);
      return c.go_on(4);
    case 79:
      return set_approach_speed(c);
    case 80:
      // A code left in place would have `run_script` call the target follower ahead of the next
      // run's commands.
      o.targetCode = 0;
      for (u32 k = 0; k < 3; k++) o.targetPoint[k] = c.w(1 + k);
      return c.go_on(4);
  }
  run_from_81(c, command);
}

}  // namespace effect_script
