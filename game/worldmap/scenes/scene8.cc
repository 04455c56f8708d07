// Scene 8's camera: it stands at the camera target and looks round, tilted by up and down and
// turned by left, right, L1 and R1, easing toward the wanted angles; Cross ends the scene.
#include "runtime/runtime.h"
#include "system/geometry.h"
#include "worldmap/scenes/scenes.h"
#include "worldmap/worldmap.h"

namespace {

using namespace worldmap;
using namespace worldmap::scenes;

// Angles in the slot are 20.12 values whose integer part is in 4096ths of a turn: the wanted
// ones in `position`, the shown ones in `direction`.
constexpr s32 kStartPitch = -128, kStartYaw = 512;
constexpr s32 kDistance = 0x400000;
constexpr s32 kViewCentreY = 120;
constexpr s32 kTiltStep = 0x8000, kTurnStep = 0x10000;
constexpr s32 kPitchLow = -0x180000, kPitchHigh = 0x18000;  // not symmetric
constexpr s32 kEaseShift = 3;

WorldmapActor& slot_actor(u32 slot) { return actor_at(actor_record(static_cast<s32>(slot))); }
SVECTOR& camera_angle() { return at<SVECTOR>(worldmap_camera_angle); }

// The orbit puts the eye on a sphere round the look-at point; swapped, the eye is the centre.
void place_at_centre() {
  worldmap_camera_place_orbit(word(worldmap_camera_distance), worldmap_camera_angle);
  ViewSetup& v = at<ViewSetup>(worldmap_view_setup);
  const SVECTOR eye = v.eye;
  v.eye = v.at;
  v.at = eye;
}

s32 ease(s32 shown, s32 difference) {
  return static_cast<s32>(static_cast<u32>(shown) + static_cast<u32>(difference >> kEaseShift));
}

}  // namespace

extern "C" {

u32 worldmap_scene8_camera_start(u32 slot) {
  WorldmapActor& a = slot_actor(slot);
  SVECTOR& angle = camera_angle();
  angle.vx = kStartPitch;
  angle.vy = kStartYaw;
  angle.vz = 0;
  word(worldmap_camera_distance) = kDistance;
  a.position.vx = kStartPitch * 4096;
  word(worldmap_view_center_y) = kViewCentreY;
  a.position.vy = static_cast<s32>(static_cast<u32>(angle.vy) << 12);
  a.direction.vx = a.position.vx;
  a.direction.vy = a.position.vy;
  word(worldmap_view_kind) = 0;
  VECTOR& target = at<Camera>(worldmap_camera).target;
  const VECTOR& player = at<VECTOR>(worldmap_player_position);
  target.vx = player.vx;
  target.vy = player.vy;
  target.vz = player.vz;
  place_at_centre();
  return kActorUpdating;
}

u32 worldmap_scene8_camera_update(u32 slot) {
  WorldmapActor& a = slot_actor(slot);
  // The rest of the frame still runs; the loop stops at its end.
  if ((at<u16>(worldmap_pad_port0_pressed) & kPadCross) != 0) {
    word(worldmap_loop_running) = 0;
    word(worldmap_loop_result) = 0;
  }
  const u16 held = at<u16>(worldmap_pad_port0_held);
  s32& pitch = a.position.vx;
  s32& yaw = a.position.vy;
  if ((held & kPadUp) != 0) pitch += kTiltStep;
  if ((held & kPadDown) != 0) pitch -= kTiltStep;
  if (pitch < kPitchLow) pitch = kPitchLow;
  if (pitch > kPitchHigh) pitch = kPitchHigh;
  if ((held & (kPadLeft | kPadL1)) != 0) yaw -= kTurnStep;
  if ((held & (kPadRight | kPadR1)) != 0) yaw += kTurnStep;

  s32& shown_pitch = a.direction.vx;
  s32& shown_yaw = a.direction.vy;
  if (shown_pitch != pitch || shown_yaw != yaw) {
    const s32 dp = static_cast<s32>(static_cast<u32>(pitch) - static_cast<u32>(shown_pitch));
    const s32 dy = static_cast<s32>(static_cast<u32>(yaw) - static_cast<u32>(shown_yaw));
    shown_pitch = ease(shown_pitch, dp);
    shown_yaw = ease(shown_yaw, dy);
  }
  SVECTOR& angle = camera_angle();
  angle.vx = static_cast<s16>(shown_pitch >> 12);
  angle.vy = static_cast<s16>(shown_yaw >> 12);
  place_at_centre();
  // The placement takes the yaw as shown; the view looks the other way from the centre.
  angle.vy = static_cast<s16>((angle.vy & 0xFFF) ^ 0x800);
  SetGeomScreen(word(worldmap_projection_distance));
  return kActorUpdating;
}

}  // extern "C"
