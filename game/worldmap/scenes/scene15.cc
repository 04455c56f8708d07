// Scene 15's director, camera and growing objects: the director plays the entry's cue sequence,
// the camera shows fixed views and makes runs that carry target and terrain origin to a fixed
// point, and two translucent objects grow sideways at the ground point and fade.
#include "dispatch/routines.h"
#include "sound/sound.h"
#include "system/geometry.h"
#include "worldmap/effects.h"
#include "worldmap/scenes/scenes.h"
#include "worldmap/scenes/scenes_15_17_18.h"

namespace {

using namespace worldmap;
using namespace worldmap::scenes;

constexpr s32 kFadeSlot = 0, kCameraSlot = 2, kVehicleSlot = 3, kFirstFlame = 4, kLastFlame = 8,
              kGrowSlot = 9;
constexpr s32 kDarken = 2, kWhiten = 1;
constexpr s32 kFlightSounds[] = {28, 29, 30}, kRoarSounds[] = {25, 26, 27};

// The director's words: state in `phase`, the wait in `counter`, then the next entry's index
// and the entry's two arrays.
constexpr u32 kNextEntry = 80, kStates = 84, kDurations = 88;

s32 effect_id(s32 number) {
  const u32 bank = cell(field_audio::kSoundEffectBank);
  return static_cast<s32>(static_cast<u32>(folded<SoundBank>(bank).id) << 16 |
                          (static_cast<u32>(number) & 0xFFFF));
}

void play(s32 number) { sound_play_effect(effect_id(number)); }

void flames(s32 code) {
  for (s32 s = kFirstFlame; s <= kLastFlame; s++) worldmap_actor_request(s, code);
}

void fade(s32 code, s32 rate, s32 step) {
  worldmap_actor_request(kFadeSlot, code);
  word(worldmap_screen_fade_rate) = rate;
  word(worldmap_screen_fade_step) = step;
}

u32 entry_cell(u32 table, u32 size) {
  return table + size * static_cast<u32>(word(worldmap_entry_index));
}

// A sequence's two arrays lie side by side, so their distance is its length; a sequence that
// runs out without its end code ends the scene as that code would. Bounded besides, so that
// arrays far apart cannot hold the scene for ages.
constexpr s16 kEndCode = 64;
constexpr u32 kMostCues = 256;

u32 cue_entries(u32 slot) {
  const u32 states = static_cast<u32>(slot_word(slot, kStates));
  const u32 durations = static_cast<u32>(slot_word(slot, kDurations));
  const u32 apart = durations > states ? durations - states : states - durations;
  return apart / 2 < kMostCues ? apart / 2 : kMostCues;
}

void load_cue(u32 slot) {
  WorldmapActor& a = slot_actor(slot);
  const u32 k = static_cast<u32>(slot_word(slot, kNextEntry));
  if (k >= cue_entries(slot)) {
    a.phase = kEndCode;
    return;
  }
  a.phase = folded<s16>(static_cast<u32>(slot_word(slot, kStates)) + 2 * k);
  a.counter = static_cast<s16>(folded<u16>(static_cast<u32>(slot_word(slot, kDurations)) + 2 * k));
  slot_word(slot, kNextEntry) = static_cast<s32>(k + 1);
}

// One cue's action; false for a state that does nothing (the director stays in it).
bool act(s16 state) {
  switch (state) {
    case 2:
      for (s32 n : kFlightSounds) play(n);
      worldmap_actor_request(kCameraSlot, 2);
      worldmap_actor_request(kVehicleSlot, 2);
      flames(3);
      return true;
    case 3:
      worldmap_effects_stop_particles(34);
      worldmap_effects_stop_particles(35);
      worldmap_effects_stop_particles(36);
      worldmap_actor_request(kCameraSlot, 3);
      worldmap_actor_request(kVehicleSlot, 3);
      flames(3);
      return true;
    case 4:
    case 16:
    case 24:
      worldmap_actor_request(kCameraSlot, 4);
      worldmap_actor_request(kVehicleSlot, state);
      flames(3);
      return true;
    case 5:
      worldmap_actor_request(kCameraSlot, 5);
      return true;
    case 6:
      fade(kFadeOut, kWhiten, 64);
      return true;
    case 7:
      worldmap_actor_request(kVehicleSlot, 5);
      flames(4);
      fade(kFadeIn, kWhiten, 64);
      return true;
    case 8:
      worldmap_actor_request(kCameraSlot, 6);
      return true;
    case 9:
      fade(kFadeOut, kWhiten, 128);
      return true;
    case 10:
      fade(kFadeIn, kWhiten, 128);
      worldmap_actor_request(kGrowSlot, 1);
      worldmap_actor_request(kCameraSlot, 7);
      return true;
    case 17:
      worldmap_actor_request(kCameraSlot, 16);
      return true;
    case 18:
      worldmap_actor_request(kCameraSlot, 17);
      return true;
    case 25:
      worldmap_actor_request(kCameraSlot, 24);
      return true;
    case 61: {
      const u32 sounds = entry_cell(worldmap_scene15_ambient_sounds, 6);
      for (u32 k = 0; k < 3; k++) play(folded<u16>(sounds + 2 * k));
      return true;
    }
    case 62:
      for (s32 n : kRoarSounds) play(n);
      return true;
    case 63:
      fade(kFadeOut, kDarken, 4);
      return true;
    default:
      return false;
  }
}

// The camera's modes and its own words: the angle speed at +92, mode 25's yaw speed at +96.
enum Mode : s16 {
  kStill = 0,
  kFirstRun = 1,
  kSettle = 2,
  kSecondRun = 3,
  kTurn = 4,
  kBurst = 5,
  kThirdRun = 16,
  kSettleHard = 17,
  kFourthRun = 24,
  kSlowingTurn = 25,
};
constexpr u32 kAngleSpeed = 92, kYawSpeed = 96;

// The runs' fixed points and steps (20.12).
constexpr s32 kPointAX = 0x1F9E000, kPointAZ = 0x5998000;
constexpr s32 kPointBX = 0x1498000, kPointBZ = 0x4AF2000;
constexpr s32 kPointCX = 0x2152000, kPointCZ = 0x5AA3000;
constexpr s32 kRunStepX = 0x42D00, kRunStepZ = 0x6D300;
constexpr s32 kSecondStepX = 0x4C400, kSecondStepY = 0xFF80, kSecondStepZ = 0x65580;

struct View {
  s32 distance, pitch, yaw;
};

void show(const View& v) {
  word(worldmap_camera_distance) = v.distance;
  SVECTOR& angle = camera_angle();
  angle.vx = static_cast<s16>(v.pitch);
  angle.vy = static_cast<s16>(v.yaw);
  angle.vz = 0;
}

// Returns false for a code the camera does not take (it stays in the request word).
bool take_request(u32 slot, u16 code) {
  WorldmapActor& a = slot_actor(slot);
  s32& shake = slot_word(slot, kShakeSize);
  switch (code) {
    case 1:
      show({0x500000, 336, 3920});
      break;
    case 2:
      show({0x4D0000, 3168, 896});
      break;
    case 3:
      show({0x400000, 48, 352});
      break;
    case 4:
      show({0x400000, 48, 2400});
      break;
    case 5:
      a.phase = kFirstRun;
      slot_word(slot, kAngleSpeed) = -0x8000;
      break;
    case 6:
      show({0x200000, -88, 3672});
      a.phase = kSecondRun;
      shake = kNoShake;
      break;
    case 7:
      a.phase = kBurst;
      shake = 0x40000;
      break;
    case 16:
      a.phase = kThirdRun;
      slot_word(slot, kAngleSpeed) = -0x8000;
      break;
    case 17:
      show({0x400000, 224, 1944});
      a.phase = kThirdRun;
      shake = kNoShake;
      break;
    case 24:
      a.phase = kFourthRun;
      slot_word(slot, kAngleSpeed) = -0x8000;
      break;
    default:
      return false;
  }
  a.request = 0;
  return true;
}

// The pitch of a run: falling at first, slowing and rising, never past 128.
void run_angles(u32 slot) {
  SVECTOR& angle = camera_angle();
  s32& speed = slot_word(slot, kAngleSpeed);
  angle.vy = static_cast<s16>(angle.vy - 8);
  angle.vx = static_cast<s16>(angle.vx + (speed >> 12));
  speed += 768;
  word(worldmap_camera_distance) += 0x8000;
  if (angle.vx > 128) angle.vx = 128;
}

// A run toward smaller x and larger z; true in the frame the fixed point is passed, when the
// target is set on it and the terrain origin stays.
bool run_toward(s32 px, s32 pz) {
  VECTOR& t = camera_target();
  t.vx -= kRunStepX;
  t.vz += kRunStepZ;
  if (t.vx <= px - 1 && t.vz > pz) {
    t.vx = px;
    t.vz = pz;
    return true;
  }
  origin().vx -= kRunStepX;
  origin().vz += kRunStepZ;
  return false;
}

void step_mode(u32 slot) {
  WorldmapActor& a = slot_actor(slot);
  s32& shake = slot_word(slot, kShakeSize);
  SVECTOR& angle = camera_angle();
  switch (a.phase) {
    case kFirstRun:
    case kThirdRun:
      if (run_toward(kPointAX, kPointAZ)) {
        const bool first = a.phase == kFirstRun;
        a.phase = first ? kSettle : kSettleHard;
        shake = first ? 0x10000 : 0x8000;
      }
      run_angles(slot);
      return;
    case kFourthRun: {
      // The same step, tested z first against its own point.
      VECTOR& t = camera_target();
      t.vx -= kRunStepX;
      t.vz += kRunStepZ;
      if (t.vz > kPointCZ && t.vx <= kPointCX - 1) {
        t.vx = kPointCX;
        t.vz = kPointCZ;
        a.phase = kSlowingTurn;
        slot_word(slot, kYawSpeed) = 0x10000;
      } else {
        origin().vx -= kRunStepX;
        origin().vz += kRunStepZ;
      }
      run_angles(slot);
      return;
    }
    case kSecondRun: {
      VECTOR& t = camera_target();
      t.vx -= kSecondStepX;
      t.vy += kSecondStepY;
      t.vz -= kSecondStepZ;
      if (t.vx <= kPointBX - 1 && t.vz <= kPointBZ - 1) {
        t.vx = kPointBX;
        t.vz = kPointBZ;
        a.phase = kTurn;
        slot_word(slot, kAngleSpeed) = 0x20000;
      } else {
        origin().vx -= kSecondStepX;
        origin().vz -= kSecondStepZ;
      }
      word(worldmap_camera_distance) += 0x20000;
      angle.vy = static_cast<s16>(angle.vy + 32);
      angle.vx = static_cast<s16>(angle.vx - 4);
      return;
    }
    case kTurn: {
      s32& speed = slot_word(slot, kAngleSpeed);
      angle.vy = static_cast<s16>(angle.vy + (speed >> 12));
      speed -= 2048;
      if (speed < 0) {
        speed = 0;
        a.phase = kStill;
      }
      return;
    }
    case kSettle:
      shake = shake - 128 > kNoShake ? shake - 128 : kNoShake;
      return;
    case kSettleHard:
      shake = shake - 512 > kNoShake ? shake - 512 : kNoShake;
      return;
    case kBurst:
      shake -= 8192;
      if (shake <= kNoShake - 1) {
        shake = kNoShake;
        a.phase = kStill;
      }
      return;
    case kSlowingTurn: {
      s32& speed = slot_word(slot, kYawSpeed);
      angle.vy = static_cast<s16>(angle.vy - (speed >> 12));
      speed = speed - 512 > 0 ? speed - 512 : 0;
      return;
    }
    default:
      return;
  }
}

// The growing objects' words: position, the two sideways scales and the grey level.
constexpr u32 kFirstScale = 80, kSecondScale = 84, kLevel = 88;
constexpr s32 kGrowFirst = 9, kGrowSecond = 10;
constexpr s32 kGrowStep = 384, kLargestScale = 0x7FFF, kLevelStep = 3;

void restyle_translucent(s32 object) {
  SceneObject* o = object_or_null(object);
  if (o == nullptr) return;
  worldmap_build_translucent_quads(address_of(o), o->packets[0], quad_count(*o));
}

void scale_object(s32 object, s32 sideways) {
  SceneObject* o = object_or_null(object);
  if (o == nullptr) return;
  o->matrix = at<MATRIX>(worldmap_identity_matrix);
  VECTOR scale{sideways, 4096, sideways, 0};
  ScaleMatrix(address_of(&o->matrix), address_of(&scale));
}

void grey(s32 object, s32 level) {
  SceneObject* o = object_or_null(object);
  if (o == nullptr) return;
  worldmap_set_quad_colors(o->packets[display_buffer_index() & 1], quad_count(*o), level, level,
                           level);
}

s32 grown(s32 scale) {
  return scale + kGrowStep > kLargestScale ? kLargestScale : scale + kGrowStep;
}

}  // namespace

extern "C" {

u32 worldmap_scene15_director_start(u32 slot) {
  const u32 sequence = entry_cell(worldmap_scene15_cue_sequences, 8);
  slot_word(slot, kStates) = folded<s32>(sequence);
  slot_word(slot, kDurations) = folded<s32>(sequence + 4);
  slot_word(slot, kNextEntry) = 0;
  load_cue(slot);
  return kActorUpdating;
}

u32 worldmap_scene15_director_update(u32 slot) {
  WorldmapActor& a = slot_actor(slot);
  switch (a.phase) {
    case 1:
      a.counter = static_cast<s16>(a.counter - 1);
      if (a.counter < 0) load_cue(slot);
      return kActorUpdating;
    case kEndCode:
      word(worldmap_loop_running) = 0;
      word(worldmap_loop_result) = 0;
      a.phase = 0;
      return kActorUpdating;
    default:
      if (act(a.phase)) a.phase = 1;
      return kActorUpdating;
  }
}

u32 worldmap_scene15_camera_start(u32 slot) {
  WorldmapActor& a = slot_actor(slot);
  word(worldmap_view_kind) = 0;
  slot_word(slot, kShakeSize) = kNoShake;
  word(worldmap_view_center_y) = 120;
  target_player();
  a.request = 1;  // the first update shows view 1
  a.phase = kStill;
  return kActorUpdating;
}

u32 worldmap_scene15_camera_update(u32 slot) {
  WorldmapActor& a = slot_actor(slot);
  const u16 code = static_cast<u16>(a.request);
  if (code != 0) take_request(slot, code);
  place_orbit_unless_fixed_view();
  step_mode(slot);
  shake_view(slot_word(slot, kShakeSize));
  return kActorUpdating;
}

u32 worldmap_scene15_grow_objects_9_10_start(u32 slot) {
  WorldmapActor& a = slot_actor(slot);
  restyle_translucent(kGrowFirst);
  restyle_translucent(kGrowSecond);
  a.phase = 0;
  a.position = {kPointBX, -0x80000, kPointBZ, a.position.pad};
  slot_word(slot, kFirstScale) = 0;
  slot_word(slot, kSecondScale) = -2048;  // mirrored first, then shrinking and growing
  slot_word(slot, kLevel) = 128;
  return kActorIdle;
}

u32 worldmap_scene15_grow_objects_9_10_update(u32 slot) {
  WorldmapActor& a = slot_actor(slot);
  if (a.request == 1) a.request = 0;
  place_object(kGrowSecond, a.position);
  place_object(kGrowFirst, a.position);
  s32& first = slot_word(slot, kFirstScale);
  s32& second = slot_word(slot, kSecondScale);
  scale_object(kGrowSecond, second);
  scale_object(kGrowFirst, first);
  first = grown(first);
  second = grown(second);
  s32& level = slot_word(slot, kLevel);
  grey(kGrowFirst, level);
  grey(kGrowSecond, level);
  level -= kLevelStep;
  if (level > 0) return kActorUpdating;
  const bool exactly = level == 0;
  level = 0;
  return exactly ? kActorUpdating : kActorIdle;
}

}  // extern "C"
