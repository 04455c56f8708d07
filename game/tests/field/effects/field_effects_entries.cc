// The field effects test module's entry: one case per routine under test, its arguments from the
// argument block.
#include "field_effects_entries.h"

#include "dispatch/dispatchers.h"
#include "field/draw.h"
#include "field/script/script.h"
#include "field/view/effects.h"
#include "gte/gte.h"
#include "runtime/cells.h"
#include "system/geometry.h"
#include "system/system.h"

using namespace field_effects_test;

namespace {

// The field's globals lie inside the heap's range in a test module: a first block up to their
// end keeps the effects' blocks above them.
constexpr u32 kFieldGlobalsEnd = 0x800C5000;
constexpr u32 kEmptyEntry = 0xFFFFFF;

u32 arg(u32 i) { return at<u32>(kArguments + 4 * i); }
s32 sarg(u32 i) { return static_cast<s32>(arg(i)); }

void init_heap() {
  heap_init();
  heap_alloc(kFieldGlobalsEnd - heap::kBootFirstBlock, 0);
}

u32& scene_entry(u32 k) { return field::current_draw_block().ot[k]; }

// Only the entry watched is emptied each frame: the others may gather what they will.
u32 stage_frames(u32 frames, u32 entry) {
  u32 held = 0;
  for (u32 f = 0; f < frames; ++f) {
    scene_entry(entry) = kEmptyEntry;
    qel_poll_count() = 0;  // no yield to the host inside the run
    field_run_effect_stage();
    if ((scene_entry(entry) & kEmptyEntry) != kEmptyEntry) held += 1;
  }
  return held;
}

}  // namespace

extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32, u32, u32) {
  switch (entry) {
    case kInitDigests:
      qel_dispatch_digests_init();
      return 0;
    case kHeapInit:
      init_heap();
      return 0;
    case kStep:
      qel_icall_void__aa9e61f5(at<u32>(field::kPrimaryHandlers +
                                       4 * field_script::code_byte(field_script::current().pc)));
      return 0;
    case kResetTemplates:
      field_effect_reset_templates(sarg(0));
      return 0;
    case kStart:
      field_effect_start(sarg(0));
      return 0;
    case kStop:
      field_effect_stop_by_owner(sarg(0), sarg(1));
      return 0;
    case kRelease:
      field_effect_release_slot(sarg(0));
      return 0;
    case kReleaseAll:
      field_effect_release_all_slots();
      return 0;
    case kRandom:
      return static_cast<u32>(field_effect_get_random(sarg(0)));
    case kClampedAdd:
      return static_cast<u32>(field_effect_add_clamped_u8(sarg(0), sarg(1)));
    case kLight:
      field_layer_set_emitter_light_color(sarg(0), arg(1));
      return 0;
    case kStage:
      field_run_effect_stage();
      return 0;
    case kStageFrames:
      return stage_frames(arg(0), arg(1));
    case kSetGeometry:
      qel_gte_write_control(gte::ZSF3, 341);
      qel_gte_write_control(gte::ZSF4, 1024);  // the average of four depths, unscaled
      SetGeomOffset(160, 112);
      SetGeomScreen(sarg(0));
      return 0;
    case kNothing:
      return 0;
  }
  return 0xFFFFFFFF;
}
