// The battle's two draw buffers, each a drawing and display environment with its ordering table.
#include "battle/battle.h"
#include "system/gpu.h"

extern "C" {

// The battle's double-buffered drawing: the other buffer becomes current, its table emptied.
void swap_buffers() {
  BattleArea& area = battle::area();
  const u32 first = battle::area_field(__builtin_offsetof(BattleArea, buffers));
  const u32 second = first + sizeof(FrameBuffer);
  area.current = area.current == first ? second : first;
  area.ot = area.current + battle::kOtOffset;
  ClearOTagR(area.ot, battle::kOtEntries);
}

}  // extern "C"
