// Scene 9: a rig of fourteen objects travels toward negative z with its parts spinning, while the
// camera flies a curved path round it, speeding up and slowing down, its engine sound as loud as
// the camera is near; at the path's end the sound fades, the screen fades out and the scene ends.
#include "runtime/runtime.h"
#include "sound/sound.h"
#include "system/geometry.h"
#include "worldmap/effects.h"
#include "worldmap/scenes/scenes.h"
#include "worldmap/worldmap.h"

namespace {

using namespace worldmap;
using namespace worldmap::scenes;

// The camera's own words: the path position (segment above bit 12, the place within it below)
// and the speed added to it each frame.
struct Flight {
  s32& position;
  s32& speed;
};
Flight flight(WorldmapActor& a) { return {a.target_x, a.own88}; }

// The rig's spin angles A, B, C (0 to 4095) and their speeds, interleaved from word +80.
s32& spin_word(WorldmapActor& a, u32 k) { return folded<s32>(address_of(&a.target_x) + 4 * k); }
constexpr u32 kAngleA = 0, kSpeedA = 1, kAngleB = 2, kSpeedB = 3, kAngleC = 4, kSpeedC = 5;

constexpr s32 kRigParts = 13;
constexpr s32 kRigStep = 0x4000;  // 4 units a frame toward negative z

constexpr s32 kPathPoints = 12;
constexpr s16 kEndMark = -1;
constexpr s32 kFlightDistance = 0x200000;
constexpr s32 kViewCentreY = 120;
constexpr s16 kFirstCount = 24, kFadeFrames = 80;
constexpr s32 kEmitterGroup = 8;
constexpr s32 kLoudest = 135;
constexpr s32 kSilenceTicks = 256;

enum Phase : s16 {
  kSpeedingUp = 0,
  kCruising = 1,
  kBraking = 2,
  kSlow = 3,
  kCreeping = 4,
  kLast = 5,
  kFading = 6,
};

WorldmapActor& slot_actor(u32 slot) { return actor_at(actor_record(static_cast<s32>(slot))); }
VECTOR& target() { return at<Camera>(worldmap_camera).target; }

s32 engine() {
  const u32 bank = cell(field_audio::kSoundEffectBank);
  return static_cast<s32>(static_cast<u32>(folded<SoundBank>(bank).id) << 16 |
                          static_cast<u32>(kEngineEffect));
}

u32 path_point(s32 k) { return worldmap_scene9_camera_path_points + 8 * static_cast<u32>(k); }

// The eye on the path, unless the segment's third point is the end mark (or lies past the
// table): then eye, look-at point and up stay as they were.
void place_eye(s32 position) {
  const s32 k = position >> 12;
  if (k < 0 || k + 2 >= kPathPoints) return;
  if (at<SVECTOR>(path_point(k + 2)).pad == kEndMark) return;
  VECTOR p{};
  worldmap_eval_quadratic_bspline(position & 0xFFF, path_point(k), path_point(k + 1),
                                  path_point(k + 2), address_of(&p));
  ViewSetup& v = at<ViewSetup>(worldmap_view_setup);
  v.at.vx = 0;
  v.at.vy = static_cast<s16>(target().vy >> 12);
  v.at.vz = 0;
  v.up.vx = 0;
  v.up.vy = -4096;
  v.up.vz = 0;
  v.eye.vx = static_cast<s16>(p.vx >> 16);
  v.eye.vy = static_cast<s16>(p.vy >> 16);
  v.eye.vz = static_cast<s16>(-(p.vz >> 16));
}

void start_effect() {
  const VECTOR& t = target();
  SVECTOR at_rig{static_cast<s16>((static_cast<u32>(t.vx) >> 12) + 50), -525,
                 static_cast<s16>((static_cast<u32>(t.vz) >> 12) - 112), 0};
  worldmap_effects_start_emitters(kEmitterGroup, address_of(&at_rig), 0);
}

void step_phase(WorldmapActor& a, Flight f) {
  switch (a.phase) {
    case kSpeedingUp:
      f.speed += 5;
      a.counter = static_cast<s16>(a.counter - 1);
      if (a.counter < 0) {
        f.speed = 128;
        start_effect();
        a.phase = kCruising;
      }
      return;
    case kCruising:
      if (f.position >= 0x6000) a.phase = kBraking;
      return;
    case kBraking:
      f.speed -= 2;
      if (f.speed <= 24) {
        f.speed = 24;
        a.phase = kSlow;
      }
      return;
    case kSlow:
      if (f.position >= 0x8000) a.phase = kCreeping;
      return;
    case kCreeping:
      f.speed -= 1;
      if (f.speed <= 4) {
        f.speed = 4;
        a.phase = kLast;
      }
      return;
    case kLast:
      if (f.position >= 0x8400) {
        sound_slide_effect_volume(engine(), 0, kSilenceTicks);
        worldmap_actor_request(0, kFadeOut);  // lost while slot 0 is busy
        word(worldmap_screen_fade_rate) = 2;
        word(worldmap_screen_fade_step) = 4;
        a.counter = kFadeFrames;
        f.speed = 0;
        a.phase = kFading;
      }
      return;
    case kFading: {
      const s16 before = a.counter;
      a.counter = static_cast<s16>(before - 1);
      if (before <= 1) {
        word(worldmap_loop_running) = 0;
        word(worldmap_loop_result) = 0;
      }
      return;
    }
    default:
      return;
  }
}

VECTOR in_fixed_point(const SVECTOR& v) {
  return {static_cast<s32>(static_cast<u32>(v.vx) << 12),
          static_cast<s32>(static_cast<u32>(v.vy) << 12),
          static_cast<s32>(static_cast<u32>(v.vz) << 12), 0};
}

void set_loudness() {
  const ViewSetup& v = at<ViewSetup>(worldmap_view_setup);
  VECTOR look = in_fixed_point(v.at);
  VECTOR eye = in_fixed_point(v.eye);
  const s32 distance = worldmap_get_ground_distance(address_of(&look), address_of(&eye));
  sound_set_effect_volume(engine(), kLoudest - (distance >> 3));  // below 0 passed on
}

void spin_matrix(s16 x, s16 y, s16 z, MATRIX& m) {
  SVECTOR angles{x, y, z, 0};
  RotMatrixYXZ(address_of(&angles), address_of(&m));
}

void set_rotation(s32 object, const MATRIX& m) {
  SceneObject* o = object_or_null(object);
  if (o != nullptr) o->matrix = m;
}

}  // namespace

namespace worldmap::scenes {

// Steps the three spin angles and turns the parts: 1 to 3 about z, 4 and 5, the even and the
// odd ones from 6 about y. Scene 10's landing rig spins the same way.
void spin_rig_parts(WorldmapActor& a) {
  for (u32 k = kAngleA; k <= kAngleC; k += 2) {
    spin_word(a, k) = (spin_word(a, k) + spin_word(a, k + 1)) & 0xFFF;
  }
  const s16 angle_a = static_cast<s16>(spin_word(a, kAngleA));
  const s16 angle_b = static_cast<s16>(spin_word(a, kAngleB));
  const s16 angle_c = static_cast<s16>(spin_word(a, kAngleC));
  MATRIX m0, m1, m2, m3;
  spin_matrix(0, angle_a, 0, m0);
  spin_matrix(0, angle_b, 0, m1);
  spin_matrix(0, angle_c, 0, m2);
  spin_matrix(0, 0, angle_c, m3);
  const MATRIX* spins[kRigParts] = {&m3, &m3, &m3, &m2, &m2, &m0, &m1,
                                    &m0, &m1, &m0, &m1, &m0, &m1};
  for (s32 i = 1; i <= kRigParts; i++) set_rotation(i, *spins[i - 1]);
}

}  // namespace worldmap::scenes

extern "C" {

u32 worldmap_scene9_rig_start(u32 slot) {
  WorldmapActor& a = slot_actor(slot);
  for (s32 i = 1; i <= kRigParts; i++) worldmap_objects_link(0, i);
  a.position = at<VECTOR>(worldmap_player_position);
  spin_word(a, kSpeedA) = 64;
  spin_word(a, kAngleB) = 512;
  spin_word(a, kSpeedB) = 96;
  spin_word(a, kAngleC) = 768;
  spin_word(a, kAngleA) = 0;
  spin_word(a, kSpeedC) = 80;
  target() = a.position;
  return kActorUpdating;
}

u32 worldmap_scene9_rig_update(u32 slot) {
  WorldmapActor& a = slot_actor(slot);
  a.position.vz -= kRigStep;
  origin().vz -= kRigStep;
  worldmap_wrap_position(address_of(&a.position));
  if (SceneObject* body = object_or_null(0)) {
    body->x = a.position.vx >> 12;
    body->y = a.position.vy >> 12;
    body->z = a.position.vz >> 12;
  }
  target() = a.position;
  spin_rig_parts(a);
  return kActorUpdating;
}

u32 worldmap_scene9_camera_flight_start(u32 slot) {
  WorldmapActor& a = slot_actor(slot);
  Flight f = flight(a);
  word(worldmap_view_center_y) = kViewCentreY;
  word(worldmap_camera_distance) = kFlightDistance;
  a.phase = kSpeedingUp;
  f.speed = 0;
  f.position = 0;
  SVECTOR& angle = at<SVECTOR>(worldmap_camera_angle);
  angle.vx = angle.vy = angle.vz = 0;
  word(worldmap_view_kind) = 1;
  sound_play_effect(engine());
  a.counter = kFirstCount;
  return kActorUpdating;
}

u32 worldmap_scene9_camera_flight_update(u32 slot) {
  WorldmapActor& a = slot_actor(slot);
  Flight f = flight(a);
  place_eye(f.position);
  worldmap_camera_build_look_at();
  worldmap_get_matrix_angles(worldmap_camera_matrix, worldmap_camera_angle);
  step_phase(a, f);
  f.position += f.speed;
  // Once the fade has begun the slide to silence is left alone.
  if (a.phase < kFading) set_loudness();
  return kActorUpdating;
}

}  // extern "C"
