// The sprite-command test module's entry: one case per routine under test, its arguments from
// the argument block; a tick of a list of sprites for the benchmark.
#include "sprite_commands_entries.h"

#include "dispatch/dispatchers.h"
#include "models/models.h"
#include "sprite/sprite.h"
#include "system/geometry.h"
#include "system/gpu.h"
#include "system/system.h"
#include "system/task.h"

using namespace sprite_commands_test;

namespace {

// Reads word i of the block the host fills before the call: arg(2) is at 0x80042008.
u32 arg(u32 i) { return at<u32>(kArguments + 4 * i); }
// Keeps the bits, so 0xFFFFFFFF arrives as -1.
s32 sarg(u32 i) { return static_cast<s32>(arg(i)); }

void gpu_start(s32 x, s32 y, s32 h) {
  // Both environments lie past the ten argument words, which end at 0x80042028, so building them
  // leaves the arguments intact.
  constexpr u32 kDrawEnv = kArguments + 0x100, kDispEnv = kArguments + 0x180;
  SetDefDrawEnv(kDrawEnv, 0, 320, 240);
  PutDrawEnv(kDrawEnv);
  SetDefDispEnv(kDispEnv, 0, 320, 240);
  PutDispEnv(kDispEnv);
  SetDispMask(1);
  // InitGeom sets default geometry values, so the caller's offset and projection distance must
  // follow it.
  InitGeom();
  SetGeomOffset(x, y);
  SetGeomScreen(h);
}

// The list holds sprite addresses, four bytes each, not the sprites themselves; a count of 0 ticks
// nothing.
void tick_all(u32 list, u32 count) {
  for (u32 i = 0; i < count; i++) sprite_vm_tick(at<u32>(list + 4 * i));
}

u32 system_entry(u32 entry) {
  switch (entry) {
    case kInitDigests:
      qel_dispatch_digests_init();
      return 0;
    case kHeapInit:
      heap_init();
      return 0;
    case kHeapCoalesce:
      heap_coalesce();
      return 0;
    case kAllocQueues:
      sprite_alloc_queues(sarg(0));
      return 0;
    case kStartFill:
      sprite_queue_start_fill(sarg(0));
      return 0;
    case kSetOt:
      sprite_set_ot(arg(0));
      return 0;
    case kSetViewMatrix:
      sprite_set_view_matrix(arg(0));
      return 0;
    case kGpuStart:
      gpu_start(sarg(0), sarg(1), sarg(2));
      return 0;
    case kScreenBounds:
      model_set_screen_bounds(sarg(0), sarg(1));
      return 0;
    case kClearOt:
      // Links the table backwards, each entry to the one before it, so drawing starts from the
      // last entry: for 4096 entries at 0x80044000 that is 0x80047FFC.
      ClearOTagR(arg(0), sarg(1));
      return 0;
    case kDrawOt:
      DrawOTag(arg(0));
      return 0;
    case kSync:
      _sync();
      return 0;
  }
  return 0xFFFFFFFF;
}

u32 sprite_entry(u32 entry) {
  switch (entry) {
    case kTaskCreate:
      return sprite_task_create(arg(0), arg(1), arg(2), arg(3), arg(4));
    case kInitByKind:
      sprite_task_init_by_kind(arg(0));
      return 0;
    case kRenderKind:
      return sprite_get_render_kind(arg(0));
    case kAllocEntries:
      sprite_alloc_group_entries(arg(0));
      return 0;
    case kGeneric:
      // The opcode is cut to its low byte, so 0x1A0 would run as 0xA0.
      sprite_vm_run_generic_command(arg(0), static_cast<u8>(arg(1)), arg(2));
      return 0;
    case kTick:
      sprite_vm_tick(arg(0));
      return 0;
    case kRunMainList:
      task_run_main_list();
      return 0;
    case kRunDrawList:
      task_run_draw_list();
      return 0;
    case kListsFrame:
      sprite_queue_start_fill(sarg(0));
      // The clear comes before both task lists, since it would unlink whatever they had added. The
      // table's address is read from its cell, which must be set by then.
      ClearOTagR(at<u32>(sprite::kSpriteOt), sprite::kSpriteOtEntries);
      task_run_main_list();
      task_run_draw_list();
      return 0;
    case kTickAll:
      tick_all(arg(0), arg(1));
      return 0;
    case kNothing:
      return 0;
  }
  return 0xFFFFFFFF;
}

}  // namespace

// Only the entry number is used from the parameters. The split relies on the enum's order: a
// system entry placed after kTaskCreate would reach sprite_entry and return 0xFFFFFFFF, as an
// unknown number does.
extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32, u32, u32) {
  if (entry < kTaskCreate) return system_entry(entry);
  return sprite_entry(entry);
}
