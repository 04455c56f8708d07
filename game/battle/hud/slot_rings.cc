// The slot highlights: a ring model above every slot of a mask while its sprite's shading throbs
// grey to white, and the acting member's colour pulse, both tasks owned by the slot's sprite
// task. Rings that exist are never rebuilt, so their animation runs on across calls.
#include "battle/battle.h"
#include "battle/draw/draw.h"
#include "battle/global_addresses.h"
#include "battle/hud/hud.h"
#include "battle/objects/objects.h"
#include "battle/turn/turn.h"
#include "gte/gte.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "sprite/sprite.h"
#include "system/clib.h"
#include "system/geometry.h"
#include "system/gpu.h"
#include "system/system.h"
#include "system/task.h"

namespace {

using namespace battle::hud;

constexpr u32 kPulseUpdate = 0x800BCBB4, kPulseDestroy = 0x800BCB54;
constexpr u32 kRingUpdate = 0x800BCFAC, kRingDraw = 0x800BCEAC, kRingDestroy = 0x800BD024;
constexpr u32 kRingModel = game_globals::battle_ring_model;  // a TMD in the resident program's data
constexpr u32 kPulseDataBytes = 12, kRingBytes = 104;
constexpr u32 kActive = 1u << 31;
constexpr u8 kUnshaded = 1;
constexpr s32 kAnglePerFrame = 64;  // 4,096 a turn: one throb every 64 frames
constexpr s32 kAboveHead = 32;
constexpr s16 kSpinPerFrame = 16;
constexpr s32 kScreenSizeNumerator = 0x1000000;  // about half the model's size in pixels

Task& task(u32 t) { return at<Task>(t); }
Sprite& sprite_at(u32 s) { return at<Sprite>(s); }

// 128 (the texture's own brightness) up to 255, clipped at the top.
u8 level(s32 s) {
  const s32 v = 128 + ((s + 4096) >> 6);
  return static_cast<u8>(v > 255 ? 255 : v);
}

void pulse_destroy() {
  const u32 p = at<u32>(kCurrentSlotPulse);
  if (p == 0) return;
  sprite_at(at<SlotPulse>(p).sprite).colour_flags |= kUnshaded;
  task_unlink_main_node(p);
  heap_free(p);
  at<u32>(kCurrentSlotPulse) = 0;
}

void update_pulse(u32 mask) {
  if (mask == 0) {
    pulse_destroy();
    return;
  }
  const u32 acting = at<u8>(battle::kActingSlot);
  const u32 live = at<u32>(kCurrentSlotPulse);
  if (live != 0 && at<SlotPulse>(live).slot == static_cast<s32>(acting)) return;
  pulse_destroy();
  if (acting >= battle::kSlotCount) return;
  const u32 owner = battle::area().tasks[acting];
  if (owner == 0) return;
  const u32 p = task_alloc_main_task(owner, kPulseDataBytes);
  at<u32>(kCurrentSlotPulse) = p;
  SlotPulse& pulse = at<SlotPulse>(p);
  pulse.task.update = kPulseUpdate;
  pulse.task.destroy = kPulseDestroy;
  pulse.task.link &= ~kActive;
  pulse.sprite = battle::area().sprites[acting];
  pulse.slot = static_cast<s32>(acting);
  pulse.timer = 0;
  sprite_at(pulse.sprite).colour_flags &= static_cast<u8>(~kUnshaded);
}

void make_ring(u32 owner) {
  const u32 r = task_alloc_two_node_task(kRingBytes, owner, kRingUpdate, kRingDraw, kRingDestroy);
  SlotRing& ring = at<SlotRing>(r);
  ring.sprite = task(owner).data;
  ring.lift = sprite_at(ring.sprite).height;
  ring.main.link &= ~kActive;
  ring.angles = {0, 0, 0, 0};
  ring.timer = 0;
  const u32 object = battle_tmd_get_object(kRingModel);
  const u32 size = static_cast<u32>(battle_tmd_get_packet_size(object));
  const u32 packets = heap_alloc(2 * size, heap::kFirstFit);
  battle_tmd_build_packets(object, packets, 0, 1);
  libc_memcpy(packets + size, packets, static_cast<s32>(size));
  ring.packets[0] = packets;
  ring.packets[1] = packets + size;
  ring.object = object;
  sprite_at(ring.sprite).colour_flags &= static_cast<u8>(~kUnshaded);
  sprite_recolor_parts(ring.sprite);
  battle_slot_ring_update(r);
}

}  // namespace

extern "C" {

void battle_highlight_slots(u16 mask) {
  at<u16>(battle_draw::kHighlightSlotMask) = mask;
  update_pulse(mask);
  u32 bits = mask;
  for (u32 n = 0; n < battle::kSlotCount; ++n, bits >>= 1) {
    const u32 owner = battle::area().tasks[n];
    if (owner != 0) {
      const u32 ring = task_find_owned_with_update(owner, kRingUpdate);
      if ((bits & 1) != 0) {
        if (ring == 0) make_ring(owner);
      } else if (ring != 0) {
        battle_slot_ring_destroy(ring);
      }
    }
    qel_loop_poll();
  }
}

void battle_slot_pulse_update(u32 t) {
  SlotPulse& p = at<SlotPulse>(t);
  const s32 a = p.timer * kAnglePerFrame;
  Sprite& s = sprite_at(p.sprite);
  s.red = level(gpu_get_sin(a));
  s.green = s.blue = level(gpu_get_cos(a));
  sprite_recolor_parts(p.sprite);
  ++p.timer;
}

void battle_slot_pulse_destroy() { pulse_destroy(); }

void battle_slot_ring_update(u32 t) {
  SlotRing& r = at<SlotRing>(t);
  const Sprite& s = sprite_at(r.sprite);
  r.position[0] = s.x >> 16;
  r.position[1] = (s.y >> 16) - r.lift - kAboveHead;
  r.position[2] = s.z >> 16;
  ++r.timer;
  const u8 v = level(gpu_get_sin(r.timer * kAnglePerFrame));
  Sprite& lit = sprite_at(r.sprite);
  lit.red = lit.green = lit.blue = v;
  sprite_recolor_parts(r.sprite);
  r.angles.vy = static_cast<s16>(r.angles.vy + kSpinPerFrame);
}

// The ring in view space, scaled by its depth so that it keeps one size on screen; a centre on
// the projection plane counts as distance 1, one too far for the scale vanishes (scale 0).
void battle_slot_ring_draw(u32 node) {
  const SlotRing& r = at<SlotRing>(folded<Task>(node).data);
  MATRIX placed = {};
  VECTOR centre = {r.position[0], r.position[1], r.position[2], 0};
  gpu_build_rotation_matrix(address_of(&r.angles), address_of(&placed));
  TransMatrix(address_of(&placed), address_of(&centre));
  MATRIX m = {};
  CompMatrix(sprite::kViewMatrix, address_of(&placed), address_of(&m));
  const s32 tz = m.t[2];
  s32 size = static_cast<s32>((static_cast<u32>(gte::control(gte::H)) & 0xFFFF) << 12);
  if (tz != 0) size = qel_mips_div(size, tz);
  const s32 o = qel_mips_div(kScreenSizeNumerator, size) / 2;
  VECTOR scale = {o, o, o, 0};
  ScaleMatrixL(address_of(&m), address_of(&scale));
  set_rotation(address_of(&m));
  qel_gte_SetTransMatrix(address_of(&m));
  battle_tmd_draw_object(r.object, r.packets[battle::area().buffer != 0 ? 1 : 0],
                         at<u32>(sprite::kSpriteOt), 0, 0);
}

void battle_slot_ring_destroy(u32 t) {
  SlotRing& r = at<SlotRing>(t);
  sprite_at(r.sprite).colour_flags |= kUnshaded;
  sprite_recolor_parts(r.sprite);
  sprite_queue_free_later(r.packets[0]);
  task_destroy_owned_by(t);
  task_unlink_main_node(t);
  heap_free(t);
}

}  // extern "C"
