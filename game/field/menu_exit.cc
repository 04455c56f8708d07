// The in-game menu from the field and back: the field closes its windows, frees what the menu
// needs room for, starts reading the menu's files, saves the video memory the menu overwrites,
// darkens its picture, runs the menu mode's main routine directly, then puts the picture and
// video memory back and brightens again. On the way back the layer module, the party's sprite
// images and the gears the menu may have changed are taken back; after menu 1 the party files
// reload and the map reloads in place. The map stays loaded throughout.
#include "dialogue/dialogue.h"
#include "dialogue/field_dialogue.h"
#include "field/draw.h"
#include "field/exits.h"
#include "field/frame.h"
#include "field/global_addresses.h"
#include "field/map_load.h"
#include "field/party/party.h"
#include "field/script/script.h"
#include "field/view/screen.h"
#include "menu/menu.h"
#include "mode/mode.h"
#include "runtime/runtime.h"
#include "system/cd.h"
#include "system/clib.h"
#include "system/geometry.h"
#include "system/gpu.h"
#include "system/system.h"

// console.h disagrees with the dispatch registry on the console's character routine, so the
// one console routine used here is declared on its own.
extern "C" void console_close();

using namespace field_exits;

namespace {

// Bit 7 alone, so screen() reads this request as screen 0 and start_menu_reads picks file 5 for
// it.
constexpr s32 kTriangleMenu = 128;
constexpr u32 kMenuDirectory = 16;
constexpr s32 kResourceFile = 1;
constexpr s32 kScreenFileBase = 5;
constexpr s32 kScreen5File = 12;
constexpr u32 kScreen5Address = game_globals::field_screen5_address;
constexpr u32 kScreenBlockBase = 0x1C5008;  // the screen program's block ends at the heap top
constexpr u32 kVramBlocks = game_globals::field_vram_blocks;           // s16[12]: six x, y pairs
constexpr u32 kVramSavePlaces = game_globals::field_vram_save_places;  // s16[12]
constexpr u32 kSavedBlocks = 6;
constexpr s16 kBlockWidth = 64;
constexpr s16 kBlockHeight = 32;
constexpr s16 kStripWidth = 64;
constexpr s16 kStripHeight = 256;
// One strip in bytes: 64 by 256 pixels at two bytes each is 32768.
constexpr u32 kStripBytes = 0x8000;
constexpr s16 kScreenWidth = 320;
constexpr s16 kScreenHeight = 224;
constexpr s32 kDarkLevels = 32;
// The shade is the level times four held in a byte, so 62 gives 248. Level 64 would wrap round to
// 0 and show the picture undimmed.
constexpr s32 kNearlyBlack = 62;
constexpr u16 kOwnerTag = 8;
constexpr s32 kSubtractive = 2;
constexpr s32 kGeomOffsetX = 160;
constexpr s32 kGeomOffsetY = 112;
constexpr u32 kNoFile = 255;
constexpr s32 kActor0ReturnEvent = 3;
constexpr s32 kPartyReloadMenu = 1;
constexpr u32 kMapBitsKeepingEntry = 0x3C00;
// Script variables by byte offset.
constexpr u32 kPreviousMapVariable = 4;  // 2
constexpr u32 kResultVariable = 70;      // 35
constexpr s32 kLeftToMap = 4;

s32& g(u32 address) { return at<s32>(address); }
GameData& game_data() { return folded<GameData>(at<u32>(mode::kGameCurrentData)); }
s32 request() { return g(field::kMenuRequest); }
s32 screen() { return request() & 0x7F; }
bool standalone() { return g(field_audio::kFieldStandalone) != 0; }
// The flags serve two purposes in turn. run_menu stores each slot's in-gear state here before the
// menu, and rebuild_party replaces it with 1 where that state has changed.
s16& refresh_flag(u32 slot) { return at<s16>(field_party::kGearRefreshFlags + 2 * slot); }
// field_menu_present_dimmed copies its picture from this rectangle, so it must point at the saved
// field picture before any dimmed frame is presented.
RECT& fade_source() { return at<RECT>(field::kMenuFadeSourceRect); }

// What the way out keeps for the way back. The file list is read from while the field darkens,
// so it lives as long as the whole flow.
struct Kept {
  // Zero when no layer module was loaded; otherwise restore_layer_module frees it.
  u32 layer_module_copy;
  u32 screen_program;
  // Each strip goes back to where it stood before the menu: the first to x 960, the second to x
  // 704.
  u32 strips[2];  // read from x 768 and x 640
  // Room for three files at most and the zero entry that ends the list.
  FileRequest files[4];
};

void move(s16 x, s16 y, s16 w, s16 h, s32 to_x, s32 to_y) {
  RECT r = {x, y, w, h};
  MoveImage(address_of(&r), to_x, to_y);
}

// There is one tile and one draw mode per draw buffer, so a new shade is written to the current
// buffer's own tile. SetTile comes before SetSemiTrans because it writes the whole primitive code,
// which would wipe the semi-transparency bit.
void prepare_fade_tiles() {
  TILE& tile = at<TILE>(field::kMenuFadeTiles);
  SetTile(field::kMenuFadeTiles);
  SetSemiTrans(field::kMenuFadeTiles, 1);
  tile.x0 = 0;
  tile.y0 = 0;
  tile.w = kScreenWidth;
  tile.h = kScreenHeight;
  tile.r0 = tile.g0 = tile.b0 = 0;
  at<TILE>(field::kMenuFadeTiles + sizeof(TILE)) = tile;
  for (u32 b = 0; b < 2; ++b) {
    // A tile carries no texture page, so its blend rate has to come from a draw mode drawn ahead
    // of it.
    SetDrawMode(field::kMenuFadeDrawModes + sizeof(DR_MODE) * b, 0, 0,
                GetTPage(0, kSubtractive, 0, 0), 0);
  }
}

// Moves the layer module into a first-fit block and frees its own, which clears the heap's upper
// end before start_menu_reads allocates there. Returns 0 when there is nothing to move, and
// restore_layer_module makes the same test on the way back.
u32 take_layer_module() {
  if (field::work().unk2264 == 0) return 0;
  cd_select_directory(field::kFieldDirectory, 0);
  const s32 size = cd_get_aligned_file_size(field::kLayerModuleFile);
  const u32 copy = heap_alloc(static_cast<u32>(size), heap::kFirstFit);
  libc_memcpy(copy, at<u32>(field::kLayerModule), size);
  heap_free(at<u32>(field::kLayerModule));
  return copy;
}

// The menu's files, read while the field darkens.
void start_menu_reads(Kept& kept) {
  cd_select_directory(kMenuDirectory, 0);
  // The request without bit 7 plus five: the triangle menu's 128 gives file 5, screen 2 gives file
  // 7.
  const s32 file = screen() + kScreenFileBase;
  // Outside a standalone run the size comes from the address the block must start at, not from the
  // file. With a heap top of 0x801F0000 the mask leaves 0x1F0000, and the block takes 0x2AFF8
  // bytes.
  const u32 program_size =
      standalone()
          ? static_cast<u32>(cd_get_aligned_file_size((request() + kScreenFileBase) & 0x7F))
          : (at<u32>(field::kHeapTop) & 0xFFFFFF) - kScreenBlockBase;
  // The program is allocated before the resources. The other way round, the resources would take
  // the heap top and push the program below its address.
  const u32 program = heap_alloc(program_size, heap::kFromTop);
  const u32 resources =
      heap_alloc(static_cast<u32>(cd_get_aligned_file_size(kResourceFile)), heap::kFromTop);
  at<u32>(menu::kStateResourceFile) = resources;
  kept.screen_program = program;
  FileRequest* list = kept.files;
  u32 n = 0;
  list[n++] = {static_cast<u16>(kResourceFile), 0, resources};
  list[n++] = {static_cast<u16>(file), 0, program};
  if (screen() == 5 && !standalone())
    list[n++] = {static_cast<u16>(kScreen5File), 0, kScreen5Address};
  // The zero entry ends the list, after two files or after three for screen 5.
  list[n] = {0, 0, 0};
  // Earlier reads are finished before the new list starts. The list itself is not waited for here:
  // field_run_menu_exit does that after the fade.
  cd_sync_reads(0);
  cd_read_file_list(address_of(list), 0);
  cd_select_directory(field::kFieldDirectory, 0);
}

// Entries are two s16 values, four bytes apart: entry 2's y is at byte 10.
s16 pair(u32 table, u32 i, u32 k) { return at<s16>(table + 4 * i + 2 * k); }

// Copies the six blocks to their places elsewhere in video memory; restore_vram_blocks runs the
// same tables with source and destination exchanged. Both must use the same block size, or the
// picture data would come back incomplete.
void save_vram_blocks() {
  for (u32 i = 0; i < kSavedBlocks; ++i) {
    move(pair(kVramBlocks, i, 0), pair(kVramBlocks, i, 1), kBlockWidth, kBlockHeight,
         pair(kVramSavePlaces, i, 0), pair(kVramSavePlaces, i, 1));
    _sync();
  }
}

void restore_vram_blocks() {
  for (u32 i = 0; i < kSavedBlocks; ++i) {
    move(pair(kVramSavePlaces, i, 0), pair(kVramSavePlaces, i, 1), kBlockWidth, kBlockHeight,
         pair(kVramBlocks, i, 0), pair(kVramBlocks, i, 1));
    _sync();
  }
}

void present_current_block() {
  FieldDrawBlock& block = field::current_draw_block();
  PutDispEnv(address_of(&block.disp));
  PutDrawEnv(address_of(&block.draw));
}

// The last dimmed frame stays on screen while the menu runs in the other buffer.
void switch_to_menu_buffer() {
  field_sync_draw_and_vsync();
  fade_source().x = 0;
  fade_source().y = 0;
  s32& index = field::draw_buffer_index();
  // Flips 0 and 1. The current block's address must change along with the index, since
  // field_menu_present_dimmed uses both and would otherwise mix the two buffers.
  index = (index + 1) % 2;
  at<u32>(field::kCurrentDrawBlock) = address_of(&field::draw_block(static_cast<u32>(index)));
  present_current_block();
  console_close();
  // Keeps the picture at row 224 as well, where put_picture_back fetches it after the menu.
  move(0, 0, kScreenWidth, kScreenHeight, 0, kScreenHeight);
  field_sync_draw_and_vsync();
}

void run_menu() {
  // Cleared so that a code left by an earlier mode cannot be taken for the menu's result.
  at<u8>(field_frame::kModeResultCode) = 0;
  at<u8>(menu::kStateDebugStart) = 0;
  at<u8>(menu::kStateScreen) = static_cast<u8>(screen());
  const u8* in_gear = game_data().inGear;
  // Snapshot of who is in a gear, taken before the menu can change it; rebuild_party compares
  // against it.
  for (u32 i = 0; i < mode::kPartySlots; ++i) refresh_flag(i) = in_gear[i];
  field_update_gear_riding_lock();
  at<u32>(menu::kStateBigOts) = address_of(&field::draw_block(0).ot[0]);
  at<u32>(menu::kStateBigOts + 4) = address_of(&field::draw_block(1).ot[0]);
  // The screen program has just been read into memory as code, so the instruction cache must not
  // keep what was there before.
  field_sync_and_flush_cache();
  mode_run_menu();
  field_sync_and_flush_cache();
  g(models::kOtDepthShift) = 2;
}

// Two outcomes change the game data. Screen 2 closing with result 0 sends the player to map 4, and
// result 2 from any screen records 2 in the result variable. Other results leave the data as the
// menu left it.
void take_menu_result() {
  GameData& data = game_data();
  const u8 result = at<u8>(field_frame::kModeResultCode);
  if (result == 0 && screen() == 2) {
    at<u8>(field::kPlayRecordStopped) = 1;
    field_event_write_variable(kResultVariable, 0);
    field_event_write_variable(kPreviousMapVariable, kLeftToMap);
    // The map number is kept in three places, a script variable, the field's map id and the game
    // data, and they are set together so that they agree.
    g(mode::kFieldMapId) = kLeftToMap;
    data.entry[2] = 0;
    data.vars[1] = 0;
    data.map = kLeftToMap;
  } else if (result == 2) {
    at<u8>(field::kPlayRecordStopped) = 1;
    field_event_write_variable(kResultVariable, 2);
    // The entry is replaced only for maps with none of the four masked bits: map 4 takes the value
    // from vars[42], while map 0x0404 keeps its entry.
    if ((data.map & kMapBitsKeepingEntry) == 0) data.entry[2] = data.vars[42];
  }
}

// Reads a strip from the top half of video memory, while load_strip writes to the lower half. The
// block needs kStripBytes, and the sync lets the transfer end before the block is used or freed.
void store_strip(s16 x, u32 block) {
  RECT r = {x, 0, kStripWidth, kStripHeight};
  StoreImage(address_of(&r), block);
  _sync();
}

void load_strip(s16 x, u32 block) {
  RECT r = {x, static_cast<s16>(field::kLowerHalf), kStripWidth, kStripHeight};
  LoadImage(address_of(&r), block);
  _sync();
}

// Runs as soon as the menu's result is taken: it rebuilds the dimmed picture in both buffers,
// rescues the strips, restores the saved blocks, and only then starts the map's image stream.
void put_picture_back(Kept& kept) {
  field_sync_draw_and_vsync();
  // The picture goes through x 320, outside both buffers, so that filling one buffer cannot damage
  // the source for the other.
  move(0, kScreenHeight, kScreenWidth, kScreenHeight, kScreenWidth, 0);
  field_sync_draw_and_vsync();
  move(kScreenWidth, 0, kScreenWidth, kScreenHeight, 0, 0);
  move(kScreenWidth, 0, kScreenWidth, kScreenHeight, 0, field::kLowerHalf);
  field_sync_draw_and_vsync();
  present_current_block();
  fade_source().x = field::kCaptureX;
  fade_source().y = field::kLowerHalf;
  // Presented twice, once per buffer, at level 31, the level the way out ended on, so brighten
  // continues without a jump.
  field_menu_present_dimmed(kDarkLevels - 1);
  field_menu_present_dimmed(kDarkLevels - 1);
  // The strips are held in main memory from before the map's stream starts until return_from_menu
  // has stopped it.
  kept.strips[0] = heap_alloc(kStripBytes, heap::kFromTop);
  store_strip(768, kept.strips[0]);
  kept.strips[1] = heap_alloc(kStripBytes, heap::kFromTop);
  store_strip(640, kept.strips[1]);
  restore_vram_blocks();
  cd_select_directory(field::kFieldDirectory, 0);
  heap_select_owner_tag(kOwnerTag, 0);
  // field_map_stream_start returns at once while this is set, so it is cleared first.
  g(field::kMapStreamRunning) = 0;
  field_map_stream_start();
}

// Runs while the map's image streams in. Normally it steps from level 31 to 0, with a second 0 so
// that the other buffer is clear too. When the panorama must not return, it goes on darkening from
// level 32 to 62, shades 128 to 248, and leaves the panorama hidden.
void brighten() {
  if (g(field::kNoPanoramaAfterReturn) == 0) {
    for (s32 level = kDarkLevels - 1; level >= 0; --level) field_menu_present_dimmed(level);
    field_menu_present_dimmed(0);
    g(field::kPanoramaHidden) = 0;
  } else {
    for (s32 level = kDarkLevels; level <= kNearlyBlack; ++level) field_menu_present_dimmed(level);
    g(field::kPanoramaHidden) = 1;
  }
}

// ---- The return.

void restore_layer_module(u32 copy) {
  // Selected even when there is no module to restore, because reload_party_sprites reads by file
  // number without selecting a directory itself.
  cd_select_directory(field::kFieldDirectory, 0);
  if (field::work().unk2264 == 0) return;
  const s32 size = cd_get_aligned_file_size(field::kLayerModuleFile);
  // The block is sized to reach from the module's address to the heap top, which puts the module
  // back where it runs. Only the file's size is copied into it.
  const u32 block_size = standalone() ? static_cast<u32>(size)
                                      : (at<u32>(field::kHeapTop) & 0xFFFFFF) -
                                            (field::kLayerModuleAddress & 0xFFFFFF);
  const u32 module = heap_alloc(block_size, heap::kFromTop);
  at<u32>(field::kLayerModule) = module;
  libc_memcpy(module, copy, size);
  heap_free(copy);
}

// Unpacks each member's sprite file into the slot's block, which field_party_alloc_sprite_blocks
// must have allocated beforehand. Id 255 marks an empty slot; id 3 would read file 8. The read is
// synced before unpacking, since the unpacker needs the whole file.
void reload_party_sprites() {
  for (u32 slot = 0; slot < mode::kPartySlots; ++slot) {
    if (slot != 0) qel_loop_poll();
    const u32 id = at<u32>(mode::kPartyFileIds + 4 * slot);
    if (id == kNoFile) continue;
    const s32 file = static_cast<s32>(id) + kScreenFileBase;
    const u32 packed = heap_alloc(static_cast<u32>(cd_get_aligned_file_size(file)), heap::kFromTop);
    cd_read_file(file, packed, 0, 128);
    cd_sync_reads(0);
    text_unpack_lzss(packed, at<u32>(mode::kPartySpriteBlocks + 4 * slot));
    heap_free(packed);
  }
}

void rebuild_party() {
  reload_party_sprites();
  qel_loop_poll();
  g(field::kPartyRebuilding) = 1;
  field_event_run_actor0_event(kActor0ReturnEvent);
  const u8* in_gear = game_data().inGear;
  for (u32 slot = 0; slot < mode::kPartySlots; ++slot) {
    qel_loop_poll();
    // Turns the snapshot into a change flag: in a gear before and out of it now gives 1, no change
    // gives 0. The snapshot is lost here, so this can run once per menu.
    refresh_flag(slot) = refresh_flag(slot) != in_gear[slot] ? 1 : 0;
  }
  qel_loop_poll();
  field_party_board_or_leave_gears(0);
  g(field::kPartyRebuilding) = 0;
  field_sync_draw_and_vsync();
}

void reload_party_and_map() {
  for (u32 slot = 0; slot < mode::kPartySlots; ++slot) {
    // The ids are forgotten before mode_sync_party_files, so that those held from before the menu
    // cannot pass as already loaded.
    at<u32>(mode::kPartyFileIds + 4 * slot) = kNoFile;
  }
  g(mode::kPartyUsesGearFiles) = 0;
  g(mode::kPartyFileKind) = 0;
  mode_sync_party_files();
  mode_unpack_party_files();
  field_sync_draw_and_vsync();
  // The flag reads opposite to its name here: storing kRequested asks for the map change, which
  // reloads the map in place.
  g(field::kMapChangeNotRequested) = kRequested;
  at<u8>(field::kCharactersHidden) = 1;
}

void return_from_menu(const Kept& kept) {
  // Stopping the stream comes first: it finishes the reads and frees the ring before the strips
  // are written back and other files are read.
  field_map_stream_stop();
  field_sync_draw_and_vsync();
  load_strip(704, kept.strips[1]);
  load_strip(960, kept.strips[0]);
  // The strips and the screen program were taken from the heap's top, so they are freed before
  // restore_layer_module claims that space again.
  heap_free(kept.strips[0]);
  heap_free(kept.strips[1]);
  heap_free(kept.screen_program);
  restore_layer_module(kept.layer_module_copy);
  // The centre of the 320 by 224 screen.
  SetGeomOffset(kGeomOffsetX, kGeomOffsetY);
  SetGeomScreen(field::view().projection);
  field_party_alloc_sprite_blocks();
  if (request() != kPartyReloadMenu) {
    rebuild_party();
  } else {
    reload_party_and_map();
  }
  // Cleared only now, because request() still had to choose between the two ways of restoring the
  // party above.
  g(field::kMenuRequest) = kNoMenu;
  field_load_text_palette();
  g(kMenuRequestCount) = 0;
}

}  // namespace

extern "C" void field_run_menu_exit() {
  field_dialogue_close_all_windows();
  // The triangle menu is refused while this control value is set. The request is dropped, not
  // postponed, and the dialogue windows are closed by then.
  if (request() == kTriangleMenu && field::work().script_control[0] != 0) {
    g(field::kMenuRequest) = kNoMenu;
    return;
  }
  prepare_fade_tiles();
  // The sprite blocks and the layer module give up their memory before start_menu_reads allocates
  // the menu's files.
  field_party_free_sprite_blocks();
  Kept kept{};
  kept.layer_module_copy = take_layer_module();
  start_menu_reads(kept);
  save_vram_blocks();
  field_vram_move_rect_and_sync(960, 768);
  field_vram_move_rect_and_sync(704, 640);
  RECT& source = fade_source();
  // Set before the first dimmed frame: the fade copies from the captured picture, not from the
  // buffers it is darkening.
  source = {static_cast<s16>(field::kCaptureX), static_cast<s16>(field::kLowerHalf), kScreenWidth,
            kScreenHeight};
  field_screen_copy_to(field::kCaptureX);
  MoveImage(field::kMenuFadeSourceRect, 0, field::kLowerHalf);
  _sync();
  // Level 0 to 31 gives shades 0 to 124, while the menu's files are read behind the fade.
  for (s32 level = 0; level < kDarkLevels; ++level) field_menu_present_dimmed(level);
  switch_to_menu_buffer();
  // The screen program must be complete before run_menu enters it.
  cd_sync_reads(0);
  run_menu();
  take_menu_result();
  put_picture_back(kept);
  brighten();
  return_from_menu(kept);
}
