// The world-map objects test module's doubles of what other subsystems build: the culled-face
// reveals, the sound transfers and the console's output do nothing; the model replay counts its
// calls and keeps the last one's arguments.
#include "runtime/memory.h"
#include "worldmap_objects_ids.h"

using namespace worldmap_objects_test;

extern "C" {
void qel_reveal_kept(u32, u32, u32, u32, u32, u32, u32, u32, u32, u32) {}
void qel_reveal_dropped(u32, u32, u32, u32, u32, u32, u32, u32, u32) {}
void qel_reveal_dropped_quad(u32, u32, u32, u32, u32) {}
void qel_reveal_model(u32 model, u32 packets, u32 ot, u32 mode, u32) {
  at<u32>(kRevealCount) += 1;
  at<u32>(kRevealLast) = model;
  at<u32>(kRevealLast + 4) = packets;
  at<u32>(kRevealLast + 8) = ot;
  at<u32>(kRevealLast + 12) = mode;
}
void qel_spu_transfer_done() {}
void console_output_char(s32) {}
void console_set_external_block(u32) {}
}
