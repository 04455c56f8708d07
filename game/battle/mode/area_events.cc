// The area events the battle menu hands over: the control events and a gear's events, one a call.
#include "battle/battle.h"
#include "battle/hud/hud.h"
#include "battle/mode/event_script.h"
#include "battle/objects/object_life.h"
#include "battle/resolve/resolve.h"
#include "battle/turn/turn.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"

namespace {

using namespace battle;

constexpr u8 kFirstControl = 243, kHideMessage = 248, kLeave = 249, kShowMessage = 250;
constexpr u8 kWaitFrames = 247;

bool is_control(u8 type) { return type >= kFirstControl && type != kLeave && type <= kShowMessage; }

// The event the index names, none once it runs past the list.
BattleEvent* current_event() {
  const s32 index = at<s32>(kAreaEventIndex);
  if (index < 0 || index >= static_cast<s32>(kEventCount)) return nullptr;
  return &event(static_cast<u32>(index));
}

}  // namespace

extern "C" {

void battle_area_event_run_control(u32, u32 type) {
  const BattleEvent* e = current_event();
  if (e == nullptr) return;
  switch (type) {
    case kWaitFrames:
      for (u32 n = e->parameter; n > 0; --n) {
        battle_run_frame();
        qel_loop_poll();
      }
      return;
    case kShowMessage:
      battle_show_message_window(e->parameter);
      return;
    case kHideMessage:
      battle_hide_message_window(e->parameter);
      return;
    default:  // the camera moves and the rest end at once
      return;
  }
}

// A gear plays an action code as its object script and waits for it in state 8; the end event
// (or none left) ends the action.
void battle_area_event_step_gear() {
  const BattleEvent* e = current_event();
  if (e == nullptr || e->type == kEndEvent || e->type == kNoEvent) {
    battle_menu_set_state(kMenuEnd);
    return;
  }
  const u8 type = e->type;
  const u32 actor = e->actor % kSlotCount;
  if (type < kFirstControl) {
    battle_start_object_script_on_own_stack(actor, e->targetMask, type);
    battle_menu_set_state(kMenuGearScript);
  } else if (is_control(type)) {
    battle_area_event_run_control(area().sprites[actor], type);
  }
  at<s32>(kAreaEventIndex) += 1;
}

}  // extern "C"
