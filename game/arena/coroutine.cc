// The arena coroutine: the arena task runs on the runtime's second fiber and these two routines
// are the only places where control passes between the fibers. `qel_task_fiber` is set right
// after each switch returns, before any other call, because the runtime saves a waiting fiber's
// frames into the unwind area that byte selects.
#include "arena/arena.h"
#include "runtime/cells.h"
#include "runtime/imports.h"
#include "runtime/memory.h"

using namespace arena;

extern "C" {

void arena_task_resume(u32 thread) {
  // The resuming routine's frame word that the original's switch saved its stack through;
  // nothing reads it, the address is kept as the original kept it.
  volatile u32 frame[4];
  frame[3] = 0;
  at<u32>(kCallerStack) = address_of(const_cast<u32*>(&frame[3]));
  at<u32>(kCurrentTask) = thread;
  u32 stack = 0;
  // The one test of whether a task is new: a record the second fiber does not hold starts
  // afresh, abandoning whatever task the fiber held.
  if (qel_arena_task() != thread) {
    qel_arena_task() = thread;
    stack = kTaskFreshStack;
  }
  qel_task_switch(1, stack);
  qel_current_task() = 0;
}

void arena_task_yield() {
  qel_task_switch(0, 0);
  qel_current_task() = 1;
}

}  // extern "C"
