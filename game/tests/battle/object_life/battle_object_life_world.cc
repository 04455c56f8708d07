// The battle object life test module's doubles of what other subsystems build, each doing what
// the battle's neighbours promise and logging what the tests look at: the battle frame (every
// present object's tweens stepped, its script run with their status, then put on the ground
// and posed), the task count, the first selected slot, the camera, the CD file calls over a
// small table of files, the sound driver's effect bank list, the image list upload and the
// sprite resource resolver.
#include "battle/battle.h"
#include "battle/objects/object_life.h"
#include "battle/objects/objects.h"
#include "battle/resolve/resolve.h"
#include "battle/scene/scene.h"
#include "battle/turn/turn.h"
#include "battle_object_life_ids.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "sound/sound.h"

using namespace battle_object_life_test;

namespace {

void log(u32 tag, u32 a = 0, u32 b = 0, u32 c = 0, u32 d = 0, u32 e = 0, u32 f = 0, u32 g = 0) {
  u32& count = at<u32>(kLog);
  if (count >= kLogCapacity) return;
  const u32 record = kLog + 4 + 4 * kLogRecordWords * count;
  const u32 words[kLogRecordWords] = {tag, a, b, c, d, e, f, g};
  for (u32 i = 0; i < kLogRecordWords; i++) at<u32>(record + 4 * i) = words[i];
  count++;
}

struct DiscFile {
  u32 number, address, size;
};

const DiscFile* disc_file(s32 number) {
  for (u32 k = 0; k < kDiscFileCount; k++) {
    const DiscFile& f = at<DiscFile>(kDiscFiles + sizeof(DiscFile) * k);
    if (f.size != 0 && f.number == static_cast<u32>(number)) return &f;
  }
  return nullptr;
}

constexpr u32 kBankId = 20;

}  // namespace

extern "C" {
void qel_reveal_kept(u32, u32, u32, u32, u32, u32, u32, u32, u32, u32) {}
void qel_reveal_dropped(u32, u32, u32, u32, u32, u32, u32, u32, u32) {}
void qel_reveal_dropped_quad(u32, u32, u32, u32, u32) {}
void qel_reveal_model(u32, u32, u32, u32, u32) {}
void console_output_char(s32) {}
void console_set_external_block(u32) {}
void qel_spu_transfer_done() {}

void battle_run_frame() {
  at<u32>(kFrames) += 1;
  // Reads in flight finish a frame at a time.
  if (at<s32>(kPendingReads) > 0) at<s32>(kPendingReads) -= 1;
  for (u32 i = 0; i < battle_objects::kObjectCount; i++) {
    const u32 object = at<u32>(battle::kObjects + 4 * i);
    if (object == 0) continue;
    const BattleObject& o = folded<BattleObject>(object);
    const u32 status =
        battle_step_part_tweens(battle_objects::kEffectPool, o.hierarchy, o.tweenTag, o.scale);
    battle_run_effect_script(object, battle_objects::kEffectPool, status, 1,
                             at<s32>(kFrameCatchUp));
    // The script may have freed the object.
    const u32 still = at<u32>(battle::kObjects + 4 * i);
    if (still == 0) continue;
    const BattleObject& s = folded<BattleObject>(still);
    if (s.visible == 0) continue;
    battle_put_object_on_ground(still);
    if (s.poseScaled != 0) {
      battle_pose_model_hierarchy_scaled(s.hierarchy, s.scale);
    } else {
      battle_pose_model_hierarchy(s.hierarchy, s.scale);
    }
  }
}

s32 battle_count_active_tasks() { return at<s32>(kActiveTasks); }

u32 battle_get_sound_bank_id(u32 object, u8 kind) {
  log(kTagSoundBankId, object, kind);
  return at<u32>(kSoundBankId);
}
void sound_slide_effect_volume(s32 effect, s32 target, s32 ticks) {
  log(kTagSlideVolume, static_cast<u32>(effect), static_cast<u32>(target), static_cast<u32>(ticks));
}
void battle_show_results_if_menu_open() { log(kTagShowResults); }

u8 battle_get_first_selected_slot() {
  const u16 mask = at<u16>(battle::kSelectedSlotMask);
  for (u8 k = 0; k < 13; k++) {
    if ((mask & (1u << k)) != 0) return k;
  }
  return 13;
}

// No camera sprite runs here: the camera channels' file links it for its sprite steps only.
void sprite_vm_tick(u32) {}
// No sprite of this module falls to the ground.
void battle_sprite_update_ground(u32) { __builtin_trap(); }

void battle_camera_set_mode(s32 mode) { log(kTagCameraMode, static_cast<u32>(mode)); }

void cd_get_selected_directory(u32 group_out, u32 sub_out) {
  folded<u32>(group_out) = at<u32>(kSelectedDirectory);
  folded<u32>(sub_out) = at<u32>(kSelectedDirectory + 4);
}
void cd_select_directory(u32 group, u32 sub) {
  at<u32>(kSelectedDirectory) = group;
  at<u32>(kSelectedDirectory + 4) = sub;
  log(kTagSelectDirectory, group, sub);
}
s32 cd_get_aligned_file_size(s32 file) {
  const DiscFile* f = disc_file(file);
  return f == nullptr ? 0 : static_cast<s32>((f->size + 3) & ~3u);
}
void cd_read_file(s32 file, u32 destination, s32, s32) {
  log(kTagReadFile, static_cast<u32>(file), destination);
  at<s32>(kPendingReads) = at<s32>(kReadFrames);
  if (const DiscFile* f = disc_file(file)) {
    for (u32 i = 0; i < f->size; i++) folded<u8>(destination + i) = folded<u8>(f->address + i);
  }
}
s32 cd_get_pending_read_count() { return at<s32>(kPendingReads); }
void cd_stop_read() {
  log(kTagStopRead);
  at<s32>(kPendingReads) = 0;
}

u32 sound_find_effect_bank(u32 header) {
  const u16 id = folded<u16>(header + kBankId);
  for (u32 k = 0; k < kBankListCapacity; k++) {
    const u32 bank = at<u32>(kBankList + 4 * k);
    if (bank != 0 && folded<u16>(bank + kBankId) == id) return bank;
  }
  return 0;
}
void sound_add_effect_bank(u32 bank) {
  log(kTagBankAdded, bank);
  for (u32 k = 0; k < kBankListCapacity; k++) {
    if (at<u32>(kBankList + 4 * k) == 0) {
      at<u32>(kBankList + 4 * k) = bank;
      return;
    }
  }
}
void sound_remove_effect_bank(u32 bank) {
  log(kTagBankRemoved, bank);
  for (u32 k = 0; k < kBankListCapacity; k++) {
    if (at<u32>(kBankList + 4 * k) == bank) at<u32>(kBankList + 4 * k) = 0;
  }
}

void model_load_image_list(u32 list, s16 mode_a, u32 x, u32 y, s16 mode_b, u16 x_b, u16 y_b) {
  log(kTagImageList, list, static_cast<u32>(mode_a), x, y, static_cast<u32>(mode_b), x_b, y_b);
}
void sprite_resolve_resource(u32 image, u32 resource, u32 texture_word, u32 palette_word) {
  log(kTagResolveResource, image, resource, texture_word, palette_word);
}
}
