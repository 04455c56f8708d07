// The debris: a model broken into one piece per primitive, each piece flying, spinning and
// falling on its own, drawn into the packets of the current buffer until its countdown runs out.
#include "battle/battle.h"
#include "battle/effects/modules.h"
#include "dispatch/routines.h"
#include "gte/gte.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/gpu.h"
#include "system/system.h"

namespace {

using namespace sprite;
using namespace battle_modules;

constexpr u8 kQuad = 1u << 3;

// The screen-coordinate offsets of each packet kind: flat, textured, shaded, both; three or four.
constexpr u8 kCornerOffsets[8][4] = {
    {8, 12, 16, 0}, {8, 16, 24, 0}, {8, 12, 16, 20}, {8, 16, 24, 32},
    {8, 16, 24, 0}, {8, 20, 32, 0}, {8, 16, 24, 32}, {8, 20, 32, 44},
};

// Both the update's task and the draw's node reach the same block through their data field.
DebrisTask& debris_at(u32 task) { return folded<DebrisTask>(folded<Task>(task).data); }

// The vertices are relative to the piece's centre, so the rotation spins it in place and the
// translation alone carries it along.
void draw_piece(const DebrisPiece& piece, u32 base, u32 primitive, u32 packet) {
  MATRIX own = {}, placed = {};
  gpu_build_rotation_matrix(address_of(&piece.angles[0]), address_of(&own));
  // Positions hold 16 fraction bits: 0x00028000 becomes 2 here.
  for (u32 k = 0; k < 3; ++k) own.t[k] = piece.position[k] >> 16;
  CompMatrix(base, address_of(&own), address_of(&placed));
  set_rotation(address_of(&placed));
  qel_gte_SetTransMatrix(address_of(&placed));
  const u8 mode = at<u8>(primitive + 3);
  s32 screen[4] = {}, interpolation = 0;
  u32 flag = 0;
  const u32 v = address_of(&piece.vertices[0]);
  const bool quad = (mode & kQuad) != 0;
  if (quad) {
    RotTransPers4(v, v + 8, v + 16, v + 24, address_of(&screen[0]), address_of(&screen[1]),
                  address_of(&screen[2]), address_of(&screen[3]), address_of(&interpolation),
                  address_of(&flag));
  } else {
    RotTransPers3(v, v + 8, v + 16, address_of(&screen[0]), address_of(&screen[1]),
                  address_of(&screen[2]), address_of(&interpolation), address_of(&flag));
  }
  // All pieces share one ordering-table entry, so they are not sorted by depth among themselves.
  AddPrim(at<u32>(kSpriteOt), packet);
  // Mode 0x2C gives row 3, the textured quad, whose corners lie at 8, 16, 24 and 32. A triangle's
  // fourth offset is a filler and is not read.
  const u8* offsets = kCornerOffsets[(mode >> 2) & 7];
  for (u32 k = 0; k < (quad ? 4u : 3u); ++k) at<s32>(packet + offsets[k]) = screen[k];
}

}  // namespace

extern "C" {

void battle_module_debris_update(u32 task) {
  DebrisTask& t = debris_at(task);
  for (s32 i = 0; i < t.piece_count; ++i) {
    qel_loop_poll();
    DebrisPiece& p = folded<DebrisPiece>(t.pieces + sizeof(DebrisPiece) * static_cast<u32>(i));
    for (u32 k = 0; k < 3; ++k) {
      // The move uses the velocity from before this frame's gravity: a piece starting at rest
      // first moves on the second update.
      p.position[k] += p.velocity[k];
      p.angles[k] = static_cast<s16>(p.angles[k] + p.spin[k]);
    }
    p.velocity[1] += p.gravity;
  }
  t.countdown -= 1;
  // The test is for below zero, so a countdown of 8 lasts nine updates and one of 0 ends on the
  // first.
  if (t.countdown < 0) end_task(task);
}

void battle_module_debris_draw(u32 node) {
  const DebrisTask& t = debris_at(node);
  MATRIX base = {};
  CompMatrix(kViewMatrix, address_of(&t.matrix), address_of(&base));
  if (t.piece_count <= 0) return;
  // The word at 16 is an offset from the object's own start, not an address.
  u32 primitive = t.object + at<u32>(t.object + 16);
  u32 packet = t.packets[battle::area().buffer != 0 ? 1 : 0];
  for (s32 i = 0; i < t.piece_count; ++i) {
    qel_loop_poll();
    const DebrisPiece& p =
        folded<DebrisPiece>(t.pieces + sizeof(DebrisPiece) * static_cast<u32>(i));
    draw_piece(p, address_of(&base), primitive, packet);
    // Both lengths count words after a four-byte header: an ilen of 6 steps 28 bytes, an olen of 9
    // steps 40. Pieces, primitives and packets must advance together, or a piece would be drawn
    // with another's packet.
    const u8 olen = at<u8>(primitive), ilen = at<u8>(primitive + 1);
    primitive += 4 * ilen + 4;
    packet += 4 * olen + 4;
  }
}

void battle_module_debris_destroy(u32 task) {
  const u32 block = folded<Task>(task).data;
  const DebrisTask& t = folded<DebrisTask>(block);
  heap_free(t.pieces);
  // The packets may still be linked for drawing, so their release is deferred. Both buffers'
  // packets lie in one allocation starting at the first pointer, so one call covers them.
  sprite_queue_free_later(t.packets[0]);
  // Both nodes lie inside the block, so they are unlinked before it is freed.
  task_unlink_draw_node(block + task::kDrawNodeOffset);
  task_unlink_main_node(block);
  heap_free(block);
}

}  // extern "C"
