// The battle sprites run's own commands, reached through the set-up module's command loop.
#include "battle/battle.h"
#include "battle_sprites_run_ids.h"
#include "runtime/memory.h"
#include "sprite/sprite.h"
#include "system/geometry.h"
#include "tests/battle/loads/battle_loads_ids.h"

using namespace battle_sprites_run_test;

namespace {
u32 arg(u32 i) { return at<u32>(battle_loads_test::kArgs + 4 * i); }
}  // namespace

extern "C" u32 battle_setup_run_more(u32 entry) {
  switch (entry) {
    case kStartRun:
      // Half of the host's 320 by 216 picture, which puts the projection centre mid-picture.
      SetGeomOffset(160, 108);
      SetGeomScreen(256);
      at<u8>(sprite::kInBattle) = 1;
      sprite_alloc_queues(static_cast<s32>(arg(0)));
      return 0;
    case kRunBattleFrames:
      // The count is reread from the argument block before each frame, so it must stay intact
      // throughout; zero runs none.
      for (u32 k = 0; k < arg(0); ++k) battle_run_frame();
      return 0;
  }
  // Handled entries return 0, so all ones marks an unknown entry.
  return 0xFFFFFFFF;
}
