// The in-game menu inside a world-map frame: the map gives up its drawing buffers, keeps two
// regions of video memory, reserves the room the menu program runs in, fades out over a copy of
// its last picture, runs the menu mode's main routine directly, then rebuilds what the menu
// overwrote and fades back in. Actors, terrain and game state stay in memory throughout.
#include "dialogue/dialogue.h"
#include "field/frame.h"
#include "menu/menu.h"
#include "runtime/imports.h"
#include "runtime/runtime.h"
#include "system/cd.h"
#include "system/gpu.h"
#include "system/pad.h"
#include "system/system.h"
#include "worldmap/party.h"

namespace {

using namespace worldmap;
using namespace worldmap::party;

constexpr u16 kOwnerTag = 3;
constexpr u32 kDirectory = 36;
constexpr s32 kMenuProgramFile = 37;
constexpr s32 kMenuResourceFile = 38;
constexpr u32 kProgramPlace = 0x1C4FFC;  // the reserve's data begins at 0x801C5000
constexpr s32 kSpecialLayer = 4;
constexpr u32 kSavedPageBytes = 0x10000;
constexpr u32 kSavedClutBytes = 51200;
constexpr RECT kSavedPage = {384, 256, 128, 256};
constexpr RECT kSavedCluts = {0, 432, 320, 80};
constexpr s32 kStillX = 704, kStillY = 256;  // the picture the saved-screen fade shows
constexpr s32 kMenuPictureY = 224;
constexpr s32 kFadeFrames = 16, kFadeStep = 8, kFadeBlend = 2, kBright = 128;
// The menu's main routines take no arguments and return nothing: dispatcher 9.
constexpr u32 kVoidDispatcher = 9;

u8& riding_lock() { return at<u8>(field_frame::kModeGearRidingLock); }

u32 file_block(s32 file, s32 placement) {
  return heap_alloc(static_cast<u32>(cd_get_aligned_file_size(file)), placement);
}
void set_request(u32 k, s32 file, u32 destination) {
  FileRequest& r = at<FileRequest>(worldmap_read_list + sizeof(FileRequest) * k);
  r.file = static_cast<u16>(file);
  r.pad = 0;
  r.destination = destination;
}

void keep_riding_state() {
  WorldmapReturn& r = saved_return();
  r.reposition = 1;
  at<u16>(mode::game_data_field(__builtin_offsetof(GameData, entry))) =
      static_cast<u16>((at<SVECTOR>(worldmap_camera_angle).vy & 0x3FFF) ^ 0x2000);
  for (s32 i = 0; i < kMembers; i++) r.riding_before[i] = in_gear(i);
  word(worldmap_saved_gear_riding_lock) = riding_lock();
  if (worldmap_terrain_get_layer(worldmap_camera_follow_target) == kSpecialLayer) riding_lock() = 1;
}

void give_up_drawing_buffers() {
  worldmap_billboards_free_quads();
  worldmap_clouds_free_quads();
  worldmap_effects_free_quads();
  heap_free(display_buffer(0).packets);
  heap_free(display_buffer(1).packets);
}

// The menu program runs at 0x801C5000: everything from there to the heap's top is reserved.
void reserve_and_read_menu() {
  const u32 probe = heap_alloc(4, heap::kFromTop);
  heap_free(probe);
  cell(worldmap_suspend_memory) = heap_alloc((probe & 0xFFFFFF) - kProgramPlace, heap::kFromTop);
  at<u32>(menu::kStateResourceFile) = file_block(kMenuResourceFile, heap::kFromTop);
  cell(worldmap_packed_menu_overlay) = file_block(kMenuProgramFile, heap::kFromTop);
  set_request(0, kMenuProgramFile, cell(worldmap_packed_menu_overlay));
  set_request(1, kMenuResourceFile, at<u32>(menu::kStateResourceFile));
  set_request(2, 0, 0);
  cd_read_file_list(worldmap_read_list, 0);
}

void save_video_memory() {
  cell(worldmap_saved_vram_page) = heap_alloc(kSavedPageBytes, heap::kFirstFit);
  cell(worldmap_saved_vram_cluts) = heap_alloc(kSavedClutBytes, heap::kFirstFit);
  RECT page = kSavedPage, cluts = kSavedCluts;
  StoreImage(address_of(&page), cell(worldmap_saved_vram_page));
  StoreImage(address_of(&cluts), cell(worldmap_saved_vram_cluts));
}

// The menu program is unpacked as soon as it has arrived, while the resources may still come.
// An empty file reads nothing, so its block holds only what lay there before; a program larger
// than its reserve is not unpacked over what lies beyond. Either way no program stands at its
// place: false.
bool unpack_menu_program() {
  while (cd_get_pending_read_count() > 1) qel_loop_spin();
  const u32 packed = cell(worldmap_packed_menu_overlay);
  const u32 reserve = cell(worldmap_suspend_memory);
  const s32 room = heap_get_block_size(reserve);
  const u32 size = folded<u32>(packed);
  const bool fits = cd_get_aligned_file_size(kMenuProgramFile) > 0 && size != 0 && room >= 0 &&
                    size <= static_cast<u32>(room);
  if (fits) text_unpack_lzss(packed, reserve);
  heap_free(packed);
  return fits;
}

// The nested call runs the menu from its program at its place and on its resource file. Without
// either, the console would jump into whatever lay there and work on a resource block that is
// the heap's next header: the game stops here as a call that finds no routine loaded does,
// naming the program's place, before anything reads what the empty files left.
void stop_unless_menu_loaded(bool program_loaded) {
  if (program_loaded && cd_get_aligned_file_size(kMenuResourceFile) > 0) return;
  qel_bad_call(menu::kScreenProgram, kVoidDispatcher);
  __builtin_trap();
}

void run_menu() {
  at<u8>(menu::kStateScreen) = 0;
  at<u8>(menu::kStateDebugStart) = 0;
  at<u8>(menu::kStateScreenParameter) = 1;
  worldmap_sync_and_flush_cache();
  mode_run_menu();
  worldmap_sync_and_flush_cache();
}

void rebuild() {
  heap_select_owner_tag(kOwnerTag, 0);
  cd_select_directory(kDirectory, 0);
  heap_free(at<u32>(menu::kStateResourceFile));
  heap_free(cell(worldmap_suspend_memory));
  worldmap_init_display();
  const s32 image_file = word(worldmap_area_image_file);
  cell(worldmap_area_image) = file_block(image_file, heap::kFromTop);
  cd_read_file(image_file, cell(worldmap_area_image), 0, 0);
  worldmap_fade_saved_screen(kFadeFrames, kBright, -kFadeStep, kFadeBlend);
  move_image(kStillX, kStillY, kScreenWidth, kScreenHeight, 0, 0);
  move_image(kStillX, kStillY, kScreenWidth, kScreenHeight, 0, kScreenHeight);
  ClearOTagR(current_display_buffer().ot, kOtEntries);
  cd_sync_reads(0);
  worldmap_upload_area_image();
  RECT page = kSavedPage, cluts = kSavedCluts;
  LoadImage(address_of(&page), cell(worldmap_saved_vram_page));
  LoadImage(address_of(&cluts), cell(worldmap_saved_vram_cluts));
  _sync();
  heap_free(cell(worldmap_saved_vram_page));
  heap_free(cell(worldmap_saved_vram_cluts));
  worldmap_terrain_alloc_packets();
  worldmap_effects_alloc_quads();
  worldmap_clouds_alloc_quads();
  worldmap_billboards_alloc_quads();
  text_load_palette(304, 480);
  VSync(0);
  pad_clear_queue();
  word(worldmap_menu_requested) = 0;
  saved_return().reposition = 0;
  riding_lock() = static_cast<u8>(word(worldmap_saved_gear_riding_lock));
  worldmap_apply_party_riding_changes();
}

}  // namespace

extern "C" void worldmap_menu_visit() {
  keep_riding_state();
  worldmap_stream_drain();
  give_up_drawing_buffers();
  reserve_and_read_menu();
  save_video_memory();
  if (display_buffer_index() == 0) move_image(0, kScreenHeight, kScreenWidth, kScreenHeight, 0, 0);
  move_image(0, 0, kScreenWidth, kScreenHeight, kStillX, kStillY);
  _sync();
  worldmap_fade_saved_screen(kFadeFrames, 0, kFadeStep, kFadeBlend);
  const bool program_loaded = unpack_menu_program();
  move_image(0, 0, kScreenWidth, kScreenHeight, 0, kMenuPictureY);
  _sync();
  cd_sync_reads(0);
  stop_unless_menu_loaded(program_loaded);
  run_menu();
  rebuild();
}
