// The battle's own wave bank (file 5 of the battle directory, at most one battle bank in sound
// memory at a time) and its sounds: the bank number of an effect a battle object plays, and the
// system, menu and results sounds of the shared bank.
#include "battle/battle.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "sound/sound.h"
#include "sprite/sprite.h"
#include "system/system.h"

namespace {

using namespace battle;

constexpr s32 kWaveBankFile = 5;
constexpr u32 kWaveBankId = 32;  // the bank's identifier in its file
constexpr u32 kUnknownKind = 3;

enum BankKind : u8 { kShared = 0, kOwn = 1, kPartner = 2, kEventScript = 3 };

u32 bank_of_record(u32 record) {
  return static_cast<u32>(folded<u16>(record + kSoundBankNumber)) << 16;
}
u32 bank_of_object_sound(u32 object, u32 field) {
  const u32 sound = folded<u32>(object + field);
  return bank_of_record(folded<u32>(sound + kSoundDataBank));
}
u32 shared_effect(u32 effect) { return effect | bank_of_record(at<u32>(sprite::kScriptSoundBank)); }

}  // namespace

extern "C" {

// A bank of that identifier already in the driver is used as it is: the file is read and let
// go, and the flag stays clear, so the next call reads it again.
void battle_load_wave_bank_5() {
  if (at<u8>(kWaveBank5Loaded) != 0) return;
  const u32 block = read_battle_directory_file(kWaveBankFile);
  if (sound_find_wave_bank(folded<u16>(block + kWaveBankId)) != 0) {
    heap_free(block);
    return;
  }
  battle_release_wave_bank();
  at<u32>(kTransferredWaveBank) = sound_load_wave_bank(block);
  while (sound_sync_transfer(0) != 0) {
    battle_run_frame();
    qel_loop_poll();
  }
  at<u8>(kWaveBank5Loaded) = 1;
  at<u8>(kWaveBank7Loaded) = 0;
  heap_free(block);
}

// The extra-bank flags stay as they are.
void battle_release_wave_bank() {
  if (const u32 bank = at<u32>(kTransferredWaveBank)) sound_release_wave_bank(bank);
  at<u32>(kTransferredWaveBank) = 0;
}

u32 battle_get_sound_bank_id(u32 object, u8 kind) {
  switch (kind) {
    case kShared:
      return bank_of_record(at<u32>(sprite::kScriptSoundBank));
    case kOwn:
      return bank_of_object_sound(object, kObjectOwnSound);
    case kPartner:
      return bank_of_object_sound(object, kObjectPartnerSound);
    case kEventScript:
      return bank_of_record(at<u32>(kSoundBankOfEventScript));
  }
  return kUnknownKind;
}

void battle_play_system_sound(u32 effect) {
  sound_play_effect_on_last_channels(static_cast<s32>(shared_effect(effect)));
}

void battle_play_menu_sound(u32 effect) {
  if (at<u8>(kCommandMenuSoundsEnabled) != 0) battle_play_system_sound(effect);
}

void battle_results_play_sound_effect(u32 effect) {
  sound_play_effect(static_cast<s32>(shared_effect(effect)));
}

}  // extern "C"
