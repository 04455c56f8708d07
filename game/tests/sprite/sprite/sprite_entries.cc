// The sprite test module's entry: one case per routine under test, its arguments from the
// argument block.
#include "sprite_entries.h"

#include "sprite/sprite.h"
#include "system/system.h"

using namespace sprite_test;

namespace {

// Arguments are read from the block at the moment a case asks for them, so the host must write its
// words before it calls the entry. Words that a case does not read may still hold values from an
// earlier call.
u32 arg(u32 i) { return at<u32>(kArguments + 4 * i); }
s32 sarg(u32 i) { return static_cast<s32>(arg(i)); }
// Keeps the low 16 bits and reads them as signed: a word of 0xFFFFFFFF or 0x0000FFFF gives -1, and
// 0x8000 gives -32768.
s16 harg(u32 i) { return static_cast<s16>(arg(i)); }
// A signed result crosses as its bit pattern, so -1 leaves as 0xFFFFFFFF and the host has to cast
// it back.
u32 value(s32 v) { return static_cast<u32>(v); }

// One game frame of a crowd: each sprite turns and ticks.
void run_frame(u32 first, u32 count, u32 stride, s16 direction) {
  for (u32 i = 0; i < count; i++) {
    // The stride is in bytes: with first 0x80030000 and stride 0x200, sprite 2 is at 0x80030400.
    // It must be at least the room one sprite takes, or neighbours overlap. A count of 0 touches
    // nothing.
    const u32 sprite = first + i * stride;
    // The turn comes before the tick, so the script runs this frame under the new facing; in the
    // other order it would lag one frame behind.
    sprite_set_facing(sprite, direction);
    sprite_vm_tick(sprite);
  }
}

u32 records(u32 entry) {
  switch (entry) {
    case kHeapInit:
      heap_init();
      return 0;
    case kCreate:
      return sprite_create(arg(0), harg(1), harg(2), harg(3), harg(4));
    case kConstruct:
      // The caller chooses the sprite's address and passes it in word 0, so the 16-bit arguments
      // start at word 2, not at word 1 as for kCreate.
      return sprite_construct(arg(0), arg(1), harg(2), harg(3), harg(4), harg(5));
    case kDestroy:
      sprite_destroy(arg(0));
      return 0;
    case kResetDefaults:
      sprite_reset_defaults(arg(0));
      return 0;
    case kResetRenderer:
      sprite_reset_renderer(arg(0));
      return 0;
    case kAttachInlineStorage:
      sprite_attach_inline_storage(arg(0));
      return 0;
    case kAllocSequencerBuffer:
      sprite_alloc_sequencer_buffer(arg(0), sarg(1));
      return 0;
    case kAllocGroupEntries:
      sprite_alloc_group_entries(arg(0));
      return 0;
    case kClearGroupEntries:
      sprite_clear_group_entries(arg(0));
      return 0;
    case kReallocParts:
      sprite_realloc_parts_from_bottom(arg(0));
      return 0;
    case kGetPartCount:
      return sprite_get_part_count(arg(0));
    case kSetScale:
      sprite_set_scale(arg(0), harg(1));
      return 0;
    case kSetVector:
      sprite_set_vector(arg(0), sarg(1), sarg(2), sarg(3));
      return 0;
    case kSetSvector:
      sprite_set_svector(arg(0), harg(1), harg(2), harg(3));
      return 0;
  }
  // Reached when no case matches. Routines without a result return 0, so all ones tells a missing
  // case from a completed call of one of those.
  return 0xFFFFFFFF;
}

u32 animation(u32 entry) {
  switch (entry) {
    case kResolveResource:
      sprite_resolve_resource(arg(0), arg(1), arg(2), arg(3));
      return 0;
    case kBindResource:
      sprite_bind_resource(arg(0), arg(1));
      return 0;
    case kIsCellDirectory:
      return sprite_is_cell_directory(arg(0));
    case kGetHeaderKind:
      return sprite_get_header_kind(arg(0));
    case kApplyAnimationHeader:
      sprite_apply_animation_header(arg(0), arg(1));
      return 0;
    case kStartAnimation:
      return sprite_start_animation(arg(0), sarg(1));
    case kSetAlternateResource:
      sprite_set_alternate_resource(arg(0), arg(1));
      return 0;
    case kSetCompletionCallback:
      sprite_set_completion_callback(arg(0), arg(1));
      return 0;
    case kSetDirection:
      sprite_set_direction(arg(0), harg(1));
      return 0;
    case kUpdateVelocity:
      sprite_update_velocity(arg(0));
      return 0;
    case kScaleByRate:
      return value(sprite_scale_by_rate(arg(0), sarg(1)));
    case kMove:
      sprite_move(arg(0));
      return 0;
    case kMoveVertically:
      sprite_move_vertically(arg(0));
      return 0;
    case kGetGroundDirection:
      return value(sprite_get_ground_direction(arg(0), arg(1)));
  }
  return 0xFFFFFFFF;
}

u32 frames(u32 entry) {
  switch (entry) {
    case kRequestFrame:
      sprite_request_frame(arg(0), static_cast<u16>(arg(1)));
      return 0;
    case kShowIndexedFrame:
      sprite_show_indexed_frame(arg(0));
      return 0;
    case kBuildPendingFrames:
      sprite_build_pending_frames();
      return 0;
    case kRemovePending:
      sprite_remove_pending(arg(0));
      return 0;
    case kClearPendingList:
      // Takes no sprite, because the pending list is shared; the benchmark empties it after each
      // frame of the crowd.
      sprite_clear_pending_list();
      return 0;
    case kSetFacing:
      sprite_set_facing(arg(0), harg(1));
      return 0;
    case kRebuildOrientation:
      sprite_rebuild_orientation(arg(0));
      return 0;
    case kUpdateOrientation:
      sprite_update_orientation(arg(0));
      return 0;
  }
  return 0xFFFFFFFF;
}

u32 script(u32 entry) {
  switch (entry) {
    case kTick:
      sprite_vm_tick(arg(0));
      return 0;
    case kResolveVariable:
      return sprite_vm_resolve_variable(arg(0), arg(1));
    case kPushByte:
      sprite_stack_push_byte(arg(0), arg(1));
      return 0;
    case kPopByte:
      return sprite_stack_pop_byte(arg(0));
    case kPushThreeBytes:
      sprite_stack_push_three_bytes(arg(0), arg(1));
      return 0;
    case kPopThreeBytes:
      return sprite_stack_pop_three_bytes(arg(0));
    case kFrame:
      run_frame(arg(0), arg(1), arg(2), harg(3));
      return 0;
    case kNothing:
      // Measures the cost of the call alone, the baseline for kFrame.
      return 0;
  }
  return 0xFFFFFFFF;
}

}  // namespace

extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32, u32, u32) {
  // These bounds rely on the numeric order of the entry constants: each group is contiguous and
  // ends at the constant named here. An entry added after a group's last one needs its bound moved
  // too, or it lands in the next group's switch and returns 0xFFFFFFFF.
  if (entry <= kSetSvector) return records(entry);
  if (entry <= kGetGroundDirection) return animation(entry);
  if (entry <= kUpdateOrientation) return frames(entry);
  return script(entry);
}
