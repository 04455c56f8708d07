// The popups test module's entries, each from the argument words at kArgs.
#include "battle/hud/hud.h"
#include "battle/objects/objects.h"
#include "battle_popups_ids.h"
#include "runtime/memory.h"
#include "system/geometry.h"
#include "system/system.h"
#include "system/task.h"

using namespace battle_popups_test;

namespace {
u32 arg(u32 i) { return at<u32>(kArgs + 4 * i); }
// The same word read as signed, for values that may be negative: 0xFFFFFFFF gives -1.
s32 sarg(u32 i) { return static_cast<s32>(arg(i)); }
}  // namespace

// The module's one exported entry. `entry` picks the routine and the other three parameters are
// ignored, since arguments come from memory. Routines without a result answer 0.
extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32, u32, u32) {
  switch (entry) {
    case kHeapInit:
      heap_init();
      return 0;
    case kInitGeom:
      InitGeom();
      return 0;
    case kSetGeomScreen:
      SetGeomScreen(sarg(0));
      return 0;
    case kSetGeomOffset:
      SetGeomOffset(sarg(0), sarg(1));
      return 0;
    case kShow:
      battle_damage_popup_show(arg(0), arg(1), arg(2));
      return 0;
    case kRefresh:
      battle_total_popup_refresh();
      return 0;
    case kHide:
      battle_total_popup_hide();
      return 0;
    case kShown:
      return battle_is_total_popup_shown();
    case kRunMainList:
      task_run_main_list();
      return 0;
    case kRunDrawList:
      task_run_draw_list();
      return 0;
    case kDestroyAll:
      task_destroy_all();
      return 0;
    case kDrawGlyph:
      battle_popup_draw_glyph(arg(0), arg(1));
      return 0;
    case kDrawTotal:
      battle_total_popup_draw(arg(0));
      return 0;
    case kDrawNumber:
      battle_number_popup_draw(arg(0));
      return 0;
    case kAllocEffectSprite:
      return battle_alloc_effect_sprite(arg(0), arg(1));
    case kDrawSpritePool:
      // The third parameter is fixed at 1, so argument words 2 and 3 become the fourth and fifth
      // parameters.
      battle_draw_sprite_pool(arg(0), arg(1), 1, arg(2), arg(3));
      return 0;
    case kNothing:
      return 0;
    case kFrame:
      // Both words are reset before the tasks run, so each frame draws from the same start. The
      // bench relies on this: it divides the queue's growth by 40 to count quads.
      at<u32>(arg(0)) = 0x00FFFFFF;
      at<u32>(sprite::kQueueNextFree) = arg(1);
      task_run_main_list();
      task_run_draw_list();
      return 0;
    case kCountActive:
      // Leaves the total popup out of the count: seven active tasks with the total shown give 6.
      return static_cast<u32>(at<s32>(task::kActiveMainCount)) - battle_is_total_popup_shown();
  }
  // An entry number without a case gets this value instead of the usual 0.
  return 0xFFFFFFFF;
}
