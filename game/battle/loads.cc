// The battle's loads while it runs: the effect module into the module area, the command file of
// the slot whose turn comes next with its parts (sound-effect banks, a wave bank, sprite effect
// resources), the command menu's module, the directory shortcuts and the battle's heap
// allocations under its owner tag. Every disc wait runs whole battle frames.
#include "battle/battle.h"
#include "battle/hud/hud.h"
#include "mode/mode.h"
#include "runtime/imports.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "runtime/runtime.h"
#include "sound/sound.h"
#include "sprite/sprite.h"
#include "system/cd.h"
#include "system/gpu.h"
#include "system/system.h"
#include "system/task.h"

namespace {

using namespace battle;

// Directories (group, sub).
constexpr u32 kModuleGroup = 12, kModuleSub = 2;
constexpr u32 kMenuGroup = 32, kMenuSub = 3;
constexpr u32 kMusicGroup = 32, kMusicSub = 2;
constexpr u32 kBattleGroup = 44, kBattleSub = 0;
constexpr u32 kCommandFileGroup = 44, kCommandFileSub = 1;
constexpr s32 kFirstModuleFile = 2;  // module n is file n + 2
constexpr s32 kPlainRead = 128;      // the read flags of every battle read
constexpr s32 kMenuModuleFile = 1, kMenuModuleFileInGear = 2;

// The command file: a part count, one offset per part, the parts; parts 0 to 2 belong to the
// slot's sprite, the install takes the rest by their magic.
constexpr s32 kFirstInstalledPart = 3;
constexpr u32 kMagicSeds = 0x73646573;      // "seds"
constexpr u32 kMagicWaveBank = 0x20736477;  // "wds "
constexpr u32 kResourceHeadBytes = 16;      // its first word and three offsets
constexpr u32 kEffectTextureWord = 0x1000380;
constexpr u32 kEffectPaletteWord = 0x1F40000;

constexpr s32 kFromDisc = -1;  // the disc-mode word in normal play
constexpr u32 kDebugStop = 1;
constexpr s16 kEndOfTurnFramingPitch = 192;

// A text image: 26 bytes a unit of width, and a head of 78.
constexpr s32 kTextImageBytesPerWidth = 26;
constexpr s32 kTextImageHeadBytes = 78;

u8& ui_flag(u32 offset) { return folded<u8>(at<u32>(kUi) + offset); }

struct Directory {
  s32 group, sub;
};

Directory selected_directory() {
  Directory d{};
  cd_get_selected_directory(reinterpret_cast<u32>(&d.group), reinterpret_cast<u32>(&d.sub));
  return d;
}

// A command file's parts, as far as its block holds them: a count whose offset table does not
// fit the block gives none, a part that starts past its end is left out, and so is a sprite
// resource whose offsets lead out of it (the sprite source would point anywhere).
struct CommandFile {
  u32 file;
  s32 size;
  s32 count;

  static CommandFile of(u32 file) {
    const s32 size = heap_get_block_size(file);
    s32 count = folded<s32>(file);
    if (count < 0 || count > (size - 4) / 4) count = 0;
    return {file, size, count};
  }
  u32 offset(s32 k) const { return folded<u32>(file + 4 + 4 * static_cast<u32>(k)); }
  // The part's address, or 0 when its magic word lies outside the block.
  u32 part(s32 k) const {
    const u32 o = offset(k);
    return o <= static_cast<u32>(size) - 4 ? file + o : 0;
  }
  // A sprite resource's three offsets (from the part) stay inside the block.
  bool holds_resource(u32 part) const {
    const u32 room = file + static_cast<u32>(size) - part;
    if (room < kResourceHeadBytes) return false;
    for (u32 w = 1; w <= 3; ++w) {
      if (folded<u32>(part + 4 * w) > room - 2) return false;
    }
    return true;
  }
};

// The wave bank's samples go to sound memory; the battle keeps one such bank.
void install_wave_bank(const CommandFile& f, s32 k, u32 part) {
  battle_release_wave_bank();
  at<u8>(kWaveBank5Loaded) = 0;
  at<u8>(kWaveBank7Loaded) = 0;
  at<u32>(kTransferredWaveBank) = sound_load_wave_bank(part);
  while (sound_sync_transfer(0) != 0) {
    if (at<s32>(mode::kExecutableFirstWord) != kFromDisc) qel_debug_break(kDebugStop);
    qel_loop_poll();
  }
  // Last, its samples need no room in the block any more.
  if (k == f.count - 1) heap_shrink_block(f.file, f.offset(k));
}

void remove_effect_banks(u32 file) {
  const CommandFile f = CommandFile::of(file);
  for (s32 k = kFirstInstalledPart; k < f.count; ++k) {
    const u32 part = f.part(k);
    if (part != 0 && folded<u32>(part) == kMagicSeds) sound_remove_effect_bank(part);
    qel_loop_poll();
  }
}

}  // namespace

namespace battle {

u32 read_battle_directory_file(s32 file) {
  battle_wait_for_disc();
  cd_select_directory(kBattleGroup, kBattleSub);
  const s32 size = cd_get_aligned_file_size(file);
  const u32 block = heap_alloc(static_cast<u32>(size), heap::kFirstFit);
  cd_read_file(file, block, 0, kPlainRead);
  battle_wait_for_disc();
  return block;
}

}  // namespace battle

extern "C" {

// The frames that the read's waits run call this again: they find the new number recorded and
// mark the module loaded before its read has ended.
void battle_load_module() {
  const u8 wanted = at<u8>(sprite::kRequestedBattleModule);
  if (wanted == at<u8>(kLoadedBattleModule)) {
    at<u8>(sprite::kBattleModuleLoaded) = 1;
    return;
  }
  at<u8>(kLoadedBattleModule) = wanted;
  battle_wait_for_disc();
  const Directory before = selected_directory();
  cd_select_directory(kModuleGroup, kModuleSub);
  const s32 file = kFirstModuleFile + wanted;
  // A module larger than its area would run past the end of RAM: it is not read, and the
  // dispatch then finds no module code of its own there.
  if (cd_get_file_size(file) <= static_cast<s32>(kModuleAreaBytes)) {
    cd_read_file(file, kModuleArea, 0, kPlainRead);
  }
  battle_wait_for_disc();
  cd_select_directory(static_cast<u32>(before.group), static_cast<u32>(before.sub));
  _sync();
  VSync(0);
  EnterCriticalSection();
  ExitCriticalSection();
  at<u8>(sprite::kBattleModuleLoaded) = 1;
}

// The read goes on while the battle runs; the next finish or disc wait takes it in.
void battle_load_slot_command_file(u32 sprite) {
  battle_stop_reads_finish_loads();
  cd_select_directory(kCommandFileGroup, kCommandFileSub);
  const Sprite& s = folded<Sprite>(sprite);
  const s32 file = folded<s32>(s.sequencer);
  const s32 size = cd_get_aligned_file_size(file);
  // The heap's top, under whatever owner tag is selected now.
  const u32 block = heap_alloc(static_cast<u32>(size), heap::kFromTop);
  cd_read_file(file, block, 0, kPlainRead);
  at<u32>(kCommandFile) = block;
  at<s32>(kCommandFileSlot) = static_cast<s32>((s.frame_bits >> 30) | (s.motion & 3) << 2);
}

u32 battle_install_command_file_parts(u32 file) {
  const CommandFile f = CommandFile::of(file);
  u32 last_bank = 0;
  for (s32 k = kFirstInstalledPart; k < f.count; ++k) {
    if (const u32 part = f.part(k)) {
      const u32 magic = folded<u32>(part);
      if (magic == kMagicWaveBank) {
        install_wave_bank(f, k, part);
      } else if (magic == kMagicSeds) {
        sound_add_effect_bank(part);
        last_bank = part;
      } else if (f.holds_resource(part)) {
        sprite_resolve_resource(sprite::kEffectSource, part, kEffectTextureWord,
                                kEffectPaletteWord);
      }
    }
    qel_loop_poll();
  }
  return last_bank;
}

// Every task but the total-damage popup must have ended before the banks go.
void battle_finish_loads() {
  battle_wait_for_disc();
  battle_upload_requested_images();
  for (;;) {
    const s32 left = battle_is_total_popup_shown() != 0 ? 1 : 0;
    if (at<s32>(task::kActiveMainCount) == left) break;
    battle_run_frame();
    qel_loop_poll();
  }
  const u32 file = at<u32>(kCommandFile);
  if (at<u8>(kCommandFileStarted) != 0) {
    if (file != 0) remove_effect_banks(file);
    at<u8>(kCommandFileStarted) = 0;
  }
  if (file != 0) {
    heap_free(file);
    at<u32>(kCommandFile) = 0;
  }
}

void battle_stop_reads_finish_loads() {
  cd_stop_read();
  battle_finish_loads();
}

// A gear's next turn needs the extra wave bank, a member's the command file of its sprite; an
// enemy's only the end of what is loading.
void battle_end_turn_and_preload_slot(s32 slot) {
  at<s32>(task::kActiveMainCount) = 0;
  at<u8>(task::kNewTasksActive) = 0;
  battle_wait_objects_idle();
  BattleArea& a = area();
  if (a.slots[slot].gear != 0) {
    battle_stop_reads_finish_loads();
    battle_load_wave_bank_5();
  } else if (slot <= static_cast<s32>(kPartySlotCount) - 1) {
    if (const u32 sprite = a.sprites[slot]) battle_load_slot_command_file(sprite);
  } else {
    battle_stop_reads_finish_loads();
  }
  at<SVECTOR>(kCameraFramingAngles).vx = kEndOfTurnFramingPitch;
}

void battle_command_menu_load_module_block(u32 slot) {
  if (ui_flag(kUiModuleBlockHeld) != 0) return;
  battle_cd_wait_for_reads();
  const bool in_gear = at<SlotFlags>(kSlotFlags + sizeof(SlotFlags) * slot).unk1 != 0;
  const s32 file = in_gear ? kMenuModuleFileInGear : kMenuModuleFile;
  battle_cd_select_menu_directory();
  const s32 size = cd_get_aligned_file_size(file);
  const u32 block = battle_heap_alloc(static_cast<u32>(size), heap::kFirstFit);
  at<u32>(kCommandMenuModuleBlock) = block;
  cd_read_file(file, block, 0, kPlainRead);
  battle_cd_wait_for_reads();
  ui_flag(kUiModuleBlockHeld) = 1;
}

// The pointers keep their values; only the flags say a block is held.
void battle_command_menu_release_file3_block() {
  if (ui_flag(kUiFileThreeBlockHeld) == 0) return;
  heap_free(at<u32>(kCommandMenuFile3Block));
  ui_flag(kUiFileThreeBlockHeld) = 0;
}

void battle_command_menu_release_module_block() {
  if (ui_flag(kUiModuleBlockHeld) == 0) return;
  heap_free(at<u32>(kCommandMenuModuleBlock));
  ui_flag(kUiModuleBlockHeld) = 0;
}

void battle_cd_select_menu_directory() { cd_select_directory(kMenuGroup, kMenuSub); }
void battle_cd_select_music_directory() { cd_select_directory(kMusicGroup, kMusicSub); }

// Selecting the tag also turns quiet failures off: a battle allocation that fails is fatal.
u32 battle_heap_alloc(u32 size, s32 placement) {
  heap_select_owner_tag(kHeapOwnerTag, 0);
  return heap_alloc(size, placement);
}

u32 battle_heap_alloc_text_image(s32 width) {
  heap_select_owner_tag(kHeapOwnerTag, 0);
  return heap_alloc(static_cast<u32>(width * kTextImageBytesPerWidth + kTextImageHeadBytes),
                    heap::kFirstFit);
}

}  // extern "C"
