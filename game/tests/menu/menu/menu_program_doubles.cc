// The double in place of the routine that the game program reaches from its boot through the
// kernel menu into the menu mode: the member change screen's main, which marks its arrival,
// takes a block from the top of the heap and frees it, waits frame after frame until the host
// lets it go, then frees MenuState and the resource file as a screen does.
#include "menu/menu.h"
#include "menu_program_ids.h"
#include "runtime/memory.h"
#include "system/gpu.h"
#include "system/system.h"

using namespace menu_program_test;

extern "C" {

void member_change_main() {
  at<u32>(kScreenArrivals) += 1;
  const u32 probe = heap_alloc(kProbeBytes, heap::kFromTop);
  at<u32>(kProbeBlock) = probe;
  heap_free(probe);
  while (at<u32>(kRelease) == 0) VSync(0);
  heap_free(at<u32>(menu::kStateCurrent));
  heap_free(at<u32>(menu::kStateResourceFile));
  at<u32>(kScreenLeft) = 1;
}

}  // extern "C"
