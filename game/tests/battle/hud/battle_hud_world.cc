// The battle HUD test modules' doubles: the battle heap handing out pre-filled blocks, the frame
// wait logging which windows are shown and growing with its key script, the text lookup and
// renderer and the GPU queue.
#include "battle/battle.h"
#include "battle/hud/hud.h"
#include "battle_hud_ids.h"
#include "hooks/hooks.h"
#include "runtime/memory.h"
#include "system/gpu.h"
#include "system/system.h"
#include "tests/shared/module/call_log_append.h"

using namespace battle_hud_test;

namespace {

void log(u32 tag, u32 a = 0, u32 b = 0, u32 c = 0, u32 d = 0, u32 e = 0, u32 f = 0, u32 g = 0) {
  append_call(kLog, kLogCapacity, {tag, a, b, c, d, e, f, g});
}

// Bit s is set when slot s's byte is nonzero, so slots 0 and 2 give 5 and one log word holds a
// whole flag array.
u32 window_bits(u32 offset) {
  u32 bits = 0;
  for (u32 s = 0; s < battle::hud::kWindowSlots; ++s) {
    if (at<u8>(kUiBlock + offset + s) != 0) bits |= 1u << s;
  }
  return bits;
}

}  // namespace

extern "C" {

u32 battle_heap_alloc(u32 size, s32 mode) {
  u32& next = at<u32>(kHeapNext);
  u32 address = 0;
  // Testing the size first keeps the subtraction from wrapping. A request that does not fit leaves
  // the heap position alone, is still logged, and returns 0.
  if (size <= kHeapAreaBytes && next <= kHeapAreaBytes - size) {
    address = kHeapArea + next;
    for (u32 i = 0; i < size; ++i) at<u8>(address + i) = kHeapFill;
    // The next block starts on a word boundary: a size of 5 moves the position by 8.
    next += (size + 3) & ~3u;
  }
  log(kTagAlloc, size, static_cast<u32>(mode), address);
  return address;
}

void heap_free(u32 block) { log(kTagFree, block); }

void battle_wait_frame() {
  log(kTagWaitFrame, window_bits(__builtin_offsetof(BattleUi, window_shown)),
      window_bits(__builtin_offsetof(BattleUi, window_growing)),
      at<u8>(battle::hud::kMessageEntries + sizeof(BattleMessage) * 7 + 93),
      at<u8>(kTurnStateBlock + 731));
  const u32 count = at<u32>(kKeyScript);
  u32& next = at<u32>(kKeyScript + 4);
  u8 key = 8;
  // The script position moves on just when a key is read; once the keys run out, each further wait
  // presses 8.
  if (next < count && next < kKeyScriptCapacity) key = at<u8>(kKeyScriptKeys + next++);
  battle::pressed_key() = key;
}

u32 text_get_resource_entry(u32 table, u32 n) {
  log(kTagText, table, n);
  return kTextBase + n;
}

s32 window_render_text_line(u32 text, u32 image, s16 width, u32 plane) {
  log(kTagRender, text, image, static_cast<u32>(width), plane);
  // Unsigned subtraction turns a text below the base into a huge number, so one comparison checks
  // both ends of the range.
  if (text - kBattleMessageBase < kBattleMessageWidthCount) {
    return at<u8>(kBattleMessageWidths + (text - kBattleMessageBase));
  }
  return static_cast<s32>(at<u32>(kRenderWidth));
}

void _addque2(u32 worker, u32 argument, u32 size, u32 parameter) {
  // The argument's first two words are copied into the log now, so later changes to them do not
  // alter the entry.
  log(kTagQueue, worker, argument, size, parameter, at<u32>(argument), at<u32>(argument + 4));
}

}  // extern "C"
