// Scene 14: round the scene's fixed point two pairs of translucent objects grow out of nothing,
// an exhaust trail shoots away and a rig of four objects flies a curved path, facing its way,
// banking and trailing a group while low; the camera orbits the point, shakes, jumps, turns and
// for one shot watches the target pass from a fixed eye. A timeline plays sounds, starts groups,
// fades out and ends the scene.
#include "dispatch/routines.h"
#include "runtime/runtime.h"
#include "system/clib.h"
#include "system/geometry.h"
#include "worldmap/scenes/scenes.h"
#include "worldmap/scenes/scenes_12_14.h"

namespace {

using namespace worldmap;
using namespace worldmap::scenes;

constexpr u32 kCameraSlot = 2;

// These accessors return references into shared world-map storage, so an assignment through them
// changes the global itself, not a copy.
VECTOR& target() { return at<Camera>(worldmap_camera).target; }
ViewSetup& view() { return at<ViewSetup>(worldmap_view_setup); }
const VECTOR& player() { return at<VECTOR>(worldmap_player_position); }
SVECTOR& camera_angle() { return at<SVECTOR>(worldmap_camera_angle); }

// ---- Director ----

constexpr u32 kCueEntries = 14;
constexpr s16 kCueEnd = 11;  // stops the world-map loop

// The number passed to the camera slot is a code for take_request and does not follow the cue's
// own number: cue 4 sends code 3 and cue 8 sends code 1. The result is false for a state without a
// case here.
bool act(s16 state) {
  switch (state) {
    case 2:
      worldmap_effects_start_emitters(17, 0, 0);
      play_scene_effects(1, 1);
      return true;
    case 3:
      worldmap_actor_request(kCameraSlot, 2);
      worldmap_effects_start_emitters(15, 0, 0);
      worldmap_effects_start_emitters(16, 0, 0);
      play_scene_effects(4, 3);
      return true;
    case 4:
      worldmap_actor_request(kCameraSlot, 3);
      worldmap_actor_request(3, 1);
      return true;
    case 5:
      worldmap_actor_request(kCameraSlot, 6);
      worldmap_actor_request(4, 1);
      worldmap_actor_request(5, 1);
      play_scene_effects(7, 3);
      return true;
    case 6:
      worldmap_actor_request(kCameraSlot, 4);
      play_scene_effects(10, 1);
      sound_play_effect_on_channels_12_13(scene_effect(11));
      sound_play_effect_on_channels_12_13(scene_effect(12));
      return true;
    case 7:
      worldmap_actor_request(kCameraSlot, 5);
      return true;
    case 8:
      worldmap_actor_request(kCameraSlot, 1);
      return true;
    case 9:
      worldmap_actor_request(6, 1);
      worldmap_actor_request(kCameraSlot, 7);
      return true;
    case 10:
      worldmap_actor_request(0, kFadeOut);
      word(worldmap_screen_fade_step) = 4;
      return true;
    case kCueEnd:
      word(worldmap_loop_running) = 0;
      word(worldmap_loop_result) = 0;
      return true;
    default:
      return false;
  }
}

// ---- Camera ----

constexpr u32 kShake = 80, kEyeX = 88, kEyeZ = 92;

// kOrbit is the resting phase that the other phases fall back to when they finish. A new request
// may replace a phase that is still running.
enum Phase : s16 {
  kOrbit = 0,
  kShakeRising = 1,
  kShakeToMedium = 2,
  kShakeToNone = 3,
  kFixedEye = 4,
  kTurning = 5,
};

// Shake sizes have 12 fraction bits, so these are 8 and 1. One means stillness, because a
// remainder by 1 is 0 and half of it rounds to 0. It must not sink below 0x1000, or shake_offset
// would divide by zero.
constexpr s32 kMediumShake = 0x8000, kNoShake = 0x1000;
constexpr s32 kPassEnd = 0x77FFFFF;
constexpr s16 kTurnEnd = 1536;

void set_angle(s16 pitch, s16 yaw) {
  camera_angle().vx = pitch;
  camera_angle().vy = yaw;
  camera_angle().vz = 0;
}

// Takes at most one code per update. Codes 1, 2 and 5 start a shake ramp, 3 and 4 jump to a new
// distance and angle, 6 starts the fixed-eye pass and 7 the slow turn. With no request pending,
// the default case leaves the camera as it is.
void take_request(WorldmapActor& a) {
  switch (a.request) {
    case 1:
      a.phase = kShakeRising;
      break;
    case 2:
      a.phase = kShakeToMedium;
      // The ramp starts at 64 and loses 0x200 per update. It equals kMediumShake after 448
      // updates, and the 449th falls below it, is clamped and ends the phase.
      slot_word(a, kShake) = 0x40000;
      break;
    case 3:
      a.phase = kOrbit;
      word(worldmap_camera_distance) = 0x640000;
      set_angle(-480, 1152);
      break;
    case 4:
      a.phase = kOrbit;
      word(worldmap_camera_distance) = 0x1E0000;
      set_angle(64, 1048);
      word(worldmap_view_kind) = 0;
      // The fixed-eye pass moves the target along z alone, so z is the one coordinate to bring
      // back to the player.
      target().vz = player().vz;
      break;
    case 5:
      a.phase = kShakeToNone;
      break;
    case 6:
      a.phase = kFixedEye;
      // The eye is fixed once, from the player's position at the time of the request: 199.75 units
      // off in x and 1004.25 in z. The target then moves past it.
      slot_word(a, kEyeX) = player().vx + 0xC7C00;
      slot_word(a, kEyeZ) = player().vz + 0x3EC400;
      word(worldmap_view_kind) = 1;
      break;
    case 7:
      a.phase = kTurning;
      break;
    default:
      return;  // not taken: it stays and blocks later requests
  }
  a.request = 0;
}

void place_orbit() {
  worldmap_camera_place_orbit(word(worldmap_camera_distance), worldmap_camera_angle);
}

// Watches the target pass from the fixed eye; the up vector stays as the last orbit left it.
void fixed_eye_pass(WorldmapActor& a) {
  VECTOR& t = target();
  t.vz += 0x3A000;
  // The last step is still shown from the fixed eye; orbiting begins with the next update.
  if (t.vz > kPassEnd) a.phase = kOrbit;
  ViewSetup& v = view();
  // The view is set up relative to the target in x and z, which is why the look-at point is zero
  // there, while y stays absolute. The z difference is taken the other way round from x, so the
  // two signs must not be made alike.
  v.eye.vx = static_cast<s16>((slot_word(a, kEyeX) - t.vx) >> 12);
  v.eye.vy = static_cast<s16>((t.vy >> 12) - 64);
  v.eye.vz = static_cast<s16>((t.vz - slot_word(a, kEyeZ)) >> 12);
  v.at.vx = 0;
  v.at.vy = static_cast<s16>(t.vy >> 12);
  v.at.vz = 0;
  worldmap_camera_build_look_at();
  // The angles go into the shared camera angle that place_orbit uses, so an orbit after the pass
  // carries on from this direction unless a request sets another.
  worldmap_get_matrix_angles(worldmap_camera_matrix, worldmap_camera_angle);
}

// Advances the current phase by one update and then places the orbit, also in the update in which
// a phase ends. The fixed-eye phase returns early because it builds its own view, which
// place_orbit must not replace.
void step_camera(WorldmapActor& a) {
  s32& shake = slot_word(a, kShake);
  switch (a.phase) {
    case kOrbit:
      break;
    case kShakeRising:
      shake += 0x200;
      if (shake > kMediumShake) {
        shake = kMediumShake;
        a.phase = kOrbit;
      }
      break;
    case kShakeToMedium:
      shake -= 0x200;
      if (shake < kMediumShake) {
        shake = kMediumShake;
        a.phase = kOrbit;
      }
      break;
    case kShakeToNone:
      shake -= 0x100;
      if (shake < kNoShake) {
        shake = kNoShake;
        a.phase = kOrbit;
      }
      break;
    case kFixedEye:
      fixed_eye_pass(a);
      return;
    case kTurning:
      // A full turn is 4096, so the turn stops just past 135 degrees. From yaw 1048, which code 4
      // sets, it takes 123 updates and ends on 1540, as the limit is tested but not clamped.
      camera_angle().vy = static_cast<s16>(camera_angle().vy + 4);
      if (camera_angle().vy > kTurnEnd) a.phase = kOrbit;
      break;
    default:
      return;
  }
  place_orbit();
}

// Gives a random whole offset centred near zero: the remainder spans the shake's whole part and
// half of that is taken off. A shake of 0x8000 gives 0 to 7 less 4, so -4 to 3; 0x1000 gives 0.
s32 shake_offset(s32 shake) {
  return qel_mips_rem(libc_rand(), shake >> 12) - static_cast<s32>(static_cast<u32>(shake) >> 13);
}

// ---- Growing objects ----

constexpr u32 kScaleA = 80, kScaleB = 84;
// Scales count 4096 as normal size, so full width is about 7.9 times. It stays below 32767, the
// largest value a 16-bit matrix entry can hold.
constexpr s32 kGrowStep = 384, kSecondAfter = 2048, kFullWidth = 0x7F00;

struct Pair {
  s32 first, second;
  s32 flattened_first;  // the pair its start flattens and hides
};
constexpr Pair kPair45 = {4, 5, 6}, kPair67 = {6, 7, 8};

// The matrix is reset to identity first, so the scale is absolute and does not build up from frame
// to frame. Height keeps its normal 4096; x and z widen together.
void set_width(s32 object, s32 scale) {
  SceneObject* o = object_or_null(object);
  if (o == nullptr) return;
  o->matrix = at<MATRIX>(worldmap_identity_matrix);
  VECTOR s{scale, 4096, scale, 0};
  ScaleMatrix(address_of(&o->matrix), address_of(&s));
}

void make_translucent(s32 object) {
  // An object placed without a model has no quads to restyle.
  const SceneObject* o = object_or_null(object);
  if (o == nullptr || o->model == 0) return;
  worldmap_build_translucent_quads(address_of(o), o->packets[0], folded<u16>(o->model + 4));
}

u32 grow_start(u32 slot, const Pair& p) {
  WorldmapActor& a = scene_actor(slot);
  make_translucent(p.first);
  make_translucent(p.second);
  slot_word(a, kScaleA) = 0;
  slot_word(a, kScaleB) = 0;
  for (s32 object = p.flattened_first; object <= p.flattened_first + 1; object++) {
    set_width(object, slot_word(a, kScaleA));
    if (SceneObject* o = object_or_null(object)) o->hidden = 1;
  }
  return kActorIdle;
}

// Any nonzero request unhides the pair, but the scales are not reset, so a later request does not
// restart the growth. The objects are put back at the player's x and z on every update, and at
// full width they go on being updated.
u32 grow_update(u32 slot, const Pair& p) {
  WorldmapActor& a = scene_actor(slot);
  const bool woken = a.request != 0;
  if (woken) a.request = 0;
  const s32 pair[] = {p.first, p.second};
  for (const s32 object : pair) {
    SceneObject* o = object_or_null(object);
    if (o == nullptr) continue;
    if (woken) o->hidden = 0;
    o->x = player().vx >> 12;
    o->y = -64;
    o->z = player().vz >> 12;
  }
  s32& scale_a = slot_word(a, kScaleA);
  s32& scale_b = slot_word(a, kScaleB);
  scale_a += kGrowStep;
  // The first scale passes 2048 on its sixth update (6 * 384 = 2304), so the second starts then
  // and stays five steps behind until the first is clamped.
  if (scale_a > kSecondAfter) {
    scale_b += kGrowStep;
    if (scale_a > kFullWidth) scale_a = kFullWidth;
  }
  if (scale_b > kFullWidth) scale_b = kFullWidth;
  set_width(p.first, scale_a);
  set_width(p.second, scale_b);
  return kActorUpdating;
}

// ---- Exhaust trail ----

constexpr s16 kTrailFrames = 60;
constexpr s32 kTrailGroup = 9;

// ---- Rig flight ----

constexpr u32 kPathPosition = 80, kBank = 84, kSpeed = 88;
constexpr u32 kLastPoint = 96;  // the last placed point (VECTOR in 65536ths), kept at an end mark
constexpr s16 kEndMark = -1;
constexpr s32 kLookAhead = 128;
constexpr s32 kRigGroup = 18;
constexpr s32 kLowestFlight = -127;

// The bits of h above the low 12 choose the segment and the low 12 are the fraction within it. For
// h = 0x2800 the curve uses points 2, 3 and 4, halfway along. Points are 8 bytes apart and the
// result is in 65536ths.
void eval_path(s32 h, u32 out) {
  const u32 p0 = worldmap_scene14_rig_path_points + 8 * static_cast<u32>(h >> 12);
  worldmap_eval_quadratic_bspline(h & 0xFFF, p0, p0 + 8, p0 + 16, out);
}

// Moves along the path, then adjusts speed and bank for the next step. From the start values, 32
// updates at speed 256 reach 0x2000, 88 slower ones pass 0x5000 while the bank rises to 736, and
// 52 faster ones land on 0x8000 with the bank at -96. Changing a step or limit shifts all later
// timing.
s32 rig_motion(WorldmapActor& a) {
  s32& h = slot_word(a, kPathPosition);
  s32& speed = slot_word(a, kSpeed);
  s32& bank = slot_word(a, kBank);
  if (h < 0x2000) {
    h += speed;
    bank += 4;
  } else if (h < 0x5000) {
    h += speed;
    speed = speed - 8 < 128 ? 128 : speed - 8;
    bank += 4;
  } else if (h < 0x8000) {
    h += speed;
    speed = speed + 8 > 256 ? 256 : speed + 8;
    bank -= 16;
  } else {
    return kActorIdle;  // the flight is over; it is still placed this frame
  }
  return kActorUpdating;
}

void store_row(MATRIX& m, s32 row, const VECTOR& v) {
  m.m[row][0] = static_cast<s16>(v.vx);
  m.m[row][1] = static_cast<s16>(v.vy);
  m.m[row][2] = static_cast<s16>(v.vz);
}

}  // namespace

extern "C" {

u32 worldmap_scene14_director_start(u32 slot) {
  return cue_start(scene_actor(slot), worldmap_scene14_cue_states, worldmap_scene14_cue_durations);
}

u32 worldmap_scene14_director_update(u32 slot) {
  return cue_update<act>(scene_actor(slot), worldmap_scene14_cue_states,
                         worldmap_scene14_cue_durations, kCueEntries, kCueEnd);
}

u32 worldmap_scene14_camera_start(u32 slot) {
  WorldmapActor& a = scene_actor(slot);
  word(worldmap_view_center_y) = 120;
  word(worldmap_camera_distance) = 0x1C0000;
  set_angle(64, 1152);
  VECTOR& follow = at<Camera>(worldmap_camera_follow_target).target;
  target().vx = follow.vx = player().vx;
  target().vy = follow.vy = player().vy;
  target().vz = follow.vz = player().vz;
  // This equals kNoShake, so the view stands still until a request raises it.
  slot_word(a, kShake) = 4096;
  return kActorUpdating;
}

// The shake comes last because the fixed-eye pass assigns eye and look-at point afresh and would
// wipe it out. Both points get the same offsets, so the picture shifts without the view direction
// turning.
u32 worldmap_scene14_camera_update(u32 slot) {
  WorldmapActor& a = scene_actor(slot);
  take_request(a);
  step_camera(a);
  const s32 shake = slot_word(a, kShake);
  const s32 dx = shake_offset(shake);
  const s32 dy = shake_offset(shake);
  ViewSetup& v = view();
  v.eye.vx = static_cast<s16>(v.eye.vx + dx);
  v.at.vx = static_cast<s16>(v.at.vx + dx);
  v.eye.vy = static_cast<s16>(v.eye.vy + dy);
  v.at.vy = static_cast<s16>(v.at.vy + dy);
  return kActorUpdating;
}

u32 worldmap_scene14_grow_objects_4_5_start(u32 slot) { return grow_start(slot, kPair45); }
u32 worldmap_scene14_grow_objects_4_5_update(u32 slot) { return grow_update(slot, kPair45); }
u32 worldmap_scene14_grow_objects_6_7_start(u32 slot) { return grow_start(slot, kPair67); }
u32 worldmap_scene14_grow_objects_6_7_update(u32 slot) { return grow_update(slot, kPair67); }

// A request puts the trail back at the player with a full counter. While it runs, the emitter
// group is started anew at each moved position, which draws the trail.
u32 worldmap_scene14_exhaust_trail_update(u32 slot) {
  WorldmapActor& a = scene_actor(slot);
  if (a.request == 1) {
    a.request = 0;
    a.counter = kTrailFrames;
    a.position.vx = player().vx;
    a.position.vy = player().vy;
    a.position.vz = player().vz;
  }
  // The old value is tested after the counter is lowered, so a count of 60 gives 59 moving
  // updates; the 60th stops the emitters and goes idle.
  const s16 c = a.counter;
  a.counter = static_cast<s16>(c - 1);
  if (c >= 2) {
    // One step is about -9.4 units in x and 47.1 in z; y is left alone, so the trail keeps its
    // height.
    a.position.vx -= 0x95D0;
    a.position.vz += 0x2F130;
    SVECTOR p{static_cast<s16>(a.position.vx >> 12), static_cast<s16>(a.position.vy >> 12),
              static_cast<s16>(a.position.vz >> 12), 0};
    worldmap_effects_start_emitters(kTrailGroup, address_of(&p), worldmap_scene14_exhaust_angle);
    return kActorUpdating;
  }
  // Counter and position are made ready here as well, so the next run starts from the player.
  a.counter = kTrailFrames;
  a.position.vx = player().vx;
  a.position.vy = player().vy;
  a.position.vz = player().vz;
  worldmap_effects_stop_emitters(kTrailGroup);
  return kActorIdle;
}

u32 worldmap_scene14_rig_flight_start(u32 slot) {
  WorldmapActor& a = scene_actor(slot);
  // Objects 1 to 3 are linked to object 0, the one object the flight update positions and turns.
  for (s32 i = 1; i <= 3; i++) worldmap_objects_link(0, i);
  slot_word(a, kPathPosition) = 0;
  slot_word(a, kBank) = 256;
  slot_word(a, kSpeed) = 256;
  // Zeroed so that the point has a defined value even if an end mark were met before any point had
  // been evaluated.
  folded<VECTOR>(address_of(&a) + kLastPoint) = {};
  if (SceneObject* body = object_or_null(0)) {
    body->rotation = {0, 0, 0, 0};
    RotMatrixYXZ(address_of(&body->rotation), address_of(&body->matrix));
  }
  return kActorIdle;
}

// Places object 0 on the path and builds its axes from the direction to a point slightly ahead.
// The motion step runs first, so position, look-ahead and bank belong to the same moment.
u32 worldmap_scene14_rig_flight_update(u32 slot) {
  WorldmapActor& a = scene_actor(slot);
  const s32 result = static_cast<s32>(rig_motion(a));
  const s32 h = slot_word(a, kPathPosition);
  // At an end mark the rig keeps the point it was last placed at.
  VECTOR& p = folded<VECTOR>(address_of(&a) + kLastPoint);
  // A segment needs three control points, so the mark is looked for in the third, at index (h >>
  // 12) + 2.
  const u32 third = worldmap_scene14_rig_path_points + 8 * static_cast<u32>((h >> 12) + 2);
  if (folded<SVECTOR>(third).pad != kEndMark) eval_path(h, address_of(&p));
  VECTOR ahead{};
  eval_path(h + kLookAhead, address_of(&ahead));
  SceneObject* body = object_or_null(0);
  if (body != nullptr) {
    body->x = p.vx >> 16;
    body->y = p.vy >> 16;
    body->z = p.vz >> 16;
  }
  // The shift brings 65536ths down to 16ths, which keeps the squares in the normalisation smaller
  // while saving some fraction for short steps. The z sign is flipped, so the heading and axes
  // below are built in that mirrored direction.
  VECTOR d{(ahead.vx - p.vx) >> 12, (ahead.vy - p.vy) >> 12, -((ahead.vz - p.vz) >> 12), 0};
  VECTOR n{}, u{}, s{}, up{}, cross{};
  VectorNormal(address_of(&d), address_of(&n));
  // The mask folds negative angles into 0 to 4095; -1024 becomes 3072.
  const s32 heading = ratan2(n.vx, n.vz) & 0xFFF;
  // Yaw and bank alone are turned here; the climb or dive enters through n in the cross products.
  SVECTOR turn{0, static_cast<s16>(heading), static_cast<s16>(slot_word(a, kBank)), 0};
  MATRIX r{};
  RotMatrixYXZ(address_of(&turn), address_of(&r));
  SVECTOR down{0, -4096, 0, 0};
  ApplyMatrix(address_of(&r), address_of(&down), address_of(&u));
  // u is not square to n when the path climbs or dives, so the product can be shorter than 4096
  // and must be normalised. The second product then gives an axis square to both. For n along +z
  // with no bank, s is +x and up is +y, which makes m the identity.
  OuterProduct12(address_of(&n), address_of(&u), address_of(&cross));
  VectorNormal(address_of(&cross), address_of(&s));
  OuterProduct12(address_of(&n), address_of(&s), address_of(&cross));
  VectorNormal(address_of(&cross), address_of(&up));
  MATRIX m{};
  store_row(m, 0, s);
  store_row(m, 1, up);
  store_row(m, 2, n);
  SVECTOR angles{};
  // The rows of m are the axes, and the body needs them as columns, hence the transpose. m itself
  // stays as it is for the angle extraction that follows.
  if (body != nullptr) libgte_transpose_matrix(address_of(&m), address_of(&body->matrix));
  worldmap_get_matrix_angles(address_of(&m), address_of(&angles));
  angles.vz = static_cast<s16>(-angles.vz);
  // Smaller y is higher, so the group is started at -127 and not at -128.
  if (body != nullptr && body->y >= kLowestFlight) {
    SVECTOR at_rig{static_cast<s16>(body->x), static_cast<s16>(body->y), static_cast<s16>(body->z),
                   0};
    worldmap_effects_start_emitters(kRigGroup, address_of(&at_rig), address_of(&angles));
  }
  return static_cast<u32>(result);
}

}  // extern "C"
