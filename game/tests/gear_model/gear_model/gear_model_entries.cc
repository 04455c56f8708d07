// The gear model test module's entry: one case per routine under test, its arguments from the
// argument words.
#include "gear_model/gear_model.h"
#include "gear_model/internal.h"
#include "gear_model_ids.h"
#include "runtime/runtime.h"
#include "system/geometry.h"
#include "system/gpu.h"
#include "system/system.h"

using namespace gear_model_test;

namespace {

// Word i of the argument block the host fills before the call, so arg(2) reads kArgs + 8. Each use
// reads memory again, so the words must stay unchanged until the entry has finished, yields
// included.
u32 arg(u32 i) { return at<u32>(kArgs + 4 * i); }
s32 sarg(u32 i) { return static_cast<s32>(arg(i)); }
// Keeps the low 16 bits with their sign: a host value of -1 arrives as 0xFFFFFFFF and becomes -1
// again.
s16 harg(u32 i) { return static_cast<s16>(arg(i)); }

u32 heap_entries(u32 entry) {
  switch (entry) {
    case kHeapInit:
      heap_init();
      return 0;
    case kHeapAlloc:
      return heap_alloc(arg(0), sarg(1));
    case kHeapFree:
      heap_free(arg(0));
      return 0;
    case kHeapCoalesce:
      heap_coalesce();
      return 0;
  }
  // An id with no case here gives all ones, while entries that have no result give 0.
  return 0xFFFFFFFF;
}

u32 actors(u32 entry) {
  switch (entry) {
    case kInit:
      gear_model_init(sarg(0));
      return 0;
    case kCreate:
      gear_model_create_actor(sarg(0), arg(1), arg(2), harg(3), harg(4), harg(5), arg(6));
      return 0;
    case kFree:
      gear_model_free_actor(sarg(0));
      return 0;
    case kShutDown:
      gear_model_shut_down();
      return 0;
    case kAnimation:
      return gear_model_get_actor_animation(arg(0), arg(1), arg(2));
    case kNodeMatrix:
      gear_model_get_node_matrix(arg(0), sarg(1), sarg(2));
      return 0;
    case kResolve:
      return gear_model_resolve_actor_reference(arg(0), arg(1), arg(2));
    case kNodeTransform:
      gear_model_set_node_transform(arg(0), arg(1), arg(2), sarg(3), sarg(4), sarg(5));
      return 0;
    case kShowNode:
      gear_model_show_node(arg(0), arg(1), arg(2));
      return 0;
    case kTransferSubtree:
      gear_model_transfer_subtree(arg(0), arg(1), arg(2), arg(3));
      return 0;
  }
  return 0xFFFFFFFF;
}

u32 script(u32 entry) {
  switch (entry) {
    case kSelectAndCall:
      gear_model_select_and_call_entry(sarg(0), sarg(1), sarg(2));
      return 0;
    case kCallEntry:
      gear_model_call_entry(arg(0), arg(1), arg(2), arg(3));
      return 0;
    case kRun:
      gear_model_run_effect_script(arg(0), arg(1), sarg(2), sarg(3));
      return 0;
    // Word 4 is the number of runs, and 0 runs nothing. The poll after each run lets the host take
    // over between runs.
    case kRunRepeated:
      for (u32 k = 0; k < arg(4); k++) {
        gear_model_run_effect_script(arg(0), arg(1), sarg(2), sarg(3));
        qel_loop_poll();
      }
      return 0;
    // The actor comes from the slot, so the words start one earlier than for kRun: pool first,
    // then the two signed values.
    case kRunSlots:
      for (u32 slot = 0; slot < gear_model::kSlots; slot++) {
        // Looked up at the slot's turn, since a script may fill or empty slots: a copy that actor
        // 0 detaches into slot 8 is run in this same pass.
        const u32 actor = gear_model::actor_in(slot);
        if (actor != 0) gear_model_run_effect_script(actor, arg(0), sarg(1), sarg(2));
        // Empty slots poll too, so the number of polls in a pass does not depend on how many
        // actors exist.
        qel_loop_poll();
      }
      return 0;
    case kSetInstantKeyframes:
      gear_model_set_instant_keyframes(sarg(0));
      return 0;
    case kSquareRoot:
      return static_cast<u32>(SquareRoot0(sarg(0)));
    case kRatan2:
      return static_cast<u32>(ratan2(sarg(0), sarg(1)));
    case kStepAndDraw:
      gear_model_step_and_draw(arg(0), arg(1), arg(2), arg(3), sarg(4));
      return 0;
    case kClearOt:
      ClearOTagR(arg(0), sarg(1));
      return 0;
    case kDrawOt:
      DrawOTag(arg(0));
      return 0;
    case kStepCloth:
      gear_model::step_cloth_surfaces(arg(0), arg(1), arg(2), arg(3));
      return 0;
  }
  return 0xFFFFFFFF;
}

}  // namespace

// Picks the group by comparing ids, so the order of the ids matters: a new one must lie in the
// range of the function that holds its case, or it returns 0xFFFFFFFF. The other three parameters
// are ignored.
extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32, u32, u32) {
  if (entry <= kHeapCoalesce) return heap_entries(entry);
  if (entry <= kTransferSubtree) return actors(entry);
  return script(entry);
}
