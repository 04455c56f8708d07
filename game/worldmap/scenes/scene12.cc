// Scene 12: six objects drift toward negative z across the map, five riding the waves, each
// trailing an emitter group; the camera follows the lead one along a curved path of shots. A
// timeline sets off effects, flashes the screen white, shakes the camera, takes three objects
// away, brings a seventh in high above, moves the camera to a second path round it, fades out
// and ends the scene.
#include "dispatch/routines.h"
#include "runtime/runtime.h"
#include "system/clib.h"
#include "system/geometry.h"
#include "worldmap/scenes/scenes.h"
#include "worldmap/scenes/scenes_12_14.h"

namespace {

using namespace worldmap;
using namespace worldmap::scenes;

constexpr s16 kEndMark = -1;
constexpr u32 kCameraSlot = 2;

// Two points steer the camera. Drifters write their position into follow(); the camera's update
// turns the change in z into terrain movement and then copies it into target(). Both are 20.12, so
// a shift by 12 gives whole units.
VECTOR& target() { return at<Camera>(worldmap_camera).target; }
VECTOR& follow() { return at<Camera>(worldmap_camera_follow_target).target; }
ViewSetup& view() { return at<ViewSetup>(worldmap_view_setup); }

// ---- Director ----

constexpr u32 kCueEntries = 8;

enum Cue : s16 {
  kSetOff = 2,
  kBlast = 16,
  kFlash = 17,
  kAfterFlash = 18,
  kNewcomer = 19,
  kSecondPath = 20,
  kDarken = 22,
  kEnd = 64,
};

// Carries out one cue at once: it sends requests, sets the fade words and starts effects, and
// nothing here waits. A state without a case returns false, so a new cue needs an enumerator and a
// case.
bool act(s16 state) {
  switch (state) {
    case kSetOff:
      worldmap_actor_request(kCameraSlot, 1);
      play_scene_effects(13, 3);
      return true;
    case kBlast: {
      const VECTOR& t = target();
      start_group_at(20, t.vx >> 12, 0, t.vz >> 12);
      play_scene_effects(16, 3);
      return true;
    }
    case kFlash:
      worldmap_actor_request(kCameraSlot, 2);
      worldmap_actor_request(0, kFadeOut);
      word(worldmap_screen_fade_rate) = 1;
      word(worldmap_screen_fade_step) = 64;
      play_scene_effects(19, 3);
      return true;
    case kAfterFlash:
      worldmap_actor_request(kCameraSlot, 3);
      // A drifter answers code 1 by its row's request1, so the same request can put one object in
      // phase 1 and make another vanish.
      for (u32 slot = 3; slot <= 7; slot++) worldmap_actor_request(slot, 1);
      worldmap_actor_request(0, kFadeIn);
      word(worldmap_screen_fade_rate) = 1;
      word(worldmap_screen_fade_step) = 1;
      return true;
    case kNewcomer:
      worldmap_actor_request(kCameraSlot, 4);
      worldmap_actor_request(9, 1);
      return true;
    case kSecondPath:
      worldmap_actor_request(kCameraSlot, 6);
      // Code 2 hands the camera over: in phase 2 the lead stops writing follow() and object 16
      // starts to, while camera request 6 begins the second path. The three requests belong
      // together.
      worldmap_actor_request(3, 2);
      worldmap_actor_request(9, 2);
      return true;
    case kDarken:
      worldmap_actor_request(0, kFadeOut);
      word(worldmap_screen_fade_rate) = 2;
      word(worldmap_screen_fade_step) = 4;
      return true;
    case kEnd:
      word(worldmap_loop_running) = 0;
      word(worldmap_loop_result) = 0;
      return true;
    default:
      return false;
  }
}

// ---- Camera ----

// The camera's own words.
constexpr u32 kPathPosition = 80, kSpeed = 88, kLimit = 92, kDeceleration = 96, kShake = 124;

// These are phases, not request codes: take_request maps request 2 to kStartShaking, 3 to
// kShakeDecay and 4 to kMoveFast.
enum Shot : s16 {
  kHold = 0,
  kMove = 1,
  kSlowDown = 2,
  kStartShaking = 3,
  kShakeDecay = 4,
  kMoveFast = 5,
  kPathTwo = 6,
};

constexpr s32 kPathTwoSlowing = 0x4800;

// The eye on a path at a position, unless the segment's third point carries the end mark.
// Points past a table are read as the memory after it holds them.
void place_eye(u32 points, s32 position) {
  // The whole part of the position picks the segment and the low 12 bits the place within it.
  // Position 0x8200 uses points 8, 9 and 10, at 0x200/0x1000 = 1/8 of the way.
  const u32 k = static_cast<u32>(position >> 12);
  const u32 p0 = points + 8 * k;
  // At the end mark the function leaves before writing anything, so the view setup keeps its eye,
  // look-at and up values.
  if (folded<SVECTOR>(p0 + 16).pad == kEndMark) return;
  VECTOR p{};
  worldmap_eval_quadratic_bspline(position & 0xFFF, p0, p0 + 8, p0 + 16, address_of(&p));
  ViewSetup& v = view();
  v.eye.vx = static_cast<s16>(p.vx >> 16);
  v.eye.vy = static_cast<s16>(p.vy >> 16);
  v.eye.vz = static_cast<s16>(-(p.vz >> 16));
  // The look-at point sits at 0 in x and z, so the path's x and z are offsets from it; only its
  // height comes from the target.
  v.at.vx = 0;
  v.at.vy = static_cast<s16>(target().vy >> 12);
  v.at.vz = 0;
  v.up.vx = 0;
  v.up.vy = -4096;
  v.up.vz = 0;
}

// The terrain's origin follows the lead object's z the shortest way round the map.
void follow_z() {
  // Must run before target().vz is overwritten with follow().vz, or the difference would be 0 and
  // the terrain would stand still.
  VECTOR d{0, 0, follow().vz - target().vz, 0};
  worldmap_wrap_offset(address_of(&d));
  origin().vz += d.vz;
}

void take_request(WorldmapActor& a) {
  switch (a.request) {
    case 1:
      a.phase = kMove;
      // Limit and deceleration belong to the shot and are set with it; the speed of 64 comes from
      // the start function. The limit is in path units: 0x8200 is segment 8 plus 1/8.
      slot_word(a, kLimit) = 0x8200;
      slot_word(a, kDeceleration) = 1;
      break;
    case 2:
      a.phase = kStartShaking;
      break;
    case 3:
      a.phase = kShakeDecay;
      break;
    case 4:
      a.phase = kMoveFast;
      slot_word(a, kLimit) = 0xA800;
      slot_word(a, kDeceleration) = 8;
      break;
    case 6:
      a.phase = kPathTwo;
      slot_word(a, kPathPosition) = 0;
      slot_word(a, kSpeed) = 0x40;
      break;
    default:
      return;  // not taken: it stays and blocks later requests
  }
  a.request = 0;
}

void move(WorldmapActor& a) {
  s32& position = slot_word(a, kPathPosition);
  position += slot_word(a, kSpeed);
  // Landing exactly on the limit does not count. At speed 64 the position equals 0x8200 after 520
  // steps, and step 521, at 0x8240, starts the slowing.
  if (position > slot_word(a, kLimit)) a.phase = kSlowDown;
}

void step_shot(WorldmapActor& a) {
  s32& speed = slot_word(a, kSpeed);
  s32& shake = slot_word(a, kShake);
  switch (a.phase) {
    case kMove:
      move(a);
      return;
    case kSlowDown:
      // With deceleration 1 the first shot glides 63 + 62 + ... + 1 = 2016 past 0x8240 and comes
      // to rest at 0x8A20, if no other request cuts in.
      speed -= slot_word(a, kDeceleration);
      // Held at 0 so that the eye does not run back along the path. While the position is past the
      // limit, move() puts the phase back to kSlowDown, and the camera rests there with speed 0.
      if (speed < 0) {
        speed = 0;
        a.phase = kHold;
      }
      // The move runs on at the lowered speed, which past the limit keeps the phase slowing.
      move(a);
      return;
    case kStartShaking:
      shake = 0xF000;
      // Holding also stops the path: the position stays where it is through the shake and its
      // decay until another request moves it.
      a.phase = kHold;
      return;
    case kShakeDecay: {
      const VECTOR& t = target();
      start_group_at(26, t.vx >> 12, 0, t.vz >> 12);
      start_group_at(27, t.vx >> 12, 0, t.vz >> 12);
      shake -= 0x120;
      // From 0xF000 in steps of 0x120 this is reached on the 200th frame, at 0xF00. The size is
      // put back to 0x1000, where shake_offset gives 0, and the two groups started each frame are
      // stopped.
      if (shake < 0x1000) {
        shake = 0x1000;
        a.phase = kHold;
        worldmap_effects_stop_emitters(26);
        worldmap_effects_stop_emitters(27);
      }
      return;
    }
    case kMoveFast:
      // This frame sets the speed without moving; the path runs on from its current position in
      // the next one.
      speed = 0x100;
      a.phase = kMove;
      return;
    default:
      return;
  }
}

s32 shake_offset(s32 shake) {
  // The size is 20.12. For a non-negative random number, 0xF000 gives 0 to 14 minus 7, so -7 to 7;
  // 0x1000 gives 0 minus 0. A size below 0x1000 would make the divisor 0.
  return qel_mips_rem(libc_rand(), shake >> 12) - static_cast<s32>(static_cast<u32>(shake) >> 13);
}

// ---- Drifting objects ----

constexpr s32 kNone = -1;
enum class Height : u8 { kFixed, kWave };
enum class Request : u8 {
  kNotTaken,
  kPhase1,
  kPhase2,
  kVanish,    // hide the object and its parts, stop the trail, maybe a last group; idle
  kCalledIn,  // shown ahead of the camera target, then the frame's motion
};
enum class Extra : u8 { kNone, kLead, kSecondGroup, kLeadsPathTwo };

struct Drifter {
  s32 object;
  s32 parts[4];
  // Must match the entries given in parts: the unused ones are zero, and 0 is a real object
  // number, as object 4's row shows.
  s32 part_count;
  VECTOR start;  // 20.12
  s32 z_speed;
  Height height;
  s32 trail;
  Request request1, request2;
  s32 last_group;    // started once as it vanishes
  s32 second_group;  // phase 1's group
  Extra extra;
};

// Positions and speeds are 20.12: the first row starts at x 0xD00 and moves 4 units a frame toward
// negative z. Object 16 waits at height -640, above the map since negative y is up, and moves 6
// units a frame.
constexpr Drifter kDrifters[] = {
    {4,
     {0, 2, 1, 3},
     4,
     {0xD00000, 0, 0x400000, 0},
     -0x4000,
     Height::kFixed,
     19,
     Request::kPhase1,
     Request::kPhase2,
     kNone,
     31,
     Extra::kLead},
    {5,
     {6},
     1,
     {0xB00000, 0, 0x200000, 0},
     -0x4000,
     Height::kWave,
     21,
     Request::kPhase1,
     Request::kNotTaken,
     kNone,
     30,
     Extra::kSecondGroup},
    {9,
     {7, 8},
     2,
     {0xC00000, 0, 0, 0},
     -0x4000,
     Height::kWave,
     22,
     Request::kVanish,
     Request::kNotTaken,
     kNone,
     kNone,
     Extra::kNone},
    {10,
     {11},
     1,
     {0xE00000, 0, 0x100000, 0},
     -0x4000,
     Height::kWave,
     23,
     Request::kVanish,
     Request::kNotTaken,
     28,
     kNone,
     Extra::kNone},
    {12,
     {15},
     1,
     {0xE80000, 0, 0x280000, 0},
     -0x4000,
     Height::kWave,
     24,
     Request::kVanish,
     Request::kNotTaken,
     29,
     kNone,
     Extra::kNone},
    {13,
     {14},
     1,
     {0xF80000, 0, 0x380000, 0},
     -0x4000,
     Height::kWave,
     25,
     Request::kNotTaken,
     Request::kNotTaken,
     kNone,
     kNone,
     Extra::kNone},
    {16,
     {},
     0,
     {0xD00000, static_cast<s32>(0xFFD80000), 0x400000, 0},
     -0x6000,
     Height::kFixed,
     kNone,
     Request::kCalledIn,
     Request::kPhase2,
     kNone,
     kNone,
     Extra::kLeadsPathTwo},
};
// Indexes kDrifters, so the order here must be the order of the rows.
enum Which : u32 { kObject4, kObject5, kObject9, kObject10, kObject12, kObject13, kObject16 };

constexpr u32 kZSpeed = 64;

void set_hidden(s32 object, s16 hidden) {
  if (SceneObject* o = object_or_null(object)) o->hidden = hidden;
}

void start_group_at_object(s32 group, const WorldmapActor& a) {
  start_group_at(group, a.position.vx >> 12, a.position.vy >> 12, a.position.vz >> 12);
}

u32 drift_start(u32 slot, Which which) {
  const Drifter& d = kDrifters[which];
  WorldmapActor& a = scene_actor(slot);
  for (s32 i = 0; i < d.part_count; i++) worldmap_objects_link(d.object, d.parts[i]);
  // An object that is called in later starts hidden and idle; the others are shown and update from
  // the start.
  const bool called_later = d.request1 == Request::kCalledIn;
  set_hidden(d.object, called_later ? 1 : 0);
  if (SceneObject* o = object_or_null(d.object)) {
    o->rotation = {0, 0, 0, 0};
    // Clearing the angles does not change the matrix by itself, so it is rebuilt from them.
    RotMatrixYXZ(address_of(&o->rotation), address_of(&o->matrix));
  }
  slot_word(a, kZSpeed) = d.z_speed;
  a.position.vx = d.start.vx;
  a.position.vy = d.start.vy;
  a.position.vz = d.start.vz;
  a.phase = 0;
  return called_later ? kActorIdle : kActorUpdating;
}

// Runs a taken request; false when it ends the actor.
bool take(WorldmapActor& a, const Drifter& d, Request r) {
  switch (r) {
    case Request::kPhase1:
      a.phase = 1;
      return true;
    case Request::kPhase2:
      a.phase = 2;
      return true;
    case Request::kVanish:
      set_hidden(d.object, 1);
      for (s32 i = 0; i < d.part_count; i++) set_hidden(d.parts[i], 1);
      worldmap_effects_stop_emitters(d.trail);
      // The last group starts at the position of the previous frame, because the request is taken
      // before this frame's move.
      if (d.last_group != kNone) start_group_at_object(d.last_group, a);
      return false;
    case Request::kCalledIn:
      set_hidden(d.object, 0);
      a.position.vx = target().vx;
      // 1024 units ahead in z. While the target follows the lead at 4 units a frame, object 16 at
      // 6 gains 2, so it draws level after about 512 frames. Its height stays that of the start.
      a.position.vz = target().vz + 0x400000;
      return true;
    case Request::kNotTaken:
      return true;
  }
  return true;
}

u32 drift_update(u32 slot, Which which) {
  const Drifter& d = kDrifters[which];
  WorldmapActor& a = scene_actor(slot);
  // A code the row does not take is left in a.request, uncleared.
  const Request r = a.request == 1 ? d.request1 : a.request == 2 ? d.request2 : Request::kNotTaken;
  if (r != Request::kNotTaken) {
    a.request = 0;
    // Leaving here also skips the trail below, which would otherwise start again right after
    // take() stopped it.
    if (!take(a, d, r)) return kActorIdle;
  }
  a.position.vz += slot_word(a, kZSpeed);
  // Wrapped before the wave height is read, so that the lookup uses a position on the map. The
  // wrap also covers a called-in object placed past the edge.
  worldmap_wrap_position(address_of(&a.position));
  if (d.height == Height::kWave) {
    // 4 units above the surface, as negative y is up.
    a.position.vy = worldmap_terrain_get_wave_height(a.position.vx, a.position.vz) - 0x4000;
  }
  if (SceneObject* o = object_or_null(d.object)) {
    o->x = a.position.vx >> 12;
    o->y = a.position.vy >> 12;
    o->z = a.position.vz >> 12;
  }
  if (d.trail != kNone) start_group_at_object(d.trail, a);
  switch (d.extra) {
    case Extra::kLead:
      if (a.phase == 1 || a.phase == 2) start_group_at_object(d.second_group, a);
      // The lead gives the camera its z alone, and lets go in phase 2, when the leader of the
      // second path writes all three coordinates.
      if (a.phase == 0 || a.phase == 1) follow().vz = a.position.vz;
      break;
    case Extra::kSecondGroup:
      if (a.phase == 1) start_group_at_object(d.second_group, a);
      break;
    case Extra::kLeadsPathTwo:
      if (a.phase == 2) {
        follow().vx = a.position.vx;
        follow().vy = a.position.vy;
        follow().vz = a.position.vz;
      }
      break;
    case Extra::kNone:
      break;
  }
  return kActorUpdating;
}

}  // namespace

extern "C" {

u32 worldmap_scene12_director_start(u32 slot) {
  return cue_start(scene_actor(slot), worldmap_scene12_cue_states, worldmap_scene12_cue_durations);
}

u32 worldmap_scene12_director_update(u32 slot) {
  return cue_update<act>(scene_actor(slot), worldmap_scene12_cue_states,
                         worldmap_scene12_cue_durations, kCueEntries, kEnd);
}

u32 worldmap_scene12_camera_shots_start(u32 slot) {
  WorldmapActor& a = scene_actor(slot);
  word(worldmap_view_center_y) = 120;
  word(worldmap_camera_distance) = 0x400000;
  word(worldmap_view_kind) = 1;
  // 4096 is the resting size, which gives no offset.
  slot_word(a, kShake) = 4096;
  SVECTOR& angle = at<SVECTOR>(worldmap_camera_angle);
  angle.vx = -64;
  angle.vy = 0;
  angle.vz = 0;
  const VECTOR& p = at<VECTOR>(worldmap_player_position);
  target().vx = follow().vx = p.vx;
  target().vy = follow().vy = p.vy;
  target().vz = follow().vz = p.vz;
  slot_word(a, kSpeed) = 64;
  slot_word(a, kPathPosition) = 0;
  return kActorUpdating;
}

u32 worldmap_scene12_camera_shots_update(u32 slot) {
  WorldmapActor& a = scene_actor(slot);
  // Taken first, so that a new shot already acts in this frame.
  take_request(a);
  if (word(worldmap_view_kind) == 0) {
    worldmap_camera_place_orbit(word(worldmap_camera_distance), worldmap_camera_angle);
  }
  if (a.phase == kPathTwo) {
    follow_z();
    target().vx = follow().vx;
    target().vy = follow().vy;
    target().vz = follow().vz;
    s32& position = slot_word(a, kPathPosition);
    s32& speed = slot_word(a, kSpeed);
    position += speed;
    // Starting from 0 at speed 0x40, the position first exceeds 0x4800 on frame 289, at 0x4840.
    // The speed then falls by 1 a frame to 0, and the eye stops at 0x5020.
    if (position > kPathTwoSlowing) speed = speed - 1 < 0 ? 0 : speed - 1;
    place_eye(worldmap_scene12_shot_path2_points, position);
  } else {
    step_shot(a);
    follow_z();
    target().vz = follow().vz;
    place_eye(worldmap_scene12_shot_path1_points, slot_word(a, kPathPosition));
  }
  worldmap_camera_build_look_at();
  worldmap_get_matrix_angles(worldmap_camera_matrix, worldmap_camera_angle);
  // Added after the matrix and angles are built, so the angles come from the unshaken view.
  // place_eye writes both heights afresh on each segment it evaluates, which keeps the offsets
  // from adding up.
  const s32 dy = shake_offset(slot_word(a, kShake));
  view().eye.vy = static_cast<s16>(view().eye.vy + dy);
  view().at.vy = static_cast<s16>(view().at.vy + dy);
  return kActorUpdating;
}

// Makes the start and update entry points for one object: n goes into the names, and which picks
// the row. The two must name the same object.
#define DRIFTER(n, which)                                                                     \
  u32 worldmap_scene12_drift_object##n##_start(u32 slot) { return drift_start(slot, which); } \
  u32 worldmap_scene12_drift_object##n##_update(u32 slot) { return drift_update(slot, which); }
DRIFTER(4, kObject4)
DRIFTER(5, kObject5)
DRIFTER(9, kObject9)
DRIFTER(10, kObject10)
DRIFTER(12, kObject12)
DRIFTER(13, kObject13)
DRIFTER(16, kObject16)
#undef DRIFTER

}  // extern "C"
