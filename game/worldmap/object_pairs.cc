// The rotating object pairs: one actor turns two placed objects by one angle a frame. The
// rolling pair turns about the vertical and is drawn translucent; the spinning pairs turn about
// their own z axis and keep the heading they were placed with.
#include "dispatch/routines.h"
#include "models/models.h"
#include "runtime/runtime.h"
#include "system/clib.h"
#include "system/gpu.h"
#include "worldmap/worldmap.h"

namespace {

using namespace worldmap;

constexpr s32 kRollingRate = 16;
constexpr s32 kSpinningRate = 8;
constexpr s32 kAngleMask = 0xFFF;
constexpr s32 kFixedFirst = 12, kFixedSecond = 14;
constexpr u8 kSemiTransparent = 2;
constexpr u32 kCodeByte = 7, kTpageWord = 22;

// The pair's work words in its slot.
struct PairWords {
  s32 spin_angle;
  s32 spin_rate;
};

PairWords& pair_words(u32 slot) {
  return folded<PairWords>(actor_record(static_cast<s32>(slot)) + 80);
}

u32 start(u32 slot, s32 rate) {
  PairWords& w = pair_words(slot);
  w.spin_angle = 0;
  w.spin_rate = rate;
  return kActorUpdating;
}

s32 advance(u32 slot) {
  PairWords& w = pair_words(slot);
  w.spin_angle = (w.spin_angle + w.spin_rate) & kAngleMask;
  return w.spin_angle;
}

// Turns the object by `angle` about the vertical, or about its own z under its placed heading;
// an object the array does not hold is left alone.
void turn(s32 index, s32 angle, bool about_z) {
  SceneObject* o = object_or_null(index);
  if (o == nullptr) return;
  const s16 a = static_cast<s16>(angle);
  SVECTOR angles = about_z ? SVECTOR{0, o->rotation.vy, a, 0} : SVECTOR{0, a, 0, 0};
  gpu_build_rotation_matrix(address_of(&angles), address_of(&o->matrix));
}

void spin_pair(s32 first, s32 second, s32 angle) {
  turn(first, angle, true);
  turn(second, angle, true);
}

void make_translucent(s32 index) {
  SceneObject* o = object_or_null(index);
  if (o == nullptr || o->model == 0) return;
  const SpriteModel& m = folded<SpriteModel>(o->model);
  // The quads never run past the packet buffer the model's packets were built into.
  const s32 room = m.packet_size > 0 ? m.packet_size / static_cast<s32>(kPolyFt4Bytes) : 0;
  const s32 count = m.primitive_count < room ? m.primitive_count : room;
  worldmap_rolling_pair_make_translucent(address_of(o), o->packets[0], count);
}

s32 rolling(u32 k) { return area_entry(worldmap_area_rolling_pair_objects, 2, k); }
s32 spinning(u32 k) { return area_entry(worldmap_area_spinning_pair_objects, 2, k); }

}  // namespace

extern "C" {

u32 worldmap_area_rolling_pair_start(u32 slot) {
  start(slot, kRollingRate);
  return worldmap_area_rolling_pair_rebuild();
}

u32 worldmap_area_rolling_pair_rebuild() {
  make_translucent(rolling(0));
  make_translucent(rolling(1));
  return kActorUpdating;
}

void worldmap_rolling_pair_make_translucent(u32 object, u32 packets, s32 count) {
  const u16 tpage = GetTPage(0, 3, 416, 160);
  for (s32 k = 0; k < count; k++) {
    const u32 p = packets + kPolyFt4Bytes * static_cast<u32>(k);
    folded<u16>(p + kTpageWord) = tpage;
    folded<u8>(p + kCodeByte) = static_cast<u8>(folded<u8>(p + kCodeByte) | kSemiTransparent);
    qel_loop_poll();
  }
  if (count > 0) {
    const SceneObject& o = folded<SceneObject>(object);
    libc_memcpy(o.packets[1], o.packets[0], count * static_cast<s32>(kPolyFt4Bytes));
  }
}

u32 worldmap_area_rolling_pair_update(u32 slot) {
  const s32 angle = advance(slot);
  turn(rolling(0), angle, false);
  turn(rolling(1), angle, false);
  return kActorUpdating;
}

u32 worldmap_spinning_pair_start(u32 slot) { return start(slot, kSpinningRate); }

u32 worldmap_area_spinning_pair_update(u32 slot) {
  spin_pair(spinning(0), spinning(1), advance(slot));
  return kActorUpdating;
}

u32 worldmap_spinning_pair_update(u32 slot) {
  spin_pair(kFixedFirst, kFixedSecond, advance(slot));
  return kActorUpdating;
}

}  // extern "C"
