// The gear shop screen module's doubles of the neighbours the frame reaches: the pad queue
// played from the test's list of states (a marked pair is a frame that finds it empty), the
// controller absent for the test's count of polls, the sound driver's calls, the soft reset and
// the vertical blank logged (the vertical blank with the frame's code and the answer marks,
// and stopping the module past the test's cap of frames), random bytes from the test's list,
// the disc's directories with the data archive as file 2 and the model directory's files from
// the test's list, and the gear model as one flat quad at the middle of the big table it is
// given, its actor the one the test laid out; the gear part and accessory names from the
// test's table.
#include "gear_model/gear_model.h"
#include "gear_shop_screen_entries.h"
#include "menu/menu.h"
#include "menu/screens/shop.h"
#include "runtime/memory.h"
#include "system/clib.h"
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

constexpr u32 kModelGroup = 4;
u32 selected_group = 0;

// The model directory's file, or none.
bool model_file(s32 file, u32& size, u32& data) {
  const u32 n = at<u32>(kModelDisc);
  for (u32 k = 0; k < n && k < kModelDiscCapacity; k++) {
    if (at<u32>(kModelDisc + 4 + 12 * k) != static_cast<u32>(file)) continue;
    size = at<u32>(kModelDisc + 8 + 12 * k);
    data = at<u32>(kModelDisc + 12 + 12 * k);
    return data >= kModelDiscData && size <= kModelDiscDataCapacity &&
           data + size <= kModelDiscData + kModelDiscDataCapacity;
  }
  return false;
}

}  // namespace

extern "C" {

void cd_select_directory(u32 group, u32 sub) {
  selected_group = group;
  log_event(kTagDirectory, group << 8 | sub);
}

s32 cd_get_aligned_file_size(s32 file) {
  u32 size = 0, data = 0;
  if (selected_group == kModelGroup) {
    return model_file(file, size, data) ? static_cast<s32>((size + 3) & ~3u) : 0;
  }
  return file == 2 ? static_cast<s32>((at<u32>(item_shop_widgets_test::kArchiveSize) + 3) & ~3u)
                   : 0;
}

void cd_read_file(s32 file, u32 destination, s32, s32) {
  log_event(kTagCdRead, static_cast<u32>(file));
  if (destination == 0) return;
  u32 size = 0, data = 0;
  if (selected_group == kModelGroup) {
    if (model_file(file, size, data)) libc_memmove(destination, data, static_cast<s32>(size));
    return;
  }
  size = at<u32>(item_shop_widgets_test::kArchiveSize);
  if (file != 2 || size > item_shop_widgets_test::kArchiveCapacity) return;
  libc_memmove(destination, item_shop_widgets_test::kArchive, static_cast<s32>(size));
  at<u32>(item_shop_widgets_test::kCdReads) += 1;
}

s32 cd_sync_reads(s32) {
  log_event(kTagCdSync, 0);
  at<u32>(item_shop_widgets_test::kCdSyncs) += 1;
  return 0;
}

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
  const u32 cap = at<u32>(kFrameCap);
  at<u32>(kFrameCap + 4) += 1;
  if (cap != 0 && at<u32>(kFrameCap + 4) > cap) __builtin_trap();
  const MenuState& s = menu::state();
  log_event(kTagVsync, s.input_event);
  if (s.marker_block != 0 && menu::flags().markers_shown != 0) {
    const MenuMarkers& m = folded<MenuMarkers>(s.marker_block);
    log_event(kTagFrameMarks, static_cast<u32>(m.marker_shown[2] | m.marker_shown[3] << 1));
  }
  if (s.flag_block != 0 && menu::flags().portraits_shown != 0 && s.shop_details != 0) {
    const menu::screens::ShopDetails& d = menu::screens::shop_details();
    log_event(kTagPortraits, d.portrait_count);
    u32 changes = 0;
    for (u32 p = 0; p < 2; p++) {
      const u32 b = d.attack_buffers[p] & 1, e = d.defense_buffers[p] & 1;
      const bool attack_lower = d.attack_counts[p] != 0 && d.attack_digits[p][0][b].r0 < 128;
      const bool defense_lower = d.defense_counts[p] != 0 && d.defense_digits[p][0][e].r0 < 128;
      const u32 attack = d.attack_counts[p] | (attack_lower ? 0x80 : 0);
      const u32 defense = d.defense_counts[p] | (defense_lower ? 0x80 : 0);
      changes |= (attack | defense << 8) << (16 * p);
    }
    log_event(kTagChanges, changes);
  }
  return 0;
}

void gear_model_step_and_draw(u32, u32, u32 ordering_table, u32 buffer_index, s32) {
  log_event(kTagModel, buffer_index);
  const u32 quad = kModelQuads + sizeof(POLY_F4) * (buffer_index & 1);
  AddPrim(ordering_table + 4 * kModelEntry, quad);
}

void gear_model_create_actor(s32 slot, u32 script, u32 model, s16 image_x, s16 image_y,
                             s16 palette_y, u32 start) {
  log_event(kTagCreateActor, static_cast<u32>(slot));
  const u32 args[] = {static_cast<u32>(slot),
                      script,
                      model,
                      static_cast<u32>(image_x),
                      static_cast<u32>(image_y),
                      static_cast<u32>(palette_y),
                      start};
  for (u32 k = 0; k < 7; k++) at<u32>(kCreateArgs + 4 * k) = args[k];
  if (slot >= 0 && slot < 10) {
    at<u32>(gear_model::kActors + 4 * static_cast<u32>(slot)) = at<u32>(kActorGiven);
  }
}
void gear_model_select_and_call_entry(s32, s32, s32 entry) {
  log_event(kTagCallEntry, static_cast<u32>(entry));
}
void gear_model_free_actor(s32 slot) { log_event(kTagFreeActor, static_cast<u32>(slot)); }

u32 text_get_gear_part_name(u32 n) { return kNames + (n & 0xFF); }
u32 text_get_gear_accessory_name(u32 n) { return kNames + (n & 0xFF); }

// The item shop's portrait reveal links beside the gear shop's; no test here runs it.
void item_shop_run_frame() {}

}  // extern "C"
