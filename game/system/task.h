// The task lists: the main list of per-frame update routines and the draw list, each task a
// 28-byte record naming its routines by console code address.
#pragma once

#include "runtime/types.h"
#include "system/global_addresses.h"

namespace task {
constexpr u32 kMainList = game_globals::task_main_list;
constexpr u32 kDrawList = game_globals::task_draw_list;
constexpr u32 kMainCount = game_globals::task_main_count;               // s32
constexpr u32 kDrawCount = game_globals::task_draw_count;               // s32
constexpr u32 kActiveMainCount = game_globals::task_active_main_count;  // s32
constexpr u32 kNewTasksActive = game_globals::task_new_tasks_active;    // u8
constexpr u32 kNextSerial = game_globals::task_next_serial;             // u32
constexpr u32 kNextNode = game_globals::task_next_node;                 // Task pointer
constexpr u32 kUnreadCurrentNode =
    game_globals::task_unread_current_node;                           // Task pointer, written only
constexpr u32 kAllocMode = game_globals::task_alloc_mode;             // u8, heap placement
constexpr u32 kMainPauseTimer = game_globals::task_main_pause_timer;  // s32
constexpr u32 kCatchUpFrameCount = game_globals::task_catch_up_frame_count;  // s16

// Default routines, as console code addresses.
constexpr u32 kUnlinkMainNode = 0x8001CD94;
constexpr u32 kUnlinkDrawNode = 0x8001CB48;
constexpr u32 kDestroyMainTask = 0x8001CE44;
constexpr u32 kDestroyDrawTask = 0x8001CBE8;
constexpr u32 kObjectFollowerDestroy = 0x8001D19C;
constexpr u32 kBattleLinkUpdate = 0x800B5B3C;

constexpr u32 kSerialMask = 0x1FFFFFFF;
constexpr u32 kLinkKeep = 0x40000000;  // link.flag30: never destroyed by an owner cascade
constexpr u32 kLinkActive = 0x80000000;
constexpr u32 kDrawNodeOffset = 28;
}  // namespace task

struct Task {
  u32 owner;
  u32 data;
  u32 update;
  u32 destroy;
  u32 id;
  u32 link;
  u32 next;
};
static_assert(sizeof(Task) == 28);

extern "C" {
u32 task_alloc_main_task(u32 owner, u32 size);
u32 task_alloc_two_node_task(u32 size, u32 owner, u32 update, u32 draw, u32 destroy);
void task_link_main_node(u32 owner, u32 task);
void task_link_draw_node(u32 owner, u32 node);
void task_unlink_main_node(u32 task);
void task_unlink_draw_node(u32 node);
void task_destroy_main_task(u32 task);
void task_destroy_draw_task(u32 node);
void task_destroy_owned_by(u32 owner);
// The same for an owner whose block is gone: its serial is the one it had.
void task_destroy_owned_by_serial(u32 owner, u32 serial);
void task_destroy_all();
void task_clear_lists();
void task_run_main_list();
void task_run_draw_list();
void task_set_draw_callback(u32 task, u32 routine);
void task_set_destroy_callback(u32 task, u32 routine);
u32 task_find_owned_with_update(u32 owner, u32 routine);
u32 task_find_by_update();
}
