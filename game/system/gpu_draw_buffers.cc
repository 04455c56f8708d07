// The battle's two draw buffers, each a drawing and display environment with its ordering table.
#include "system/gpu.h"

extern "C" {

// The battle's double-buffered drawing: the other buffer becomes current, its table emptied.
void swap_buffers() {
  using namespace gpu;
  const bool first = at<u32>(kBattleCurrentBuffer) == kBattleBuffer0;
  const u32 buffer = first ? kBattleBuffer1 : kBattleBuffer0;
  at<u32>(kBattleCurrentBuffer) = buffer;
  at<u32>(kBattleDrawingState) = buffer + kBattleBufferOt;
  ClearOTagR(buffer + kBattleBufferOt, kBattleOtLength);
}

}  // extern "C"
