// The item shop widget module's doubles: the disc calls that serve the test's data archive as
// file 2, and the shop's frame, which logs the portraits it finds and flips the half.
#include "menu/menu.h"
#include "menu/screens/shop.h"
#include "runtime/memory.h"
#include "system/clib.h"
#include "item_shop_widgets_entries.h"

using namespace item_shop_widgets_test;

extern "C" {

s32 cd_get_aligned_file_size(s32 file) {
  return file == 2 ? static_cast<s32>((at<u32>(kArchiveSize) + 3) & ~3u) : 0;
}

void cd_read_file(s32 file, u32 destination, s32, s32) {
  const u32 size = at<u32>(kArchiveSize);
  if (file != 2 || destination == 0 || size > kArchiveCapacity) return;
  libc_memmove(destination, kArchive, static_cast<s32>(size));
  at<u32>(kCdReads) += 1;
}

s32 cd_sync_reads(s32) {
  at<u32>(kCdSyncs) += 1;
  return 0;
}

void item_shop_run_frame() {
  const u32 n = at<u32>(kFrames);
  at<u32>(kFrames) = n + 1;
  if (n < kFrameLogCapacity) {
    const menu::screens::ShopDetails& d = menu::screens::shop_details();
    at<u8>(kFrameLog + 2 * n) = d.portrait_count;
    at<u8>(kFrameLog + 2 * n + 1) = d.portrait_buffer;
  }
  MenuState& s = menu::state();
  s.buffer_index = 1 - s.buffer_index;
}

}  // extern "C"
