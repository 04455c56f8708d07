// The area's files: its data, images, sounds and music read into new heap blocks through the
// world map's file list, the party's sprite models beside them, and the switch of the playing
// music to another sequence already in memory.
#include "mode/mode.h"
#include "runtime/runtime.h"
#include "sound/sound.h"
#include "system/clib.h"
#include "system/system.h"
#include "worldmap/worldmap.h"

namespace {

using namespace worldmap;

constexpr u8 kNone = 255;  // an empty party slot, or a member without a gear
constexpr s32 kCharacterModelFiles = 2;
constexpr s32 kGearModelFiles = 19;

u32 file_block(s32 file, s32 placement) {
  return heap_alloc(static_cast<u32>(cd_get_aligned_file_size(file)), placement);
}

// The file list, rebuilt from its first entry; the end entry's file and destination are 0.
class ReadList {
 public:
  void add(s32 file, u32 destination) {
    FileRequest& r = at<FileRequest>(worldmap_read_list + sizeof(FileRequest) * next_++);
    r.file = static_cast<u16>(file);
    r.pad = 0;
    r.destination = destination;
  }
  void read() {
    add(0, 0);
    cd_read_file_list(worldmap_read_list, 0);
  }

 private:
  u32 next_ = 0;
};

u8 party_member(u32 slot) {
  return at<u8>(mode::game_data_field(__builtin_offsetof(GameData, party)) + slot);
}

u32& character_model(u32 slot) { return cell(worldmap_character_models + 4 * slot); }
u32& gear_model(u32 slot) { return cell(worldmap_gear_models + 4 * slot); }

}  // namespace

extern "C" {

void worldmap_read_area_files() {
  cell(worldmap_terrain_image) = file_block(word(worldmap_terrain_image_file), heap::kFromTop);
  cell(worldmap_area_image) = file_block(word(worldmap_area_image_file), heap::kFromTop);
  cell(worldmap_area_data) = file_block(word(worldmap_area_data_file), heap::kFromTop);
  ReadList list;
  list.add(word(worldmap_area_data_file), cell(worldmap_area_data));
  list.add(word(worldmap_terrain_image_file), cell(worldmap_terrain_image));
  list.add(word(worldmap_area_image_file), cell(worldmap_area_image));
  list.read();
}

void worldmap_read_area_sound_bank() {
  cell(field_audio::kSoundEffectBank) = file_block(word(worldmap_sound_bank_file), heap::kFirstFit);
  cd_read_file(word(worldmap_sound_bank_file), cell(field_audio::kSoundEffectBank), 0, 0);
}

void worldmap_read_area_sound_files() {
  word(mode::kWorldmapAreaLoadCount) += 1;
  struct File {
    u32 number;
    u32 buffer;
    s32 placement;
  };
  const File files[] = {
      {worldmap_wave_bank_file, worldmap_wave_bank, heap::kFromTop},
      {worldmap_music_file, worldmap_music, heap::kFirstFit},
      {worldmap_sound_bank_file, field_audio::kSoundEffectBank, heap::kFirstFit},
      {worldmap_flight_music_file, worldmap_flight_music, heap::kFirstFit},
      {worldmap_battle_music_file, worldmap_battle_music, heap::kFirstFit},
  };
  for (const File& f : files) {
    cell(f.buffer) = file_block(word(f.number), f.placement);
    qel_loop_poll();
  }
  ReadList list;
  for (const File& f : files) {
    list.add(word(f.number), cell(f.buffer));
    qel_loop_poll();
  }
  list.read();
}

// Every slot's models first, then the list: a slot in the middle left empty leaves no gap in
// the list, while the model arrays keep the slot positions.
void worldmap_read_party_models() {
  for (u32 k = 0; k < 3; k++) {
    const u8 m = party_member(k);
    character_model(k) = 0;
    gear_model(k) = 0;
    if (m != kNone) {
      character_model(k) = file_block(kCharacterModelFiles + m, heap::kFirstFit);
      const u8 g = mode::character_record(m).gearId;
      if (g != kNone) gear_model(k) = file_block(kGearModelFiles + g, heap::kFirstFit);
    }
    qel_loop_poll();
  }
  word(worldmap_party_count) = 0;
  ReadList list;
  for (u32 k = 0; k < 3; k++) {
    const u8 m = party_member(k);
    if (m != kNone) {
      list.add(kCharacterModelFiles + m, character_model(k));
      word(worldmap_party_count) += 1;
      const u8 g = mode::character_record(m).gearId;
      if (g != kNone) list.add(kGearModelFiles + g, gear_model(k));
    }
    qel_loop_poll();
  }
  list.read();
}

// The copy is kept to the music buffer: a larger file would overrun what lies after it.
void worldmap_replace_music(u32 source, s32 file) {
  sound_stop_all_seqs();
  sound_release_seq(static_cast<u32>(word(mode::kMusicSeq)));
  s32 size = cd_get_aligned_file_size(file);
  if (size > static_cast<s32>(kMusicBufferBytes)) size = kMusicBufferBytes;
  libc_memcpy(mode::kMusicBuffer, source, size);
  word(mode::kMusicSeq) = static_cast<s32>(sound_create_seq(mode::kMusicBuffer));
  sound_play_seq(static_cast<u32>(word(mode::kMusicSeq)), kFullVolume);
}

}  // extern "C"
