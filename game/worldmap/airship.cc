// The airship: a group of objects joined by the link list that drifts one unit a frame along the
// diagonal at a fixed height, wraps round the area, turns two groups of its parts, halts while
// the flying vehicle is close and high, queues its cylinder and keeps its place in the game data.
#include "dispatch/routines.h"
#include "runtime/runtime.h"
#include "worldmap/vessels.h"

namespace {

using namespace worldmap;

constexpr s32 kHeight = -0x280000;               // 640 units up
constexpr s32 kFirstX = 0, kFirstZ = 0x4800000;  // 18,432 units
constexpr s32 kDrift = 2896;                     // one unit along the diagonal, per axis
constexpr s32 kSlowRate = 4, kFastRate = 12;
constexpr s32 kAngleMask = 0xFFF;
constexpr s32 kHaltDistance = 768, kHaltHeight = -576;
constexpr s32 kRadius = 384, kCylinderHeight = 192;
constexpr u32 kLinkEntries = 30;
constexpr s16 kLinksEnd = -1;
constexpr s32 kFastParts = 4, kSlowPart = 5, kCarrier = 12;

// The airship's work words in its slot.
struct SpinWords {
  s32 spin_angle;
  s32 spin_rate;
  s32 spin2_angle;
  s32 spin2_rate;
};

WorldmapActor& ship(u32 slot) { return actor_at(actor_record(static_cast<s32>(slot))); }
SpinWords& spins(u32 slot) { return folded<SpinWords>(actor_record(static_cast<s32>(slot)) + 80); }
FlightSave& saved() {
  return at<FlightSave>(mode::game_data_field(__builtin_offsetof(GameData, flight)));
}
s32 first_object() { return area_entry(worldmap_area_airship_objects); }

void save(const VECTOR& p) {
  FlightSave& f = saved();
  f.x_frac = static_cast<u16>(p.vx);
  f.x = static_cast<s16>(p.vx >> 12);
  f.z_frac = static_cast<u16>(p.vz);
  f.z = static_cast<s16>(p.vz >> 12);
}

// Object c + k; none in an area past the table.
SceneObject* part(s32 c, s32 k) { return c < 0 ? nullptr : object_or_null(c + k); }

void set_matrix(s32 c, s32 k, const MATRIX& m) {
  if (SceneObject* o = part(c, k)) o->matrix = m;
}

void link(s32 c) {
  for (u32 i = 0; i + 1 < kLinkEntries; i += 2) {
    const s16 parent = at<s16>(worldmap_airship_object_links + 2 * i);
    if (parent == kLinksEnd) return;
    qel_loop_poll();
    const s16 child = at<s16>(worldmap_airship_object_links + 2 * (i + 1));
    if (part(c, parent) != nullptr && part(c, child) != nullptr) {
      worldmap_objects_link(c + parent, c + child);
    }
  }
}

}  // namespace

extern "C" {

u32 worldmap_airship_link_objects() {
  link(first_object());
  return kActorUpdating;
}

u32 worldmap_airship_start(u32 slot) {
  worldmap_airship_link_objects();
  WorldmapActor& a = ship(slot);
  SpinWords& s = spins(slot);
  s.spin_rate = kSlowRate;
  a.phase = 0;
  s.spin_angle = 0;
  s.spin2_angle = 0;
  s.spin2_rate = kFastRate;
  FlightSave& f = saved();
  if (f.count != 0) {
    a.position.vx = f.x * 4096 + f.x_frac;
    a.position.vz = f.z * 4096 + f.z_frac;
  } else {
    f.count = 1;
    a.position.vx = kFirstX;
    a.position.vz = kFirstZ;
  }
  a.position.vy = kHeight;
  a.direction = {kDrift, 0, kDrift, a.direction.pad};
  a.speed = 1;
  save(a.position);
  return kActorUpdating;
}

u32 worldmap_airship_update(u32 slot) {
  const s32 c = first_object();
  WorldmapActor& a = ship(slot);
  SpinWords& s = spins(slot);
  s.spin_angle = (s.spin_angle + s.spin_rate) & kAngleMask;
  s.spin2_angle = (s.spin2_angle + s.spin2_rate) & kAngleMask;
  SVECTOR slow{0, static_cast<s16>(s.spin_angle), 0, 0};
  SVECTOR fast{0, static_cast<s16>(s.spin2_angle), 0, 0};
  MATRIX m{};
  RotMatrixYXZ(address_of(&slow), address_of(&m));
  set_matrix(c, kSlowPart, m);
  RotMatrixYXZ(address_of(&fast), address_of(&m));
  for (s32 k = 0; k < kFastParts; k++) set_matrix(c, k, m);

  const FlyingOffset f = flying_offset(a.position);
  a.speed = f.distance < kHaltDistance && f.height < kHaltHeight ? 0 : 1;
  if (a.speed != 0) a.position.vx += a.direction.vx;
  a.position.vz += a.direction.vz * a.speed;
  worldmap_wrap_position(address_of(&a.position));
  if (SceneObject* o = part(c, kCarrier)) {
    o->x = a.position.vx >> 12;
    o->y = a.position.vy >> 12;
    o->z = a.position.vz >> 12;
  }
  worldmap_queue_actor_cylinder(static_cast<s32>(slot), address_of(&a.position), kRadius,
                                kCylinderHeight);
  save(a.position);
  return kActorUpdating;
}

}  // extern "C"
