// The effect modules test module's entries: one routine per entry, with the argument words at
// kArgs.
#include "battle/effects/effects.h"
#include "battle/effects/modules.h"
#include "battle_effect_modules_ids.h"
#include "dispatch/routines.h"
#include "gte/gte.h"
#include "runtime/memory.h"
#include "system/geometry.h"
#include "system/system.h"
#include "system/task.h"

using namespace battle_effect_modules_test;

namespace {
// Reads the argument word at kArgs + 4 * i. The host writes only the words a call passes, so a
// word left out still holds what an earlier call put there.
u32 arg(u32 i) { return at<u32>(kArgs + 4 * i); }
// The same word read as signed, for offsets and depths: 0xFFFFFFFF gives -1.
s32 sarg(u32 i) { return static_cast<s32>(arg(i)); }

// Turns a command number into a direct call of its routine, passing the sprite and operand address
// on unchanged, so a test picks a command by number.
void command(u32 number, u32 sprite, u32 argument) {
  switch (number) {
    case 1:
      battle_sprite_command_start_trail(sprite, argument);
      return;
    case 2:
      battle_sprite_command_stop_trail(sprite, argument);
      return;
    case 3:
      battle_sprite_command_start_link(sprite, argument);
      return;
    case 4:
      battle_sprite_command_clear_links(sprite, argument);
      return;
    case 5:
      battle_sprite_command_draw_as_streak(sprite, argument);
      return;
    case 6:
      battle_sprite_command_frame_acting_slot(sprite, argument);
      return;
    case 7:
      battle_sprite_command_frame_partner_slot(sprite, argument);
      return;
    case 25:
      battle_sprite_command_start_waving_strips(sprite, argument);
      return;
    case 26:
      battle_sprite_command_destroy_owned_tasks(sprite, argument);
      return;
    case 30:
      battle_sprite_command_draw_line_to_parent(sprite, argument);
      return;
    case 32:
      battle_sprite_command_orbit(sprite, argument);
      return;
    case 36:
      battle_sprite_command_start_hold_module(sprite, argument);
      return;
    case 37:
      battle_sprite_command_start_scroll_module(sprite, argument);
      return;
    case 44:
      battle_sprite_command_draw_as_unlit_model(sprite, argument);
      return;
    // An unlisted number does nothing, and kCommand still answers 0; a wrong number shows up only
    // in the test's later expectations.
    default:
      return;
  }
}
}  // namespace

// The single entry the host calls. The entry number picks the routine and the operands come from
// kArgs, so the other three parameters stay unnamed. Entries whose routine has no result answer 0.
extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32, u32, u32) {
  switch (entry) {
    case kHeapInit:
      heap_init();
      return 0;
    case kInitGeom:
      InitGeom();
      return 0;
    case kClearLists:
      task_clear_lists();
      return 0;
    case kSetGeomScreen:
      SetGeomScreen(sarg(0));
      return 0;
    case kSetGeomOffset:
      SetGeomOffset(sarg(0), sarg(1));
      return 0;
    case kCommand:
      command(arg(0), arg(1), arg(2));
      return 0;
    case kAllocTwoNode:
      // Answers the address of the new block, which the host needs to fill in the task's own data.
      return task_alloc_two_node_task(arg(0), arg(1), arg(2), arg(3), arg(4));
    case kRunMainList:
      task_run_main_list();
      return 0;
    case kRunDrawList:
      task_run_draw_list();
      return 0;
    case kHoldUpdate:
      battle_module_hold_update(arg(0));
      return 0;
    case kHoldDraw:
      battle_module_hold_draw(arg(0));
      return 0;
    case kScrollUpdate:
      battle_module_scroll_update(arg(0));
      return 0;
    case kScrollDraw:
      battle_module_scroll_draw(arg(0));
      return 0;
    case kSpinUpdate:
      battle_module_spin_update(arg(0));
      return 0;
    case kSpinDraw:
      battle_module_spin_draw(arg(0));
      return 0;
    case kTilesUpdate:
      battle_module_tiles_update(arg(0));
      return 0;
    case kTilesDraw:
      battle_module_tiles_draw(arg(0));
      return 0;
    case kDebrisUpdate:
      battle_module_debris_update(arg(0));
      return 0;
    case kDebrisDraw:
      battle_module_debris_draw(arg(0));
      return 0;
    case kDebrisDestroy:
      battle_module_debris_destroy(arg(0));
      return 0;
    case kBounds:
      return battle_module_hold_get_cell_bounds(arg(0), arg(1), arg(2), arg(3));
    case kQueueCells:
      battle_module_hold_queue_cells(arg(0), arg(1), sarg(2), sarg(3), sarg(4), arg(5));
      return 0;
    case kGeomOffsetX: {
      // ReadGeomOffset writes through addresses, so both locals must exist although x alone is
      // answered.
      s32 x = 0, y = 0;
      ReadGeomOffset(address_of(&x), address_of(&y));
      return static_cast<u32>(x);
    }
    case kGeomScreen:
      // Reads the GTE register directly, so a test can tell whether a draw left the screen
      // distance as it found it.
      return static_cast<u32>(gte::control(gte::H));
    case kLoadMatrix:
      // A matrix has two halves in the GTE, rotation and translation; cells queued after loading
      // one alone would land at a mix of two matrices.
      set_rotation(arg(0));
      qel_gte_SetTransMatrix(arg(0));
      return 0;
    case kBattleFrame:
      // Updates take the task block itself, while draws take the second node inside the same
      // block. All four updates run before the first draw.
      battle_module_hold_update(arg(0));
      battle_module_scroll_update(arg(1));
      battle_module_spin_update(arg(2));
      battle_module_debris_update(arg(3));
      battle_module_hold_draw(arg(0) + task::kDrawNodeOffset);
      battle_module_scroll_draw(arg(1) + task::kDrawNodeOffset);
      battle_module_spin_draw(arg(2) + task::kDrawNodeOffset);
      battle_module_debris_draw(arg(3) + task::kDrawNodeOffset);
      return 0;
    case kNothing:
      return 0;
    default:
      // Differs from the 0 of the routines without a result, so an unknown entry number can be
      // noticed.
      return 0xFFFFFFFF;
  }
}
