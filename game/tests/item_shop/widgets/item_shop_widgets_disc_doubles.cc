// The item shop widget module's disc doubles: the test's data archive served as file 2.
#include "item_shop_widgets_entries.h"
#include "runtime/memory.h"
#include "system/clib.h"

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

}  // extern "C"
