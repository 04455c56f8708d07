// A fighter's weapon trails: each recording moves the segment's two points to the previous pair
// and takes the new ones; an ageing turns a trail recorded since the last one live and frees
// the rest, so a trail lives while a segment is added between every two ageings.
#include "arena/trails.h"

#include "arena/actor.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"

using namespace arena;

namespace {
constexpr u8 kFree = 0, kLive = 1, kRecorded = 2;
constexpr u32 kTrailCount = 16;

void copy(VECTOR& to, const VECTOR& from) {
  to.vx = from.vx;
  to.vy = from.vy;
  to.vz = from.vz;
  to.pad = from.pad;
}
}  // namespace

extern "C" {

void arena_actor_record_trail(u32 point_a, u32 point_b, s32 flip, u32 event_data, u32 trail,
                              s32 tag, u32 actor) {
  Trail& t = folded<Trail>(trail);
  copy(t.a_prev, t.a);
  copy(t.b_prev, t.b);
  copy(t.a, folded<VECTOR>(point_a));
  copy(t.b, folded<VECTOR>(point_b));
  t.unk43 = static_cast<u8>(tag);
  t.unk44 = static_cast<u8>((t.unk44 & ~2u) | (flip & 1) << 1);
  t.state = kRecorded;
  t.unk47 = static_cast<u8>(folded<Actor>(actor).unk644);
  t.unk50 = folded<Actor>(actor).unk84;
  t.unk46 = folded<u8>(event_data + 1);
  at<s32>(kAddedTrailCount) += 1;
}

void arena_actor_age_trails(u32 actor) {
  for (u32 i = 0; i < kTrailCount; i++) {
    Trail& t = folded<Actor>(actor).trails[i];
    t.state = t.state == kRecorded ? kLive : kFree;
    qel_loop_poll();
  }
}

}  // extern "C"
