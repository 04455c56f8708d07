// The sprite-task test module's entry: one case per routine under test, its arguments from the
// argument block, the handlers reached through their dispatch rows, and a frame of effect tasks
// for the benchmark.
#include "sprite_tasks_entries.h"

#include "dispatch/dispatchers.h"
#include "sprite/sprite.h"
#include "system/geometry.h"
#include "system/gpu.h"
#include "system/system.h"
#include "system/task.h"

using namespace sprite_tasks_test;

namespace {

// Runs one routine of the translated program per exported call, chosen by an entry number that is
// routed by range to one of three switches. Arguments come from the word block at kArguments, so
// the host must fill it before calling. Entries whose routine gives no value return 0, and a
// number that no case matches returns 0xFFFFFFFF. What a call sets up stays in module memory for
// later ones, so the digests, heap, queues and ordering table have to be ready before tasks are
// updated or drawn.
u32 arg(u32 i) { return at<u32>(kArguments + 4 * i); }
s32 sarg(u32 i) { return static_cast<s32>(arg(i)); }
// Keeps the low half and reads it as signed, so 0x0001FFF0 gives -16.
s16 harg(u32 i) { return static_cast<s16>(arg(i)); }

void gpu_start(s32 x, s32 y, s32 h) {
  // Scratch space past the ten argument words, which end at kArguments + 0x28, so filling these
  // blocks leaves the arguments intact.
  constexpr u32 kDrawEnv = kArguments + 0x100, kDispEnv = kArguments + 0x180;
  SetDefDrawEnv(kDrawEnv, 0, 320, 240);
  PutDrawEnv(kDrawEnv);
  SetDefDispEnv(kDispEnv, 0, 320, 240);
  PutDispEnv(kDispEnv);
  SetDispMask(1);
  // The projection puts a point at offset + X * h / Z. With x 160 and h 256, a point at X -150 and
  // depth 600 lands at 160 - 64 = 96.
  SetGeomOffset(x, y);
  SetGeomScreen(h);
}

// One frame of effect tasks: the queue started, every task updated and drawn through its rows.
void effect_frame(u32 list, u32 count) {
  // Has to come before the draws, which put their packets in the queue. Using index 0 each time
  // means a frame reuses the space of the one before.
  sprite_queue_start_fill(0);
  for (u32 i = 0; i < count; i++) {
    const u32 task = at<u32>(list + 4 * i);
    // The handler's code address is read from the task itself and called through the one-argument
    // dispatcher, as kCallRow does. Nothing is tested first, so each list word must name a live
    // task.
    qel_icall_void_i32_6a4c9609(folded<Task>(task).update, task);
    // The draw node sits inside the task and has the same layout, so its update field holds the
    // draw handler. It runs after the task's own update and so draws the new state.
    const u32 node = task + task::kDrawNodeOffset;
    qel_icall_void_i32_6a4c9609(folded<Task>(node).update, node);
  }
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
    case kHeapAlloc:
      return heap_alloc(arg(0), heap::kFirstFit);
    case kHeapBlockSize:
      return static_cast<u32>(heap_get_block_size(arg(0)));
    case kAllocQueues:
      sprite_alloc_queues(sarg(0));
      return 0;
    case kFreeQueues:
      sprite_free_queues();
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
    case kClearOt:
      ClearOTagR(arg(0), sarg(1));
      return 0;
    case kDrawOt:
      DrawOTag(arg(0));
      return 0;
    case kSync:
      _sync();
      return 0;
    case kRunUploads:
      sprite_queue_run_uploads();
      return 0;
    case kBuildPending:
      sprite_build_pending_frames();
      return 0;
  }
  // Entry 0 ends up here, since it is below kTaskAlloc and has no case.
  return 0xFFFFFFFF;
}

u32 task_entry(u32 entry) {
  switch (entry) {
    case kTaskAlloc:
      return sprite_task_alloc(arg(0), arg(1));
    case kTaskCreate:
      return sprite_task_create(arg(0), arg(1), arg(2), arg(3), arg(4));
    case kCreateChild:
      return sprite_create_child(arg(0), arg(1), arg(2));
    case kInitByKind:
      sprite_task_init_by_kind(arg(0));
      return 0;
    case kRenderKind:
      return sprite_get_render_kind(arg(0));
    case kCallRow:
      qel_icall_void_i32_6a4c9609(arg(0), arg(1));
      return 0;
    case kRunMainList:
      task_run_main_list();
      return 0;
    case kRunDrawList:
      task_run_draw_list();
      return 0;
    case kEffectFrame:
      effect_frame(arg(0), arg(1));
      return 0;
    case kListsFrame:
      sprite_queue_start_fill(sarg(0));
      // The table's address comes from the module's global, not from an argument, so a table must
      // have been set earlier. It is cleared before the draw list links anything into it.
      ClearOTagR(at<u32>(sprite::kSpriteOt), sprite::kSpriteOtEntries);
      task_run_main_list();
      task_run_draw_list();
      return 0;
    case kNothing:
      return 0;
  }
  return 0xFFFFFFFF;
}

u32 sheet_entry(u32 entry) {
  switch (entry) {
    case kDrawScaled:
      // The scale is cut to an unsigned half, so 0x8000 stays 32768; the rotated draw takes its
      // scales signed and would read -32768.
      return sprite_sheet_draw_scaled(arg(0), arg(1), arg(2), arg(3), harg(4), harg(5),
                                      static_cast<u16>(arg(6)));
    case kDrawFlip:
      return sprite_sheet_draw_scaled_flip(arg(0), arg(1), arg(2), arg(3), harg(4), harg(5));
    case kDrawRotated:
      return sprite_sheet_draw_rotated(arg(0), arg(1), arg(2), arg(3), sarg(4), sarg(5), harg(6),
                                       harg(7), harg(8));
    case kFillParts:
      return sprite_sheet_fill_parts(arg(0), arg(1), arg(2), sarg(3), sarg(4));
    case kGetTexture:
      sprite_sheet_get_texture(arg(0), arg(1), arg(2), arg(3), arg(4), arg(5), arg(6), arg(7));
      return 0;
    case kUploadSideBySide:
      sprite_upload_images_side_by_side(arg(0), sarg(1), sarg(2));
      return 0;
    case kUploadPause:
      sprite_upload_pause_image(sarg(0));
      return 0;
  }
  return 0xFFFFFFFF;
}

}  // namespace

// The last three parameters are ignored, since arguments travel in the block.
extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32, u32, u32) {
  if (entry < kTaskAlloc) return system_entry(entry);
  // The task entries form two ranges around the sheet ones: 17 to 24, and 32 upward. Thus
  // kDrawRotated (27) goes to sheet_entry and kNothing (34) to task_entry. A new entry has to be
  // placed in the enum within the range of the switch that handles it.
  if (entry < kDrawScaled || entry >= kEffectFrame) return task_entry(entry);
  return sheet_entry(entry);
}
