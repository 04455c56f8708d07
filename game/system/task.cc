// The task lists. Every walk polls and calls routines through the dispatcher, so each may
// suspend; the walks keep their place in `task_next_node` and their locals.
#include "system/task.h"

#include "dispatch/dispatchers.h"
#include "runtime/imports.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/system.h"

namespace {

using namespace task;

Task& node(u32 address) { return folded<Task>(address); }
u32& main_list() { return at<u32>(kMainList); }
u32& draw_list() { return at<u32>(kDrawList); }
u32& next_node() { return at<u32>(kNextNode); }

// A null owner reads the console word at 0x80000010 through the fold.
u32 owner_serial(u32 owner) { return folded<u32>(owner + 16) & kSerialMask; }

void call_with_task(u32 routine, u32 address) { qel_icall_void_i32_6a4c9609(routine, address); }

void take_serial(Task& t) {
  u32& serial = at<u32>(kNextSerial);
  t.id = (serial & kSerialMask) | (t.id & ~kSerialMask);
  serial += 1;
}

// Takes `address` off the list at `head`, whose predecessor is `previous` (0 at the head).
void splice_out(u32 head, u32 previous, u32 address) {
  const u32 after = node(address).next;
  if (previous) {
    node(previous).next = after;
  } else {
    at<u32>(head) = after;
  }
  if (next_node() == address) next_node() = after;
}

// Unlinks `address` from the list at `head`; true when it was there.
bool unlink(u32 head, u32 address) {
  u32 previous = 0;
  for (u32 current = at<u32>(head); current; current = node(current).next) {
    if (current == address) {
      splice_out(head, previous, address);
      return true;
    }
    previous = current;
    qel_loop_poll();
  }
  return false;
}

bool owned_by(const Task& t, u32 owner, u32 serial) {
  return t.owner == owner && (t.link & kLinkKeep) == 0 && ((t.link ^ serial) & kSerialMask) == 0;
}

void destroy_owned_in(u32 head, u32 owner, u32 serial) {
  u32 previous = 0;
  u32 current = at<u32>(head);
  while (current) {
    Task& t = node(current);
    if (owned_by(t, owner, serial)) {
      splice_out(head, previous, current);
      if (t.destroy) call_with_task(t.destroy, current);
    } else {
      previous = current;
    }
    current = t.next;
    qel_loop_poll();
  }
}

void run_list(u32 head) {
  next_node() = at<u32>(head);
  while (const u32 current = next_node()) {
    Task& t = node(current);
    at<u32>(kUnreadCurrentNode) = current;
    next_node() = t.next;
    if (t.update) call_with_task(t.update, current);
    qel_loop_poll();
  }
}

// A destroy routine that leaves its task at the head would spin here for ever: stop instead,
// naming the routine.
void destroy_every(u32 head) {
  while (const u32 current = at<u32>(head)) {
    Task& t = node(current);
    const u32 routine = t.destroy;
    const u32 id = t.id;
    call_with_task(routine, current);
    qel_loop_poll();
    if (at<u32>(head) == current && node(current).id == id) {
      qel_bad_call(routine, 11u);
      __builtin_trap();
    }
  }
}

}  // namespace

extern "C" {

u32 task_alloc_main_task(u32 owner, u32 size) {
  const u32 address = heap_alloc(size + sizeof(Task), at<u8>(kAllocMode));
  // Only under quiet heap failures: a null task is never linked.
  if (address == 0) return 0;
  task_link_main_node(owner, address);
  Task& t = node(address);
  t.destroy = kDestroyMainTask;
  t.data = 0;
  return address;
}

u32 task_alloc_two_node_task(u32 size, u32 owner, u32 update, u32 draw, u32 destroy) {
  const u32 address = heap_alloc(size, at<u8>(kAllocMode));
  if (address == 0) return 0;
  const u32 draw_address = address + kDrawNodeOffset;
  task_link_main_node(owner, address);
  task_link_draw_node(address, draw_address);
  Task& main_node = node(address);
  Task& draw_node = node(draw_address);
  main_node.update = update;
  draw_node.update = draw;
  main_node.destroy = destroy ? destroy : kObjectFollowerDestroy;
  main_node.data = address;
  draw_node.data = address;
  return address;
}

void task_link_main_node(u32 owner, u32 address) {
  Task& t = node(address);
  t.owner = owner;
  const u32 serial = owner_serial(owner);
  t.destroy = kUnlinkMainNode;
  t.update = 0;
  t.next = main_list();
  main_list() = address;
  t.link = serial;
  take_serial(t);
  if (at<u8>(kNewTasksActive)) {
    at<s32>(kActiveMainCount) += 1;
    t.link |= kLinkActive;
  } else {
    t.link &= ~kLinkActive;
  }
  at<s32>(kMainCount) += 1;
}

void task_link_draw_node(u32 owner, u32 address) {
  Task& n = node(address);
  n.owner = owner;
  n.next = draw_list();
  draw_list() = address;
  take_serial(n);
  n.link = owner_serial(owner);
  n.update = 0;
  n.destroy = kUnlinkDrawNode;
  at<s32>(kDrawCount) += 1;
}

// The counts go down whether or not the task was found: an owner cascade takes tasks off the
// list first and leaves the counting to this unlink.
void task_unlink_main_node(u32 address) {
  unlink(kMainList, address);
  if (node(address).link & kLinkActive) at<s32>(kActiveMainCount) -= 1;
  at<s32>(kMainCount) -= 1;
}

void task_unlink_draw_node(u32 address) {
  if (unlink(kDrawList, address)) at<s32>(kDrawCount) -= 1;
}

void task_destroy_main_task(u32 address) {
  task_unlink_main_node(address);
  heap_free(address);
}

void task_destroy_draw_task(u32 address) {
  task_unlink_draw_node(address);
  heap_free(address);
}

void task_destroy_owned_by(u32 owner) { task_destroy_owned_by_serial(owner, owner_serial(owner)); }

void task_destroy_owned_by_serial(u32 owner, u32 serial) {
  destroy_owned_in(kDrawList, owner, serial);
  destroy_owned_in(kMainList, owner, serial);
}

void task_destroy_all() {
  destroy_every(kMainList);
  destroy_every(kDrawList);
}

void task_clear_lists() {
  main_list() = 0;
  draw_list() = 0;
  at<s32>(kMainCount) = 0;
  at<s32>(kDrawCount) = 0;
  at<s32>(kMainPauseTimer) = 0;
}

void task_run_main_list() {
  s32& pause = at<s32>(kMainPauseTimer);
  if (pause != 0) {
    pause -= 1;
    if (pause == 0) at<s16>(kCatchUpFrameCount) = 0;
    return;
  }
  run_list(kMainList);
}

void task_run_draw_list() { run_list(kDrawList); }

void task_set_draw_callback(u32 address, u32 routine) { node(address).update = routine; }
void task_set_destroy_callback(u32 address, u32 routine) { node(address).destroy = routine; }

u32 task_find_owned_with_update(u32 owner, u32 routine) {
  for (u32 current = main_list(); current; current = node(current).next) {
    const Task& t = node(current);
    if (t.owner == owner && (t.link & kSerialMask) == owner_serial(owner) && t.update == routine) {
      return current;
    }
    qel_loop_poll();
  }
  return 0;
}

u32 task_find_by_update() {
  for (u32 current = main_list(); current; current = node(current).next) {
    if (node(current).update == kBattleLinkUpdate) return current;
    qel_loop_poll();
  }
  return 0;
}

}  // extern "C"
