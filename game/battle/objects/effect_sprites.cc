// The effect sprite pool: fixed records handed out lowest free first (the spare record past the
// usable ones when none is), and drawn once a frame from their prepared packets: coloured,
// projected or placed on the screen, aged and faded, and returned when their life is over. And
// the search for (or the end of) the effect sprites a sprite owns.
#include "battle/objects/objects.h"
#include "dispatch/dispatchers.h"
#include "gte/gte.h"
#include "models/models.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "sprite/sprite.h"
#include "system/geometry.h"
#include "system/gpu.h"
#include "system/system.h"
#include "system/task.h"

using namespace battle_objects;

namespace {

constexpr s16 kFree = -1;
constexpr u32 kEffectLink = 0x20000000;
// Ordering-table entries a projected sprite may land on.
constexpr s32 kLastEntry = kTmdLastEntry;

SpritePool& pool_at(u32 p) { return folded<SpritePool>(p); }
u32 record_at(const SpritePool& p, s32 k) {
  return p.records + sizeof(EffectSprite) * static_cast<u32>(k);
}
EffectSprite& sprite_record(u32 r) { return folded<EffectSprite>(r); }

// The spare record: one past the usable ones.
u32 spare(const SpritePool& p) { return record_at(p, p.count > 0 ? p.count : 0); }

void place_on_screen(POLY_FT4& q, const EffectSprite& s) {
  q.x0 = s.x0;
  q.y0 = s.y0;
  q.x1 = s.x1;
  q.y1 = s.y1;
  q.x2 = s.x2;
  q.y2 = s.y2;
  q.x3 = s.x3;
  q.y3 = s.y3;
}

// Projects the corners into the packet; the ordering-table index from corner 2's depth.
s32 project(u32 packet, u32 r) {
  s32 depth_cue = 0, flag = 0;
  const u32 p = address_of(&depth_cue), f = address_of(&flag);
  const u32 xy = packet + __builtin_offsetof(POLY_FT4, x0);
  const u32 stride = __builtin_offsetof(POLY_FT4, x1) - __builtin_offsetof(POLY_FT4, x0);
  const s32 depth = RotTransPers3(r, r + 8, r + 16, xy, xy + stride, xy + 2 * stride, p, f);
  RotTransPers(r + 24, xy + 3 * stride, p, f);
  s32 index = depth >> (folded<s32>(models::kOtDepthShift) & 31);
  if (index < 0) index = 0;
  if (index > kLastEntry) index = kLastEntry;
  return index;
}

bool is_effect_sprite_of(const Task& t, u32 owner_task) {
  const Task& owner = folded<Task>(owner_task);
  return t.owner == owner_task && (t.link & kEffectLink) != 0 &&
         (t.link & task::kSerialMask) == (owner.id & task::kSerialMask) &&
         folded<Sprite>(t.data).image == sprite::kSharedSource;
}

void destroy_sprite(const Sprite& s) {
  qel_icall_void_i32_6a4c9609(folded<Task>(s.block).destroy, s.block);
}

}  // namespace

extern "C" {

u32 battle_alloc_effect_sprite(u32 pool, u32 semi) {
  SpritePool& p = pool_at(pool);
  if (p.next >= p.count) return spare(p);
  const u32 r = record_at(p, p.next);
  if (sprite_record(r).age != kFree) return spare(p);
  p.next++;
  while (p.next < p.count && sprite_record(record_at(p, p.next)).age != kFree) {
    p.next++;
    qel_loop_poll();
  }
  EffectSprite& s = sprite_record(r);
  SetSemiTrans(address_of(&s.packets[0]), static_cast<s32>(semi));
  SetSemiTrans(address_of(&s.packets[1]), static_cast<s32>(semi));
  return r;
}

void battle_draw_sprite_pool(u32 pool, u32 view, s32 step, u32 ot, u32 buffer) {
  set_rotation(view);
  qel_gte_SetTransMatrix(view);
  SpritePool& p = pool_at(pool);
  for (s32 i = 0; i < p.count; i++) {
    const u32 r = record_at(p, i);
    EffectSprite& s = sprite_record(r);
    if (s.age != kFree) {
      if (s.age >= s.lifetime) {
        if (p.next >= i) p.next = static_cast<s16>(i);
        s.age = kFree;
      } else {
        POLY_FT4& q = s.packets[buffer & 1];
        const u32 packet = address_of(&q);
        q.r0 = static_cast<u8>(s.color[0] >> 6);
        q.g0 = static_cast<u8>(s.color[1] >> 6);
        q.b0 = static_cast<u8>(s.color[2] >> 6);
        if (s.projected == 0) {
          place_on_screen(q, s);
          AddPrim(ot, packet);
        } else {
          AddPrim(ot + 4 * static_cast<u32>(project(packet, r)), packet);
        }
        s.age = static_cast<s16>(s.age + step);
        for (u32 k = 0; k < 3; k++) s.color[k] = static_cast<u16>(s.color[k] - step * s.fade[k]);
      }
    }
    qel_loop_poll();
  }
}

void battle_free_sprite_pool(u32 pool) {
  SpritePool& p = pool_at(pool);
  p.count = 0;
  p.next = 0;
  if (p.records != 0) heap_free(p.records);
  p.records = 0;
}

u32 battle_find_or_destroy_effect_sprites(u32 owner, u32 tag, u32 mode) {
  u32 task = folded<u32>(task::kMainList);
  if (task == 0) return 0;
  const u32 owner_task = folded<Sprite>(owner).block;
  while (task != 0) {
    const Task& t = folded<Task>(task);
    const u32 next = t.next;
    if (is_effect_sprite_of(t, owner_task)) {
      const Sprite& s = folded<Sprite>(t.data);
      const bool tagged = static_cast<u8>(s.motion >> 24) == static_cast<u8>(tag);
      if (mode == 0 && tagged) return t.data;
      if ((mode == 1 && tagged) || mode == 2) destroy_sprite(s);
    }
    task = next;
    qel_loop_poll();
  }
  return 0;
}

}  // extern "C"
