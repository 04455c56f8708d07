// The world-map vehicles test module's entry: the party module's entries the fixture uses, one
// case per vehicle routine (the flying vehicle's and its rotors' among them), scripted frames
// of the whole party, the vehicles' frame alone, and frames of the flying vehicle's two slots.
#include "runtime/memory.h"
#include "system/system.h"
#include "tests/shared/module/call_log_append.h"
#include "worldmap/flying_vehicle.h"
#include "worldmap/party.h"
#include "worldmap_flight_controls_ids.h"
#include "worldmap_flying_ids.h"
#include "worldmap_vehicles_ids.h"

using namespace worldmap_vehicles_test;

namespace {
// Arguments do not come through the exported call but as 32-bit words the host leaves at kArgs, so
// arg(2) is read from kArgs + 8. The word is read again at each use, not kept from the start of
// the call.
u32 arg(u32 i) { return at<u32>(kArgs + 4 * i); }

using namespace worldmap;

constexpr s32 kGearRadius = 24, kGearHeight = 48;

// The flying vehicle's slot as a double: it takes the requests posted to it, logged with the
// frame. The player's gear, parked and unmanned, has its cylinder queued when `gear_cylinder`
// is set (no routine of the vehicles queues one).
void around(u32 frame, bool gear_cylinder, bool real_flying) {
  // Slot 7 is either simulated for real or only stands in as a mailbox; in both cases it runs
  // after the six party slots, so a request a gear posts in a frame is visible here in that same
  // frame.
  WorldmapActor& f = actor_at(actor_record(7));
  if (real_flying) {
    // The real vehicle and its rotors; a sleeping slot skips its frames as the table does.
    if (f.wait > 0) {
      // A wait of 2 skips two frames (2 to 1, then 1 to 0) and the update runs on the third. The
      // rotors below are not held back by this count, so they go on turning while slot 7 sleeps.
      f.wait--;
    } else {
      worldmap_flying_vehicle_update(7);
    }
    worldmap_flying_vehicle_rotors_update(8);
  } else if (f.request != 0) {
    // The second word packs frame and slot: frame 3 gives 0x307. The casts through s32 keep the
    // sign, so a code of -1 is logged as 0xFFFFFFFF.
    const u32 words[kLogWords] = {kRequestTaken, frame << 8 | 7u,
                                  static_cast<u32>(static_cast<s32>(f.request)),
                                  static_cast<u32>(static_cast<s32>(f.request_arg))};
    append_call(kLog, kLogCapacity, words);
    // Zero marks the word as free again. Senders retry while it holds a code, so without this the
    // next gear to board could never post its request.
    f.request = 0;
  }
  // Queued after the vehicles have updated, because a manned player's vehicle empties the queue in
  // its own step; the entry is then there for the leader's walk in the next frame.
  WorldmapActor& g = actor_at(actor_record(4));
  if (gear_cylinder && g.hidden == 0 && worldmap::party::in_gear(0) == 0)
    worldmap_queue_actor_cylinder(4, address_of(&g.position), kGearRadius, kGearHeight);
}

// Bytes 26, 27, 83 and 87 to 95 of the record are not written and keep whatever the buffer held.
void record(u32 out) {
  for (s32 s = 1; s <= 6; s++) {
    const WorldmapActor& a = actor_at(actor_record(s));
    // Slot 4 has k = 3: its phase lands at +6, its hidden word at +18, its x at +56 and its z at
    // +60.
    const u32 k = static_cast<u32>(s - 1);
    at<s16>(out + 2 * k) = a.phase;
    at<s16>(out + 12 + 2 * k) = a.hidden;
    at<s32>(out + 32 + 8 * k) = a.position.vx;
    at<s32>(out + 36 + 8 * k) = a.position.vz;
  }
  at<s16>(out + 24) = at<s16>(worldmap_trail_index);
  at<s32>(out + 28) = word(worldmap_movement_mode);
  for (s32 k = 0; k < 3; k++) {
    at<u8>(out + 80 + static_cast<u32>(k)) = worldmap::party::in_gear(k);
    // Member k's gear is slot k + 4. Without a sprite there is no animation to ask for, and 0xFF
    // stands for that.
    const u32 sprite = actor_at(actor_record(k + 4)).sprite;
    at<u8>(out + 84 + static_cast<u32>(k)) =
        sprite != 0 ? static_cast<u8>(worldmap::party::animation(sprite)) : 0xFF;
  }
}

// The player's vehicle goes first because it adds the newest trail point, which the followers then
// count back from. With the index at 5 in the ring of 32, slot 5 reads point 22 (15 back) and slot
// 6 point 6 (31 back, the oldest). Updated earlier, they would lag one more step.
void vehicles() {
  worldmap_player_vehicle_update(4);
  worldmap_follower_vehicle_update(5);
  worldmap_follower_vehicle_update(6);
}

u32 run_party(u32 count, u32 pads, u32 states, bool gear_cylinder, bool real_flying) {
  for (u32 f = 0; f < count; f++) {
    // A pad word of 0x00120034 sets held to 0x0012 and pressed to 0x0034.
    const u32 pad = at<u32>(pads + 4 * f);
    at<u16>(worldmap_pad_port0_held) = static_cast<u16>(pad >> 16);
    at<u16>(worldmap_pad_port0_pressed) = static_cast<u16>(pad);
    worldmap_leader_update(1);
    worldmap_follower_update(2);
    worldmap_follower_update(3);
    vehicles();
    around(f, gear_cylinder, real_flying);
    record(states + kPartyRecordBytes * f);
    // The toggle's effects are not in this frame's record: they show in the next one, or in memory
    // once the call has returned.
    worldmap_riding_toggle();
  }
  return count;
}
// The pad halves are not set here, so the updates see what an earlier call left in them. Slot 7 is
// updated on every frame without a look at its wait word, unlike in the party run.
u32 run_flying(u32 count, u32 records) {
  using worldmap::flying::Rotors;
  using worldmap::flying::Vehicle;
  for (u32 f = 0; f < count; f++) {
    const u32 out = records + worldmap_flying_test::kFlyingRecordBytes * f;
    // The update's own result is stored at once; the other words are read after the rotors have
    // run, so both slots are seen at the end of the same frame.
    at<u32>(out) = worldmap_flying_vehicle_update(7);
    worldmap_flying_vehicle_rotors_update(8);
    const Vehicle& v = folded<Vehicle>(actor_record(7));
    const Rotors& r = folded<Rotors>(actor_record(8));
    at<s32>(out + 4) = v.phase;
    at<s32>(out + 8) = v.position.vy;
    at<s32>(out + 12) = r.phase;
    at<s32>(out + 16) = r.spin[0];
    at<s32>(out + 20) = r.spin[1];
    at<s32>(out + 24) = r.angle[0];
    at<s32>(out + 28) = r.angle[1];
  }
  return count;
}
// Slot 7 alone under scripted pads, its words recorded after each update.
u32 run_vehicle_frames(u32 count, u32 pads, u32 records) {
  using worldmap::flying::Vehicle;
  for (u32 f = 0; f < count; f++) {
    const u32 pad = at<u32>(pads + 4 * f);
    at<u16>(worldmap_pad_port0_held) = static_cast<u16>(pad >> 16);
    at<u16>(worldmap_pad_port0_pressed) = static_cast<u16>(pad);
    worldmap_flying_vehicle_update(7);
    const Vehicle& v = folded<Vehicle>(actor_record(7));
    const SVECTOR& camera = at<SVECTOR>(worldmap_camera_angle);
    // The order is the record's layout, which the host reads by offset: phase is at +0 and
    // velocity, the ninth word, at +32. A new word also needs the loop's count of 16 and the
    // record size raised.
    const s32 words[] = {
        v.phase,          v.heading,     v.heading_fine, v.turn_rate,
        camera.vz,        camera.vy,     v.pitch_state,  v.pitch,
        v.velocity,       v.position.vx, v.position.vy,  v.position.vz,
        v.flight_started, v.counter,     v.route_index,  word(worldmap_loop_running)};
    const u32 out = records + worldmap_flight_controls_test::kVehicleRecordBytes * f;
    for (u32 k = 0; k < 16; k++) at<s32>(out + 4 * k) = words[k];
  }
  return count;
}
}  // namespace

extern "C" {

// The cases come from several id headers but share one number space; two equal values would not
// compile. Entries with no result of their own answer 0.
__attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32, u32, u32) {
  switch (entry) {
    case kHeapInit:
      heap_init();
      return 0;
    case kLeaderStart:
      return worldmap_leader_start(arg(0));
    case kSecondStart:
      return worldmap_second_member_start(arg(0));
    case kThirdStart:
      return worldmap_third_member_start(arg(0));
    case kResetTimers:
      worldmap_encounter_reset_timers();
      return 0;
    case kPlaceVehicle:
      return worldmap_place_vehicle(arg(0), static_cast<s32>(arg(1)));
    case kGearSprite:
      worldmap_create_gear_sprite(arg(0), static_cast<s32>(arg(1)));
      return 0;
    case kPlayerStart:
      return worldmap_player_vehicle_start(arg(0));
    case kPlayerResume:
      return worldmap_player_vehicle_resume(arg(0));
    case kPlayerUpdate:
      return worldmap_player_vehicle_update(arg(0));
    case kSecondVehicleStart:
      return worldmap_second_vehicle_start(arg(0));
    case kThirdVehicleStart:
      return worldmap_third_vehicle_start(arg(0));
    case kSecondVehicleResume:
      return worldmap_second_vehicle_resume(arg(0));
    case kThirdVehicleResume:
      return worldmap_third_vehicle_resume(arg(0));
    case kVehicleUpdate:
      return worldmap_follower_vehicle_update(arg(0));
    case kRunParty:
      return run_party(arg(0), arg(1), arg(2), (arg(3) & 1) != 0, (arg(3) & 2) != 0);
    case worldmap_flying_test::kFlyingLoad:
      worldmap_load_flying_vehicle_position(arg(0));
      return 0;
    case worldmap_flying_test::kFlyingSave:
      worldmap_save_flying_vehicle_position(arg(0));
      return 0;
    case worldmap_flying_test::kFlyingStart:
      return worldmap_flying_vehicle_start(arg(0));
    case worldmap_flying_test::kFlyingResume:
      return worldmap_flying_vehicle_resume(arg(0));
    case worldmap_flying_test::kFlyingUpdate:
      return worldmap_flying_vehicle_update(arg(0));
    case worldmap_flying_test::kFlightLanding:
      return worldmap::flying::start_flight_landing(worldmap::flying::vehicle()) ? 1 : 0;
    case worldmap_flying_test::kSurfaceLanding:
      return worldmap::flying::start_surface_landing(worldmap::flying::vehicle()) ? 1 : 0;
    case worldmap_flying_test::kRotorsStart:
      return worldmap_flying_vehicle_rotors_start(arg(0));
    case worldmap_flying_test::kRotorsResume:
      return worldmap_flying_vehicle_rotors_resume();
    case worldmap_flying_test::kRotorsUpdate:
      return worldmap_flying_vehicle_rotors_update(arg(0));
    case worldmap_flying_test::kRequest:
      return static_cast<u32>(
          worldmap_actor_request(static_cast<s32>(arg(0)), static_cast<s32>(arg(1))));
    case worldmap_flying_test::kRunFlying:
      return run_flying(arg(0), arg(1));
    case worldmap_flight_controls_test::kRunVehicleFrames:
      return run_vehicle_frames(arg(0), arg(1), arg(2));
    case worldmap_flight_controls_test::kGroundHeight:
      // A signed height travels back as its bits: -0x1E0000 arrives as 0xFFE20000 and the host has
      // to read it as signed.
      return static_cast<u32>(
          worldmap_terrain_get_height(static_cast<s32>(arg(0)), static_cast<s32>(arg(1))));
    case worldmap_flight_controls_test::kWaveHeight:
      return static_cast<u32>(
          worldmap_terrain_get_wave_height(static_cast<s32>(arg(0)), static_cast<s32>(arg(1))));
    case kRunVehicles:
      for (u32 f = 0; f < arg(0); f++) {
        // Only the held half is set, so a pressed half left in memory would act again on every
        // frame; the host must have cleared it if no press is wanted.
        at<u16>(worldmap_pad_port0_held) = static_cast<u16>(at<u32>(arg(1) + 4 * f) >> 16);
        vehicles();
      }
      return arg(0);
  }
  // Reached only by an entry number that has no case above.
  return 0xFFFFFFFF;
}

}  // extern "C"
