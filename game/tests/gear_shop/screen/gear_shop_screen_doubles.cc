// The gear shop screen module's doubles of the neighbours the frame reaches: the pad queue
// played from the test's list of states (a marked pair is a frame that finds it empty), the
// controller absent for the test's count of polls, the sound driver's calls, the soft reset and
// the vertical blank logged (the vertical blank with the frame's code and the answer marks),
// random bytes from the test's list, and the gear model as one flat quad at the middle of the
// big table it is given.
#include "gear_shop_screen_entries.h"
#include "menu/menu.h"
#include "menu/screens/shop.h"
#include "runtime/memory.h"
#include "system/gpu.h"
#include "system/pad.h"

using namespace gear_shop_screen_test;

namespace {

constexpr u16 kEmptyFrame = 0xFFFF;

void log_event(u32 tag, u32 value) {
  const u32 n = at<u32>(kLog);
  if (n < kLogCapacity) {
    at<u32>(kLog + 4 + 8 * n) = tag;
    at<u32>(kLog + 8 + 8 * n) = value;
  }
  at<u32>(kLog) = n + 1;
}

}  // namespace

extern "C" {

u32 pad_dequeue_state() {
  const u32 count = at<u32>(kPadQueue), next = at<u32>(kPadQueue + 4);
  if (next >= count || next >= kPadCapacity) return 0;
  at<u32>(kPadQueue + 4) = next + 1;
  const u16 repeated = at<u16>(kPadStates + 4 * next), pressed = at<u16>(kPadStates + 4 * next + 2);
  if (repeated == kEmptyFrame && pressed == kEmptyFrame) return 0;
  at<u16>(pad::kPort0Repeated) = repeated;
  at<u16>(pad::kPort0Pressed) = pressed;
  return 1;
}

void pad_clear_queue() {
  at<u32>(kPadQueue + 4) = at<u32>(kPadQueue);
  at<s32>(pad::kQueueOverflowed) = 0;
  log_event(kTagClearQueue, 0);
}

s32 pad_get_controller_kind(u32) {
  const u32 absent = at<u32>(kPadAbsentPolls);
  if (absent == 0) return 0x41;
  at<u32>(kPadAbsentPolls) = absent - 1;
  at<s32>(pad::kVblankCount) += 1;  // the interrupt goes on counting meanwhile
  return 0;
}

void sound_silence_voices() { log_event(kTagSilence, 0); }
void sound_restore_voices() { log_event(kTagRestore, 0); }
void sound_play_effect_on_last_channels(s32 effect) {
  log_event(kTagSound, static_cast<u32>(effect) & 0xFFFF);
}
void boot_check_soft_reset() { log_event(kTagSoftReset, 0); }

u8 mode_get_random_byte_in_range(s32, s32 high) {
  const u32 count = at<u32>(kRandoms), next = at<u32>(kRandoms + 4);
  if (next >= count || next >= kRandomCapacity) return static_cast<u8>(high);
  at<u32>(kRandoms + 4) = next + 1;
  return at<u8>(kRandomBytes + next);
}

s32 VSync(s32) {
  const MenuState& s = menu::state();
  log_event(kTagVsync, s.input_event);
  if (s.marker_block != 0 && menu::flags().markers_shown != 0) {
    const MenuMarkers& m = folded<MenuMarkers>(s.marker_block);
    log_event(kTagFrameMarks, static_cast<u32>(m.marker_shown[2] | m.marker_shown[3] << 1));
  }
  if (s.flag_block != 0 && menu::flags().portraits_shown != 0 && s.shop_details != 0) {
    log_event(kTagPortraits, menu::screens::shop_details().portrait_count);
  }
  return 0;
}

void gear_model_step_and_draw(u32, u32, u32 ordering_table, u32 buffer_index, s32) {
  log_event(kTagModel, buffer_index);
  const u32 quad = kModelQuads + sizeof(POLY_F4) * (buffer_index & 1);
  AddPrim(ordering_table + 4 * kModelEntry, quad);
}

// The model's files, load and release, as the member switch reaches them.
void gear_shop_model_read_files(s32 gear) { log_event(kTagReadFiles, static_cast<u32>(gear)); }
void gear_shop_model_load_gear(s32 gear) { log_event(kTagLoadGear, static_cast<u32>(gear)); }
void gear_model_free_actor(s32 slot) { log_event(kTagFreeActor, static_cast<u32>(slot)); }

// The item shop's portrait reveal links beside the gear shop's; no test here runs it.
void item_shop_run_frame() {}

}  // extern "C"
