// The kernel test module's entry: one case per routine under test.
#include "kernel_adapter_calls.h"
#include "kernel_log.h"
#include "runtime/cells.h"
#include "runtime/runtime.h"
#include "system/system.h"

using namespace kernel_test;

// Declared by hand with C linkage, so the name carries no types and the signature must be kept
// equal to the definition's.
extern "C" u32 qel_unwind_area();

namespace {

// Nothing here resets the count, so a test that wants the polls of this call alone must know the
// count from before. With `times` 0 it just reads the count.
u32 repeat_polls(u32 times) {
  for (u32 i = 0; i < times; i++) qel_loop_poll();
  return qel_poll_count();
}

u32 repeat_spins(u32 times) {
  for (u32 i = 0; i < times; i++) qel_loop_spin();
  return qel_poll_count();
}

u32 repeat_settled_spins(u32 times) {
  for (u32 i = 0; i < times; i++) qel_loop_spin_settled();
  return qel_poll_count();
}

// Allocates and frees one block `times` times over whatever the heap holds.
u32 churn(u32 times, u32 size, s32 policy) {
  // The sum takes in each address handed out and wraps at 32 bits: 0x80100000 twice gives
  // 0x00200000. Each block is freed before the next request, so the loop holds one at a time.
  u32 sum = 0;
  for (u32 i = 0; i < times; i++) {
    const u32 block = heap_alloc(size, policy);
    sum += block;
    heap_free(block);
  }
  return sum;
}

}  // namespace

// The case numbers must match the Entry enum in kernel_fixture.h, and kernel_bench.cc also spells
// out 1, 2, 20 and 45. New entries therefore belong at the end. Routines without a result answer
// 0.
extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32 a, u32 b, u32 c) {
  switch (entry) {
    case 1:
      heap_init();
      return 0;
    case 2:
      return heap_alloc(a, static_cast<s32>(b));
    case 3:
      heap_free(a);
      return 0;
    case 4:
      heap_delay_free(a, static_cast<s32>(b));
      return 0;
    case 5:
      heap_update_delayed_frees();
      return 0;
    case 6:
      heap_flush_delayed_frees();
      return 0;
    case 7:
      heap_coalesce();
      return 0;
    case 8:
      heap_move_start(a);
      return 0;
    case 9:
      heap_shrink_block(a, b);
      return 0;
    case 10:
      return static_cast<u32>(heap_get_block_size(a));
    case 11:
      heap_protect_block(a);
      return 0;
    case 12:
      heap_unprotect_block(a);
      return 0;
    case 13:
      // Only the low 16 bits go on: 0x12345 arrives as 0x2345.
      heap_set_next_class(static_cast<u16>(a));
      return 0;
    case 14:
      heap_set_owner_tag(static_cast<u16>(a));
      return 0;
    case 15:
      heap_select_owner_tag(static_cast<u16>(a), b);
      return 0;
    case 16:
      return static_cast<u32>(heap_set_quiet_failures(static_cast<s32>(a)));
    case 17:
      heap_reset_defaults();
      return 0;
    case 18:
      heap_get_last_request(a, b);
      return 0;
    case 19:
      // This one is reached through its adapter, which has no case in call_adapter.
      qel_adapt_heap_free_tag_void_i32(a);
      return 0;
    case 20:
      return repeat_polls(a);
    case 21:
      return repeat_spins(a);
    case 22:
      qel_gpu_wait_ready();
      return 0;
    case 23:
      return qel_pause_start(a);
    case 24:
      return qel_battle_pause_start(a);
    case 25:
      return qel_field_pause_start(a);
    case 26:
      return qel_arena_pause_start(a);
    case 27:
      // The 64-bit hash doesn't fit in the word arguments, so a test writes it to its cell before
      // the call.
      return qel_code_matches(a, static_cast<s32>(b), at<u64>(kExpectedHash));
    case 28:
      // The cast changes the reading, not the bits: 0xFFFFFFF9 is -7 here and 4294967289 in the
      // unsigned entry below.
      return static_cast<u32>(qel_mips_div(static_cast<s32>(a), static_cast<s32>(b)));
    case 29:
      return qel_mips_divu(a, b);
    case 30:
      return static_cast<u32>(qel_mips_rem(static_cast<s32>(a), static_cast<s32>(b)));
    case 31:
      return qel_mips_remu(a, b);
    case 32:
      qel_asm_get_return_address(a);
      return 0;
    case 33:
      // The handler is a fourth argument, so it too comes from a cell that must be written first.
      return OpenEvent(a, b, c, at<u32>(kEventHandler));
    case 34:
      CloseEvent(a);
      return 0;
    case 35:
      EnableEvent(a);
      return 0;
    case 36:
      DisableEvent(a);
      return 0;
    case 37:
      return TestEvent(a);
    case 38:
      UnDeliverEvent(a);
      return 0;
    case 39:
      EnterCriticalSection();
      return 0;
    case 40:
      ExitCriticalSection();
      return 0;
    case 41:
      SetIntrMask(a);
      return 0;
    case 42:
      return GetRCnt(a);
    case 43:
      qel_dispatch(a, b);
      return 0;
    case 44:
      // `a` is the adapter's index, and its arguments must already stand in the cell block.
      return call_adapter(a, &at<u32>(kAdapterArguments));
    case 45:
      return churn(a, b, static_cast<s32>(c));
    case 46:
      return qel_unwind_area();
    case 47:
      qel_loop_polls(a);
      // One call stands for `a` polls, and the count comes back as from entry 20, so the two can
      // be compared.
      return qel_poll_count();
    case 48:
      return repeat_settled_spins(a);
  }
  return 0xFFFFFFFF;
}
