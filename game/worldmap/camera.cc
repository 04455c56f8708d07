// The world-map camera: the view matrix from angles or by look-at, the eye on its orbit round
// the target, the pitch whose eye clears the terrain, the scene cameras' easing steps, and the
// follow and orbit actors. Every step that moves the target in x or z moves the terrain origin
// by the same amount, so the terrain stays put under it.
#include "runtime/runtime.h"
#include "system/geometry.h"
#include "worldmap/worldmap.h"

namespace {

using namespace worldmap;

constexpr u32 kAngleMask = 0xFFF;
constexpr s32 kHalfTurn = 2048;
constexpr s32 kTurn = 4096;
// Eased headings carry 12 fraction bits under the 12-bit angle, so a full turn fills 24 bits and
// this mask wraps it the way kAngleMask wraps a whole angle.
constexpr s32 kFineHeadingMask = 0xFFFFFF;

// Pad port 0's shoulder buttons.
constexpr u16 kL1 = 0x0004;
constexpr u16 kR1 = 0x0008;
// 512 is an eighth of a turn and eight steps of 64. The shoulder turn ends on an equality test, so
// the span has to stay a multiple of the step.
constexpr s32 kPadTurnStep = 64;
constexpr s32 kPadTurnSpan = 512;

// The follow camera's work words and phases.
namespace follow {
constexpr u32 kGoalHeading = 80, kPadTurnStep = 84, kHeadingFine = 88, kPadTurnEnd = 92,
              kMoving = 96;
constexpr s16 kFree = 0, kShoulderTurn = 1, kTakeOffTurn = 2, kLocked = 3, kSlowTurn = 16;
constexpr s32 kFlyingVehicleSlot = 7;
constexpr s32 kTurnDone = 11;
}  // namespace follow

// The orbit camera's work words and phases.
namespace orbit {
// Each kind of camera actor gives the same record bytes its own meaning: word 80 is the heading
// goal for the follow camera, the pitch choice here and the angle goal for a scene camera.
constexpr u32 kPitchChoice = 80, kGoalDistance = 84, kGoalPitch = 88, kPitchFine = 96,
              kPitchTable = 100, kMarginTable = 104;
constexpr s16 kSettled = 0, kEasing = 1, kLookAtOnly = 2, kRise = 3;
constexpr s32 kLastChoice = 3;
constexpr s32 kStartPitch = -608;
// Distances are 20.12 fixed point: 0x460000 is 1,120 units, 0x280000 is 640 and 0x400000 is 1,024.
constexpr s32 kGroundDistance = 0x460000;
constexpr s32 kFlightDistance = 0x280000;
constexpr s32 kRiseDistance = 0x400000;
constexpr s32 kRisePitch = -256;
constexpr s32 kChooseEvery = 5;
}  // namespace orbit

// A scene camera's work words.
namespace scene {
constexpr u32 kAngleFine = 56, kAngleGoal = 80, kDistanceGoal = 92;
}

// The camera requests.
constexpr s16 kTakeOff = 9, kLanding = 10, kSettle = 14, kSlowTurnA = 15, kSlowTurnB = 16,
              kSlowTurnC = 17;

s32& slot_word(u32 record, u32 offset) { return folded<s32>(record + offset); }
SVECTOR& angle() { return at<SVECTOR>(worldmap_camera_angle); }
ViewSetup& view() { return at<ViewSetup>(worldmap_view_setup); }
VECTOR& camera_target() { return at<Camera>(worldmap_camera).target; }
VECTOR& follow_target() { return at<Camera>(worldmap_camera_follow_target).target; }
s32& distance() { return word(worldmap_camera_distance); }
s32 movement_mode() { return word(worldmap_movement_mode); }
bool ground_mode(s32 m) { return m >= 1 && m <= 5; }
constexpr s32 kFlightMode = 7;

s32 magnitude(s32 v) { return v < 0 ? -v : v; }

// The matrix's translation: the matrix applied to the negated eye.
void translate_by_eye(u32 m) {
  // A view takes a point p to R(p - eye), so the translation is R applied to -eye. The rotation
  // must already be in the matrix when this runs.
  const SVECTOR& eye = view().eye;
  SVECTOR negated{static_cast<s16>(-eye.vx), static_cast<s16>(-eye.vy), static_cast<s16>(-eye.vz),
                  0};
  VECTOR t{};
  ApplyMatrix(m, address_of(&negated), address_of(&t));
  TransMatrix(m, address_of(&t));
}

// The difference from `from` to the follow target, the short way round the world.
VECTOR to_follow_target(const VECTOR& from) {
  const VECTOR& t = follow_target();
  VECTOR v{t.vx - from.vx, t.vy - from.vy, t.vz - from.vz, 0};
  worldmap_wrap_offset(address_of(&v));
  return v;
}

bool at_follow_target(const VECTOR& p) {
  const VECTOR& t = follow_target();
  return p.vx == t.vx && p.vy == t.vy && p.vz == t.vz;
}

// The follow camera's request, cleared when it is one of its own.
void follow_request(WorldmapActor& a, u32 record) {
  s32& goal = slot_word(record, follow::kGoalHeading);
  switch (a.request) {
    case kTakeOff:
      goal = static_cast<s16>(at<u16>(worldmap_camera_follow_heading));
      // The fine heading restarts from the heading now shown, so the turn begins without a jump.
      slot_word(record, follow::kHeadingFine) = angle().vy << 12;
      a.phase = follow::kTakeOffTurn;
      break;
    case kLanding:
      // Taking the present heading as the goal leaves the free phase no turn to make.
      goal = angle().vy;
      a.phase = follow::kFree;
      break;
    case kSlowTurnA:
    case kSlowTurnB:
    case kSlowTurnC:
      goal = a.request == kSlowTurnA ? 2048 : a.request == kSlowTurnB ? 2560 : 3072;
      a.phase = follow::kSlowTurn;
      break;
    default:
      // A request not handled here returns before the clear below and stays in the record.
      return;
  }
  a.request = 0;
}

// The heading toward the goal by one eighth; only differences beyond three quarters of a turn
// take the short way.
void ease_heading(u32 record) {
  const s32 goal = slot_word(record, follow::kGoalHeading);
  s32& fine = slot_word(record, follow::kHeadingFine);
  s32 diff = goal - angle().vy;
  // From heading 3840 to goal 256 the difference is -3584, which becomes 512, and the frame's step
  // is 64 forward through zero.
  if (magnitude(diff) > 3 * kTurn / 4) diff += diff > 0 ? -kTurn : kTurn;
  if (goal == angle().vy) {
    fine = goal << 12;
    return;
  }
  // Multiplying by 512 is an eighth in 12 fraction bits. The remainder stays in the fine word, so
  // a difference of 1 still adds up to a whole unit after eight frames.
  fine = (fine + diff * 512) & kFineHeadingMask;
  angle().vy = static_cast<s16>(fine >> 12);
}

// A scripted turn: the short way, at most 384 of difference counted a frame, `scale` of it.
bool turn_toward_goal(u32 record, s32 scale) {
  const s32 goal = slot_word(record, follow::kGoalHeading);
  s32& fine = slot_word(record, follow::kHeadingFine);
  s32 diff = goal - angle().vy;
  if (magnitude(diff) > kHalfTurn) diff += diff > 0 ? -kTurn : kTurn;
  // The cap gives at most 384 * 512 / 4096 = 48 angle units a frame for the take-off turn, and 12
  // for the slow turn with its scale of 128.
  diff = diff < -384 ? -384 : diff > 384 ? 384 : diff;
  fine = (fine + diff * scale) & kFineHeadingMask;
  angle().vy = static_cast<s16>(fine >> 12);
  // The turn counts as done only once the camera has also caught up in x and z. The heading step
  // runs before the position step, so kMoving here is the previous frame's.
  return slot_word(record, follow::kMoving) == 0 && angle().vy == goal;
}

// One frame of the heading by phase. The free phase watches the shoulder buttons and starts a
// turn; the shoulder phase walks the goal itself while the heading eases after it; the two
// scripted turns leave the goal fixed and end in the locked phase, which holds the heading still.
void follow_heading_step(WorldmapActor& a, u32 record) {
  switch (a.phase) {
    case follow::kFree: {
      qel_loop_poll();
      const u16 held = at<u16>(worldmap_pad_port0_held);
      const s32 goal = slot_word(record, follow::kGoalHeading);
      // With both buttons held, L1 wins. The goal first moves on the next frame, when the shoulder
      // phase runs.
      if ((held & kR1) && !(held & kL1)) {
        slot_word(record, follow::kPadTurnStep) = kPadTurnStep;
        // Goal 4000 gives 4512, masked to 416. The steps run 4064, 32, 96 and so on, reaching 416
        // on the eighth.
        slot_word(record, follow::kPadTurnEnd) = (goal + kPadTurnSpan) & kAngleMask;
        a.phase = follow::kShoulderTurn;
      } else if (held & kL1) {
        slot_word(record, follow::kPadTurnStep) = -kPadTurnStep;
        slot_word(record, follow::kPadTurnEnd) = (goal + kTurn - kPadTurnSpan) & kAngleMask;
        a.phase = follow::kShoulderTurn;
      }
      ease_heading(record);
      return;
    }
    case follow::kShoulderTurn: {
      s32& goal = slot_word(record, follow::kGoalHeading);
      goal = (goal + slot_word(record, follow::kPadTurnStep)) & kAngleMask;
      if (goal == slot_word(record, follow::kPadTurnEnd)) a.phase = follow::kFree;
      ease_heading(record);
      return;
    }
    case follow::kTakeOffTurn:
      if (turn_toward_goal(record, 512)) {
        a.phase = follow::kLocked;
        worldmap_actor_request(follow::kFlyingVehicleSlot, follow::kTurnDone);
      }
      return;
    case follow::kSlowTurn:
      if (turn_toward_goal(record, 128)) a.phase = follow::kLocked;
      return;
    default:
      return;
  }
}

// Moves the camera's position toward the follow target and the terrain origin with it. The locked
// phase takes x and z over at once and eases only the height, by a sixteenth; the other phases
// ease each axis by an eighth.
void follow_position_step(WorldmapActor& a, u32 record) {
  VECTOR& p = a.position;
  VECTOR& o = origin();
  const bool easing = a.phase == follow::kFree || a.phase == follow::kShoulderTurn ||
                      a.phase == follow::kTakeOffTurn || a.phase == follow::kSlowTurn;
  if ((!easing && a.phase != follow::kLocked) || at_follow_target(p)) return;
  const VECTOR v = to_follow_target(p);
  if (a.phase == follow::kLocked) {
    p.vy += v.vy >> 4;
    // The origin gets the wrapped difference, not the change in p: when the target is across the
    // world's edge, p jumps by nearly the world's width while the terrain must shift only the
    // short distance.
    o.vx += v.vx;
    o.vz += v.vz;
    p.vx = follow_target().vx;
    p.vz = follow_target().vz;
    return;
  }
  const s32 sx = v.vx >> 3, sz = v.vz >> 3;
  // Arrival needs both steps under 64/4096 of a unit. Snapping is what clears kMoving, which the
  // scripted turns wait for.
  if (magnitude(sx) <= 63 && magnitude(sz) <= 63) {
    slot_word(record, follow::kMoving) = 0;
    p.vx = follow_target().vx;
    p.vz = follow_target().vz;
    o.vx += v.vx;
    o.vz += v.vz;
  } else {
    slot_word(record, follow::kMoving) = 1;
    p.vx += sx;
    p.vz += sz;
    o.vx += sx;
    o.vz += sz;
  }
  // The shift rounds down, so a positive difference below 8 gives no step and the height may rest
  // that little short; arrival does not depend on it.
  p.vy += v.vy >> 3;
}

void orbit_request(WorldmapActor& a, u32 record) {
  switch (a.request) {
    case kTakeOff:
    case kLanding: {
      const bool flight = a.request == kTakeOff;
      slot_word(record, orbit::kPitchTable) = static_cast<s32>(
          flight ? worldmap_camera_flight_pitches : worldmap_camera_ground_pitches);
      slot_word(record, orbit::kMarginTable) = static_cast<s32>(
          flight ? worldmap_camera_flight_margins : worldmap_camera_ground_margins);
      // choose_pitch loads new goals only when the pick differs from the stored choice. Moving 0
      // to 1 lets a fresh pick of 0 load its goals from the new table.
      if (slot_word(record, orbit::kPitchChoice) == 0) slot_word(record, orbit::kPitchChoice) = 1;
      break;
    }
    case kSettle:
      a.phase = orbit::kSettled;
      word(worldmap_view_kind) = 0;
      break;
    case kSlowTurnC:
      // The distance jumps here in one frame; only the pitch is then stepped, by the rise phase.
      distance() = orbit::kRiseDistance;
      a.phase = orbit::kRise;
      slot_word(record, orbit::kGoalPitch) = orbit::kRisePitch;
      break;
    default:
      return;
  }
  a.request = 0;
}

// A new pitch choice, if the terrain asks for one: its distance and pitch become the goals.
bool choose_pitch(u32 record) {
  // Picking a pitch overwrites the view setup with trial orbits, even when the choice stays the
  // same, so the caller must place the current orbit afterwards.
  s32& choice = slot_word(record, orbit::kPitchChoice);
  const u32 pitches = static_cast<u32>(slot_word(record, orbit::kPitchTable));
  const s32 next = worldmap_camera_pick_pitch(
      choice, pitches, static_cast<u32>(slot_word(record, orbit::kMarginTable)));
  if (next == choice) return false;
  choice = next;
  slot_word(record, orbit::kGoalDistance) =
      at<s32>(worldmap_camera_orbit_distances + 4 * static_cast<u32>(next));
  slot_word(record, orbit::kGoalPitch) = folded<s16>(pitches + 2 * static_cast<u32>(next));
  return true;
}

void place_current_orbit() { worldmap_camera_place_orbit(distance(), worldmap_camera_angle); }

// One frame toward the goal distance and pitch, ending the easing phase once both match exactly.
// The caller places the eye afterwards from the new values.
void ease_orbit(WorldmapActor& a, u32 record) {
  const s32 goal_distance = slot_word(record, orbit::kGoalDistance);
  const s32 d = goal_distance - distance();
  if (d < 0) {
    // Moving in is a fixed 2 units a frame and may pass the goal by less than that. The next frame
    // then sees a positive difference and the branches below bring it back.
    distance() -= 0x2000;
  } else if (d > 0 && d < 0x200) {
    distance() = goal_distance;
  } else {
    // Moving out takes an eighth of the difference, counted up to 64 units, so at most 8 units a
    // frame.
    distance() += (d < 0x40000 ? d : 0x40000) >> 3;
  }
  const s32 goal_pitch = slot_word(record, orbit::kGoalPitch);
  s32& fine = slot_word(record, orbit::kPitchFine);
  if (goal_pitch != angle().vx) {
    const s32 diff = goal_pitch - angle().vx;
    if (diff < 0) {
      fine += diff * 128;
    } else {
      // Both steps are below 4096, so the whole pitch climbs by at most one unit a frame and
      // cannot skip the goal that the equality tests look for.
      fine += slot_word(record, orbit::kPitchChoice) == 0 ? 3890 : 1945;
    }
    angle().vx = static_cast<s16>(fine >> 12);
  }
  if (distance() == goal_distance && angle().vx == goal_pitch) a.phase = orbit::kSettled;
}

}  // namespace

extern "C" {

// Builds the view rotation as Z * (X * Y) from the negated angles, which undoes the camera's own
// turn: heading first, then pitch, then roll. Each axis matrix starts as the identity because the
// RotMatrix calls multiply into what they are given.
void worldmap_camera_build_from_angles() {
  const MATRIX& identity = at<MATRIX>(worldmap_identity_matrix);
  MATRIX x = identity, y = identity, z = identity, xy{}, m{};
  const SVECTOR& a = angle();
  RotMatrixX(-a.vx, address_of(&x));
  RotMatrixY(-a.vy, address_of(&y));
  RotMatrixZ(-a.vz, address_of(&z));
  MulMatrix0(address_of(&x), address_of(&y), address_of(&xy));
  MulMatrix0(address_of(&z), address_of(&xy), address_of(&m));
  translate_by_eye(address_of(&m));
  at<MATRIX>(worldmap_camera_matrix) = m;
}

// Builds the view from eye, look-at point and up vector, as worldmap_camera_place_orbit leaves
// them. Forward (0, 0, 4096) with up (0, -4096, 0) gives side (4096, 0, 0) and third (0, 4096, 0),
// the identity rotation.
void worldmap_camera_build_look_at() {
  const ViewSetup& v = view();
  VECTOR d{v.at.vx - v.eye.vx, v.at.vy - v.eye.vy, v.at.vz - v.eye.vz, 0};
  VECTOR forward{}, cross{}, side{}, third{};
  VectorNormal(address_of(&d), address_of(&forward));
  OuterProduct12(address_of(&forward), address_of(&v.up), address_of(&cross));
  // The up vector need not be square to the view direction, so the cross product can be shorter
  // than 4096 and is normalised before use as a row.
  VectorNormal(address_of(&cross), address_of(&side));
  OuterProduct12(address_of(&forward), address_of(&side), address_of(&cross));
  VectorNormal(address_of(&cross), address_of(&third));
  MATRIX m{};
  const VECTOR* rows[3] = {&side, &third, &forward};
  for (u32 r = 0; r < 3; r++) {
    m.m[r][0] = static_cast<s16>(rows[r]->vx);
    m.m[r][1] = static_cast<s16>(rows[r]->vy);
    m.m[r][2] = static_cast<s16>(rows[r]->vz);
  }
  translate_by_eye(address_of(&m));
  at<MATRIX>(worldmap_camera_matrix) = m;
}

// Writes the view setup for an orbit of the given 20.12 distance, with `angles` the address of an
// SVECTOR. The camera's stored angle and distance are left alone, which lets
// worldmap_camera_pick_pitch try orbits without changing them.
void worldmap_camera_place_orbit(s32 distance, u32 angles) {
  const SVECTOR& given = folded<SVECTOR>(angles);
  ViewSetup& v = view();
  const s16 at_y = static_cast<s16>(camera_target().vy >> 12);
  // In x and z the target is the view's zero point, so the eye is a small offset that fits 16 bits
  // wherever the target is in the world. Only the height is absolute.
  v.at = {0, at_y, 0, v.at.pad};
  SVECTOR turn{given.vx, given.vy, 0, 0};
  MATRIX m{};
  RotMatrixYXZ(address_of(&turn), address_of(&m));
  VECTOR back{0, 0, -(distance >> 12), 0}, o{};
  ApplyMatrixLV(address_of(&m), address_of(&back), address_of(&o));
  v.eye.vx = static_cast<s16>(o.vx);
  v.eye.vy = static_cast<s16>(at_y + o.vy);
  v.eye.vz = static_cast<s16>(o.vz);
  // The up vector takes heading and roll but no pitch; the look-at build squares it to the view
  // direction.
  SVECTOR tilt{0, given.vy, given.vz, 0};
  RotMatrixYXZ(address_of(&tilt), address_of(&m));
  SVECTOR down{0, -4096, 0, 0};
  ApplyMatrix(address_of(&m), address_of(&down), address_of(&v.up));
}

// Tries pitches 0 to 2 in order and returns the first that clears the terrain round its eye, or 3
// when none does. Both tables are indexed by choice. The view setup is left holding the last orbit
// tried.
s32 worldmap_camera_pick_pitch(s32 current, u32 pitches, u32 margins) {
  const VECTOR& target = camera_target();
  const s32 clearance = (follow_target().vy >> 12) + 80;
  const s32 shortening = (word(worldmap_projection_distance) / 2) * 4096;
  s32 lowest = 0;
  s32 result = orbit::kLastChoice;
  for (s32 k = 0; k < orbit::kLastChoice; k++) {
    qel_loop_poll();
    const SVECTOR test{folded<s16>(pitches + 2 * static_cast<u32>(k)), angle().vy, angle().vz, 0};
    worldmap_camera_place_orbit(
        at<s32>(worldmap_camera_orbit_distances + 4 * static_cast<u32>(k)) - shortening,
        address_of(&test));
    // The eye is relative to the target and its z runs opposite to the world's, hence the minus
    // below. Starting 384 units back, six steps of 128 cover three cells before the eye's cell and
    // two after it.
    const s32 x0 = (target.vx + view().eye.vx * 4096 - 0x180000) & ~kCellMask;
    const s32 z0 = (target.vz - view().eye.vz * 4096 - 0x180000) & ~kCellMask;
    lowest = 0;
    for (s32 row = 0; row < 6; row++) {
      for (s32 column = 0; column < 6; column++) {
        qel_loop_poll();
        VECTOR p{x0 + column * 0x80000, 0, z0 + row * 0x80000, 0};
        worldmap_wrap_position(address_of(&p));
        // Heights are signed bytes in steps of 8 units with up negative, so the smallest value is
        // the highest ground. Starting from 0 means ground below that level does not count.
        const s32 h = folded<s8>(worldmap_terrain_get_cell(p.vx, p.vz));
        if (h < lowest) lowest = h;
      }
    }
    // With clearance -120 and margin -100 the sum is -220: a peak of -20 stands at -160 and
    // passes, a peak of -30 stands at -240 and fails.
    if (clearance + folded<s16>(margins + 2 * static_cast<u32>(k)) < lowest * 8) {
      result = k;
      break;
    }
  }
  // Going back to a lower choice is put off while the current one's margin is within 64 units of
  // the ground height, which stops the pick flickering between two pitches. The range test guards
  // the table index.
  if (result < current && current >= 0 && current <= orbit::kLastChoice) {
    const s32 margin = at<s16>(worldmap_camera_ground_margins + 2 * static_cast<u32>(current));
    if (magnitude(clearance + margin - lowest * 8) <= 64) result = current;
  }
  return result;
}

// Eases a scene camera's three 20.12 angles by an eighth a frame and publishes their whole parts,
// also when they are already at the goal.
void worldmap_camera_ease_angle(u32 actor) {
  const u32 fine = actor + scene::kAngleFine, goal = actor + scene::kAngleGoal;
  VECTOR& f = folded<VECTOR>(fine);
  const VECTOR& g = folded<VECTOR>(goal);
  // The goal's fourth word, at offset 92, is the distance goal, so only the three angles are
  // compared.
  if (f.vx != g.vx || f.vy != g.vy || f.vz != g.vz) {
    VECTOR d{g.vx - f.vx, g.vy - f.vy, g.vz - f.vz, 0};
    worldmap_wrap_offset(address_of(&d));
    s32* current[3] = {&f.vx, &f.vy, &f.vz};
    const s32 goals[3] = {g.vx, g.vy, g.vz};
    const s32 diffs[3] = {d.vx, d.vy, d.vz};
    for (u32 k = 0; k < 3; k++) {
      if (magnitude(diffs[k] >> 3) < 64) {
        *current[k] = goals[k];
      } else {
        *current[k] += diffs[k] >> 3;
      }
    }
  }
  angle().vx = static_cast<s16>(f.vx >> 12);
  angle().vy = static_cast<s16>(f.vy >> 12);
  angle().vz = static_cast<s16>(f.vz >> 12);
}

void worldmap_camera_ease_distance(u32 actor) {
  const s32 goal = folded<s32>(actor + scene::kDistanceGoal);
  if (goal == distance()) return;
  const s32 d = goal - distance();
  // Differences under about 512 raw snap to the goal; without this a positive difference below 8
  // would shift to zero and never close.
  if (magnitude(d >> 3) < 64) {
    distance() = goal;
  } else {
    distance() += d >> 3;
  }
}

// Eases the position on each axis separately, snapping once the eighth falls under 512, that is,
// within about one unit. The camera's target is written even when nothing moved.
void worldmap_camera_ease_position(u32 actor) {
  WorldmapActor& a = actor_at(actor);
  VECTOR& p = a.position;
  if (!at_follow_target(p)) {
    const VECTOR d = to_follow_target(p);
    const VECTOR& t = follow_target();
    VECTOR& o = origin();
    const s32 ex = d.vx >> 3, ey = d.vy >> 3, ez = d.vz >> 3;
    if (magnitude(ex) >= 512) {
      o.vx += ex;
      p.vx += ex;
    } else {
      // The wrapped difference goes to the origin, since t - p could span the world when the two
      // lie across its edge.
      o.vx += d.vx;
      p.vx = t.vx;
    }
    if (magnitude(ez) >= 512) {
      o.vz += ez;
      p.vz += ez;
    } else {
      o.vz += d.vz;
      p.vz = t.vz;
    }
    if (magnitude(ey) < 512) {
      p.vy = t.vy;
    } else {
      p.vy += ey;
    }
  }
  camera_target() = p;
}

// Starts on the target with heading, goal and fine heading all agreeing, so the first update has
// nothing to ease. Modes 6 and 7 begin locked.
u32 worldmap_camera_follow_start(u32 slot) {
  const u32 record = actor_record(static_cast<s32>(slot));
  WorldmapActor& a = actor_at(record);
  a.position = follow_target();
  angle().vz = 0;
  const s16 heading = static_cast<s16>(at<u16>(worldmap_camera_follow_heading));
  angle().vy = heading;
  slot_word(record, follow::kGoalHeading) = heading;
  slot_word(record, follow::kHeadingFine) = heading << 12;
  const s32 m = movement_mode();
  if (m == 6 || m == kFlightMode) a.phase = follow::kLocked;
  return kActorUpdating;
}

// The request comes first so its phase acts this frame. The position is wrapped before it becomes
// the camera's target, because a step may cross the world's edge.
u32 worldmap_camera_follow_update(u32 slot) {
  const u32 record = actor_record(static_cast<s32>(slot));
  WorldmapActor& a = actor_at(record);
  follow_request(a, record);
  follow_heading_step(a, record);
  follow_position_step(a, record);
  worldmap_wrap_position(address_of(&a.position));
  camera_target() = a.position;
  return kActorUpdating;
}

// Sets the starting orbit and tables for modes 1 to 5 and 7; other modes leave the record
// untouched. With choice 3 stored, the first pick of 0 to 2 loads the goals.
u32 worldmap_camera_orbit_start(u32 slot) {
  const u32 record = actor_record(static_cast<s32>(slot));
  const s32 m = movement_mode();
  if (!ground_mode(m) && m != kFlightMode) return kActorUpdating;
  const bool ground = ground_mode(m);
  slot_word(record, orbit::kPitchChoice) = orbit::kLastChoice;
  distance() = ground ? orbit::kGroundDistance : orbit::kFlightDistance;
  angle().vx = orbit::kStartPitch;
  slot_word(record, orbit::kPitchTable) =
      static_cast<s32>(ground ? worldmap_camera_ground_pitches : worldmap_camera_flight_pitches);
  slot_word(record, orbit::kMarginTable) =
      static_cast<s32>(ground ? worldmap_camera_ground_margins : worldmap_camera_flight_margins);
  return kActorUpdating;
}

// Handles the request, runs the phase, then places the eye from the resulting distance and angle.
// The counter rises every frame and is used to space the picks during easing.
u32 worldmap_camera_orbit_update(u32 slot) {
  const u32 record = actor_record(static_cast<s32>(slot));
  WorldmapActor& a = actor_at(record);
  orbit_request(a, record);
  switch (a.phase) {
    case orbit::kSettled:
      if (choose_pitch(record)) {
        a.phase = orbit::kEasing;
        a.counter = 0;
        // Easing adds to the fine pitch, so it must start from the pitch now shown.
        slot_word(record, orbit::kPitchFine) = angle().vx << 12;
      }
      place_current_orbit();
      break;
    case orbit::kEasing:
      // A pick can read up to 3 * 36 = 108 terrain cells. While easing it runs every fifth frame,
      // and a changed choice simply redirects the goals.
      if (a.counter >= orbit::kChooseEvery) {
        choose_pitch(record);
        a.counter = 0;
      }
      ease_orbit(a, record);
      place_current_orbit();
      break;
    case orbit::kLookAtOnly:
      view().at = {0, static_cast<s16>(camera_target().vy >> 12), 0, view().at.pad};
      break;
    case orbit::kRise:
      // The rise ends on an exact match, so the pitch must start below -256 and be even: from -608
      // it takes 352 / 2 = 176 frames.
      if (angle().vx != slot_word(record, orbit::kGoalPitch)) angle().vx += 2;
      place_current_orbit();
      break;
    default:
      break;
  }
  a.counter++;
  return kActorUpdating;
}

}  // extern "C"
