// The game's boot sequence: from the start of the main fiber to the mode loop, the same at
// first boot, after the soft reset and after the host's reset. Every wait in it may suspend.
#include "system/boot.h"

#include "dialogue/dialogue.h"
#include "field/frame.h"
#include "field/view/audio.h"
#include "mode/global_addresses.h"
#include "mode/mode.h"
#include "movie/global_addresses.h"
#include "runtime/cells.h"
#include "runtime/imports.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "runtime/runtime.h"
#include "sound/sound.h"
#include "sprite/sprite.h"
#include "system/cd.h"
#include "system/geometry.h"
#include "system/gpu.h"
#include "system/pad.h"
#include "system/sdk.h"
#include "system/system.h"
#include "system/task.h"

namespace {

using namespace boot;

void clear_uninitialised_data() {
  for (u32 i = 0; i < kUninitialisedWords; i++) at<u32>(mode::kOverlayBlock + 4 * i) = 0;
}

void start_graphics() {
  // A fresh module holds its interrupt mask at 0, which would keep every interrupt pending for
  // good: the first boot opens it as the host's reset does. (The guard stays set afterwards,
  // so a soft reset keeps the mask the game left.)
  if (at<u16>(gpu::kCallbacksReset) == 0) qel_intr_mask() = 0xFFFFFFFF;
  ResetCallback();
  at<u32>(gpu::kVideoMode) = 0;
  ResetGraph(0);
  RECT screen = {0, 0, 384, 480};
  ClearImage(reinterpret_cast<u32>(&screen), 0, 0, 0);
  _sync();
  SetDispMask(1);
  InitGeom();
}

void start_pads() {
  qel_pad_buffer(0) = pad::kReceiveBuffers;
  qel_pad_buffer(1) = kPadBuffer1;
  qel_pad_length(0) = pad::kReceiveBufferSize;
  qel_pad_length(1) = pad::kReceiveBufferSize;
  qel_pads_started() = 1;
  pad_clear_queue();
  Actuator& first = at<Actuator>(pad::kActuators);
  first.act[0] = 0;
  first.timer = 0;
  first.state = 0;
  first.disabled = 0;
  at<Actuator>(pad::kActuators + pad::kActuatorSize) = first;
  at<u32>(pad::kVblankPollsHost) = 0;
  // The game's own assignment: Circle and Cross, Square and Triangle swapped.
  at<u32>(pad::kButtonAssignment) = 0x02030001;
  at<u32>(pad::kButtonAssignment + 4) = 0x07060504;
}

void start_cards() {
  InitCARD();
  StartCARD();
  qel_card_bu_init();
  VSyncCallback(pad::kVblankCallbackAddress);
}

void start_drive() {
  while (CdInit() == 0) qel_loop_poll();
  CdDataCallback(0);
  CdSyncCallback(0);
  CdReadyCallback(0);
  libcd_control(cd::kStandby, 0, cd::kCommandResult, 0);
  cd_set_mode(cd::kDoubleSpeedRaw);
  cd_sync_reads(0);
  VSync(3);
}

constexpr u32 kReadStatistics[] = {
    cd::kStatSetlocCount,      cd::kStatCommandOkCount, cd::kStatCommandFailCount,
    cd::kStatRetrySetlocCount, cd::kStatRetryFailCount, cd::kStatErrorLimitCount,
    cd::kStatStopOkCount,      cd::kStatStopFailCount,
};

void reset_file_system(u32 tables) {
  at<u32>(cd::kPcFileNames) = tables == kTablesPresent ? 0 : tables;
  at<u32>(cd::kFileIndex) = kFileIndexLoad;
  at<u32>(cd::kDirectoryTable) = kDirectoryTableLoad;
  at<s32>(cd::kSelectedDirectory) = 0;
  at<s32>(cd::kPendingReadCount) = 0;
  at<s32>(cd::kReadBytesLeft) = 0;
  at<u32>(cd::kCommandState) = 0;
  at<s32>(cd::kPcFileDescriptor) = -1;
  // Boot clears the lesmem count too, which has no address here yet.
  for (const u32 stat : kReadStatistics) at<u32>(stat) = 0;
}

void start_cd() {
  const u32 tables = at<u32>(mode::kExecutableFirstWord);
  const bool on_disc = tables == kTablesOnDisc || tables == kTablesPresent;
  if (on_disc) {
    start_drive();
  } else {
    qel_debug_break(kHostFileModeBreak);
  }
  reset_file_system(tables);
  if (tables != kTablesOnDisc) return;
  cd_read_raw_sectors(kFileIndexSector, kFileIndexLoad, kFileIndexBytes);
  cd_sync_reads(0);
  cd_read_raw_sectors(kDirectoryTableSector, at<u32>(cd::kDirectoryTable), kDirectoryTableBytes);
  cd_sync_reads(0);
}

// The font's head: the glyphs' offset and the code limits, as u16 fields.
void take_font(u32 block) {
  at<u32>(text::kFont) = block;
  at<u32>(text::kFontGlyphs) = block + at<u16>(block + 2);
  at<s32>(text::kFontTwoByteThreshold) = at<u16>(block + 4);
  at<s32>(text::kFontTwoByteGlyphOffset) = at<u16>(block + 6);
  at<s32>(text::kFontNarrowOneByteCount) = at<u16>(block + 8);
  at<s32>(text::kFontNarrowTwoByteLimit) = at<u16>(block + 10);
  at<s32>(text::kFontFirstOneByteCode) = at<u16>(block + 12);
}

// Unpacks a resident file into a protected block of its class; 0 when it did not fit.
u32 unpack_resident(s32 file, u16 block_class) {
  const u32 buffer = heap_alloc(static_cast<u32>(cd_get_file_size(file)), heap::kFirstFit);
  cd_read_file(file, buffer, 0, 0);
  cd_sync_reads(0);
  heap_set_next_class(block_class);
  const u32 block = text_unpack_lzss_alloc(buffer, heap::kFromTop);
  if (block) {
    heap_protect_block(block);
  } else {
    heap_set_next_class(heap::kClassUnclassified);
  }
  heap_free(buffer);
  return block;
}

// The system text's tables stay where they are for the whole run: its offset table relocated,
// `text_system_resources` then points at the first table's address.
void load_system_text() {
  const u32 block = unpack_resident(kSystemTextFile, kSystemTextClass);
  if (!block) return;
  at<u32>(text::kSystemData) = block;
  at<u32>(text::kSystemResources) = block;
  text_relocate_offset_table(block);
  at<u32>(text::kSystemResources) = block + 4;
}

// The wave banks go to sound memory; the font and the system text stay resident.
void load_resident_files() {
  cd_select_directory(kResidentGroup, kResidentSub);
  u32 banks[kWaveBankFiles];
  for (s32 i = 0; i < kWaveBankFiles; i++) {
    banks[i] =
        heap_alloc(static_cast<u32>(cd_get_file_size(kFirstWaveBankFile + i)), heap::kFirstFit);
  }
  for (s32 i = 0; i < kWaveBankFiles; i++) cd_read_file(kFirstWaveBankFile + i, banks[i], 0, 0);
  cd_sync_reads(0);
  u32 loaded[kWaveBankFiles];
  for (s32 i = 0; i < kWaveBankFiles; i++) loaded[i] = sound_load_wave_bank(banks[i]);
  at<u32>(field_audio::kSharedWaveBank) = loaded[kSharedWaveBankFile - kFirstWaveBankFile];
  at<u32>(field_audio::kWaveBank5) = loaded[kWaveBank5File - kFirstWaveBankFile];

  const u16 owner = at<u16>(heap::kOwnerTag);
  heap_set_owner_tag(kResidentOwnerTag);
  if (const u32 font = unpack_resident(kFontFile, kFontClass)) take_font(font);
  load_system_text();
  heap_set_owner_tag(owner);

  sound_sync_transfer(16);
  for (s32 i = 0; i < kWaveBankFiles; i++) heap_free(banks[i]);
}

struct StartingWord {
  u32 address;
  s32 value;
};

// The mode kernel's music, field and party words that hold no value of their own at boot.
constexpr StartingWord kModeKernelWords[] = {
    {game_globals::mode_music_loaded_wave, -1},
    {game_globals::mode_music_loaded_track, -1},
    {game_globals::mode_read_ahead_map, -1},
    {game_globals::mode_effect_bank_not_preloaded, -1},
    {game_globals::mode_music_start_full_volume, -1},
    {game_globals::mode_music_load_pending, -1},
    {game_globals::mode_music_cached_seq, 0},
    {game_globals::mode_music_started, 0},
    {game_globals::mode_field_entered_once, 0},
    {game_globals::mode_party_file_kind, 0},
    {game_globals::mode_party_uses_gear_files, 0},
    {game_globals::mode_field_return_pending, 0},
    {game_globals::mode_field_standalone, 0},
    {game_globals::mode_music_seq_active, 0},
    {game_globals::mode_music_wave_bank_loaded, 0},
    {game_globals::mode_party_files_pending, 0},
    {game_globals::mode_music_seq_read_pending, 0},
    {game_globals::mode_music_wave_streaming, 0},
    {game_globals::mode_menu_request_count, 0},
    {game_globals::mode_text_images_preloaded, 0},
    {game_globals::mode_music_reuse_seq, 0},
    {game_globals::mode_worldmap_area_load_count, 0},
    {game_globals::mode_shared_wave_bank_released, 0},
    {game_globals::mode_staff_roll_enabled, 0},
    {game_globals::mode_debug_hide_layer, 0},
    {game_globals::mode_debug_hide_sprites, 0},
    {game_globals::mode_debug_hide_compass, 0},
    {game_globals::mode_play_clock_frame_count, 0},
};
// Three entries each.
constexpr u32 kModePartyLists[] = {
    game_globals::mode_party_file_ids,
    game_globals::mode_party_stand_in_actors,
    game_globals::mode_party_actors,
    game_globals::mode_party_members,
};

void reset_mode_kernel() {
  at<s32>(field_audio::kSharedState) = 1;
  at<s32>(field_frame::kPlayClockFlags) = 255;
  at<s32>(field_audio::kSelectedTrack) = 255;
  at<s32>(game_globals::mode_read_ahead_slot) = -1;
  at<s32>(game_globals::mode_field_map_id) = -1;
  for (const StartingWord& w : kModeKernelWords) at<s32>(w.address) = w.value;
  at<u16>(field_audio::kSharedNeedsReload) = 0;
  at<u8>(game_globals::mode_battle_return_fade) = 0;
  at<u8>(game_globals::mode_result_code) = 0;
  for (const u32 list : kModePartyLists) {
    for (u32 k = 0; k < 3; k++) at<s32>(list + 4 * k) = 0;
  }
  for (s32 slot = 3; slot >= 0; slot--) at<s32>(field_audio::kWaveBankSlots + 4 * slot) = 0;
  mode_init_game_data();
  at<u8>(sprite::kInBattle) = 0;
  at<u8>(sprite::kInWorldmap) = 0;
  at<s32>(sprite::kDefaultScale) = 0x2000;
  task_clear_lists();
  sprite_clear_pending_list();
  mode_set_arena_task();
  at<s32>(game_globals::mode_overlay_block_mode) = -1;
  at<u32>(game_globals::mode_overlay_block) = 0;
}

// A reset chord still held after a soft reset must not reset again.
void wait_for_chord_release() {
  if (pad_get_controller_kind(0) == 0) return;
  while (at<u16>(pad::kPort0Held) == kResetChord) {
    pad_dequeue_state();
    qel_loop_poll();
  }
}

struct Sprite {
  u32 tag;
  u8 r, g, b, code;
  s16 x, y;
  u8 u, v;
  u16 clut;
  s16 w, h;
};

struct LogoFrame {
  Sprite sprite;
  RECT area;
  DRAWENV draw;
  DISPENV display;
};

void draw_logo_frame(Sprite& sprite, u32 level) {
  sprite.r = sprite.g = sprite.b = static_cast<u8>(level);
  DrawPrim(reinterpret_cast<u32>(&sprite));
  VSync(0);
  qel_loop_poll();
}

void show_logo() {
  heap_set_owner_tag(kResidentOwnerTag);
  const u32 logo = text_unpack_lzss_alloc(kLogo, heap::kFromTop);
  LogoFrame frame;
  frame.area = {0, 240, 256, 1};
  LoadImage(reinterpret_cast<u32>(&frame.area), logo + kLogoClutOffset);
  frame.area = {640, 0, 64, 48};
  LoadImage(reinterpret_cast<u32>(&frame.area), logo + kLogoPixelsOffset);
  Sprite& sprite = frame.sprite;
  SetSprt(reinterpret_cast<u32>(&sprite));
  sprite.x = 32;
  sprite.y = 88;
  sprite.w = 256;
  sprite.h = 48;
  sprite.u = 0;
  sprite.v = 0;
  sprite.clut = GetClut(0, 240);
  sprite.r = sprite.g = sprite.b = 0;
  SetDefDrawEnv(reinterpret_cast<u32>(&frame.draw), 0, 320, 224);
  SetDefDispEnv(reinterpret_cast<u32>(&frame.display), 0, 320, 224);
  PutDrawEnv(reinterpret_cast<u32>(&frame.draw));
  PutDispEnv(reinterpret_cast<u32>(&frame.display));
  _sync();
  for (u32 level = 0; level <= 120; level += 8) draw_logo_frame(sprite, level);
  for (u32 i = 0; i < 110; i++) {
    VSync(0);
    qel_loop_poll();
  }
  for (s32 level = 128; level >= 0; level -= 8) draw_logo_frame(sprite, static_cast<u32>(level));
  heap_free(logo);
}

// The movie mode plays the opening movie of the disc in the drive, then enters the field.
void request_opening_movie() {
  at<u8>(game_globals::cd_movie_request_kind) = 1;
  at<u8>(game_globals::cd_movie_request_next_mode) = 1;
  at<u8>(game_globals::cd_movie_request_unskippable) = 0;
  at<u8>(game_globals::cd_movie_request_index) = cd_get_disc_number() == 1 ? 16 : 7;
}

}  // namespace

extern "C" {

void boot_sequence() {
  clear_uninitialised_data();
  start_graphics();
  start_pads();
  start_cards();
  heap_init();
  ResetCallback();
  sound_start_library();
  start_cd();
  sound_start_driver();
  sound_apply_host_mode();
  load_resident_files();
  reset_mode_kernel();
  request_opening_movie();
  wait_for_chord_release();
  show_logo();
  mode_select_next_mode(kMovieMode);
  mode_dispatch(0);
}

}  // extern "C"
