// The arena entry test module's entry: the arena's routines one by one.
#include "arena/actor.h"
#include "arena/arena.h"
#include "arena_entry_ids.h"
#include "runtime/types.h"
#include "system/gpu.h"
#include "system/system.h"

using namespace arena_entry_test;

// Runs one arena routine per call, chosen by the entry number, so that the host can drive each
// alone and then look at memory. The arguments arrive as raw words, and each case passes on the
// ones its routine takes, cast to signed where it wants that. Routines with a result hand it back
// unchanged; the others answer 0, so 0 alone does not tell a result from a plain return. The
// routines share the module's globals and heap, which is why the fixture enters kHeapInit before a
// test body runs.
extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32 a, u32 b, u32 c) {
  const s32 sa = static_cast<s32>(a);
  switch (entry) {
    case kHeapInit:
      heap_init();
      return 0;
    case kSaveSettings:
      arena_settings_save_to_game_data();
      return 0;
    case kSetUpSettings:
      arena_settings_set_up();
      return 0;
    case kFlagSet:
      return arena_progress_is_flag_set(sa);
    case kAddUnlocked:
      arena_progress_add_unlocked_entry();
      return 0;
    case kAllocFile:
      arena_mode_alloc_file(a, static_cast<s32>(b));
      return 0;
    case kAllocLayer:
      return arena_display_alloc_layer(sa);
    case kStartLayer:
      arena_display_start_layer(a);
      return 0;
    case kLinkLayer:
      arena_display_link_layer(a);
      return 0;
    case kCompact:
      arena_display_compact_last_layer();
      return 0;
    case kSetResolution:
      arena_display_set_resolution(sa);
      return 0;
    case kInitSprite:
      arena_display_init_buffer_sprite(a);
      return 0;
    case kFadeFrame:
      arena_mode_draw_fade_frame();
      return 0;
    case kExit:
      arena_mode_exit();
      return 0;
    case kIsExiting:
      return static_cast<u32>(arena_mode_is_exiting());
    case kCopyWords:
      arena_copy_words(a, b, static_cast<s32>(c));
      return 0;
    case kVblankHook:
      arena_mode_vblank_hook();
      return 0;
    case kDrawSyncCallbackEntry:
      arena_debug_draw_sync_callback();
      return 0;
    case kSetDrawArea:
      SetDrawArea(a, b);
      return 0;
    case kSetDrawOffset:
      SetDrawOffset(a, b);
      return 0;
    case kLoadModel:
      arena_actor_load_model(a, b);
      return 0;
    case kReleaseModel:
      arena_actor_release_model(a);
      return 0;
  }
  // An entry number with no case ends here, apart from the 0 of a finished void routine.
  return 0xFFFFFFFF;
}
