// The field party test module's entry: one case per routine under test, its arguments from the
// argument block.
#include "field_party_entries.h"

#include "dispatch/dispatchers.h"
#include "field/party/party.h"
#include "field/script/script.h"
#include "system/system.h"

using namespace field_party_test;

namespace {

// Argument i is the 32-bit word at byte offset 4 * i in the block. The block holds eight words and
// i is not checked, so i must stay within 0 to 7.
u32 arg(u32 i) { return at<u32>(kArguments + 4 * i); }
s32 sarg(u32 i) { return static_cast<s32>(arg(i)); }

}  // namespace

// Only the entry number comes in as a parameter; the other three are ignored, so the host must
// fill the argument block before the call. Routines without a result answer 0. Signed results are
// passed back as their bit pattern, so -1 arrives as 0xFFFFFFFF and the host casts it back.
extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32, u32, u32) {
  switch (entry) {
    case kInitDigests:
      qel_dispatch_digests_init();
      return 0;
    case kHeapInit:
      heap_init();
      return 0;
    case kStep:
      // The handler table holds 4-byte addresses indexed by opcode byte: opcode 0x10 is fetched
      // from kPrimaryHandlers + 0x40. The current actor and its pc must therefore be set before
      // this entry runs.
      qel_icall_void__aa9e61f5(at<u32>(field::kPrimaryHandlers +
                                       4 * field_script::code_byte(field_script::current().pc)));
      return 0;
    case kAllocBlocks:
      field_party_alloc_sprite_blocks();
      return 0;
    case kFreeBlocks:
      field_party_free_sprite_blocks();
      return 0;
    case kFindFreeSlot:
      // Two results come back: the routine's own as the return value, and the slot through the
      // fixed cell it is handed as its output address.
      return static_cast<u32>(field_party_find_free_slot(sarg(0), kFoundSlot));
    case kRemoveSlotMember:
      field_party_remove_slot_member(sarg(0));
      return 0;
    case kCloseUpSlot:
      field_party_close_up_slot(sarg(0));
      return 0;
    case kRecordSlotMap:
      field_party_record_slot_map(sarg(0));
      return 0;
    case kRecordSlotPosition:
      field_party_record_slot_position(sarg(0));
      return 0;
    case kStorePartyMembers:
      field_event_store_party_members();
      return 0;
    case kRecordHistory:
      field_record_movement_history(sarg(0));
      return 0;
    case kPlaceAtControlled:
      field_party_place_at_controlled();
      return 0;
    case kFollowerStage:
      field_run_follower_stage();
      return 0;
    case kResolveCharacter:
      return static_cast<u32>(field_event_resolve_character(sarg(0)));
    case kFindCharacterSlot:
      return static_cast<u32>(field_party_find_character_slot(sarg(0)));
    case kInventoryCountArray:
      return field_inventory_get_count_array(sarg(0));
    case kInventoryIdArray:
      return field_inventory_get_id_array(sarg(0));
    case kInventoryFindSlot:
      return static_cast<u32>(field_inventory_find_slot(sarg(0)));
    case kBoardGear:
      field_party_board_gear(sarg(0));
      return 0;
    case kLeaveGear:
      field_party_leave_gear(sarg(0));
      return 0;
    case kBoardOrLeaveGears:
      field_party_board_or_leave_gears(sarg(0));
      return 0;
    case kWalkMemberToward:
      return static_cast<u32>(field_party_walk_member_toward(sarg(0), sarg(1), sarg(2), sarg(3)));
  }
  // An unknown entry number gives the same word as a signed result of -1.
  return 0xFFFFFFFF;
}
