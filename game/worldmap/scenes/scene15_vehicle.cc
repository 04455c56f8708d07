// Scene 15's flying vehicle (objects 1 to 3, 2 and 3 riding on 1) and its five flames (objects
// 4 to 8). The vehicle flies 128 units a frame along its heading, spinning about its length,
// with an exhaust; the flames sit on it and emit behind it until told to shrink away.
#include "dispatch/routines.h"
#include "system/geometry.h"
#include "worldmap/effects.h"
#include "worldmap/scenes/scenes.h"
#include "worldmap/scenes/scenes_15_17_18.h"

namespace {

using namespace worldmap;
using namespace worldmap::scenes;

constexpr s32 kBody = 1, kWingA = 2, kWingB = 3;
// Slots 4 to 8 are the flames' actor slots and their object numbers at once, whereas the vehicle's
// actor sits in slot 3 and drives objects 1 to 3.
constexpr s32 kFirstFlame = 4, kLastFlame = 8, kVehicleSlot = 3;

// Level flight H0 (length 4096, the angle whose sine and cosine are 2138 and 3494) and the
// dive H1.
constexpr VECTOR kLevel = {-2138, 0, 3494, 0};
constexpr VECTOR kDive = {-2440, 551, -3243, 0};
// Headings take 4096 as one and positions carry 12 fraction bits, so heading * 128 moves 128
// units: level flight changes x by -2138 * 128 / 4096 = -66.8 and z by +109.2 a frame.
constexpr s32 kUnitsAFrame = 128;

// The turn by the level heading's angle with the vertical axis flipped.
constexpr MATRIX kTilt = {{{3494, 0, 2138}, {0, -4096, 0}, {-2138, 0, 3494}}, 0, {0, 0, 0}};

enum Mode : s16 {
  kToStop = 0,
  kToFirstPoint = 1,
  kDiving = 2,
  kSinking = 3,
  kExhaustOff = 4,
  kPassing = 16,
  kToLastPoint = 17,
  kPastPoint = 24,
  kHeld = 64,
  kGone = 65,
};

constexpr s32 kPointX = 0x1F9E000, kPointZ = 0x5998000;    // (8094, 22936)
constexpr s32 kGroundX = 0x1498000, kGroundZ = 0x4AF2000;  // (5272, 19186)
constexpr s32 kLastX = 0x199D000, kLastZ = 0x6367000;      // (6557, 25447)
constexpr s32 kPastX = 0x1EB5000, kPastZ = 0x5EE6000;      // (7861, 24294)

constexpr s32 kExhaust = 34, kFlameA = 35, kFlameB = 36, kPointBurst = 32, kPassBurst = 33;
constexpr s32 kGroundBursts[] = {37, 38, 39};

// The vehicle's own words: heading in `direction`, the stop point in words +80 and +84.
constexpr u32 kStopX = 80, kStopZ = 84;

VECTOR& fixed_point() { return at<VECTOR>(worldmap_player_position); }

void load_stop(u32 slot) {
  const SVECTOR& s = folded<SVECTOR>(worldmap_scene15_vehicle_stop_points +
                                     8 * static_cast<u32>(word(worldmap_entry_index)));
  // Whole units become 12-bit fixed point. The shift is done on the unsigned value so that a
  // negative coordinate goes through it cleanly, -3 giving -12288.
  slot_word(slot, kStopX) = static_cast<s32>(static_cast<u32>(s.vx) << 12);
  slot_word(slot, kStopZ) = static_cast<s32>(static_cast<u32>(s.vz) << 12);
}

void set_heading(WorldmapActor& a, const VECTOR& h) {
  a.direction = {h.vx, h.vy, h.vz, a.direction.pad};
}

// `units` world units behind the fixed point along the heading; y is left alone.
void place_behind(WorldmapActor& a, s32 units) {
  // At 128 units a frame the distance acts as a delay: 896 units take 7 frames to cover, 2432 take
  // 19 and 6272 take 49.
  a.position.vx = fixed_point().vx - a.direction.vx * units;
  a.position.vz = fixed_point().vz - a.direction.vz * units;
}

void hide_vehicle() {
  hide_object(kWingB, 1);
  hide_object(kWingA, 1);
  hide_object(kBody, 1);
}

void flames(s32 code) {
  for (s32 s = kFirstFlame; s <= kLastFlame; s++) worldmap_actor_request(s, code);
}

void burst(s32 group, s32 x, s32 y, s32 z) {
  SVECTOR p{static_cast<s16>(x), static_cast<s16>(y), static_cast<s16>(z), 0};
  worldmap_effects_start_emitters(group, address_of(&p), 0);
}

void take_request(WorldmapActor& a, u32 slot) {
  // The level heading is set before the code is looked at because place_behind works from it;
  // request 5 then replaces it with the dive.
  set_heading(a, kLevel);
  load_stop(slot);
  switch (a.request) {
    case 2:
      place_behind(a, 2432);
      a.phase = kToStop;
      break;
    case 3:
      place_behind(a, 6272);
      a.phase = kToStop;
      break;
    case 4:
      place_behind(a, 896);
      a.phase = kToFirstPoint;
      break;
    case 5:
      set_heading(a, kDive);
      // Only x and z are set, so the dive begins at whatever height the actor already has.
      a.position.vx = kPointX;
      a.position.vz = kPointZ;
      a.phase = kDiving;
      break;
    case 16:
      // 13,056 units ahead of (22258, -, 32556).
      a.position.vx = a.direction.vx * 0x3300 + 0x56F2000;
      a.position.vz = a.direction.vz * 0x3300 + 0x7F2C000;
      a.phase = kPassing;
      break;
    case 24:
      place_behind(a, 896);
      a.phase = kPastPoint;
      break;
    default:
      return;
  }
  a.request = 0;
}

// The test of the mode in force; the actor's next state.
u32 test_mode(WorldmapActor& a, u32 slot) {
  VECTOR& p = a.position;
  // The actor has already moved this frame. Level flight lowers x and raises z, so a point counts
  // as passed once x is below it and z above it, both together.
  switch (a.phase) {
    case kToStop:
      if (p.vx < slot_word(slot, kStopX) && p.vz > slot_word(slot, kStopZ)) {
        // The mode stays kToStop: the next frame's move overshoots again and is pulled back here,
        // so the vehicle hangs at the stop, still spinning, and repeats request 2 to the flames.
        p.vx = slot_word(slot, kStopX);
        p.vz = slot_word(slot, kStopZ);
        flames(2);
      }
      return kActorUpdating;
    case kToFirstPoint:
      if (p.vx <= kPointX - 1 && p.vz > kPointZ) {
        p.vx = kPointX;
        p.vz = kPointZ;
        // kHeld has no branch in the update's drawing switch, so from this frame the spin stops,
        // and the exhaust is neither started nor stopped there.
        a.phase = kHeld;
        const SVECTOR at_point = whole_units_short(p);
        burst(kPointBurst, at_point.vx, at_point.vy, at_point.vz);
      }
      return kActorUpdating;
    case kDiving:
      // y grows downwards. The bursts fire once the dive is less than 128 units above height zero,
      // at a fixed ground spot and the terrain's height there, not at the vehicle's position.
      if (p.vy >= -0x7FFFF) {
        const s32 h = worldmap_terrain_get_height(kGroundX, kGroundZ) >> 12;
        for (s32 g : kGroundBursts) burst(g, kGroundX >> 12, h, kGroundZ >> 12);
        a.phase = kSinking;
      }
      return kActorUpdating;
    case kSinking:
      // The dive drops 551 * 128 / 4096 = 17.2 units a frame, so sinking from -128 to past 256
      // takes some 22 frames. The move just made is then taken back before the vehicle is hidden.
      if (p.vy > 0x100000) {
        p.vx -= a.direction.vx * kUnitsAFrame;
        p.vy -= a.direction.vy * kUnitsAFrame;
        p.vz -= a.direction.vz * kUnitsAFrame;
        hide_vehicle();
        a.phase = kGone;
      }
      return kActorUpdating;
    case kPassing:
      if (p.vx <= kPointX - 1 && p.vz > kPointZ) {
        a.phase = kToLastPoint;
        burst(kPointBurst, kPointX >> 12, p.vy >> 12, kPointZ >> 12);
        burst(kPassBurst, kPointX >> 12, p.vy >> 12, kPointZ >> 12);
      }
      return kActorUpdating;
    case kToLastPoint:
      if (p.vx <= kLastX - 1 && p.vz > kLastZ) {
        p.vx = kLastX;
        p.vz = kLastZ;
        hide_vehicle();
        flames(5);
        return kActorIdle;
      }
      return kActorUpdating;
    case kPastPoint:
      if (p.vx <= kPastX - 1 && p.vz > kPastZ) {
        hide_vehicle();
        flames(2);
        a.phase = kGone;
      }
      return kActorUpdating;
    case kHeld:
      // The update adds a move before each test, so the position has to be put back on every frame
      // in this mode.
      p.vx = kPointX;
      p.vz = kPointZ;
      return kActorUpdating;
    case kGone:
      return kActorIdle;
    default:
      return kActorUpdating;
  }
}

SVECTOR exhaust_angles() { return {0, static_cast<s16>(ratan2(2138, 3494) & 4095), 0, 0}; }

// Spin about the length, then the given turn, stretched along the length.
void spin_object(s32 object, const MATRIX& turn, const VECTOR& scale) {
  SceneObject* o = object_or_null(object);
  if (o == nullptr) return;
  // 256 of 4096 is a sixteenth of a turn, so a full spin takes 16 calls; the mask wraps the angle
  // to 0 to 4095.
  o->rotation.vz = static_cast<s16>((o->rotation.vz + 256) & 4095);
  MATRIX spin{};
  RotMatrixYXZ(address_of(&o->rotation), address_of(&spin));
  // The spin stands on the right so that it acts first, about the model's own z axis; swapped, the
  // model would no longer spin about its length.
  MulMatrix0(address_of(&turn), address_of(&spin), address_of(&o->matrix));
  ScaleMatrix(address_of(&o->matrix), address_of(&scale));
}

constexpr VECTOR kBodyScale = {2048, 2048, 6144, 0};

void fly_level(const VECTOR& p) {
  spin_object(kBody, kTilt, kBodyScale);
  SVECTOR at_vehicle = whole_units_short(p);
  SVECTOR angles = exhaust_angles();
  worldmap_effects_start_emitters(kExhaust, address_of(&at_vehicle), address_of(&angles));
}

void fly_dive(const VECTOR& p) {
  // forward is kDive with x and y negated. It is not at right angles to up, so their cross
  // product, (-3243, 0, -2440), is only about 4058 long and must be normalised to 4096 before it
  // can be a matrix row.
  VECTOR forward{2440, -551, -3243, 0}, up{0, 4096, 0, 0}, cross{}, side{}, top{};
  OuterProduct12(address_of(&up), address_of(&forward), address_of(&cross));
  VectorNormal(address_of(&cross), address_of(&side));
  OuterProduct12(address_of(&forward), address_of(&side), address_of(&cross));
  VectorNormal(address_of(&cross), address_of(&top));
  MATRIX frame{};
  const VECTOR* rows[3] = {&side, &top, &forward};
  for (u32 r = 0; r < 3; r++) {
    frame.m[r][0] = static_cast<s16>(rows[r]->vx);
    frame.m[r][1] = static_cast<s16>(rows[r]->vy);
    frame.m[r][2] = static_cast<s16>(rows[r]->vz);
  }
  SVECTOR angles{};
  worldmap_get_matrix_angles(address_of(&frame), address_of(&angles));
  MATRIX tilt{};
  // The rows are perpendicular unit vectors, so the transpose is the inverse. The body is drawn
  // with that inverse, while the exhaust takes the angles of the frame itself.
  libgte_transpose_matrix(address_of(&frame), address_of(&tilt));
  spin_object(kBody, tilt, kBodyScale);
  SVECTOR at_vehicle = whole_units_short(p);
  worldmap_effects_start_emitters(kExhaust, address_of(&at_vehicle), address_of(&angles));
}

void restyle_blue(s32 object, s32 rate) {
  SceneObject* o = object_or_null(object);
  if (o == nullptr) return;
  worldmap_build_blue_translucent_quads(address_of(o), o->packets[0], quad_count(*o), rate);
}

void square_up(s32 object) {
  SceneObject* o = object_or_null(object);
  if (o == nullptr) return;
  o->hidden = 0;
  o->rotation = {0, 0, 0, o->rotation.pad};
  RotMatrixYXZ(address_of(&o->rotation), address_of(&o->matrix));
}

// The flames' words: mode in `phase`, the countdown in `counter`, the size at +92.
enum FlameMode : s16 { kFollowing = 0, kShrinking = 1 };
constexpr u32 kSize = 92;

s32 flame_size(u32 slot) {
  return at<u16>(worldmap_scene15_flame_sizes + 2 * (slot - static_cast<u32>(kFirstFlame)));
}

void reset_flame(u32 slot) {
  square_up(static_cast<s32>(slot));
  // The five flames share these groups. After request 3 the same update starts them again, since
  // the mode is then kFollowing; after request 4 this flame does not.
  worldmap_effects_stop_emitters(kFlameA);
  worldmap_effects_stop_emitters(kFlameB);
}

void take_flame_request(WorldmapActor& a, u32 slot) {
  switch (a.request) {
    case 2:
      a.request = 0;
      // Leaving the counter alone lets the vehicle send this request frame after frame from its
      // stop without restarting the wait.
      a.phase = kShrinking;  // the countdown runs on from where it was
      return;
    case 3:
      a.counter = 60;
      a.request = 0;
      a.phase = kFollowing;
      slot_word(slot, kSize) = flame_size(slot);
      reset_flame(slot);
      return;
    case 4:
      // A count of n first shrinks the flame on update n + 1: 4 gives four waiting updates, this
      // one included, and shrinking from the fifth.
      a.counter = 4;
      a.phase = kShrinking;
      a.request = 0;
      slot_word(slot, kSize) = flame_size(slot);
      reset_flame(slot);
      return;
    case 5:
      a.phase = kShrinking;
      a.request = 0;
      a.counter = 30;
      return;
    default:
      return;
  }
}

}  // namespace

extern "C" {

u32 worldmap_scene15_flying_vehicle_start(u32 slot) {
  WorldmapActor& a = slot_actor(slot);
  worldmap_objects_link(kBody, kWingA);
  worldmap_objects_link(kBody, kWingB);
  restyle_blue(kBody, 3);
  restyle_blue(kWingA, 3);
  restyle_blue(kWingB, 1);
  square_up(kBody);
  set_heading(a, kLevel);
  a.phase = kToStop;
  load_stop(slot);
  a.position.vx = fixed_point().vx - a.direction.vx * 13952;
  a.position.vy = fixed_point().vy;
  a.position.vz = fixed_point().vz - a.direction.vz * 13952;
  return kActorUpdating;
}

u32 worldmap_scene15_flying_vehicle_update(u32 slot) {
  WorldmapActor& a = slot_actor(slot);
  if (a.request != 0) take_request(a, slot);
  a.position.vx += a.direction.vx * kUnitsAFrame;
  a.position.vy += a.direction.vy * kUnitsAFrame;
  a.position.vz += a.direction.vz * kUnitsAFrame;
  // The test may pull the position back to a point, so wrapping and placing come after it. The
  // switch below reads the phase the test left, so entering kGone stops the exhaust in the same
  // frame.
  const u32 next = test_mode(a, slot);
  worldmap_wrap_position(address_of(&a.position));
  place_object(kBody, a.position);
  switch (a.phase) {
    case kToStop:
    case kToFirstPoint:
    case kPassing:
    case kPastPoint:
      fly_level(a.position);
      break;
    case kDiving:
    case kSinking:
      fly_dive(a.position);
      break;
    case kExhaustOff:
    case kToLastPoint:
    case kGone:
      worldmap_effects_stop_emitters(kExhaust);
      break;
    default:
      break;
  }
  return next;
}

u32 worldmap_scene15_flame_start(u32 slot) {
  WorldmapActor& a = slot_actor(slot);
  restyle_blue(static_cast<s32>(slot), slot == static_cast<u32>(kLastFlame) ? 1 : 3);
  a.phase = kFollowing;
  slot_word(slot, kSize) = flame_size(slot);
  a.counter = 60;
  return kActorUpdating;
}

u32 worldmap_scene15_flame_update(u32 slot) {
  WorldmapActor& a = slot_actor(slot);
  take_flame_request(a, slot);
  s32& size = slot_word(slot, kSize);
  if (a.phase == kFollowing) {
    // Only a following flame copies this; a shrinking one stays where it last was. The emission
    // point is +1069 in x and -1747 in z: 0xF92D000 >> 12 is 63789, which is -1747 once cut to 16
    // bits.
    a.position = slot_actor(kVehicleSlot).position;
    // 2,048 units behind the vehicle along its level heading, in 16 bits.
    SVECTOR e{
        static_cast<s16>((a.position.vx + 0x42D000) >> 12), static_cast<s16>(a.position.vy >> 12),
        static_cast<s16>(static_cast<s32>(static_cast<u32>(a.position.vz) + 0xF92D000u) >> 12), 0};
    SVECTOR angles = exhaust_angles();
    worldmap_effects_start_emitters(kFlameA, address_of(&e), address_of(&angles));
    worldmap_effects_start_emitters(kFlameB, address_of(&e), address_of(&angles));
  } else if (a.phase == kShrinking) {
    a.counter = static_cast<s16>(a.counter - 1);
    if (a.counter < 0) {
      // Holding the counter at 0 makes the next update reach -1 again, so once the wait is over
      // the size falls by 128 on every update.
      a.counter = 0;
      size -= 128;
    }
  }
  const VECTOR scale{size, size, 8192, 0};
  spin_object(static_cast<s32>(slot), kTilt, scale);
  place_object(static_cast<s32>(slot), a.position);
  if (size >= 0) return kActorUpdating;
  // A size of exactly 0 still counts as running: 256 goes to 128, to 0, then to -128, which ends
  // it. The stored size is put back to 0.
  size = 0;
  hide_object(static_cast<s32>(slot), 1);
  return kActorIdle;
}

}  // extern "C"
