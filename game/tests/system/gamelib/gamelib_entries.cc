// The gamelib test module's entry: one case per routine under test.
#include "gamelib_entries.h"

#include "runtime/runtime.h"
#include "system/clib.h"
#include "system/pad.h"
#include "system/sdk.h"
#include "system/system.h"
#include "system/task.h"

using namespace gamelib_test;

namespace {

// Reads word n of the area at kArguments, four bytes apart, so argument(1) comes from 0x80000E04.
// The index is not checked, and the host has to store the words before it makes the call that uses
// them.
u32 argument(u32 n) { return at<u32>(kArguments + 4 * n); }

// Passes on the first argument alone. Routines called without using a result answer 0, and an
// entry outside the cases answers 0xFFFFFFFF. That word is not unique to unknown entries: a
// controller kind of -1 comes back as the same bits.
u32 pad_entry(u32 entry, u32 a) {
  switch (entry) {
    case kPadVblank:
      pad_vblank_callback();
      return 0;
    case kPadReadButtons:
      return pad_read_buttons(a);
    case kPadRemap:
      // The result is signed, so the cast carries its sign into the upper half: a remapped 0xF900
      // reaches the host as 0xFFFFF900.
      return static_cast<u32>(pad_remap_buttons(a));
    case kPadSwap:
      return static_cast<u32>(pad_swap_button_layout(a));
    case kPadStepActuator:
      pad_step_actuator(a);
      return 0;
    case kPadKind:
      return static_cast<u32>(pad_get_controller_kind(a));
    case kPadStickX:
      return pad_get_dpad_stick_x(a);
    case kPadStickY:
      return pad_get_dpad_stick_y(a);
    case kPadDequeue:
      return pad_dequeue_state();
    case kPadMerge:
      pad_merge_queued_states();
      return 0;
    case kPadClear:
      pad_clear_queue();
      return 0;
    case kPadSetHook:
      pad_set_vblank_hook(a);
      return 0;
  }
  return 0xFFFFFFFF;
}

u32 task_entry(u32 entry, u32 a, u32 b, u32 c) {
  switch (entry) {
    case kHeapInit:
      heap_init();
      return 0;
    case kTaskAllocMain:
      return task_alloc_main_task(a, b);
    case kTaskAllocTwoNode:
      // This allocation takes five values while qel_test carries three, so the last two come from
      // 0x80000E00 and 0x80000E04. Words left there by an earlier call are picked up again unless
      // the host rewrites them.
      return task_alloc_two_node_task(a, b, c, argument(0), argument(1));
    case kTaskLinkMain:
      task_link_main_node(a, b);
      return 0;
    case kTaskLinkDraw:
      task_link_draw_node(a, b);
      return 0;
    case kTaskUnlinkMain:
      task_unlink_main_node(a);
      return 0;
    case kTaskUnlinkDraw:
      task_unlink_draw_node(a);
      return 0;
    case kTaskDestroyMain:
      task_destroy_main_task(a);
      return 0;
    case kTaskDestroyDraw:
      task_destroy_draw_task(a);
      return 0;
    case kTaskDestroyOwnedBy:
      task_destroy_owned_by(a);
      return 0;
    case kTaskDestroyAll:
      task_destroy_all();
      return 0;
    case kTaskClear:
      task_clear_lists();
      return 0;
    case kTaskRunMain:
      task_run_main_list();
      return 0;
    case kTaskRunDraw:
      task_run_draw_list();
      return 0;
    case kTaskSetDraw:
      task_set_draw_callback(a, b);
      return 0;
    case kTaskSetDestroy:
      task_set_destroy_callback(a, b);
      return 0;
    case kTaskFindOwned:
      return task_find_owned_with_update(a, b);
    case kTaskFindByUpdate:
      return task_find_by_update();
  }
  return 0xFFFFFFFF;
}

// Arguments arrive as unsigned words, and the casts to s32 keep their bits, so a host value of
// 0xFFFFFFFF reaches the routine as -1.
u32 clib_entry(u32 entry, u32 a, u32 b, u32 c) {
  switch (entry) {
    case kMemcpy:
      return libc_memcpy(a, b, static_cast<s32>(c));
    case kMemmove:
      libc_memmove(a, b, static_cast<s32>(c));
      return 0;
    case kMemset:
      libc_memset(a, static_cast<s32>(b));
      return 0;
    case kStrcpy:
      libc_strcpy(a, b);
      return 0;
    case kStrcat:
      libc_strcat(a, b);
      return 0;
    case kStrlen:
      return static_cast<u32>(libc_strlen(a));
    case kRand:
      return static_cast<u32>(libc_rand());
    case kSprintf:
      libc_sprintf(a, b, c);
      return 0;
  }
  return 0xFFFFFFFF;
}

u32 sdk_entry(u32 entry, u32 a, u32 b, u32 c) {
  switch (entry) {
    case kSpuSetCommonAttr:
      SpuSetCommonAttr();
      return 0;
    case kSpuSetIrq:
      SpuSetIRQ(static_cast<s32>(a));
      return 0;
    case kSpuSetIrqCallback:
      SpuSetIRQCallback(a);
      return 0;
    case kSpuSetTransferCallback:
      return SpuSetTransferCallback(a);
    case kSpuSetNoiseClock:
      SpuSetNoiseClock(static_cast<s32>(a));
      return 0;
    case kSpuSetReverbType:
      SpuSetReverbModeType(a);
      return 0;
    case kSpuSetReverbDepth:
      // The narrowing keeps the low 16 bits of each word: 0xFFFFFFFE, the host's form of -2,
      // arrives as -2 again.
      SpuSetReverbModeDepth(static_cast<s16>(a), static_cast<s16>(b));
      return 0;
    case kSpuSetReverbDelay:
      SpuSetReverbModeDelayTime(static_cast<s32>(a));
      return 0;
    case kSpuSetReverbFeedback:
      SpuSetReverbModeFeedback(static_cast<s32>(a));
      return 0;
    case kSpuReadDecoded:
      return SpuReadDecodedData(a, static_cast<s32>(b));
    case kDecDctReset:
      DecDCTReset();
      return 0;
    case kMdecInSync:
      MDEC_in_sync();
      return 0;
    case kDecDctOut:
      DecDCTout(a, b);
      return 0;
    case kDecDctOutCallback:
      DecDCToutCallback(a);
      return 0;
    case kInitCard:
      InitCARD();
      return 0;
    case kStartCard:
      StartCARD();
      return 0;
    case kOpen:
      return static_cast<u32>(open(a, b));
    case kRead:
      return static_cast<u32>(read(static_cast<s32>(a), b, static_cast<s32>(c)));
    case kWrite:
      return static_cast<u32>(write(static_cast<s32>(a), b, static_cast<s32>(c)));
    case kClose:
      close(static_cast<s32>(a));
      return 0;
    case kRename:
      return static_cast<u32>(rename(a, b));
    case kFormat:
      return static_cast<u32>(format(a));
    case kDelete:
      delete_file(a);
      return 0;
    case kCardInfo:
      return static_cast<u32>(_card_info(static_cast<s32>(a)));
    case kFirstFile:
      return static_cast<u32>(firstfile(a, b));
    case kNextFile:
      return static_cast<u32>(nextfile(a));
  }
  return 0xFFFFFFFF;
}

}  // namespace

// Picks the group by comparing the entry with the first enumerator of the next group, so the order
// of Entry is part of the logic. kMemcpy is 31, for example: entry 30 goes to task_entry and 31 to
// clib_entry. A new routine needs its enumerator inside its group's span and a case in that
// group's switch.
extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32 a, u32 b, u32 c) {
  // kDispatch is the last enumerator, so without this early test it would pass the comparisons
  // below and end in sdk_entry, which has no case for it.
  if (entry == kDispatch) {
    qel_dispatch(a, b);
    return 0;
  }
  // Entry 0 has no enumerator; it takes this branch too and comes back as 0xFFFFFFFF.
  if (entry < kHeapInit) return pad_entry(entry, a);
  if (entry < kMemcpy) return task_entry(entry, a, b, c);
  if (entry < kSpuSetCommonAttr) return clib_entry(entry, a, b, c);
  return sdk_entry(entry, a, b, c);
}
