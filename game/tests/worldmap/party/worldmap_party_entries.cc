// The world-map party test module's entry: one case per routine under test, its arguments from
// the argument words, and scripted frames of the three party actors beside vehicle doubles.
#include "runtime/memory.h"
#include "system/clib.h"
#include "system/system.h"
#include "tests/shared/module/call_log_append.h"
#include "worldmap/worldmap.h"
#include "worldmap_party_ids.h"

using namespace worldmap_party_test;

namespace {
// Only words 0 to 7 exist at kArgs, and the host writes just the ones it passes, so an index the
// caller left out reads whatever an earlier call stored there.
u32 arg(u32 i) { return at<u32>(kArgs + 4 * i); }

using namespace worldmap;

// The vehicles of slots 4 to 7 as doubles: each takes the request posted to it, logged with
// the frame, and queues its cylinder where it stands.
void vehicles(u32 frame) {
  for (s32 slot = 4; slot <= 7; slot++) {
    WorldmapActor& v = actor_at(actor_record(slot));
    if (v.request != 0) {
      // Packs frame and slot into one word the host splits again: frame 5, slot 4 gives 0x504.
      const u32 words[kLogWords] = {kRequestTaken, frame << 8 | static_cast<u32>(slot),
                                    static_cast<u32>(static_cast<s32>(v.request)),
                                    static_cast<u32>(static_cast<s32>(v.request_arg))};
      append_call(kLog, kLogCapacity, words);
      // Clearing the code after logging it makes each posted request appear once; left set, it
      // would be logged again every frame.
      v.request = 0;
    }
    // Queued after the leader's update, which empties the queue, so a cylinder placed in frame f
    // is the one the leader meets in frame f + 1.
    worldmap_queue_actor_cylinder(slot, address_of(&v.position), kVehicleRadius, kVehicleHeight);
  }
}

void record(u32 out) {
  for (s32 s = 1; s <= 3; s++) {
    const WorldmapActor& a = actor_at(actor_record(s));
    at<s16>(out + 2 * static_cast<u32>(s - 1)) = a.phase;
    at<s32>(out + 8 + 8 * static_cast<u32>(s - 1)) = a.position.vx;
    at<s32>(out + 12 + 8 * static_cast<u32>(s - 1)) = a.position.vz;
    at<s16>(out + 32 + 2 * static_cast<u32>(s - 1)) = a.hidden;
  }
  at<s16>(out + 6) = at<s16>(worldmap_trail_index);
  at<s32>(out + 40) = word(worldmap_encounter_reroll_timer);
  // Timer 0 is a halfword in memory and is sign-extended here, so the host reads a whole word at
  // +44.
  at<s32>(out + 44) = at<s16>(worldmap_encounter_timers);
  at<s32>(out + 48) = word(worldmap_encounter_expired_count);
  at<s32>(out + 52) = word(worldmap_movement_mode);
}

u32 run_frames(u32 count, u32 pads, u32 states) {
  for (u32 f = 0; f < count; f++) {
    const u32 pad = at<u32>(pads + 4 * f);
    at<u16>(worldmap_pad_port0_held) = static_cast<u16>(pad >> 16);
    at<u16>(worldmap_pad_port0_pressed) = static_cast<u16>(pad);
    // The leader goes first because the followers stand on the trail it lays; updated before it,
    // they would trail one step further behind.
    worldmap_leader_update(1);
    worldmap_follower_update(2);
    worldmap_follower_update(3);
    vehicles(f);
    // Whatever the two steps below change in frame f shows first in record f + 1, and after the
    // last frame only in the globals themselves.
    record(states + kFrameRecordBytes * f);
    // The frame loop's steps after the actors: the toggle, then the encounter step.
    worldmap_riding_toggle();
    worldmap_encounter_check();
  }
  return count;
}
}  // namespace

// Only `entry` is used of the four parameters; the routines' own arguments come through arg().
extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32, u32, u32) {
  switch (entry) {
    case kHeapInit:
      heap_init();
      return 0;
    case kAllocSlots:
      worldmap_actor_alloc_slots();
      return cell(worldmap_actor_slots);
    case kLeaderStart:
      return worldmap_leader_start(arg(0));
    case kLeaderResume:
      return worldmap_leader_resume(arg(0));
    case kLeaderUpdate:
      return worldmap_leader_update(arg(0));
    case kSecondStart:
      return worldmap_second_member_start(arg(0));
    case kThirdStart:
      return worldmap_third_member_start(arg(0));
    case kSecondResume:
      return worldmap_second_member_resume(arg(0));
    case kThirdResume:
      return worldmap_third_member_resume(arg(0));
    case kFollowerUpdate:
      return worldmap_follower_update(arg(0));
    case kResetTimers:
      worldmap_encounter_reset_timers();
      return 0;
    case kUpdateTimers:
      worldmap_encounter_update_timers();
      return 0;
    case kEncounterCheck:
      return static_cast<u32>(worldmap_encounter_check());
    case kLatch:
      worldmap_latch_button_combo();
      return 0;
    case kToggle:
      worldmap_riding_toggle();
      return 0;
    case kApplyRiding:
      worldmap_apply_party_riding_changes();
      return 0;
    case kRunFrames:
      return run_frames(arg(0), arg(1), arg(2));
    case kRand:
      // Asking for a draw also consumes it, so the sequence moves on for the code under test.
      return static_cast<u32>(libc_rand());
  }
  // An entry without a case does no work, which is what the benchmark's empty call with 0xFFFF
  // relies on.
  return 0xFFFFFFFF;
}
