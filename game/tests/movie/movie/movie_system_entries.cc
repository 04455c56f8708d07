// The system entries of the movie modules that carry the real CD library, heap and graphics
// library, numbered as the CD modules number theirs so that the CD suite's runner boots them.
#include "movie_ids.h"
#include "runtime/imports.h"
#include "system/cd.h"
#include "system/gpu.h"
#include "system/system.h"

using namespace movie_test;

namespace {

[[noreturn]] void not_here(u32 code) {
  qel_missing(code);
  __builtin_trap();
}

}  // namespace

u32 movie_test_system_entry(u32 entry, u32 a, u32 b, u32 c) {
  const s32 sa = static_cast<s32>(a);
  switch (entry) {
    case kCdInitEntry:
      return static_cast<u32>(CdInit());
    case kSelectDirectoryEntry:
      cd_select_directory(a, b);
      return 0;
    case kReadRawSectorsEntry:
      cd_read_raw_sectors(sa, b, static_cast<s32>(c));
      return 0;
    case kSyncReadsEntry:
      return static_cast<u32>(cd_sync_reads(sa));
    case kSetModeEntry:
      cd_set_mode(static_cast<u8>(a));
      return 0;
    case kHeapInitEntry:
      heap_init();
      return 0;
    case kGraphicsResetEntry:
      ResetGraph(sa);
      return 0;
    case kDrawSyncEntry:
      return static_cast<u32>(_sync());
  }
  not_here(0xE0);
}
