// The graphics-library test module's stand-ins: the dispatch of the library's indirect calls,
// and logging doubles for the subsystems it reaches (text unpacking, panorama drawing, modes).
#include "dialogue/dialogue.h"
#include "dispatch/dispatchers.h"
#include "gpulib_ids.h"
#include "hooks/reveals.h"
#include "mode/mode.h"
#include "runtime/imports.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "system/console.h"
#include "system/gpu.h"
#include "system/system.h"

using namespace gpulib_test;

namespace {

void log(u32 word) {
  const u32 n = at<u32>(kLogCount);
  if (n < kLogCapacity) at<u32>(kLog + 4 * n) = word;
  at<u32>(kLogCount) = n + 1;
}

[[noreturn]] void unmapped(u32 address, u32 number) {
  qel_bad_call(address, number);
  __builtin_trap();
}

}  // namespace

extern "C" {

void boot_sequence() { qel_missing(0xB007); }

void mode_dispatch(s32 code) {
  log(kTagModeDispatch);
  log(static_cast<u32>(code));
  qel_missing(0x30DE);
  __builtin_trap();
}

void qel_spu_transfer_done() {}

// The synthetic "packed" data is a byte count followed by the bytes themselves; a count of
// 0xFFFFFFFF plays a failed allocation.
u32 text_unpack_lzss_alloc(u32 packed, s32 policy) {
  const u32 size = folded<u32>(packed);
  const u32 block = size == 0xFFFFFFFF ? 0 : heap_alloc(size, policy);
  for (u32 i = 0; block != 0 && i < size; i++) folded<u8>(block + i) = folded<u8>(packed + 4 + i);
  log(kTagUnpack);
  log(packed);
  log(static_cast<u32>(policy));
  log(block);
  return block;
}

// Links a marker into the entry, as the drawer links its primitives.
void qel_original_gpu_draw_panorama(u32 panorama, u32 a, u32 b, u32 view, u32 entry, s32 buffer) {
  const u32 words[] = {panorama, a, b, view, entry, static_cast<u32>(buffer)};
  log(kTagPanorama);
  for (u32 w : words) log(w);
  folded<u32>(entry) = 0x00ABCDEF;
}

void qel_reveal_backdrop_fills(u32 entry, u32 tag, u32 width) {
  log(kTagReveal);
  log(entry);
  log(tag);
  log(width);
}

void qel_icall_void__aa9e61f5(u32 address) {
  if (address == gpu::kExeque) {
    _exeque();
    return;
  }
  if (address >= kRecordingCallback && address < kRecordingCallback + 0x100) {
    log(kTagCallback);
    log(address);
    return;
  }
  unmapped(address, 9u);
}

void qel_icall_void_i32_67cb7ab2(u32 address, u32 a) {
  if (address == console::kDrawCharAddress) {
    console_draw_char(static_cast<s8>(a));
    return;
  }
  if (address == kRecordingOutput) {
    log(kTagOutput | (a & 0xFF));
    return;
  }
  unmapped(address, 10u);
}

void qel_icall_i32__6bba4b70(u32 address) { unmapped(address, 0u); }

}  // extern "C"
