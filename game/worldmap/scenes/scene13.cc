// Scene 13: around the player's place the camera swoops in, tilts and turns, while a director
// steps through the overlay's cue table: three emitter groups, a steady shake and a hard jolt
// that dies away, a white flash, a halo of two translucent objects that grows and fades out,
// sounds, the fade to black and the end. Also what scenes 10, 13 and 16 share.
#include "dispatch/routines.h"
#include "runtime/runtime.h"
#include "sound/sound.h"
#include "system/clib.h"
#include "system/geometry.h"
#include "worldmap/effects.h"
#include "worldmap/scenes/scenes.h"
#include "worldmap/scenes/scenes_10_13_16.h"
#include "worldmap/worldmap.h"

namespace worldmap::scenes {

s32 quad_count(s32 object) {
  const SceneObject* o = object_or_null(object);
  if (o == nullptr || o->model == 0) return 0;
  return folded<u16>(o->model + 4);
}

u32 current_packets(s32 object) {
  const SceneObject* o = object_or_null(object);
  if (o == nullptr) return 0;
  return o->packets[display_buffer_index() == 0 ? 0 : 1];
}

void shake_view(s32 size) {
  const s32 offset =
      qel_mips_rem(libc_rand(), size >> 12) - static_cast<s32>(static_cast<u32>(size) / 8192);
  ViewSetup& v = at<ViewSetup>(worldmap_view_setup);
  v.eye.vy = static_cast<s16>(v.eye.vy + offset);
  v.at.vy = static_cast<s16>(v.at.vy + offset);
}

}  // namespace worldmap::scenes

namespace {

using namespace worldmap;
using namespace worldmap::scenes;

constexpr s32 kFadeSlot = 0, kCameraSlot = 2, kEffectsSlot = 3, kHaloSlot = 4;
constexpr s32 kCueEntries = 10;

// The director's state codes.
enum Cue : s16 {
  kNothing = 0,
  kWait = 1,
  kEffects = 2,
  kSteadyShake = 3,
  kFlashOut = 4,
  kFlashIn = 5,
  kJolt = 6,
  kFadeToBlack = 7,
  kSounds = 8,
  kEnd = 64,
};

// The camera's modes.
enum CameraMode : s16 { kStill = 0, kSwoop = 1, kShaking = 2, kDying = 3 };

// Slot words: the director's next entry; the camera's wanted and shown values and shake size;
// the halo's two scales and colour level.
constexpr u32 kNextEntry = 80;
constexpr u32 kWantedDistance = 80, kWantedPitch = 84, kShownPitch = 88, kWantedYaw = 92,
              kShownYaw = 96, kShakeSize = 124;
constexpr u32 kFirstScale = 80, kSecondScale = 84, kLevel = 88;

constexpr s32 kStillShake = 4096;

WorldmapActor& slot_actor(u32 slot) { return actor_at(actor_record(static_cast<s32>(slot))); }

s16 cue(u32 table, s32 index) { return at<s16>(table + 2 * static_cast<u32>(index)); }

// The next entry; a table that runs out without its end code ends the scene as that code would.
void load_entry(WorldmapActor& a) {
  s32& index = slot_word(a, kNextEntry);
  if (index < 0 || index >= kCueEntries) {
    a.phase = kEnd;
    return;
  }
  a.phase = cue(worldmap_scene13_cue_states, index);
  a.counter = cue(worldmap_scene13_cue_durations, index);
  index += 1;
}

void fade(s32 rate, s32 step) {
  word(worldmap_screen_fade_rate) = rate;
  word(worldmap_screen_fade_step) = step;
}

void swoop(WorldmapActor& a) {
  s32& distance = word(worldmap_camera_distance);
  SVECTOR& angle = at<SVECTOR>(worldmap_camera_angle);
  s32& wanted_distance = slot_word(a, kWantedDistance);
  s32& wanted_pitch = slot_word(a, kWantedPitch);
  s32& wanted_yaw = slot_word(a, kWantedYaw);
  s32& shown_pitch = slot_word(a, kShownPitch);
  s32& shown_yaw = slot_word(a, kShownYaw);
  wanted_distance -= 0x10000;
  if (wanted_distance < 0x300000) wanted_distance = 0x300000;
  ease(distance, wanted_distance, 5);
  wanted_pitch -= 0x4000;
  if (wanted_pitch < -0x100000) wanted_pitch = -0x100000;
  if (ease(shown_pitch, wanted_pitch, 4)) angle.vx = static_cast<s16>(shown_pitch >> 12);
  wanted_yaw -= 0x10000;
  if (wanted_yaw < 0x2E0000) wanted_yaw = 0x2E0000;
  if (ease(shown_yaw, wanted_yaw, 5)) angle.vy = static_cast<s16>(shown_yaw >> 12);
}

SVECTOR whole_units(const VECTOR& v) {
  return {static_cast<s16>(v.vx >> 12), static_cast<s16>(v.vy >> 12), static_cast<s16>(v.vz >> 12),
          0};
}

u32 object_address(s32 n) {
  return cell(worldmap_objects) + sizeof(SceneObject) * static_cast<u32>(n);
}

void place_halo_object(s32 n, const SVECTOR& p) {
  SceneObject* o = object_or_null(n);
  if (o == nullptr) return;
  o->x = p.vx;
  o->y = p.vy;
  o->z = p.vz;
  o->matrix = at<MATRIX>(worldmap_identity_matrix);
}

void widen_halo_object(s32 n, s32 sideways) {
  SceneObject* o = object_or_null(n);
  if (o == nullptr) return;
  VECTOR scale{sideways, 4096, sideways, 0};
  ScaleMatrix(address_of(&o->matrix), address_of(&scale));
}

void colour_halo_object(s32 n, s32 level) {
  const u32 packets = current_packets(n);
  if (packets != 0) worldmap_set_quad_colors(packets, quad_count(n), level, level, level);
}

s32 at_most(s32 v, s32 limit) { return v > limit ? limit : v; }

}  // namespace

extern "C" {

u32 worldmap_scene13_director_start(u32 slot) {
  WorldmapActor& a = slot_actor(slot);
  // The index stays at 0: the first wait to run out loads entry 0 a second time.
  slot_word(a, kNextEntry) = 0;
  a.phase = cue(worldmap_scene13_cue_states, 0);
  a.counter = cue(worldmap_scene13_cue_durations, 0);
  return kActorUpdating;
}

u32 worldmap_scene13_director_update(u32 slot) {
  WorldmapActor& a = slot_actor(slot);
  switch (a.phase) {
    case kWait:
      a.counter = static_cast<s16>(a.counter - 1);
      if (a.counter < 0) load_entry(a);
      return kActorUpdating;
    case kEffects:
      worldmap_actor_request(kEffectsSlot, 1);
      break;
    case kSteadyShake:
      worldmap_actor_request(kCameraSlot, 2);
      break;
    case kFlashOut:
      worldmap_actor_request(kFadeSlot, kFadeOut);
      fade(1, 128);
      break;
    case kFlashIn:
      worldmap_actor_request(kFadeSlot, kFadeIn);
      worldmap_actor_request(kHaloSlot, 1);
      fade(1, 128);
      break;
    case kJolt:
      worldmap_actor_request(kCameraSlot, 3);
      break;
    case kFadeToBlack:
      worldmap_actor_request(kFadeSlot, kFadeOut);
      fade(2, 4);
      break;
    case kSounds:
      sound_play_effect(scene_effect(22));
      sound_play_effect(scene_effect(23));
      sound_play_effect(scene_effect(24));
      break;
    case kEnd:
      word(worldmap_loop_running) = 0;
      word(worldmap_loop_result) = 0;
      a.phase = kNothing;
      return kActorUpdating;
    default:
      return kActorUpdating;
  }
  // After an action the entry's duration is waited out.
  a.phase = kWait;
  return kActorUpdating;
}

u32 worldmap_scene13_camera_start(u32 slot) {
  WorldmapActor& a = slot_actor(slot);
  word(worldmap_view_kind) = 0;
  slot_word(a, kShakeSize) = kStillShake;
  word(worldmap_view_center_y) = 120;
  const VECTOR& p = at<VECTOR>(worldmap_player_position);
  const u32 cameras[] = {worldmap_camera, worldmap_camera_follow_target};
  for (const u32 camera : cameras) {
    VECTOR& t = at<Camera>(camera).target;
    t.vx = p.vx;
    t.vy = p.vy;
    t.vz = p.vz;
  }
  // The first update starts the swoop.
  a.request = 1;
  a.phase = kStill;
  return kActorUpdating;
}

u32 worldmap_scene13_camera_update(u32 slot) {
  WorldmapActor& a = slot_actor(slot);
  s32& shake = slot_word(a, kShakeSize);
  switch (a.request) {
    case 1: {
      a.phase = kSwoop;
      a.request = 0;
      SVECTOR& angle = at<SVECTOR>(worldmap_camera_angle);
      angle.vx = 16;
      angle.vy = 2272;
      angle.vz = 0;
      slot_word(a, kWantedDistance) = 0x800000;
      slot_word(a, kShownPitch) = slot_word(a, kWantedPitch) = 16 << 12;
      word(worldmap_camera_distance) = 0x800000;
      slot_word(a, kShownYaw) = slot_word(a, kWantedYaw) = 2272 << 12;
      break;
    }
    case 2:
      a.phase = kShaking;
      a.request = 0;
      shake = 0x8000;
      break;
    case 3:
      a.phase = kDying;
      a.request = 0;
      shake = 0x80000;
      break;
    default:
      break;  // any other code stays and blocks later requests
  }
  // Placed with the previous frame's values; the swoop prepares the next frame's.
  if (word(worldmap_view_kind) == 0) {
    worldmap_camera_place_orbit(word(worldmap_camera_distance), worldmap_camera_angle);
  }
  if (a.phase == kSwoop) swoop(a);
  if (a.phase == kDying) {
    shake -= 0x4000;
    if (shake <= kStillShake - 1) {
      shake = kStillShake;
      a.phase = kStill;
    }
  }
  shake_view(shake);
  return kActorUpdating;
}

u32 worldmap_scene13_effects_start(u32 slot) {
  WorldmapActor& a = slot_actor(slot);
  const VECTOR& p = at<VECTOR>(worldmap_player_position);
  a.position.vx = p.vx;
  a.position.vy = p.vy;
  a.position.vz = p.vz;
  return kActorUpdating;
}

u32 worldmap_scene13_effects_update(u32 slot) {
  WorldmapActor& a = slot_actor(slot);
  if (a.request != 1) return kActorUpdating;
  a.request = 0;
  SVECTOR p = whole_units(a.position);
  for (s32 group = 40; group <= 42; group++)
    worldmap_effects_start_emitters(group, address_of(&p), 0);
  return kActorUpdating;
}

u32 worldmap_scene13_grow_objects_0_1_start(u32 slot) {
  WorldmapActor& a = slot_actor(slot);
  const VECTOR& p = at<VECTOR>(worldmap_player_position);
  a.position.vx = p.vx;
  a.position.vy = -0x80000;
  a.position.vz = p.vz;
  slot_word(a, kFirstScale) = 0;
  // Negative: object 1 first shows mirrored, shrinks to nothing and then grows.
  slot_word(a, kSecondScale) = -2048;
  slot_word(a, kLevel) = 128;
  for (s32 n = 0; n <= 1; n++) {
    const SceneObject* o = object_or_null(n);
    if (o != nullptr)
      worldmap_build_translucent_quads(object_address(n), o->packets[0], quad_count(n));
  }
  return kActorIdle;
}

u32 worldmap_scene13_grow_objects_0_1_update(u32 slot) {
  WorldmapActor& a = slot_actor(slot);
  // Only code 1 is cleared; the halo runs on any other.
  if (a.request == 1) a.request = 0;
  s32& first = slot_word(a, kFirstScale);
  s32& second = slot_word(a, kSecondScale);
  s32& level = slot_word(a, kLevel);
  const SVECTOR p = whole_units(a.position);
  place_halo_object(1, p);
  place_halo_object(0, p);
  widen_halo_object(0, first);
  widen_halo_object(1, second);
  first = at_most(first + 384, 0x7FFF);
  second = at_most(second + 384, 0x7FFF);
  colour_halo_object(0, level);
  colour_halo_object(1, level);
  u32 result = kActorUpdating;
  if (level <= 4) {
    if (level != 4) result = kActorIdle;
    level = 0;
  } else {
    level -= 4;
  }
  return result;
}

}  // extern "C"
