// The screen tiles: 512 triangles whose screen corners the task holds, drawn from the packet of
// the current buffer until a press of the second pad's button 8 ends the task.
#include "battle/battle.h"
#include "battle/effects/modules.h"
#include "dispatch/routines.h"
#include "gte/gte.h"
#include "models/models.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/gpu.h"

namespace {

using namespace battle_modules;

constexpr u16 kEndButton = 1u << 8;
constexpr s32 kOffset = 64, kScreen = 512;
constexpr s32 kRestoredDepthShift = 4;

TilesTask& tiles_at(u32 task) { return folded<TilesTask>(folded<Task>(task).data); }

// A corner packs signed x in the low half and signed y in the high half: 0xFFF00020 is (32, -16)
// and is stored as (96, 48).
void put_xy(u32 address, u32 corner) {
  at<s16>(address) = static_cast<s16>(static_cast<s16>(corner & 0xFFFF) + kOffset);
  at<s16>(address + 2) = static_cast<s16>(static_cast<s16>(corner >> 16) + kOffset);
}

}  // namespace

extern "C" {

void battle_module_tiles_update(u32 task) {
  tiles_at(task).frame += 1;
  // pressed2 holds only buttons newly down this frame, so a button held since before the task
  // began does not end it.
  if ((battle::area().pressed2 & kEndButton) != 0) end_task(task);
}

void battle_module_tiles_draw(u32 node) {
  const u32 block = folded<Task>(node).data;
  s32 offset_x = 0, offset_y = 0;
  ReadGeomOffset(address_of(&offset_x), address_of(&offset_y));
  const s32 screen = gte::control(gte::H);
  // The corners are already screen positions and are never projected here; put_xy adds the same
  // offset of 64 itself.
  SetGeomOffset(kOffset, kOffset);
  SetGeomScreen(kScreen);
  const u32 buffer = battle::area().buffer != 0 ? 1 : 0;
  // All tiles go into the table's first entry, which is drawn last, over the scene. AddPrim links
  // at the front, so tile 0 ends up on top.
  const u32 entry = at<u32>(sprite::kSpriteOt);
  for (u32 i = 0; i < kTileCount; ++i) {
    qel_loop_poll();
    const u32 tile = block + __builtin_offsetof(TilesTask, tiles) + sizeof(ScreenTile) * i;
    const ScreenTile& t = folded<ScreenTile>(tile);
    // Each packet is 32 bytes, with its three corners at 8, 16 and 24.
    const u32 packet = tile + __builtin_offsetof(ScreenTile, packets) + 32 * buffer;
    put_xy(packet + 8, t.corners[0]);
    put_xy(packet + 16, t.corners[2]);
    put_xy(packet + 24, t.corners[4]);
    AddPrim(entry, packet);
  }
  SetGeomOffset(offset_x, offset_y);
  gte::control(gte::H) = screen;
}

void battle_module_tiles_destroy(u32 task) {
  const u32 block = folded<Task>(task).data;
  task_unlink_draw_node(block + task::kDrawNodeOffset);
  task_unlink_main_node(block);
  sprite_queue_free_later(block);
  // The depth shift is shared with the model drawing, so it is set back to 4 when the task goes.
  at<s32>(models::kOtDepthShift) = kRestoredDepthShift;
}

}  // extern "C"
