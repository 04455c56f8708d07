// The screen effects test module's entries: one routine per entry, with the argument words at
// kArgs; and the battle entry's use of an unlinked shatter, driven as the battle mode drives it.
#include "battle/battle.h"
#include "battle/effects/screen_effects.h"
#include "battle/stage/stage.h"
#include "battle_shatter_ids.h"
#include "gte/gte.h"
#include "runtime/memory.h"
#include "system/clib.h"
#include "system/geometry.h"
#include "system/gpu.h"
#include "system/system.h"
#include "system/task.h"

using namespace battle_shatter_test;

namespace {
// Word i sits at kArgs + 4 * i, so arg(2) reads kArgs + 8. The host must write the words before
// each call; stale ones stay readable, and the area holds eight.
u32 arg(u32 i) { return at<u32>(kArgs + 4 * i); }
s32 sarg(u32 i) { return static_cast<s32>(arg(i)); }

// A number outside the four cases does nothing, and the caller still gets 0 from the kCommand
// entry.
void command(u32 number, u32 sprite, u32 argument) {
  switch (number) {
    case 24:
      battle_sprite_command_screen_shatter(sprite, argument);
      return;
    case 29:
      battle_sprite_command_break_model_into_debris(sprite, argument);
      return;
    case 58:
      battle_sprite_command_light_fade(sprite, argument);
      return;
    case 84:
      battle_sprite_command_screen_burst(sprite, argument);
      return;
    default:
      return;
  }
}

// The picture stored, every pixel's mask bit set so black stays opaque, loaded to (704, 256);
// a block of its own, both `data` words on it and never linked, cut; then every frame the
// table named, the update and the shard drawing; the block freed once drawing is done.
u32 battle_entry(u32 frames, u32 ot) {
  RECT rect = {0, 0, 320, 224};
  const u32 picture = heap_alloc(320 * 224 * 2, heap::kFromTop);
  StoreImage(address_of(&rect), picture);
  // The store is only queued, so the loop below must not touch the pixels until it has finished.
  _sync();
  for (u32 i = 0; i < 320 * 224; ++i) at<u16>(picture + 2 * i) |= 0x8000;
  rect = {704, 256, 320, 224};
  LoadImage(address_of(&rect), picture);
  // The load still reads from the heap buffer, so this wait has to come before the free.
  _sync();
  heap_free(picture);
  const u32 block = heap_alloc(sizeof(ScreenShatter), heap::kFirstFit);
  // No update or destroy word is set, so this block cannot be run from the task lists; the loop
  // below calls the routines directly.
  at<Task>(block).data = block;
  at<Task>(block + task::kDrawNodeOffset).data = block;
  battle_shatter_cut_shards(block);
  for (u32 f = 0; f < frames; ++f) {
    // Rebuilding the reversed table each frame drops the last frame's packets, so on return it
    // holds the final frame only. With ot at 0x80100000, entry 1 holds 0x100000, the low 24 bits
    // of entry 0's address.
    at<u32>(ot) = 0x00FFFFFF;
    for (u32 e = 1; e < 4096; ++e) at<u32>(ot + 4 * e) = (ot + 4 * (e - 1)) & 0xFFFFFF;
    // battle_shatter_draw would set this from the sprite table; the shard drawing called here
    // relies on it being set already.
    at<u32>(screen_effects::kShatterOt) = ot;
    battle_shatter_update(block);
    battle_shatter_draw_shards(block);
  }
  // Still allocated, so the host can read its frame count and shards afterwards. With 0 frames it
  // is cut but never stepped.
  return block;
}
}  // namespace

// Arguments come from kArgs, not from the three unnamed parameters. Entries without a result
// return 0.
extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32, u32, u32) {
  switch (entry) {
    case kHeapInit:
      heap_init();
      return 0;
    case kInitGeom:
      InitGeom();
      return 0;
    case kClearLists:
      task_clear_lists();
      return 0;
    case kSetGeomScreen:
      SetGeomScreen(sarg(0));
      return 0;
    case kSetGeomOffset:
      SetGeomOffset(sarg(0), sarg(1));
      return 0;
    case kCommand:
      command(arg(0), arg(1), arg(2));
      return 0;
    case kRunMainList:
      task_run_main_list();
      return 0;
    case kRunDrawList:
      task_run_draw_list();
      return 0;
    case kShatterCut:
      return battle_shatter_cut_shards(arg(0));
    case kShatterUpdate:
      battle_shatter_update(arg(0));
      return 0;
    case kShatterDraw:
      // Takes the draw node, block + 28, whereas kShatterDrawShards takes the block itself.
      battle_shatter_draw(arg(0));
      return 0;
    case kShatterDrawShards:
      battle_shatter_draw_shards(arg(0));
      return 0;
    case kShatterDestroy:
      battle_shatter_destroy(arg(0));
      return 0;
    case kBurstUpdate:
      battle_module_burst_update(arg(0));
      return 0;
    case kBurstCut:
      battle_screen_burst_cut_shards(arg(0));
      return 0;
    case kBurstDraw:
      battle_screen_burst_draw_sheet(arg(0));
      return 0;
    case kLightFadeUpdate:
      battle_light_fade_update(arg(0));
      return 0;
    case kLightFadeApply:
      battle_light_fade_apply(arg(0));
      return 0;
    case kApplyStageLights:
      battle_apply_stage_lights();
      return 0;
    case kHeapAlloc:
      return heap_alloc(arg(0), sarg(1));
    case kHeapFree:
      heap_free(arg(0));
      return 0;
    case kRand:
      return static_cast<u32>(libc_rand());
    case kBattleEntry:
      return battle_entry(arg(0), arg(1));
    case kGeomOffsetX: {
      // ReadGeomOffset writes through both pointers, so y needs a place though only x is returned.
      s32 x = 0, y = 0;
      ReadGeomOffset(address_of(&x), address_of(&y));
      return static_cast<u32>(x);
    }
    case kGeomScreen:
      return static_cast<u32>(gte::control(gte::H));
    case kDrawSync:
      _sync();
      return 0;
    case kRotMatrix:
      RotMatrix(arg(0), arg(1));
      return 0;
    case kApplyMatrixLV:
      ApplyMatrixLV(arg(0), arg(1), arg(2));
      return 0;
    case kRatan2:
      return static_cast<u32>(ratan2(sarg(0), sarg(1)));
    case kSquareRoot:
      // Whole-number root: 160 * 160 + 112 * 112 = 38,144 gives 195.
      return static_cast<u32>(SquareRoot0(sarg(0)));
    case kNothing:
      return 0;
    default:
      return 0xFFFFFFFF;
  }
}
