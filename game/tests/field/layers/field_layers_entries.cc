// The field layers test module's entry: one case per routine under test, its arguments from the
// argument block.
#include "field_layers_entries.h"

#include "dispatch/dispatchers.h"
#include "field/frame/drawing.h"
#include "field/script/script.h"
#include "field/view/effects.h"
#include "runtime/cells.h"
#include "system/system.h"

using namespace field_layers_test;

namespace {

// The field's globals lie inside the heap's range in a test module: a first block up to their
// end keeps the commands' blocks above them.
constexpr u32 kFieldGlobalsEnd = 0x800C5000;

u32 arg(u32 i) { return at<u32>(kArguments + 4 * i); }
s32 sarg(u32 i) { return static_cast<s32>(arg(i)); }

}  // namespace

extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32, u32, u32) {
  switch (entry) {
    case kInitDigests:
      qel_dispatch_digests_init();
      return 0;
    case kHeapInit:
      heap_init();
      heap_alloc(kFieldGlobalsEnd - heap::kBootFirstBlock, 0);
      return 0;
    case kStep:
      qel_icall_void__aa9e61f5(at<u32>(field::kPrimaryHandlers +
                                       4 * field_script::code_byte(field_script::current().pc)));
      return 0;
    case kStage:
      field_run_layer_stage();
      return 0;
    case kAlloc:
      return heap_alloc(arg(0), heap::kFirstFit);
    case kLight:
      field_layer_set_emitter_light_color(sarg(0), arg(1));
      return 0;
  }
  return 0xFFFFFFFF;
}
