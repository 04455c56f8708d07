// The battle sprite commands that frame slots with the camera, show a slot's result, play and
// stop the sprite's sounds and the gear sound, fade the music out; and those that move images
// in video memory and load, run and free battle object 11, the object the scripts bring from
// the disc.
#include "battle/battle.h"
#include "battle/objects/object_life.h"
#include "battle/resolve/resolve.h"
#include "battle/scene/scene.h"
#include "battle/sprites/commands.h"
#include "battle/sprites/sprites.h"
#include "runtime/adapters.h"
#include "runtime/memory.h"
#include "sound/sound.h"
#include "sprite/sprite.h"
#include "system/cd.h"
#include "system/gpu.h"
#include "system/system.h"

namespace battle_sprite_commands {
namespace {

using namespace sprite;

constexpr u32 kVoiceBank = 20;  // u16 of a SpriteVoice
constexpr u32 kSlotBytes = 28, kSlotKind = 2;
constexpr u32 kGearSoundBase = 82;
constexpr s32 kMusicFadeTicks = 120;

constexpr u32 kEffectObject = 11;
constexpr u32 kEffectObjectDirectory = 40;
constexpr u16 kEffectObjectOwnerTag = 4;
constexpr u32 kScratchBytes = 16384, kColumnScratchBytes = 4096;
constexpr u32 kCreatingScript = 2;
constexpr s32 kObjectImageX = 768, kObjectImageY = 256, kObjectPaletteY = 475;
constexpr s16 kPartTextureX = 1008, kPartTextureY = 496, kPartPaletteY = 494;
constexpr s16 kColumnWidth = 64, kColumnHeight = 256, kColumnY = 256;
constexpr s16 kColumnXs[battle::kGearImagePlaceCount] = {640, 576, 512};

u32 event_targets() { return at<u16>(battle_sprites::kEventTargetMask); }

// The sound id of an effect of a voice set: the bank in the high half.
s32 sound_id(u32 voice, u32 effect) {
  return static_cast<s32>(static_cast<u32>(folded<u16>(voice + kVoiceBank)) << 16 | effect);
}

enum class Sound { kStop, kPlayLast, kPlayOnChannel };

void voice_sound(u32 voice, Sound what, u32 argument) {
  if (voice == 0) return;
  const s32 id = sound_id(voice, operand(argument, 0));
  switch (what) {
    case Sound::kStop:
      sound_stop_effect(id);
      return;
    case Sound::kPlayLast:
      sound_play_effect_on_last_channels(id);
      return;
    case Sound::kPlayOnChannel:
      sound_play_effect_on_channel(id, operand(argument, 1));
      return;
  }
}

// Each slot sounds its gear once a battle; nothing clears the mask while the battle runs.
void gear_sound(u32 sprite) {
  if (at<u8>(battle::kWaveBank7Loaded) == 0) return;
  const u32 n = slot_of(sprite);
  u16& played = at<u16>(game_globals::battle_gear_sound_played_slots);
  if ((played >> n & 1) != 0) return;
  played = static_cast<u16>(played | 1u << n);
  const u32 kind = at<u8>(battle::kArea + 4 + kSlotBytes * n + kSlotKind);
  const u32 offset = kind == 8 ? 15 : kind == 9 ? 2 : kind == 10 ? 6 : kind;
  sound_play_effect(sound_id(at<u32>(sprite::kScriptSoundBank), kGearSoundBase + offset));
}

void music_fade_out() {
  at<u8>(battle::kTurnHudHidden) = 1;
  at<u8>(game_globals::battle_music_fade_back_pending) = 0;
  sound_set_seq_fade(at<u32>(game_globals::battle_music_seq), 0, kMusicFadeTicks);
}

void move_image(s16 x, s16 y, s16 w, s16 h, s16 to_x, s16 to_y) {
  RECT r{x, y, w, h};
  MoveImage(address_of(&r), to_x, to_y);
}

// The 8x8 words of texture and the 16-entry palette of the first part of part list 1.
void copy_part_texture(const Sprite& s) {
  const SpritePart& p = folded<SpritePart>(renderer_of(s).parts[1]);
  const u32 page = p.tpage & 0x1F;
  move_image(static_cast<s16>((page & 15) * 64 + p.u / 4),
             static_cast<s16>((page >> 4 & 1) * 256 + p.v), 8, 8, kPartTextureX, kPartTextureY);
  const u32 clut = p.clut & 0x7FFFu;
  move_image(static_cast<s16>((clut & 0x3F) * 16), static_cast<s16>(clut >> 6 & 0x1FF), 16, 1,
             kPartTextureX, kPartPaletteY);
}

void save_gear_columns() {
  const u32 scratch = heap_alloc(kColumnScratchBytes, heap::kFirstFit);
  RECT& r = at<RECT>(game_globals::battle_vram_column_rect);
  const ImagePlace* places = &at<ImagePlace>(battle::kGearImagePlaces);
  for (u32 n = 0; n < battle::kGearImagePlaceCount; ++n) {
    r = {kColumnXs[n], kColumnY, kColumnWidth, kColumnHeight};
    MoveImage(game_globals::battle_vram_column_rect, places[n].x, places[n].y);
  }
  heap_free(scratch);
}

u32 file_block(u32 file) {
  return heap_alloc(static_cast<u32>(cd_get_aligned_file_size(static_cast<s32>(file))),
                    heap::kFromTop);
}

// Files 2n + 1 and 2n + 2 of the effect objects' directory, read in one sweep into blocks of
// their own, listed for the object's creation.
void load_effect_object_files(u32 n) {
  const u32 scratch = heap_alloc(kScratchBytes, heap::kFromTop);
  folded<s16>(game_globals::battle_pending_hit_count) = 0;
  s32 group = 0, sub = 0;
  cd_get_selected_directory(address_of(&group), address_of(&sub));
  cd_select_directory(kEffectObjectDirectory, 0);
  heap_select_owner_tag(kEffectObjectOwnerTag, 0);
  const u32 list = heap_alloc(3 * sizeof(FileRequest), heap::kFromTop);
  at<u32>(battle::kObjectFileList) = list;
  for (u32 k = 0; k < 2; ++k) {
    const u32 file = 2 * n + 1 + k;
    const u32 block = file_block(file);
    FileRequest& r = folded<FileRequest>(list + sizeof(FileRequest) * k);
    r.file = static_cast<u16>(file);
    r.destination = block;
  }
  FileRequest& end = folded<FileRequest>(list + 2 * sizeof(FileRequest));
  end.file = 0;
  end.destination = 0;
  cd_read_file_list(list, 0);
  cd_select_directory(static_cast<u32>(group), static_cast<u32>(sub));
  heap_free(scratch);
  folded<s16>(game_globals::battle_effect_hit_count) = 0;
}

// Script 2 builds the object from the loaded files and aims at the actor; the others run on
// the object built before, aimed at the event's targets.
void run_effect_object_script(u32 script) {
  const u32 scratch = heap_alloc(kScratchBytes, heap::kFromTop);
  u32 mask = event_targets();
  if (script == kCreatingScript) {
    battle_create_object_from_files(kEffectObject, kObjectImageX, kObjectImageY, kObjectPaletteY);
    mask = slot_bit(at<u32>(game_globals::battle_acting_sprite));
  }
  battle_start_object_script_on_own_stack(kEffectObject, mask, script);
  heap_free(scratch);
}

void free_effect_object() {
  const u32 scratch = heap_alloc(kScratchBytes, heap::kFromTop);
  battle_free_object(kEffectObject);
  heap_free(scratch);
}

}  // namespace

bool run_camera_sound_command(u32 sprite, u32 command, u32 argument) {
  const Sprite& s = sprite_at(sprite);
  const u32 actor = at<u32>(game_globals::battle_acting_sprite);
  switch (command) {
    case 65:
      battle_camera_start_move(static_cast<s32>(slot_bit(actor) | slot_bit(s.partner)));
      return true;
    case 77:
      voice_sound(s.sound_bank, Sound::kStop, argument);
      return true;
    case 78:
      voice_sound(at<u32>(sprite::kScriptSoundBank), Sound::kStop, argument);
      return true;
    case 79:
      voice_sound(s.sound_bank, Sound::kPlayLast, argument);
      return true;
    case 82:
      voice_sound(s.sound_bank, Sound::kPlayOnChannel, argument);
      return true;
    case 85:
      battle_camera_start_move(static_cast<s32>((event_targets() | slot_bit(actor)) & 0xFFFF));
      return true;
    case 86:
      gear_sound(sprite);
      return true;
    case 98:
      battle_show_slot_result(static_cast<s32>(slot_of(sprite)));
      return true;
    case 101:
      battle_camera_start_move(static_cast<s32>(event_targets()));
      return true;
    case 106:
      music_fade_out();
      return true;
    default:
      return false;
  }
}

bool run_video_object_command(u32 sprite, u32 command, u32 argument) {
  switch (command) {
    case 56:
      qel_adapt_model_load_image_list_void_i32i32i32i32i32i32i32(relative_block(argument), 0, 0, 0,
                                                                 0, 0, 0);
      return true;
    case 61:
      copy_part_texture(sprite_at(sprite));
      return true;
    case 70:
      load_effect_object_files(operand(argument, 0));
      return true;
    case 71:
      run_effect_object_script(operand(argument, 0));
      return true;
    case 81:
      free_effect_object();
      return true;
    case 107:
      save_gear_columns();
      return true;
    default:
      return false;
  }
}

}  // namespace battle_sprite_commands
