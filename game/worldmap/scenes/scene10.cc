// Scene 10: scene 9's rig comes down out of the sky, touches down, bounces once and slides on;
// the screen flashes white and the camera jumps out; a director then sets off a burst at the
// rig, two growing translucent objects, a trail running away from it and the disappearance of
// the rig and a floating object; the camera shakes hard, then gently, and the scene fades out.
#include "dispatch/routines.h"
#include "runtime/runtime.h"
#include "sound/sound.h"
#include "system/clib.h"
#include "system/geometry.h"
#include "worldmap/effects.h"
#include "worldmap/scenes/scenes.h"
#include "worldmap/scenes/scenes_10_13_16.h"
#include "worldmap/worldmap.h"

namespace {

using namespace worldmap;
using namespace worldmap::scenes;

// Slots of the scene's actors.
constexpr s32 kFadeSlot = 0, kDirectorSlot = 1, kRigSlot = 2, kGrowSlot = 3, kTrailSlot = 4,
              kBurstSlot = 5, kFloatSlot = 6;

// Sound effects of the current bank.
constexpr s32 kRigSound = 54, kTouchdown = 113, kBlastA = 98, kBlastB = 99, kRumble = 121;

// Emitter groups.
constexpr s32 kTrailGroup = 9, kBurstGroup = 10, kRigGroup = 11, kDustGroup = 12;

// Scene objects: the rig's body and parts, the two growing objects, the floating one.
constexpr s32 kBody = 0, kLastPart = 13, kGrowFirst = 14, kGrowSecond = 15, kFloating = 16;

// The director's phases: waiting for the rig, the flash, the camera far out, then 0 to 7.
enum DirectorPhase : s16 {
  kBursting = 0,
  kGrowing = 1,
  kTrailing = 2,
  kVanishing = 3,
  kHardShake = 4,
  kLightShake = 5,
  kCalm = 6,
  kFadingOut = 7,
  kWaitingForRig = 16,
  kFlash = 17,
  kFarOut = 18,
};

enum RigPhase : s16 {
  kDescent = 0,
  kBounce = 1,
  kSlide = 2,
  kSettle = 3,
  kWaitToVanish = 4,
};

constexpr s32 kGround = -0x18000;      // the touchdown height, 20.12
constexpr s32 kSlideMark = 0x1580000;  // the slide ends at or below this z
constexpr s32 kFall = 0x4000, kDrift = 0x8000, kSpeedGain = 256;

// The rig's own words: the bounce's vertical speed and the slide's speed along z.
constexpr u32 kBounceSpeed = 60, kSlideSpeed = 64;
// The growing objects' two scales.
constexpr u32 kFirstScale = 108, kSecondScale = 112;

WorldmapActor& slot_actor(u32 slot) { return actor_at(actor_record(static_cast<s32>(slot))); }
// An area with fewer objects than the scene names leaves the missing ones alone.
SceneObject* object(s32 n) { return object_or_null(n); }
u32 object_address(s32 n) {
  return cell(worldmap_objects) + sizeof(SceneObject) * static_cast<u32>(n);
}
SVECTOR& camera_angle() { return at<SVECTOR>(worldmap_camera_angle); }

void set_angle(s16 pitch, s16 yaw) {
  camera_angle().vx = pitch;
  camera_angle().vy = yaw;
  camera_angle().vz = 0;
}

// To count: the phase ends in the frame in which the counter was 1 or less before the
// decrement.
bool count_out(WorldmapActor& a) {
  const s16 before = a.counter;
  a.counter = static_cast<s16>(before - 1);
  return before <= 1;
}

void place_orbit() {
  worldmap_camera_place_orbit(word(worldmap_camera_distance), worldmap_camera_angle);
}

// A random sideways and vertical offset of the eye and the look-at point, -r/2 to r/2 - 1.
void shake(s32 range) {
  const s32 dx = libc_rand() % range - range / 2;
  const s32 dy = libc_rand() % range - range / 2;
  ViewSetup& v = at<ViewSetup>(worldmap_view_setup);
  v.eye.vx = static_cast<s16>(v.eye.vx + dx);
  v.at.vx = static_cast<s16>(v.at.vx + dx);
  v.eye.vy = static_cast<s16>(v.eye.vy + dy);
  v.at.vy = static_cast<s16>(v.at.vy + dy);
}

void play(s32 effect) { sound_play_effect(scene_effect(effect)); }
void silence(s32 effect, s32 ticks) { sound_slide_effect_volume(scene_effect(effect), 0, ticks); }

void fade(s32 rate, s32 step) {
  word(worldmap_screen_fade_rate) = rate;
  word(worldmap_screen_fade_step) = step;
}

void step_director(WorldmapActor& a) {
  switch (a.phase) {
    case kWaitingForRig:
      // Only code 1 is taken; any other stays and blocks every later request.
      if (a.request != 1) return;
      silence(kRigSound, 8);
      worldmap_actor_request(kFadeSlot, kFadeOut);
      fade(1, 32);
      a.counter = 8;
      a.request = 0;
      a.phase = kFlash;
      return;
    case kFlash:
      if (!count_out(a)) return;
      word(worldmap_camera_distance) = 0x960000;
      set_angle(-48, 64);
      a.counter = 16;
      a.phase = kFarOut;
      return;
    case kFarOut:
      if (!count_out(a)) return;
      worldmap_actor_request(kFadeSlot, kFadeIn);
      fade(1, 128);
      a.phase = kBursting;
      a.counter = 1;
      return;
    case kBursting:
      if (!count_out(a)) return;
      a.counter = 32;
      a.phase = kGrowing;
      worldmap_actor_request(kBurstSlot, 1);
      play(kBlastA);
      play(kBlastB);
      return;
    case kGrowing:
      if (!count_out(a)) return;
      a.counter = 32;
      a.phase = kTrailing;
      worldmap_actor_request(kGrowSlot, 1);
      return;
    case kTrailing:
      if (!count_out(a)) return;
      a.counter = 48;
      a.phase = kVanishing;
      worldmap_actor_request(kTrailSlot, 1);
      worldmap_actor_request(kRigSlot, 1);
      worldmap_actor_request(kFloatSlot, 1);
      return;
    case kVanishing:
      if (!count_out(a)) return;
      a.counter = 40;
      a.phase = kHardShake;
      return;
    case kHardShake:
      a.counter = static_cast<s16>(a.counter - 1);
      place_orbit();
      shake(12);
      if (a.counter > 0) return;
      a.counter = 120;
      a.phase = kLightShake;
      play(kRumble);
      silence(kBlastA, 256);
      silence(kBlastB, 256);
      return;
    case kLightShake:
      a.counter = static_cast<s16>(a.counter - 1);
      place_orbit();
      shake(4);
      if (a.counter > 0) return;
      a.counter = 90;
      a.phase = kCalm;
      return;
    case kCalm:
      if (!count_out(a)) return;
      a.counter = 80;
      a.phase = kFadingOut;
      worldmap_actor_request(kFadeSlot, kFadeOut);
      silence(kRumble, 256);
      fade(2, 4);
      return;
    case kFadingOut:
      if (!count_out(a)) return;
      a.counter = 0;
      word(worldmap_loop_running) = 0;
      word(worldmap_loop_result) = 0;
      return;
    default:
      return;
  }
}

SVECTOR whole_units(const VECTOR& v) {
  return {static_cast<s16>(v.vx >> 12), static_cast<s16>(v.vy >> 12), static_cast<s16>(v.vz >> 12),
          0};
}

void emit(s32 group, SVECTOR& at_point) {
  worldmap_effects_start_emitters(group, address_of(&at_point), 0);
}

// The rig's move along z drags the terrain's origin with it.
void move_rig_along_z(WorldmapActor& a, s32 dz) {
  a.position.vz += dz;
  origin().vz += dz;
}

void tilt(s16 dx, s16 dz) {
  SceneObject* body = object(kBody);
  if (body == nullptr) return;
  body->rotation.vx = static_cast<s16>(body->rotation.vx + dx);
  body->rotation.vz = static_cast<s16>(body->rotation.vz + dz);
}

void step_rig(WorldmapActor& a, SVECTOR& p) {
  s32& bounce = slot_word(a, kBounceSpeed);
  s32& slide = slot_word(a, kSlideSpeed);
  switch (a.phase) {
    case kDescent:
      emit(kRigGroup, p);
      a.position.vy += kFall;
      move_rig_along_z(a, -kDrift);
      if (a.position.vy < kGround) return;
      bounce = -0x4000;
      a.phase = kBounce;
      emit(kDustGroup, p);
      play(kTouchdown);
      a.counter = 32;
      return;
    case kBounce:
      emit(kRigGroup, p);
      emit(kDustGroup, p);
      // Not reset at touchdown: once out, the dust starts and stops every frame.
      a.counter = static_cast<s16>(a.counter - 1);
      if (a.counter <= 0) worldmap_effects_stop_emitters(kDustGroup);
      tilt(4, 2);
      a.position.vy += bounce;
      bounce += kSpeedGain;
      move_rig_along_z(a, -kDrift);
      if (a.position.vy < kGround) return;
      slide = -0x8000;
      a.phase = kSlide;
      emit(kDustGroup, p);
      play(kTouchdown);
      return;
    case kSlide:
      emit(kRigGroup, p);
      emit(kDustGroup, p);
      tilt(-2, -1);
      move_rig_along_z(a, slide);
      slide += kSpeedGain;
      if (a.position.vz > kSlideMark) return;
      a.counter = 8;
      a.phase = kSettle;
      worldmap_effects_stop_emitters(kDustGroup);
      worldmap_actor_request(kDirectorSlot, 1);
      return;
    case kSettle:
      tilt(-2, -1);
      move_rig_along_z(a, slide);
      slide += kSpeedGain;
      if (!count_out(a)) return;
      // The director no longer looks at this second request.
      worldmap_actor_request(kDirectorSlot, 1);
      a.phase = kWaitToVanish;
      return;
    case kWaitToVanish:
      if (a.request == 0) return;
      a.request = 0;
      for (s32 i = kLastPart; i >= kBody; i--) {
        if (SceneObject* o = object(i)) o->hidden = 1;
      }
      worldmap_effects_stop_emitters(kRigGroup);
      return;
    default:
      return;
  }
}

void scaled_identity(s32 n, s32 sideways) {
  SceneObject* o = object(n);
  if (o == nullptr) return;
  o->matrix = at<MATRIX>(worldmap_identity_matrix);
  VECTOR scale{sideways, 4096, sideways, 0};
  ScaleMatrix(address_of(&o->matrix), address_of(&scale));
}

void restyle(s32 n) {
  SceneObject* o = object(n);
  if (o != nullptr)
    worldmap_build_translucent_quads(object_address(n), o->packets[0], quad_count(n));
}

// All four words of the body's position.
void copy_body_position(s32 to) {
  SceneObject* o = object(to);
  const SceneObject* body = object(kBody);
  if (o == nullptr || body == nullptr) return;
  o->x = body->x;
  o->y = body->y;
  o->z = body->z;
  o->unused20 = body->unused20;
}

// The body's whole-unit position, zero without a body.
VECTOR body_position() {
  const SceneObject* body = object(kBody);
  if (body == nullptr) return {};
  return {body->x, body->y, body->z, 0};
}

}  // namespace

extern "C" {

u32 worldmap_scene10_script_start(u32 slot) {
  WorldmapActor& a = slot_actor(slot);
  word(worldmap_view_center_y) = 120;
  word(worldmap_camera_distance) = 0x200000;
  word(worldmap_view_kind) = 0;
  a.phase = kWaitingForRig;
  set_angle(-192, 1664);
  return kActorUpdating;
}

u32 worldmap_scene10_script_update(u32 slot) {
  WorldmapActor& a = slot_actor(slot);
  step_director(a);
  // The shakes place the orbit themselves.
  if (a.phase != kHardShake && a.phase != kLightShake) place_orbit();
  return kActorUpdating;
}

u32 worldmap_scene10_landing_rig_start(u32 slot) {
  worldmap_scene9_rig_start(slot);
  WorldmapActor& a = slot_actor(slot);
  a.phase = kDescent;
  if (SceneObject* body = object(kBody)) body->rotation = {-256, 0, -64, body->rotation.pad};
  play(kRigSound);
  return kActorUpdating;
}

u32 worldmap_scene10_landing_rig_update(u32 slot) {
  WorldmapActor& a = slot_actor(slot);
  SVECTOR p = whole_units(a.position);  // before the phase moves the rig
  step_rig(a, p);
  worldmap_wrap_position(address_of(&a.position));
  SceneObject* body = object(kBody);
  if (body != nullptr) {
    body->x = a.position.vx >> 12;
    body->y = a.position.vy >> 12;
    body->z = a.position.vz >> 12;
  }
  at<Camera>(worldmap_camera).target = a.position;
  spin_rig_parts(a);
  if (body != nullptr) RotMatrixYXZ(address_of(&body->rotation), address_of(&body->matrix));
  return kActorUpdating;
}

u32 worldmap_scene10_group10_burst_update(u32 slot) {
  WorldmapActor& a = slot_actor(slot);
  a.request = 0;
  const VECTOR body = body_position();
  SVECTOR p{static_cast<s16>(body.vx), static_cast<s16>(body.vy), static_cast<s16>(body.vz), 0};
  emit(kBurstGroup, p);
  return kActorIdle;
}

u32 worldmap_scene10_group9_trail_start(u32 slot) {
  slot_actor(slot).counter = 96;
  return kActorIdle;
}

u32 worldmap_scene10_group9_trail_update(u32 slot) {
  WorldmapActor& a = slot_actor(slot);
  if (a.request == 1) {
    a.request = 0;
    const VECTOR body = body_position();
    a.position.vx = static_cast<s32>(static_cast<u32>(body.vx) << 12);
    a.position.vy = static_cast<s32>(static_cast<u32>(body.vy) << 12);
    a.position.vz = static_cast<s32>(static_cast<u32>(body.vz) << 12);
  }
  if (!count_out(a)) {
    a.position.vz += 0x20000;
    SVECTOR p = whole_units(a.position);
    emit(kTrailGroup, p);
    return kActorUpdating;
  }
  // The 96th frame: a later request without code 1 starts from the fixed point.
  a.counter = 96;
  a.position = at<VECTOR>(worldmap_player_position);
  worldmap_effects_stop_emitters(kTrailGroup);
  return kActorIdle;
}

u32 worldmap_scene10_grow_sprites_14_15_start(u32 slot) {
  WorldmapActor& a = slot_actor(slot);
  slot_word(a, kFirstScale) = 0;
  slot_word(a, kSecondScale) = 0;
  restyle(kGrowFirst);
  restyle(kGrowSecond);
  return kActorIdle;
}

u32 worldmap_scene10_grow_sprites_14_15_update(u32 slot) {
  WorldmapActor& a = slot_actor(slot);
  s32& first = slot_word(a, kFirstScale);
  s32& second = slot_word(a, kSecondScale);
  copy_body_position(kGrowFirst);
  copy_body_position(kGrowSecond);
  first += 192;
  if (first >= 2048) second = (second + 256) & 0x7FFF;
  u32 result = kActorUpdating;
  if (second >= 0x6000) {
    a.request = 0;
    first = 0;
    second = 0;
    result = kActorIdle;
  }
  // Wider in x and z, the height kept; flat once both scales are back at 0.
  scaled_identity(kGrowFirst, first);
  scaled_identity(kGrowSecond, second);
  return result;
}

u32 worldmap_scene10_ground_object16_start(u32 slot) {
  WorldmapActor& a = slot_actor(slot);
  a.position.vx = 0x2000000;
  a.position.vz = 0x1500000;
  if (SceneObject* o = object(kFloating)) {
    o->rotation = {0, 1920, 0, o->rotation.pad};
    RotMatrixYXZ(address_of(&o->rotation), address_of(&o->matrix));
  }
  return kActorUpdating;
}

u32 worldmap_scene10_ground_object16_update(u32 slot) {
  WorldmapActor& a = slot_actor(slot);
  SceneObject* o = object(kFloating);
  if (a.request != 0) {
    a.request = 0;
    if (o != nullptr) o->hidden = 1;
  }
  worldmap_wrap_position(address_of(&a.position));
  // Rides the water, 24 units below its surface.
  a.position.vy = worldmap_terrain_get_wave_height(a.position.vx, a.position.vz) + 0x18000;
  if (o != nullptr) {
    o->x = a.position.vx >> 12;
    o->y = a.position.vy >> 12;
    o->z = a.position.vz >> 12;
  }
  return kActorUpdating;
}

}  // extern "C"
