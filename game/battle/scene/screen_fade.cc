// The screen fades: one flat colour over the battle picture through a semi-transparency rate,
// moved from the colour it shows toward a target; two static records, each linked at most once.
#include "battle/scene/scene.h"
#include "dispatch/dispatchers.h"
#include "gte/gte.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "sprite/sprite.h"
#include "system/gpu.h"
#include "system/task.h"

using namespace battle_effects;

namespace {

constexpr u32 kRoomBytes = 80;  // what the draw asks to remain, more than it takes
constexpr u32 kOtEntry = 2;
constexpr s16 kLeft = -32, kTop = -32, kRight = 320, kBottom = 240;

ScreenFade& fade_at(u32 record) { return folded<ScreenFade>(record); }

}  // namespace

// The coprocessor takes left >> 1 as the scalar and d as the vector, and the result is read back
// from its 16-bit registers. Products are therefore exact only up to 32767: a difference of 255 is
// exact up to a factor of 128 (32640).
void battle_effects::interpolation_products(const s32 d[3], s32 left, s32 out[3]) {
  VECTOR in = {d[0], d[1], d[2], 0}, products;
  qel_gte_lddp(static_cast<u32>(static_cast<s16>(left >> 1)));
  qel_gte_ldlvl(address_of(&in));
  qel_gte_execute(kGteGpf);
  qel_gte_stlvl(address_of(&products));
  out[0] = products.vx;
  out[1] = products.vy;
  out[2] = products.vz;
}

extern "C" {

// While fades are blocked the request is dropped, not kept for later. An unlinked record is linked
// and starts from black; a linked one is only given a new target, since linking its nodes twice
// would damage the task lists.
void battle_screen_fade_start(s32 duration, u8 blend, u8 r, u8 g, u8 b) {
  if (at<u8>(kFadeBlocked) != 0) return;
  const bool second = at<u8>(kFadeUseSecond) != 0;
  const u32 record = second ? kSecondFade : kMainFade;
  u32& current = at<u32>(second ? kCurrentSecondFade : kCurrentFade);
  ScreenFade& f = fade_at(record);
  if (current == 0) {
    task_link_main_node(0, record);
    task_link_draw_node(record, record + task::kDrawNodeOffset);
    // A fade never counts among the active main tasks, although linking counted it.
    f.task.link &= ~task::kLinkActive;
    if (at<u8>(task::kNewTasksActive) != 0) at<s32>(task::kActiveMainCount) -= 1;
    task_set_draw_callback(record, kFadeUpdate);
    task_set_draw_callback(record + task::kDrawNodeOffset, kFadeDraw);
    task_set_destroy_callback(record, kFadeDestroy);
    for (u32 c = 0; c < 3; ++c) f.from[c] = 0;
    f.field40 = 0;
    // Both nodes carry the record's address, because the draw routine is handed only its node and
    // finds the colour through it.
    f.draw.data = f.task.data = record;
    current = record;
  } else {
    // The fade continues from the colour on screen, so a change of target midway shows no jump.
    for (u32 c = 0; c < 3; ++c) f.from[c] = f.colour[c];
  }
  f.blend = blend;
  f.to[0] = r;
  f.to[1] = g;
  f.to[2] = b;
  f.total = f.left = 2 * duration;
  battle_screen_fade_update(record);
}

void battle_screen_fade_update(u32 record) {
  ScreenFade& f = fade_at(record);
  if (f.left != 0) {
    f.left -= 1;
    const s32 d[3] = {f.to[0] - f.from[0], f.to[1] - f.from[1], f.to[2] - f.from[2]};
    s32 p[3];
    interpolation_products(d, f.left, p);
    for (u32 c = 0; c < 3; ++c) {
      // From 0 to 200 with duration 10, the first update leaves 19 of 20: 200 x 9 / 10 is 180, so
      // the colour becomes 20. The colour moves on every second update, as left is halved.
      f.colour[c] = static_cast<u8>(f.to[c] - qel_mips_div(p[c], f.total >> 1));
    }
    return;
  }
  for (u32 c = 0; c < 3; ++c) f.colour[c] = f.to[c];
  // Black ends the fade and unlinks it. Any other target stays on screen until a new start moves
  // it.
  if (f.colour[0] == 0 && f.colour[1] == 0 && f.colour[2] == 0) {
    qel_icall_void_i32_6a4c9609(f.task.destroy, record);
  }
}

void battle_screen_fade_draw(u32 node) {
  const ScreenFade& f = fade_at(folded<Task>(node).data);
  const u32 base = at<u32>(sprite::kQueueNextFree);
  // With too little room in the queue the fade is left out for this frame and nothing is reserved.
  if (!(base + kRoomBytes < at<u32>(sprite::kQueueBlockEnd))) return;
  at<u32>(sprite::kQueueNextFree) = base + sizeof(POLY_F4) + sizeof(DR_MODE);
  const u32 mode = base + sizeof(POLY_F4);
  SetPolyF4(base);
  SetSemiTrans(base, 1);
  POLY_F4& quad = folded<POLY_F4>(base);
  quad.r0 = f.colour[0];
  quad.g0 = f.colour[1];
  quad.b0 = f.colour[2];
  quad.x0 = kLeft, quad.y0 = kTop;
  quad.x1 = kRight, quad.y1 = kTop;
  quad.x2 = kLeft, quad.y2 = kBottom;
  quad.x3 = kRight, quad.y3 = kBottom;
  // A flat quad carries no texture page of its own, so its semi-transparency rate has to come from
  // this draw mode.
  SetDrawMode(mode, 0, 0, GetTPage(0, f.blend, 0, 0), 0);
  // Linked after the quad into the same entry, the mode is drawn first.
  const u32 entry = at<u32>(sprite::kSpriteOt) + 4 * kOtEntry;
  AddPrim(entry, base);
  AddPrim(entry, mode);
}

// Both nodes are unlinked but nothing is freed, because the records are static. Clearing the
// matching pointer lets the next start link the record again.
void battle_screen_fade_destroy(u32 record) {
  task_unlink_draw_node(record + task::kDrawNodeOffset);
  task_unlink_main_node(record);
  if (qel_fold(record) == qel_fold(kMainFade)) {
    at<u32>(kCurrentFade) = 0;
  } else {
    at<u32>(kCurrentSecondFade) = 0;
  }
}

}  // extern "C"
