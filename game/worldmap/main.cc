// The world map's main routine: the shared state prepared on entry (first-entry defaults in the
// game data, the stream's buffers, the ordering tables, the movement mode, the mode and the
// area's file set), the mode's handlers round each run of the frame loop, and the three ways
// out: to the field through the region the party left by, to a battle with its music already
// playing, and to the kernel menu. It never returns: the mode switch enters the next mode.
#include "dispatch/dispatchers.h"
#include "mode/mode.h"
#include "runtime/runtime.h"
#include "sound/sound.h"
#include "sprite/sprite.h"
#include "system/cd.h"
#include "system/clib.h"
#include "system/geometry.h"
#include "system/gpu.h"
#include "system/pad.h"
#include "system/system.h"
#include "worldmap/party.h"

namespace {

using namespace worldmap;
using namespace worldmap::party;

constexpr u16 kOwnerTag = 3;
constexpr u32 kDirectory = 36;
constexpr u32 kOtBytes = 4 * kOtEntries;
constexpr u16 kResumeBit = 0x8000;
constexpr u16 kModeBits = kWorldmapModeBits;
constexpr u16 kSpecialVehicle = 0x4000;
constexpr u16 kVehicleBits = 0x1FFF;
constexpr s32 kFirstSceneMode = 8;
constexpr u32 kThresholds = 10;
constexpr s32 kOnFoot = 1, kInGears = 2;
constexpr s16 kStoryRegion = 3;
constexpr s16 kEndOfRegions = -1;
constexpr u32 kMaxRegions = 4096;     // hostile data may lack the end mark
constexpr u32 kStoryRegionList = 12;  // byte offset of the list in the path tables
constexpr u32 kFerryWaypoints = 8;

enum Result : s32 { kToField = 0, kToBattle = 1, kRunAgain = 2 };

GameData& data() { return at<GameData>(mode::kGameData); }
u16& flag_word() { return data().entry[2]; }
s32& result() { return word(worldmap_loop_result); }
s32 mode_index() { return word(worldmap_mode_index); }

// Handler k (0 enter, 1 start, 2 leave) of a mode; a mode past the table reads beyond it as the
// overlay's own code would, and the dispatch stops at the address it finds there.
u32 handler(s32 mode, u32 k) {
  return at<u32>(worldmap_mode_handlers + sizeof(WorldmapMode) * static_cast<u32>(mode) + 4 * k);
}
void run_handler(u32 address) {
  if (address != 0) qel_icall_void__aa9e61f5(address);
}

void write_first_entry_defaults() {
  GameData& d = data();
  d.map = kWorldmapMap;
  d.entry[1] = 4095;
  d.entry[0] = 3072;
  flag_word() = 1;
  WorldmapReturn& r = saved_return();
  r.flags = 0x4003;
  r.reposition = 1;
  r.flying_x = 0x6680;
  r.flying_y = static_cast<s16>(0xFF00);
  r.flying_z = 0x2A00;
  r.vehicle_heading = 0;
  r.x = 0x7580;
  r.z = 0x2C00;
  r.heading = 0;
  d.party[1] = 10;
  d.party[2] = 5;
  d.party[0] = 0;
  for (s32 i = 0; i < kMembers; i++) d.inGear[i] = 0;
  constexpr u8 kGears[kCharacters] = {15, 2, 3, 4, 5, 6, 9, 7, 8, 3, 9};
  for (u32 c = 0; c < kCharacters; c++) mode::character_record(c).gearId = kGears[c];
  for (s32 i = 0; i < kMembers; i++) {
    vehicle_spot(i, 0) = kWorldmapMap;
    vehicle_spot(i, 1) = static_cast<u16>(29952 + 128 * i);
    vehicle_spot(i, 2) = 11864;
  }
  d.unk1844[2] = 1;
  // The waypoint number comes with the saved game: one past the table sails to the first.
  u32 w = d.unk1844[1];
  if (w >= kFerryWaypoints) w = 0;
  d.unk1844[0] = at<u16>(worldmap_ferry_waypoints_x + 2 * w);
  d.unk1844[1] = at<u16>(worldmap_ferry_waypoints_z + 2 * w);
  at<u32>(mode::game_data_field(__builtin_offsetof(GameData, vars) + 2 * 254)) = 0x7FFFFFF;
}

void set_up_stream() {
  word(worldmap_stream_read_slot) = 0;
  word(worldmap_stream_write_slot) = 0;
  word(worldmap_stream_state) = 0;
  if (!host_file_mode()) {
    for (u32 i = kListSlots; i-- > 0;) cell(worldmap_stream_disc_lists + 4 * i) = 0;
    cell(worldmap_stream_disc_buffer) = heap_alloc(kDiscBufferBytes, heap::kFirstFit);
  } else {
    for (u32 i = kListSlots; i-- > 0;) cell(worldmap_stream_host_lists + 4 * i) = 0;
    cell(worldmap_stream_host_buffer) = heap_alloc(kHostBufferBytes, heap::kFirstFit);
  }
  cell(worldmap_stream_drain_buffer) = heap_alloc(kDrainBufferBytes, heap::kFirstFit);
  word(worldmap_stream_request_count) = 0;
  for (u32 i = 8; i-- > 0;) at<u8>(worldmap_cd_sync_result + i) = 0;
}

void choose_movement_mode() {
  const u16 flags = saved_return().flags;
  if ((flags & kSpecialVehicle) != 0) {
    switch (flags & kVehicleBits) {
      case 1:
        word(worldmap_movement_mode) = 4;
        break;
      case 2:
        word(worldmap_movement_mode) = 5;
        break;
      case 3:
      case 4:
        word(worldmap_movement_mode) = kInFlight;
        break;
      default:  // an unknown vehicle keeps the mode it had
        break;
    }
    return;
  }
  bool riding = false;
  for (s32 i = 0; i < kMembers; i++) riding = riding || in_gear(i) != 0;
  word(worldmap_movement_mode) = riding ? kInGears : kOnFoot;
}

// The free-roaming area by story progress: the thresholds from the second on, up to the last
// one at or below it.
s32 free_roaming_area(u16 progress) {
  s32 k = 0;
  for (u32 i = 1; i < kThresholds; i++) {
    if (at<u16>(worldmap_area_thresholds + 2 * i) > progress) break;
    k = static_cast<s32>(i);
  }
  return k;
}

void choose_area() {
  s32 set = 0;
  if (mode_index() >= kFirstSceneMode) {
    set = mode_index() + 1;
  } else {
    set = free_roaming_area(story_progress());
    word(worldmap_area_index) = set;
  }
  const WorldmapArea& a =
      at<WorldmapArea>(worldmap_area_file_sets + sizeof(WorldmapArea) * static_cast<u32>(set));
  // The block table holds 256 blocks; the overlay's data may declare more.
  if (a.blocks_x < 0 || a.blocks_z < 0 ||
      a.blocks_x * a.blocks_z > static_cast<s32>(kBlockTableEntries)) {
    mode_dispatch(kErrorBadArea);
    return;
  }
  const u32 files[] = {worldmap_area_data_file,    worldmap_terrain_image_file,
                       worldmap_area_image_file,   worldmap_wave_bank_file,
                       worldmap_music_file,        worldmap_sound_bank_file,
                       worldmap_flight_music_file, worldmap_battle_music_file,
                       worldmap_terrain_row_file,  worldmap_terrain_column_file};
  s32 file = a.file;
  for (const u32 f : files) word(f) = ++file;
  word(worldmap_area_blocks_x) = a.blocks_x;
  word(worldmap_area_blocks_z) = a.blocks_z;
  result() = a.default_result;
}

void enter() {
  worldmap_sync_and_flush_cache();
  _sync();
  VSync(0);
  VSyncCallback(pad::kVblankCallbackAddress);
  InitGeom();
  at<u8>(sprite::kInWorldmap) = 1;
  if (flag_word() == 0) write_first_entry_defaults();
  heap_select_owner_tag(kOwnerTag, 0);
  cd_select_directory(kDirectory, 0);
  set_up_stream();
  display_buffer(0).ot = heap_alloc(kOtBytes, heap::kFirstFit);
  display_buffer(1).ot = heap_alloc(kOtBytes, heap::kFirstFit);
  choose_movement_mode();
  GameData& d = data();
  word(worldmap_resuming) = (flag_word() & kResumeBit) != 0 ? 1 : 0;
  word(worldmap_next_scene_chosen) = 0;
  word(worldmap_entry_map_offset) = (d.map & kWorldmapMapBits) - kWorldmapMap;
  word(worldmap_entry_index) = d.entry[1];
  word(worldmap_player_heading) = d.entry[0];
  word(worldmap_mode_index) = flag_word() & kModeBits;
  flag_word() &= kModeBits;
  choose_area();
}

// Each mode's start, the loop and its leave while the result asks for another run; the mode
// index is read afresh, so a handler that changed it switches modes (without their enter).
void run_handlers() {
  run_handler(handler(mode_index(), 0));
  while (result() >= kRunAgain) {
    run_handler(handler(mode_index(), 1));
    worldmap_run_frame_loop();
    run_handler(handler(mode_index(), 2));
    qel_loop_poll();
  }
}

// The story's region under the party that a region of kind 3 stands for: the first of the
// story list whose kind is the story's progress; none leaves the current region.
void resolve_story_region() {
  const u32 list = folded<u32>(cell(worldmap_path_tables) + kStoryRegionList);
  const VECTOR& p = at<VECTOR>(worldmap_camera_follow_target);
  const s32 x = static_cast<u16>(p.vx >> 12);
  const s32 z = static_cast<u16>(p.vz >> 12);
  for (u32 n = 0; n < kMaxRegions; n++) {
    const u32 address = list + sizeof(PathRegion) * n;
    const PathRegion& r = folded<PathRegion>(address);
    if (r.scene == kEndOfRegions) return;
    if (r.x <= x && x < r.x + r.w && r.z <= z && z < r.z + r.h &&
        r.kind == static_cast<s16>(story_progress())) {
      cell(worldmap_current_path) = address;
      return;
    }
  }
}

void leave_to_field() {
  mode_load_overlay_block(mode::kField);
  mode_select_next_mode(mode::kField);
  // Without a region there is nowhere to go but where others set: the game data stays.
  if (word(worldmap_next_scene_chosen) == 0 && cell(worldmap_current_path) != 0) {
    if (folded<PathRegion>(cell(worldmap_current_path)).kind == kStoryRegion) {
      resolve_story_region();
    }
    const PathRegion& r = folded<PathRegion>(cell(worldmap_current_path));
    GameData& d = data();
    d.map = static_cast<u16>(r.scene);
    d.entry[0] = static_cast<u16>(at<SVECTOR>(worldmap_camera_angle).vy);
    d.entry[2] = static_cast<u16>(r.entry);
  }
  data().vars[2] = static_cast<u16>(word(worldmap_entry_map_offset) + kWorldmapMap);
}

// The battle's music starts while the map's last picture still shows. The copy is kept to the
// music buffer: a larger file would overrun what lies after it.
void leave_to_battle() {
  mode_load_overlay_block(mode::kBattle);
  mode_select_next_mode(mode::kBattle);
  at<u8>(mode::kBattleStandalone) = 0;
  WorldmapReturn& r = saved_return();
  for (s32 i = 0; i < kMembers; i++) r.riding_before[i] = in_gear(i);
  sound_stop_all_seqs();
  s32 size = cd_get_aligned_file_size(word(worldmap_battle_music_file));
  if (size > static_cast<s32>(kMusicBufferBytes)) size = kMusicBufferBytes;
  libc_memcpy(mode::kMusicBuffer, cell(worldmap_battle_music), size);
  word(mode::kMusicCachedSeq) = word(mode::kMusicSeq);
  word(mode::kMusicSeq) = static_cast<s32>(sound_create_seq(mode::kMusicBuffer));
  sound_play_seq(static_cast<u32>(word(mode::kMusicSeq)), kFullVolume);
}

void leave_to_kernel_menu() {
  mode_select_next_mode(mode::kKernelMenu);
  RECT screen = {0, 0, 319, 431};
  ClearImage(address_of(&screen), 0, 0, 64);
  _sync();
}

}  // namespace

extern "C" void worldmap_main() {
  enter();
  run_handlers();
  if (result() == kToBattle) {
    leave_to_battle();
  } else if (result() == kToField) {
    leave_to_field();
  } else {
    leave_to_kernel_menu();
  }
  at<u8>(sprite::kInWorldmap) = 0;
  worldmap_sync_and_flush_cache();
  mode_dispatch(0);
}
