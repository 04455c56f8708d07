// The battle camera: the modes that recompute the wanted points, the easing of the view points
// toward them, the view's angles and look-at matrix, and the framing of a slot mask.
#include "battle/battle.h"
#include "battle/scene/scene.h"
#include "dispatch/dispatchers.h"
#include "gte/gte.h"
#include "runtime/memory.h"
#include "sprite/sprite.h"
#include "system/geometry.h"
#include "system/gpu.h"

using namespace battle_camera;

namespace {

BattleCamera& cam() { return battle::camera(); }
SVECTOR& view_eye() { return at<SVECTOR>(battle::kCameraViewEye); }
SVECTOR& view_target() { return at<SVECTOR>(battle::kCameraViewTarget); }
VECTOR& sprite_eye() { return at<VECTOR>(sprite::kCameraEye); }
VECTOR& sprite_look_at() { return at<VECTOR>(sprite::kCameraLookAt); }
// The shift rounds toward minus infinity, so a fixed value just below zero gives -1, not 0.
s32 whole(s32 fixed) { return fixed >> 16; }
// The mask keeps the 16-bit projection distance positive whatever the upper half of the read
// holds.
s32 projection_distance() {
  return static_cast<s32>(static_cast<u32>(gte::control(gte::H)) & 0xFFFF);
}

void to_fixed(VECTOR& out, const SVECTOR& v) {
  // Shifting as unsigned keeps the bits of a negative coordinate well defined; out.pad is left as
  // it was.
  out.vx = static_cast<s32>(static_cast<u32>(v.vx) << 16);
  out.vy = static_cast<s32>(static_cast<u32>(v.vy) << 16);
  out.vz = static_cast<s32>(static_cast<u32>(v.vz) << 16);
}
void to_whole(SVECTOR& out, const VECTOR& v) {
  out.vx = static_cast<s16>(whole(v.vx));
  out.vy = static_cast<s16>(whole(v.vy));
  out.vz = static_cast<s16>(whole(v.vz));
}

// The largest r with r * r <= n, below 2^32; 32 rounds.
u32 root(u64 n) {
  // Bits are tried from the highest down and kept while the square still fits. For n = 10, 8 and 4
  // are refused (64, 16), then 2 is kept (4) and 3 is kept (9), so the result is 3.
  u64 r = 0;
  for (u64 bit = u64(1) << 31; bit != 0; bit >>= 1) {
    const u64 trial = r | bit;
    if (trial * trial <= n) r = trial;
  }
  return static_cast<u32>(r);
}

void destroy_task(u32 task) { qel_icall_void_i32_6a4c9609(folded<Task>(task).destroy, task); }

// One eighth of the way (at fraction 512) with the step clamped to 16 bits; a zero step snaps.
void ease(SVECTOR& view, const SVECTOR& wanted) {
  // A fraction of 4096 would be the whole way. At 512 a difference of 80 gives a step of 10, while
  // 7 gives 0 and -1 gives -1, because the shift rounds down.
  const s64 fraction = at<s32>(kEaseFraction);
  s32 step[3];
  const s16* w = &wanted.vx;
  s16* v = &view.vx;
  bool moved = false;
  for (u32 k = 0; k < 3; ++k) {
    const s64 d = static_cast<s32>(w[k]) - static_cast<s32>(v[k]);
    s64 s = (d * fraction) >> 12;
    if (s < -32768) s = -32768;
    if (s > 32767) s = 32767;
    step[k] = static_cast<s32>(s);
    moved = moved || step[k] != 0;
  }
  // The snap needs all three steps to be zero. While one axis still moves, an axis with a zero
  // step stays where it is, and the last few units are closed together at the end.
  for (u32 k = 0; k < 3; ++k) v[k] = moved ? static_cast<s16>(v[k] + step[k]) : w[k];
}

// Derives the range and angles from the eased view points, not the wanted ones, so the rotation
// follows what is shown. The squares are summed in 64 bits because two 16-bit differences can
// exceed 32 bits once squared. With dx = 300, dz = 400 and dy = 0, both h and the range are 500.
void follow_view_points() {
  BattleCamera& c = cam();
  const s32 dx = view_target().vx - view_eye().vx;
  const s32 dy = view_target().vy - view_eye().vy;
  const s32 dz = view_target().vz - view_eye().vz;
  const u64 ground = static_cast<u64>(s64(dx) * dx) + static_cast<u64>(s64(dz) * dz);
  const s32 h = static_cast<s32>(root(ground));
  c.range = static_cast<s32>(root(ground + static_cast<u64>(s64(dy) * dy)));
  c.rot.vy = static_cast<s16>(-ratan2(dz, dx));
  c.rot.vx = static_cast<s16>(-ratan2(dy, h));
  c.rot.vz = 0;
}

// a x b wrapping in 32 bits, as the console multiplies.
s32 product(s32 a, s32 b) { return static_cast<s32>(static_cast<u32>(a) * static_cast<u32>(b)); }

// Puts the target on the sprite and the eye on a circle around it in the plane of constant x, so
// the angle trades height against z. Sine and cosine count 4096 as one: at angle 0 and distance
// 1000 the eye keeps the sprite's height and lies 1000 lower in z.
void circle_wanted_points() {
  const u32 sprite = at<u32>(kCircledSprite);
  if (sprite == 0) return;  // mode 3 without a centre leaves the points where they are
  const Sprite& s = sprite::sprite_at(sprite);
  const s32 x = whole(s.x), y = whole(s.y), z = whole(s.z);
  const s32 a = at<s16>(kCircleAngle), r = at<s32>(kCircleDistance);
  BattleCamera& c = cam();
  c.target = {static_cast<s16>(x), static_cast<s16>(y), static_cast<s16>(z), c.target.pad};
  c.eye.vx = static_cast<s16>(x);
  c.eye.vy = static_cast<s16>(y - product(gpu_get_sin(a), r) / 4096);
  c.eye.vz = static_cast<s16>(z - product(gpu_get_cos(a), r) / 4096);
}

// The point `distance` back from `centre` along the framing angles.
void place_back(SVECTOR& eye, const SVECTOR& centre, s32 distance) {
  MATRIX r;
  RotMatrix(game_globals::battle_camera_framing_angles, address_of(&r));
  // The distance is held in 16 bits here, so it has to stay within 32767 to keep its sign.
  SVECTOR back = {0, 0, static_cast<s16>(distance), 0};
  VECTOR o;
  ApplyMatrix(address_of(&r), address_of(&back), address_of(&o));
  // The offset is subtracted in x and z but added in y. Both the measuring eye and the final eye
  // come through here, so they lie in the same direction from the centre.
  eye.vx = static_cast<s16>(centre.vx - o.vx);
  eye.vy = static_cast<s16>(centre.vy + o.vy);
  eye.vz = static_cast<s16>(centre.vz - o.vz);
}

// The squared distance of a projected point from (160, 164), four times magnified.
u32 spread_at(const SVECTOR& p) {
  // Projects with the rotation and translation loaded in the GTE, so the caller must load its view
  // first. The packed result has x in the low half and y in the high half. A point at (190, 164)
  // gives u = 120 and v = 0, hence 14400.
  s32 sxy = 0, depth = 0, flag = 0;
  RotTransPers(address_of(&p), address_of(&sxy), address_of(&depth), address_of(&flag));
  const s32 sx = static_cast<s16>(sxy), sy = static_cast<s16>(static_cast<u32>(sxy) >> 16);
  const s32 u = static_cast<s16>(4 * sx - 640), v = static_cast<s16>(4 * sy - 656);
  return static_cast<u32>(u * u) + static_cast<u32>(v * v);
}

// All passes of the framing use this one test, so the count, the box and the measured spread cover
// the same slots.
bool takes_part(u32 slot, s32 mask) {
  const BattleArea& a = battle::area();
  return (static_cast<u32>(mask) >> slot & 1) != 0 && a.slots[slot].hidden == 0 &&
         a.sprites[slot] != 0;
}

}  // namespace

extern "C" {

void battle_camera_set_mode(s32 mode) {
  at<s32>(kMode) = mode;
  at<s32>(kEaseMode) = kEase;
  // Seeding the sprite points with the wanted ones keeps the camera in place until a sprite moves
  // them. The return also spares the tasks: battle_camera_register_sprite sets the holder just
  // before it asks for this mode.
  if (mode == kSpriteDriven) {
    to_fixed(sprite_eye(), cam().eye);
    to_fixed(sprite_look_at(), cam().target);
    return;
  }
  // Holding stops the easing but leaves the camera's sprite tasks alive.
  if (mode == kHeldMode) {
    at<s32>(kEaseMode) = kNoEase;
    return;
  }
  // battle_camera_sprite_destroy clears the holder first and, when the last camera sprite goes,
  // calls this function with the resume mode. The mode stored above can therefore be replaced
  // during these calls, and the cleared holder keeps the nested call from destroying the same task
  // again.
  if (const u32 eye = at<u32>(kEyeTask)) {
    destroy_task(eye);
    at<u32>(kEyeTask) = 0;
  }
  if (const u32 target = at<u32>(kTargetTask)) {
    destroy_task(target);
    at<u32>(kTargetTask) = 0;
  }
}

// Runs in a fixed order: the mode refreshes the wanted points, easing carries the view points
// toward them, and the angles are taken last from the result. Modes without a case keep the wanted
// points already stored. With easing off, the view points are not changed here, but the range and
// angles are still refreshed.
void battle_camera_step() {
  BattleCamera& c = cam();
  switch (at<s32>(kMode)) {
    case kFraming:
      battle_camera_frame_slots(at<s32>(kFramedSlots));
      break;
    case kSpriteDriven:
      to_whole(c.eye, sprite_eye());
      to_whole(c.target, sprite_look_at());
      break;
    case kCircling:
      circle_wanted_points();
      break;
    default:
      break;
  }
  if (at<s32>(kEaseMode) == kEase) {
    ease(view_eye(), c.eye);
    ease(view_target(), c.target);
  }
  follow_view_points();
}

void battle_camera_look_at(u32 matrix, u32 eye_address, u32 target_address) {
  const SVECTOR& eye = folded<SVECTOR>(eye_address);
  const SVECTOR& target = folded<SVECTOR>(target_address);
  const SVECTOR& up_vector = at<SVECTOR>(kUpVector);
  VECTOR d = {target.vx - eye.vx, target.vy - eye.vy, target.vz - eye.vz, 0};
  VECTOR up = {up_vector.vx, up_vector.vy, up_vector.vz, 0};
  VECTOR f, x, y, cross;
  // The rows form a right-angled frame: forward, then up x forward, then forward x side. The eye
  // and target must differ and their line must not be parallel to the up vector, or a cross
  // product has no direction to normalise.
  VectorNormal(address_of(&d), address_of(&f));
  OuterProduct12(address_of(&up), address_of(&f), address_of(&cross));
  VectorNormal(address_of(&cross), address_of(&x));
  OuterProduct12(address_of(&f), address_of(&x), address_of(&cross));
  VectorNormal(address_of(&cross), address_of(&y));
  MATRIX& m = folded<MATRIX>(matrix);
  const VECTOR* rows[3] = {&x, &y, &f};
  for (u32 r = 0; r < 3; ++r) {
    m.m[r][0] = static_cast<s16>(rows[r]->vx);
    m.m[r][1] = static_cast<s16>(rows[r]->vy);
    m.m[r][2] = static_cast<s16>(rows[r]->vz);
  }
  // ApplyMatrix overwrites the GTE's rotation, so the caller's matrix is saved around it. The rows
  // must be complete by now, since the translation is minus the rotated eye, which brings the eye
  // to the origin.
  PushMatrix();
  VECTOR t;
  ApplyMatrix(matrix, eye_address, address_of(&t));
  m.t[0] = -t.vx;
  m.t[1] = -t.vy;
  m.t[2] = -t.vz;
  PopMatrix();
}

void battle_camera_frame_slots(s32 mask) {
  // Stored before anything can return, so battle_camera_step frames the same mask again on later
  // steps and follows its sprites as they move.
  at<s32>(kFramedSlots) = mask;
  const BattleArea& a = battle::area();
  s32 sum[3] = {0, 0, 0};
  s32 n = 0;
  for (u32 i = 0; i < kFramedSlotLimit; ++i) {
    if (!takes_part(i, mask)) continue;
    const Sprite& s = sprite::sprite_at(a.sprites[i]);
    // Positions are halved before they are summed and the mean is doubled again below.
    sum[0] += s.x >> 1;
    sum[1] += s.y >> 1;
    sum[2] += s.z >> 1;
    ++n;
  }
  // With no slot taking part there is no mean to divide for, and the eye, target and range keep
  // their former values.
  if (n == 0) return;
  s32 low[3], high[3];
  // The mean merely starts the box; the centre is the middle of the box. Whole positions 0, 0 and
  // 300 have a mean of 100 but a centre of 150.
  for (u32 k = 0; k < 3; ++k) low[k] = high[k] = 2 * (sum[k] / n);
  for (u32 i = 0; i < kFramedSlotLimit; ++i) {
    if (!takes_part(i, mask)) continue;
    const Sprite& s = sprite::sprite_at(a.sprites[i]);
    const s32 p[3] = {s.x, s.y, s.z};
    for (u32 k = 0; k < 3; ++k) {
      if (p[k] < low[k]) low[k] = p[k];
      if (p[k] > high[k]) high[k] = p[k];
    }
  }
  SVECTOR centre{};
  s16* c = &centre.vx;
  for (u32 k = 0; k < 3; ++k) {
    c[k] = static_cast<s16>(
        static_cast<s32>(static_cast<u32>(low[k]) + static_cast<u32>(high[k])) / 2 >> 16);
  }

  // The measuring view stays loaded for the projections below and after the call.
  const s32 h = projection_distance();
  SVECTOR measuring_eye;
  // From eight projection distances away, an offset of 80 units near the centre projects to 10
  // pixels, which spread_at magnifies to 40. The spread is thus about half the world offset.
  place_back(measuring_eye, centre, h << 3);
  MATRIX measuring;
  battle_camera_look_at(address_of(&measuring), address_of(&measuring_eye), address_of(&centre));
  // Loaded after place_back and battle_camera_look_at have finished, because their matrix calls
  // use the same GTE registers that spread_at projects with.
  set_rotation(address_of(&measuring));
  qel_gte_SetTransMatrix(address_of(&measuring));

  const bool gear_heights = at<u8>(kSkipGearHeights) == 0;
  u32 spread2 = 0;
  for (u32 i = 0; i < kFramedSlotLimit; ++i) {
    if (!takes_part(i, mask)) continue;
    const Sprite& s = sprite::sprite_at(a.sprites[i]);
    SVECTOR p = {static_cast<s16>(whole(s.x)), static_cast<s16>(whole(s.y)),
                 static_cast<s16>(whole(s.z)), 0};
    const u32 foot = spread_at(p);
    if (foot > spread2) spread2 = foot;
    // A gear is also measured at its top, which is at a smaller y, so that a tall one fits as well
    // as its foot point.
    if (a.slots[i].gear != 0 && gear_heights) {
      p.vy = static_cast<s16>(p.vy - s.height);
      const u32 head = spread_at(p);
      if (head > spread2) spread2 = head;
    }
  }
  const s32 spread = static_cast<s32>(root(spread2));
  s32 distance = 2 * h;
  // The distance is 2 * h * spread / 120, which puts the farthest point about 120 pixels out. A
  // spread of 240 gives q = 32768 and a distance of 4 * h; at 120 the formula meets the minimum of
  // 2 * h, so there is no jump.
  if (spread > 119) {
    const s32 q = (spread << 14) / 120;
    // Formed in 32 bits, product first, then doubled, then shifted.
    const u32 product = static_cast<u32>(h) * static_cast<u32>(q);
    distance = static_cast<s32>(product * 2) >> 14;
  }
  at<s32>(kFramedRange) = distance;
  BattleCamera& cm = cam();
  place_back(cm.eye, centre, distance);
  cm.target.vx = centre.vx;
  cm.target.vy = centre.vy;
  cm.target.vz = centre.vz;
}

void battle_camera_start_move(s32 mask) {
  if (at<u8>(kHeld) == 0) {
    // The mode is set first because ending camera sprites can write saved points back into the
    // wanted ones; the framing then overwrites them. A held camera skips both, and the range of
    // the last framing is copied below.
    battle_camera_set_mode(kFraming);
    battle_camera_frame_slots(mask);
  }
  at<u16>(kModeRange) = static_cast<u16>(at<s32>(kFramedRange));
}

void battle_camera_set_framing_pitch() {
  // Changes the pitch alone; it takes effect when place_back next reads the angles.
  at<SVECTOR>(game_globals::battle_camera_framing_angles).vx = kFramingPitch;
}

}  // extern "C"
