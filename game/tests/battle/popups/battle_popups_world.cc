// The popups test module's doubles: the console's output, the reveals and the sound transfer
// completion do nothing; the default two-node destroy unlinks both nodes and frees the block.
#include "runtime/memory.h"
#include "system/system.h"
#include "system/task.h"

extern "C" {
void battle_object_follower_destroy(u32 block) {
  task_unlink_draw_node(block + task::kDrawNodeOffset);
  task_unlink_main_node(block);
  heap_free(block);
}
void qel_spu_transfer_done() {}
void console_output_char(s32) {}
void console_set_external_block(u32) {}
void qel_reveal_kept(u32, u32, u32, u32, u32, u32, u32, u32, u32, u32) {}
void qel_reveal_dropped(u32, u32, u32, u32, u32, u32, u32, u32, u32) {}
void qel_reveal_dropped_quad(u32, u32, u32, u32, u32) {}
void qel_reveal_model(u32, u32, u32, u32, u32) {}
}
