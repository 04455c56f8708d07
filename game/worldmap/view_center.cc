// The view centre: the screen line the projection is centred on, 140 on the ground and 120 in
// flight, slid one line a frame between the two at take-off (request 9) and landing (10).
#include "worldmap/worldmap.h"

namespace {

using namespace worldmap;

// Steps a 20.12 copy of the line, kept in the actor's record, and publishes its whole part in the
// shared global. Start seeds the copy from the movement mode, so it must run before update, which
// takes any pending request before stepping the slide.
constexpr s32 kFlightLine = 120;
constexpr s32 kGroundLine = 140;
constexpr s32 kLine = 4096;
// Byte offset into the slot record, the same word as `target_x`.
constexpr u32 kCenterFine = 80;
constexpr s16 kAtRest = 0, kSlidingUp = 1, kSlidingDown = 2;
constexpr s16 kTakeOff = 9, kLanding = 10;

s32& center_y() { return word(worldmap_view_center_y); }

}  // namespace

extern "C" {

u32 worldmap_view_center_start(u32 slot) {
  const u32 record = actor_record(static_cast<s32>(slot));
  const u32 mode = static_cast<u32>(word(worldmap_movement_mode));
  if (mode >= 1 && mode <= 5) {
    center_y() = kGroundLine;
  } else if (mode == 6 || mode == 7) {
    center_y() = kFlightLine;
    // Already at 120, so the first update steps to 119, clamps back and rests.
    actor_at(record).phase = kSlidingUp;
  }
  // Modes outside 1 to 7 keep the line already set.
  folded<s32>(record + kCenterFine) = center_y() << 12;
  return kActorUpdating;
}

u32 worldmap_view_center_update(u32 slot) {
  const u32 record = actor_record(static_cast<s32>(slot));
  WorldmapActor& a = actor_at(record);
  s32& fine = folded<s32>(record + kCenterFine);
  if (a.request == kTakeOff) {
    a.request = 0;
    a.phase = kSlidingUp;
  } else if (a.request == kLanding) {
    a.request = 0;
    a.phase = kSlidingDown;
  }
  switch (a.phase) {
    case kSlidingUp:
      fine -= kLine;
      center_y() = fine >> 12;
      // Strict, so 140 to 120 takes 21 updates; the way down takes 20.
      if (center_y() < kFlightLine) {
        center_y() = kFlightLine;
        fine = kFlightLine << 12;
        a.phase = kAtRest;
      }
      return kActorUpdating;
    case kSlidingDown:
      fine += kLine;
      center_y() = fine >> 12;
      if (center_y() >= kGroundLine) {
        center_y() = kGroundLine;
        fine = kGroundLine << 12;
        a.phase = kAtRest;
      }
      return kActorUpdating;
    case kAtRest:
      return kActorIdle;
    default:
      return kActorUpdating;
  }
}

}  // extern "C"
