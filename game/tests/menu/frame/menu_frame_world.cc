// The menu frame test module's doubles: the vertical blank (counted and logged, the next state
// of the pad script queued, the disc swapped when its frame comes, and a yield to the host
// when the test asks for one), the sound driver's pause and effects, the random byte, the soft
// reset, the card check and listing, and the disc number.
#include "menu_frame_world.h"

#include "menu/menu.h"
#include "menu_frame_entries.h"
#include "runtime/imports.h"
#include "runtime/memory.h"
#include "system/geometry.h"
#include "system/gpu.h"
#include "system/pad.h"
#include "tests/shared/module/call_log_append.h"

using namespace menu_frame_test;

namespace {

void log_call(u32 tag, u32 a = 0, u32 b = 0) {
  const u32 words[kLogWords] = {tag, a, b};
  append_call(kLog, kLogCapacity, words);
}

constexpr u32 kQueueWords = 6;
// Queue word k: held, pressed and repeated, each port 0 then port 1.
u16& queue_word(u32 k, u32 slot) {
  return at<u16>(pad::kQueueArrays + pad::kQueueArrayStride * k + 2 * (slot % pad::kQueueEntries));
}

void queue_next_script_state() {
  const u32 count = at<u32>(kPadScript), next = at<u32>(kPadScript + 4);
  if (next >= count || next >= kPadScriptCapacity) return;
  const u32 state = at<u32>(kPadScript + 8 + 4 * next);
  at<u32>(kPadScript + 4) = next + 1;
  menu_frame_test::queue_pad_state(static_cast<u16>(state), static_cast<u16>(state >> 16));
}

}  // namespace

void menu_frame_test::queue_pad_state(u16 pressed, u16 repeated) {
  u32& count = at<u32>(pad::kQueueCount);
  if (count > pad::kQueueEntries - 1) {
    at<s32>(pad::kQueueOverflowed) = 1;
    return;
  }
  count += 1;
  u32& write_index = at<u32>(pad::kQueueWriteIndex);
  for (u32 k = 0; k < kQueueWords; k++) queue_word(k, write_index) = 0;
  queue_word(2, write_index) = pressed;
  queue_word(4, write_index) = repeated;
  write_index += 1;
}

extern "C" {

s32 VSync(s32) {
  const u32 frame = at<u32>(kFrames) + 1;
  at<u32>(kFrames) = frame;
  // A question whose script ran out would wait for ever.
  if (at<u32>(kFrameLimit) != 0 && frame > at<u32>(kFrameLimit)) __builtin_trap();
  log_call(kTagVsync, frame);
  at<s32>(pad::kVblankCount) += 1;
  queue_next_script_state();
  if (at<u32>(kDiscArrives) != 0 && frame >= at<u32>(kDiscArrives)) {
    at<u16>(kDiscNumber) = at<u16>(kDiscArriving);
  }
  if (at<u32>(kFrameYields) != 0) qel_yield(1);
  return 0;
}

void VSyncCallback(u32) {}

void sound_silence_voices() { log_call(kTagSilence); }
void sound_restore_voices() { log_call(kTagRestore); }
void sound_play_effect_on_last_channels(s32 word) { log_call(kTagSound, static_cast<u32>(word)); }

u8 mode_get_random_byte_in_range(s32 low, s32 high) {
  log_call(kTagRandom, static_cast<u32>(low), static_cast<u32>(high));
  return 0;
}

void boot_check_soft_reset() { log_call(kTagSoftReset); }

void menu_card_check_port(s32 port) {
  log_call(kTagCheckPort, static_cast<u32>(port));
  const MenuState& s = menu::state();
  folded<s32>(s.card_state + menu::card::kPortStatus + 4 * static_cast<u32>(port)) =
      at<s32>(kCardStatusNext + 4 * static_cast<u32>(port));
}

s32 menu_card_list_directory(s32 port) {
  log_call(kTagListDirectory, static_cast<u32>(port));
  return at<s32>(kCardFiles + 4 * static_cast<u32>(port));
}

u16 cd_get_disc_number() { return at<u16>(kDiscNumber); }

}  // extern "C"

void menu_frame_test::set_up_display() {
  MenuState& s = menu::state();
  SetGeomOffset(160, 112);
  SetGeomScreen(512);
  SetDefDispEnv(address_of(&s.draw_buffers[0].disp), 224, 320, 224);
  SetDefDrawEnv(address_of(&s.draw_buffers[0].draw), 0, 320, 224);
  SetDefDispEnv(address_of(&s.draw_buffers[1].disp), 0, 320, 224);
  SetDefDrawEnv(address_of(&s.draw_buffers[1].draw), 224, 320, 224);
  for (MenuDisplayBuffer& b : s.draw_buffers) {
    b.draw.dtd = 1;
    b.draw.isbg = 0;
  }
  s.draw_buffer = address_of(&s.draw_buffers[1]);
  s.buffer_index = 0;
}
