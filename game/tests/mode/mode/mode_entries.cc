// The mode test module's entry: the mode kernel's routines and the text routines, one by one.
#include "dialogue/dialogue.h"
#include "mode/mode.h"
#include "mode_ids.h"
#include "runtime/types.h"
#include "system/system.h"

using namespace mode_test;

// Runs one routine of the mode kernel or the text code for the host and hands back its result as a
// word. The host passes an entry number from mode_ids.h and up to three argument words, and the
// switch makes a single call with them. Routines without a result answer 0, so the host reads
// their effects from console memory and the import trace.
extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32 a, u32 b, u32 c) {
  // The same bits read as signed, so a host argument of 0xFFFFFFFF arrives as -1.
  const s32 sa = static_cast<s32>(a);
  switch (entry) {
    case kHeapInit:
      heap_init();
      return 0;
    case kHeapAlloc:
      return heap_alloc(a, static_cast<s32>(b));
    case kHeapProtect:
      heap_protect_block(a);
      return 0;
    case kDispatch:
      mode_dispatch(sa);
      return 0;
    case kSelectNextMode:
      mode_select_next_mode(sa);
      return 0;
    case kLoadOverlayBlock:
      return mode_load_overlay_block(sa);
    case kSetArenaTask:
      mode_set_arena_task();
      return 0;
    case kInitGameData:
      mode_init_game_data();
      return 0;
    case kGearId:
      return mode_get_character_gear_id(a);
    case kRandomByte:
      return mode_get_random_byte_in_range(sa, static_cast<s32>(b));
    case kSyncPartyFiles:
      mode_sync_party_files();
      return 0;
    case kReloadPartyFiles:
      mode_reload_party_files(sa);
      return 0;
    case kUnpackPartyFiles:
      mode_unpack_party_files();
      return 0;
    case kReadMapAhead:
      return static_cast<u32>(mode_read_map_ahead(sa, static_cast<s32>(b)));
    case kStopMusic:
      mode_stop_music();
      return 0;
    case kRunKernelMenu:
      mode_run_kernel_menu();
      return 0;
    case kUnpackLzss:
      text_unpack_lzss(a, b);
      return 0;
    case kDecodeCodes:
      text_decode_codes(a, b, static_cast<s32>(c));
      return 0;
  }
  // Reached only by an unknown entry number. kReadMapAhead can return this value too, as -1, so it
  // doesn't by itself prove a bad entry.
  return 0xFFFFFFFF;
}
