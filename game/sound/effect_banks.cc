// Effect banks: files the game keeps in its own memory, checked by their header and word sum
// and linked in place into the driver's list, in the order they were added; and the driver's
// error signal, which the first failure sounds with the built-in error banks.
#include "runtime/cells.h"
#include "runtime/imports.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "sound/sound.h"
#include "system/system.h"

namespace {

using namespace sound_driver;

constexpr u32 kMagic = 0x73646573;  // "seds"
constexpr u16 kVersion = 0x0101;
constexpr u32 kSound = 0;
// A bank is never larger than game memory; a size past it cannot sum to 0.
constexpr u32 kLargestBank = 0x200000;
constexpr u32 kMostListed = kLargestBank / sizeof(SoundBank);
constexpr u32 kNext = __builtin_offsetof(SoundBank, next);
constexpr u32 kErrorEffect = 1;

SoundBank& bank_at(u32 bank) { return folded<SoundBank>(bank); }
u16& flags() { return at<u16>(kFlags); }

void hold_tick() { DisableEvent(at<u32>(kTickEvent)); }
void release_tick() { EnableEvent(at<u32>(kTickEvent)); }

bool id_listed(u16 id) {
  u32 bank = at<u32>(kEffectBankList);
  for (u32 steps = 0; bank != 0 && steps < kMostListed; steps++) {
    if (bank_at(bank).id == id) return true;
    bank = bank_at(bank).next;
    qel_loop_poll();
  }
  return false;
}

// The link that ends the list: the head, or the last bank's `next`.
u32 tail_link() {
  u32 link = kEffectBankList;
  for (u32 steps = 0; steps < kMostListed; steps++) {
    const u32 bank = folded<u32>(link);
    if (bank == 0) break;
    link = bank + kNext;
    qel_loop_poll();
  }
  return link;
}

// The link that points at `bank`, or 0 when it is not listed.
u32 link_to(u32 bank) {
  u32 link = kEffectBankList;
  for (u32 steps = 0; steps < kMostListed; steps++) {
    const u32 current = folded<u32>(link);
    if (current == 0) return 0;
    if (current == bank) return link;
    link = current + kNext;
    qel_loop_poll();
  }
  return 0;
}

u32 word_sum(u32 bank, u32 size) {
  u32 sum = 0;
  for (u32 i = 0; i < (size + 3) / 4; i++) {
    sum += folded<u32>(bank + 4 * i);
    qel_loop_poll();
  }
  return sum;
}

// Interrupt delivery and critical sections never yield, so no upload could end a wait there.
bool may_wait() { return qel_critical() == 0 && !qel_in_interrupt(); }

}  // namespace

extern "C" {

u32 sound_check_file(u32 bank) {
  const SoundBank& b = bank_at(bank);
  if (b.magic != kMagic) return kErrorNotSeds;
  if (b.checked_size > kLargestBank || word_sum(bank, b.checked_size) != 0) return kErrorChecksum;
  if (b.version != kVersion) return kErrorVersion;
  return kSound;
}

void sound_add_effect_bank(u32 bank) {
  if ((flags() & kErrorsSilenced) == 0 && id_listed(bank_at(bank).id)) {
    sound_report_error(kErrorBankIdListed);
    return;
  }
  const u32 result = sound_check_file(bank);
  if (result != kSound) {
    sound_report_error(static_cast<s32>(result));
    return;
  }
  hold_tick();
  folded<u32>(tail_link()) = bank;
  bank_at(bank).next = 0;
  release_tick();
}

// A key of 0x8000 or more never matches an id.
u32 sound_find_effect_bank(u32 header) {
  const s32 key = header != 0 ? static_cast<s16>(bank_at(header).id) : 0;
  u32 bank = at<u32>(kEffectBankList);
  for (u32 steps = 0; bank != 0 && steps < kMostListed; steps++) {
    if (bank_at(bank).id == key) return bank;
    bank = bank_at(bank).next;
    qel_loop_poll();
  }
  return 0;
}

// A bank whose memory changed while it was listed is still unlinked; error 11 reports it.
void sound_remove_effect_bank(u32 bank) {
  const u32 link = bank != 0 ? link_to(bank) : 0;
  if (link == 0) {
    sound_report_error(kErrorBankNotListed);
    return;
  }
  sound_stop_bank_effects(bank);
  hold_tick();
  folded<u32>(link) = bank_at(bank).next;
  bank_at(bank).next = 0;
  if (sound_check_file(bank) != kSound) sound_report_error(kErrorBankChanged);
  release_tick();
}

// Every error sounds the same; the later steps' failures are silent behind the first signal.
void sound_report_error(s32 code) {
  if (flags() & (kErrorSignalled | kErrorsSilenced)) return;
  flags() |= kErrorSignalled;
  at<s16>(kUnreadLastError) = static_cast<s16>(code);
  sound_free_spu_memory(kReserveAddress);
  sound_load_wave_bank(kErrorWaveBank);
  sound_add_effect_bank(kErrorEffectBank);
  if (may_wait()) sound_sync_transfer(kSyncWait);
  const u32 id = bank_at(kErrorEffectBank).id;
  sound_play_effect(static_cast<s32>(id << 16 | kErrorEffect));
}

}  // extern "C"
