// The battle menu and action list test module's entries, each from the argument block.
#include "battle/ai/ai.h"
#include "battle/battle.h"
#include "battle/turn/turn.h"
#include "battle_menu_ids.h"
#include "runtime/memory.h"

using namespace battle_menu_test;

namespace {
// Reads word i of the block, which holds eight, so i runs from 0 to 7. A word the caller did not
// write still holds what an earlier call put there.
u32 arg(u32 i) { return at<u32>(kArgs + 4 * i); }
u8 barg(u32 i) { return static_cast<u8>(arg(i)); }
s32 sarg(u32 i) { return static_cast<s32>(arg(i)); }
}  // namespace

// The host picks the entry by number, and its arguments come through kArgs, so the three unnamed
// parameters go unused.
extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32, u32, u32) {
  switch (entry) {
    case kPlay:
      battle_action_list_play(barg(0));
      return 0;
    case kExecute:
      battle_action_list_execute(barg(0));
      return 0;
    case kCommit:
      battle_commit_action(barg(0), static_cast<u16>(arg(1)), static_cast<u16>(arg(2)));
      return 0;
    case kOpen:
      battle_menu_open_turn(sarg(0), sarg(1), sarg(2), sarg(3));
      return 0;
    case kUpdate:
      battle_menu_update(arg(0));
      return 0;
    case kCancel:
      battle_cancel_turn();
      return 0;
    case kCloseQueue:
      battle_close_actor_event_queue(barg(0));
      return 0;
    case kLeaveMemberMenu:
      battle_leave_member_menu(barg(0));
      return 0;
    case kMarkDone:
      battle_menu_mark_sprite_done();
      return 0;
    case kSetState:
      battle_menu_set_state(sarg(0));
      return 0;
    case kClose:
      battle_menu_close();
      return 0;
    case kFrames:
      // The bound is read from the block again on each pass, so the frames must leave word 0
      // alone; zero runs none.
      for (u32 k = 0; k < arg(0); ++k) battle_run_frame();
      return 0;
  }
  // An unknown entry number answers all ones, distinct from the 0 of the handled ones.
  return 0xFFFFFFFF;
}
