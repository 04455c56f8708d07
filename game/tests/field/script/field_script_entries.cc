// The field script test module's entry: one case per routine under test.
#include "field_script_entries.h"

#include "dispatch/dispatchers.h"
#include "field/script/script.h"
#include "system/system.h"

using namespace field_script_test;

namespace {

// Carries a signed result through the unsigned return: -1 travels as 0xFFFFFFFF and the host casts
// it back to s32.
u32 value(s32 v) { return static_cast<u32>(v); }

// Picks the reader by `bit` but hands it `flags` whole, so a test can set just that reader's bit,
// or every bit except it, and see which one the reader obeys.
u32 read_selected(u32 offset, u32 flags, u32 bit) {
  switch (bit) {
    case 0x01:
      return field_event_read_selected_operand_01(offset, flags);
    case 0x02:
      return field_event_read_selected_operand_02(offset, flags);
    case 0x04:
      return field_event_read_selected_operand_04(offset, flags);
    case 0x08:
      return field_event_read_selected_operand_08(offset, flags);
    case 0x10:
      return field_event_read_selected_operand_10(offset, flags);
    case 0x20:
      return field_event_read_selected_operand_20(offset, flags);
    case 0x40:
      return field_event_read_selected_operand_40(offset, flags);
    case 0x80:
      return field_event_read_selected_operand_80(offset, flags);
  }
  return 0xFFFFFFFF;
}

// Runs `count` cases in one call from the host. Only the pc is set per case, so variables written
// by one case are still there for the next. Results overwrite the inputs, so the table must be
// refilled before another run.
void run_each(u32 count, u32 table) {
  for (u32 i = 0; i < count; i++) {
    u32& c = at<u32>(table + 4 * i);
    field_script::current().pc = static_cast<u16>(c);
    field_event_run_instructions(1);
    // `c` still holds the input here, so the offset must be taken before the next line replaces
    // it. Clearing the low bit makes an odd offset read its whole halfword: 19 reads at 18,
    // variable 9.
    const u16 watched = at<u16>(field::kEventVariables + ((c >> 16) & ~1u));
    c = field_script::current().pc | static_cast<u32>(watched) << 16;
  }
}

}  // namespace

// Routines without a result return 0. An unknown entry returns 0xFFFFFFFF, which is also how a
// result of -1 looks, so that value alone does not prove a bad entry number.
extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32 a, u32 b, u32 c) {
  switch (entry) {
    case kInitDigests:
      qel_dispatch_digests_init();
      return 0;
    case kHeapInit:
      heap_init();
      return 0;
    case kRunAllActors:
      field_event_run_all_actors();
      return 0;
    case kRunInstructions:
      field_event_run_instructions(static_cast<s32>(a));
      return 0;
    case kRunActor0Event:
      field_event_run_actor0_event(static_cast<s32>(a));
      return 0;
    case kGetEntryPc:
      return field_event_get_entry_pc(static_cast<s32>(a), static_cast<s32>(b));
    case kHasSlotTag:
      return value(field_event_has_slot_tag(a, static_cast<s32>(b)));
    case kReadU16:
      return field_event_read_u16(a);
    case kReadS16:
      return value(field_event_read_s16(a));
    case kReadImmOrVar:
      return value(field_event_read_imm_or_var(a));
    case kReadVariable:
      return value(field_event_read_variable(a));
    case kWriteVariable:
      field_event_write_variable(a, static_cast<s32>(b));
      return 0;
    case kIsVariableUnsigned:
      return value(field_event_is_variable_unsigned(a));
    case kReadSelected:
      return read_selected(a, b, c);
    case kReadActorIndex:
      return value(field_event_read_actor_index(a));
    case kReadActorIndexOrLeader:
      return value(field_event_read_actor_index_or_leader());
    case kReadCodeHalf:
      return field_event_read_code_half(a);
    case kRunEach:
      run_each(a, b);
      return 0;
  }
  return 0xFFFFFFFF;
}
