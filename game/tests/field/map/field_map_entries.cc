// The field map test module's entry: one case per routine under test, its arguments from the
// argument block.
#include "field_map_entries.h"

#include "dispatch/dispatchers.h"
#include "dispatch/routines.h"
#include "field/map_load.h"
#include "field/script/script.h"
#include "system/gpu.h"
#include "system/system.h"

using namespace field_map_test;

namespace {

// Reads argument word i of the block at kArguments, so arg(2) is the word at 0x80042008. The
// caller must fill the block before the call, since a word it leaves alone keeps its earlier
// value.
u32 arg(u32 i) { return at<u32>(kArguments + 4 * i); }
s32 sarg(u32 i) { return static_cast<s32>(arg(i)); }

}  // namespace

// The first parameter picks the case and the other three are ignored, because arguments travel
// through memory. Routines without a result return 0, as does an unknown entry, so a 0 does not
// prove that a routine ran.
extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32, u32, u32) {
  switch (entry) {
    case kInitDigests:
      qel_dispatch_digests_init();
      return 0;
    case kHeapInit:
      heap_init();
      return 0;
    case kLoad:
      field_load_from_bundle();
      return 0;
    case kLayerLoad:
      field_layer_load();
      return 0;
    case kLayerStart:
      field_layer_start();
      return 0;
    case kLoadTimAt:
      field_load_tim_at(arg(0), sarg(1), sarg(2), sarg(3), sarg(4), sarg(5), sarg(6));
      return 0;
    case kTextPalette:
      field_load_text_palette();
      return 0;
    case kCpuTimeMark:
      field_debug_mark_cpu_time();
    case kStreamStart:
      field_map_stream_start();
      return 0;
    case kStreamStop:
      field_map_stream_stop();
      return 0;
    case kActorReset:
      field_actor_reset(sarg(0));
      return 0;
    case kCreateSprite:
      field_actor_create_sprite(sarg(0), sarg(1), arg(2), sarg(3), sarg(4), sarg(5), sarg(6));
      return 0;
    case kSpriteDone:
      field_actor_on_sprite_done(arg(0));
      return 0;
    case kStartAnimation:
      field_actor_start_animation(arg(0), sarg(1), arg(2));
      return 0;
    case kRefreshBounds:
      field_instance_refresh_bounds_modes();
      return 0;
    case kMorphWord:
      return field_morph_read_list_word();
    case kSpriteColor:
      field_sprite_set_color_unless_fog(arg(0), arg(1));
      return 0;
    case kStep:
      // The code byte at the current pc indexes a table of 4-byte handler addresses: opcode 5
      // calls through the word at kPrimaryHandlers + 20. The interpreter's current script must be
      // set up first.
      qel_icall_void__aa9e61f5(at<u32>(field::kPrimaryHandlers +
                                       4 * field_script::code_byte(field_script::current().pc)));
      return 0;
    case kAlloc:
      // The result is the block's address, which the host needs to copy a bundle into it.
      return heap_alloc(arg(0), sarg(1));
    case kSync:
      _sync();
      return 0;
  }
  return 0;
}
