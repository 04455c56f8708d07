// The battle sprite commands test module's entries: those of the battle sprites suite that its
// fixture calls, and the command entry, with the argument words at kArgs.
#include "battle/sprites/sprites.h"
#include "battle_sprite_commands_ids.h"
#include "runtime/memory.h"
#include "sprite/sprite.h"
#include "system/geometry.h"
#include "system/gpu.h"
#include "system/system.h"
#include "system/task.h"

using namespace battle_sprite_commands_test;

namespace {
// Arguments come from memory, not from the export's own parameters, so the host has to write them
// at kArgs before each call.
u32 arg(u32 i) { return at<u32>(kArgs + 4 * i); }
}  // namespace

extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32, u32, u32) {
  switch (entry) {
    case kHeapInit:
      heap_init();
      return 0;
    case kHeapAlloc:
      return heap_alloc(arg(0), heap::kFirstFit);
    case kHeapFreeEntry:
      heap_free(arg(0));
      return 0;
    case kHeapCoalesce:
      heap_coalesce();
      return 0;
    case kInitGeom:
      InitGeom();
      return 0;
    case kClearLists:
      task_clear_lists();
      return 0;
    case kRun:
      battle_sprite_vm_run(arg(0));
      return 0;
    case kSquareRoot:
      return static_cast<u32>(SquareRoot0(static_cast<s32>(arg(0))));
    case kSetGeomOffset:
      SetGeomOffset(static_cast<s32>(arg(0)), static_cast<s32>(arg(1)));
      return 0;
    case kReadGeomOffset:
      ReadGeomOffset(arg(0), arg(1));
      return 0;
    case kBlockSize:
      return static_cast<u32>(heap_get_block_size(arg(0)));
    case kRunSprites:
      // Takes a list of sprite addresses and its length, and runs at most 64 of them whatever
      // length is given.
      for (u32 n = 0; n < arg(1) && n < 64; ++n) {
        const u32 s = at<u32>(arg(0) + 4 * n);
        // Cleared before the run so that the wait set by the last frame command does not hold the
        // script back, and each call issues the sprite's commands again.
        folded<Sprite>(s).countdown = 0;
        battle_sprite_vm_run(s);
      }
      return 0;
    case kDrawSync:
      _sync();
      return 0;
    // Does no work, so timing it gives the cost of entering the module, to set against the other
    // entries.
    case kNothingEntry:
      return 0;
    case kCommand:
      battle_sprite_command_run(arg(0), arg(1), arg(2));
      return 0;
    // Tells an unknown entry number apart from the 0 that entries without a result return.
    default:
      return 0xFFFFFFFF;
  }
}
