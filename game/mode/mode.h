// The mode kernel: the mode table and mode switch with its restart through the host, overlay
// loading and the fatal error screen; the game-wide data with the party files and the services
// several modes share; the kernel menu. Its globals lie at their console addresses, written in
// mode/globals.table.
#pragma once

#include "mode/global_addresses.h"
#include "runtime/types.h"
#include "system/gpu.h"

namespace mode {
// Mode numbers.
enum Mode : s32 {
  kKernelMenu = 0,
  kField = 1,
  kBattle = 2,
  kWorldmap = 3,
  kBattling = 4,
  kMenu = 5,
  kMovie = 6,
};
constexpr u32 kModeCount = 7;

// The mode switch.
constexpr u32 kNextMode = game_globals::mode_next_mode;
constexpr u32 kTable = game_globals::mode_table;                 // (disc data)
constexpr u32 kOverlayFiles = game_globals::mode_overlay_files;  // (disc data)
constexpr u32 kOverlayArea = game_globals::mode_overlay_area;
constexpr u32 kOverlayBlock = game_globals::mode_overlay_block;
constexpr u32 kOverlayBlockMode = game_globals::mode_overlay_block_mode;  // -1 when none
constexpr u32 kFatalErrorCount = game_globals::mode_fatal_error_count;
constexpr u32 kFatalErrorMessages = game_globals::mode_fatal_error_messages;  // (disc data)
constexpr u32 kArenaTask = game_globals::mode_arena_task;

// The overlays' directory: group 0, entry 1.
constexpr u32 kOverlayGroup = 0;
constexpr u32 kOverlaySub = 1;
constexpr u16 kOverlayOwnerTag = 6;
constexpr u16 kModeOwnerTag = 10;

// Fatal error codes with a message: 128 to 133.
constexpr s32 kFirstMessageCode = 128;
constexpr s32 kMessageCount = 6;
constexpr s32 kErrorBadPointer = 133;

// The start kind of a restart into the mode loop.
constexpr u32 kRestartIntoModeLoop = 1;

// The boot executable's first word: 0 or all ones when the game runs from its disc.
constexpr u32 kExecutableFirstWord = 0x80010000;
// s32* mode_disc_mode_pointer: the word it points to is -1 where no debug text may show.
constexpr u32 kDiscModePointer = game_globals::mode_disc_mode_pointer;
constexpr s32 kDiscModeSilent = -1;

// The game-wide data and the party files.
constexpr u32 kGameData = game_globals::game_data;
constexpr u32 kGameCurrentData = game_globals::game_current_data;
constexpr u32 kGameDataFile = 3;              // in directory 16, 0
constexpr u32 kGameDataGroup = 16;
constexpr u16 kGameDataOwnerTag = 2;
constexpr u32 kBattleStandalone = game_globals::mode_battle_standalone;
constexpr u32 kUnreadBattleSetupByte = game_globals::mode_unread_battle_setup_byte;
constexpr u32 kBattleAiVariables = game_globals::mode_battle_ai_variables;  // 4 more after
constexpr u32 kBattleAiVariableBytes = 40;
constexpr u32 kPendingBattleFormation = game_globals::mode_pending_battle_formation;
// The menu's saved cursor, which a new game sets.
constexpr u32 kMenuStateSavedCursor = game_globals::menu_state_saved_cursor;

constexpr u32 kPartyMembers = game_globals::mode_party_members;
constexpr u32 kPartyFileIds = game_globals::mode_party_file_ids;
constexpr u32 kPartyFileList = 0x800625A4;           // FileRequest list for cd_read_file_list
constexpr u32 kPartyFileBlocks = game_globals::mode_party_file_blocks;
constexpr u32 kPartySpriteBlocks = game_globals::mode_party_sprite_blocks;
constexpr u32 kPartyFileKind = game_globals::mode_party_file_kind;
constexpr u32 kPartyUsesGearFiles = game_globals::mode_party_uses_gear_files;
constexpr u32 kPartyFilesPending = game_globals::mode_party_files_pending;
constexpr u32 kFieldReturnPending = game_globals::mode_field_return_pending;
constexpr u32 kFieldMapId = game_globals::mode_field_map_id;
constexpr u32 kPreloadedTextImages = game_globals::mode_preloaded_text_images;
constexpr u32 kTextImagesPreloaded = game_globals::mode_text_images_preloaded;
constexpr u32 kPreloadedEffectBank = game_globals::mode_preloaded_effect_bank;
constexpr u32 kEffectBankNotPreloaded = game_globals::mode_effect_bank_not_preloaded;
constexpr u32 kPartySlots = 3;
constexpr u32 kNoMember = 255;
constexpr u32 kGearMapBits = 0xC000;
constexpr s32 kOnFootFiles = 1;
constexpr s32 kGearFiles = 2;
constexpr s32 kFirstSpriteFile = 5;  // character + 5 on foot
constexpr s32 kFirstGearFile = 21;   // gear + 21 in a gear, 21 alone without one
constexpr s32 kTextImagesFile = 167;
constexpr s32 kEffectBankFile = 168;
// Three members and the two extra files, then the end entry.
constexpr u32 kPartyFileListEntries = 6;

// Read-ahead of the next field map.
constexpr u32 kReadAheadMap = game_globals::mode_read_ahead_map;
constexpr u32 kReadAheadSlot = game_globals::mode_read_ahead_slot;  // -1 when nothing is kept
constexpr u32 kReadAheadSize = game_globals::mode_read_ahead_size;
constexpr u32 kReadAheadBlock = game_globals::mode_read_ahead_block;
constexpr s32 kFirstMapFile = 184;

// The field's and the world map's music, stopped here.
constexpr u32 kMusicBuffer = game_globals::mode_music_buffer;  // music data
constexpr u32 kMusicStarted = game_globals::mode_music_started;
constexpr u32 kMusicSeqActive = game_globals::mode_music_seq_active;
constexpr u32 kMusicSeq = game_globals::mode_music_seq;
constexpr u32 kMusicReuseSeq = game_globals::mode_music_reuse_seq;
constexpr u32 kMusicCachedSeq = game_globals::mode_music_cached_seq;
constexpr u32 kMusicWaveBankLoaded = game_globals::mode_music_wave_bank_loaded;
constexpr u32 kMusicWaveBank = game_globals::mode_music_wave_bank;
constexpr u32 kMusicLoadedTrack = game_globals::mode_music_loaded_track;
constexpr u32 kMusicLoadedWave = game_globals::mode_music_loaded_wave;

// The kernel menu.
constexpr u32 kKernelMenuCursor = game_globals::mode_kernel_menu_cursor;
constexpr u32 kKernelMenuFrameCount = game_globals::mode_kernel_menu_frame_count;
constexpr u32 kKernelMenuBufferIndex = game_globals::mode_kernel_menu_buffer_index;
constexpr u32 kKernelMenuCurrentBuffer = game_globals::mode_kernel_menu_current_buffer;
constexpr u32 kKernelMenuRunning = game_globals::mode_kernel_menu_running;
constexpr u32 kKernelMenuBuffers = game_globals::mode_kernel_menu_buffers;
constexpr s32 kKernelMenuLines = 6;
}  // namespace mode

// One entry of the mode table.
struct ModeEntry {
  u32 entry;      // the main routine, called through the () -> void dispatcher
  u32 bss_start;  // one word below the zero-initialised area
  u32 bss_end;    // its last word
  s32 loaded;     // non-zero: an overlay to read and unpack; 0: resident
};
static_assert(sizeof(ModeEntry) == 16);

// A character's record: the fields the mode kernel and the field's scripts read and write.
struct CharacterRecord {
  u8 unk00[0x4C];
  u16 hp;
  u16 maxHp;
  u16 ep;
  u16 maxEp;
  u8 unk54[0x23];
  u8 field77;
  u8 field78;  // the scripts keep field77 + field78 at a value they set
  u8 unk79[0x27];
  u8 gearId;  // the gear the character pilots, 255 for none
  u8 unkA1[3];
};
static_assert(sizeof(CharacterRecord) == 164);
static_assert(__builtin_offsetof(CharacterRecord, hp) == 0x4C);
static_assert(__builtin_offsetof(CharacterRecord, maxHp) == 0x4E);
static_assert(__builtin_offsetof(CharacterRecord, ep) == 0x50);
static_assert(__builtin_offsetof(CharacterRecord, maxEp) == 0x52);
static_assert(__builtin_offsetof(CharacterRecord, field77) == 0x77);
static_assert(__builtin_offsetof(CharacterRecord, field78) == 0x78);
static_assert(__builtin_offsetof(CharacterRecord, gearId) == 0xA0);

// A gear's record: the fields the field's scripts read and write.
struct GearRecord {
  u8 unk00[0x38];
  u16 fuel;
  u16 maxFuel;
  u8 unk3C[0x24];
  u32 hp;
  u32 maxHp;
  u8 unk68[0x3C];
};
static_assert(sizeof(GearRecord) == 164);
static_assert(__builtin_offsetof(GearRecord, fuel) == 0x38);
static_assert(__builtin_offsetof(GearRecord, maxFuel) == 0x3A);
static_assert(__builtin_offsetof(GearRecord, hp) == 0x60);
static_assert(__builtin_offsetof(GearRecord, maxHp) == 0x64);

// A character's skills entry.
struct CharacterSkills {
  u8 unk00[0x1A];
  u16 flags1A;
  u8 unk1C[4];
};
static_assert(sizeof(CharacterSkills) == 32);
static_assert(__builtin_offsetof(CharacterSkills, flags1A) == 0x1A);

// The state a save keeps; fields at their offsets, names as the inspection schema gives them.
struct GameData {
  u8 names[31][20];  // slots 0-10 characters, 11-30 gears, game text
  CharacterRecord characters[11];
  GearRecord gears[20];
  u8 unk1648[120];
  CharacterSkills skills[11];
  u8 worldmap[36];
  u16 unk1844[3];
  u16 unk184A;
  u8 flight[10];
  u16 unk1856;
  u8 unk1858[204];
  u32 gold;
  u8 unk1928[8];
  u16 vars[512];
  u16 joined;
  u16 available;
  u8 party[3];  // character numbers, 255 for an empty slot
  u8 unk1D37;
  u8 weaponCounts[100];
  u8 weaponIds[100];
  u8 accessoryCounts[200];
  u8 accessoryIds[200];
  u8 itemCounts[150];
  u8 itemIds[150];
  u8 gearPartCounts[100];
  u8 gearPartIds[100];
  u8 gearAccessoryCounts[150];
  u8 gearAccessoryIds[150];
  u8 unk22B0;
  u8 inGear[3];
  u8 unk22B4[2];
  u16 flags;
  u8 ammo[48];
  u8 gearAmmo[48];
  u16 locked;
  u16 map;
  u16 entry[3];
  u16 flagWords[17];
  u8 progress[8];
  u32 options;
  u8 unk2350[5];
  u8 flags2355;
  u8 unk2356[2];
};
static_assert(sizeof(GameData) == 9048);
static_assert(__builtin_offsetof(GameData, characters) == 0x026C);
static_assert(__builtin_offsetof(GameData, gears) == 0x0978);
static_assert(__builtin_offsetof(GameData, skills) == 0x16C0);
static_assert(__builtin_offsetof(GameData, worldmap) == 0x1820);
static_assert(__builtin_offsetof(GameData, flight) == 0x184C);
static_assert(__builtin_offsetof(GameData, gold) == 0x1924);
static_assert(__builtin_offsetof(GameData, vars) == 0x1930);
static_assert(__builtin_offsetof(GameData, party) == 0x1D34);
static_assert(__builtin_offsetof(GameData, weaponCounts) == 0x1D38);
static_assert(__builtin_offsetof(GameData, accessoryCounts) == 0x1E00);
static_assert(__builtin_offsetof(GameData, itemCounts) == 0x1F90);
static_assert(__builtin_offsetof(GameData, gearPartCounts) == 0x20BC);
static_assert(__builtin_offsetof(GameData, gearAccessoryCounts) == 0x2184);
static_assert(__builtin_offsetof(GameData, weaponIds) == 0x1D9C);
static_assert(__builtin_offsetof(GameData, accessoryIds) == 0x1EC8);
static_assert(__builtin_offsetof(GameData, itemIds) == 0x2026);
static_assert(__builtin_offsetof(GameData, gearPartIds) == 0x2120);
static_assert(__builtin_offsetof(GameData, gearAccessoryIds) == 0x221A);
static_assert(__builtin_offsetof(GameData, inGear) == 0x22B1);
static_assert(__builtin_offsetof(GameData, flags) == 0x22B6);
static_assert(__builtin_offsetof(GameData, ammo) == 0x22B8);
static_assert(__builtin_offsetof(GameData, locked) == 0x2318);
static_assert(__builtin_offsetof(GameData, flagWords) == 0x2322);
static_assert(__builtin_offsetof(GameData, options) == 0x234C);
static_assert(__builtin_offsetof(GameData, flags2355) == 0x2355);

struct POLY_F3 {
  u32 tag;
  u8 r0, g0, b0, code;
  s16 x0, y0, x1, y1, x2, y2;
};
static_assert(sizeof(POLY_F3) == 20);

// One of the kernel menu's two display buffers.
struct KernelBuffer {
  DRAWENV draw;
  DISPENV disp;
  u32 ot;  // a one-entry ordering table
  POLY_F3 cursor;
};
static_assert(sizeof(KernelBuffer) == 136);

extern "C" {
// The mode switch: never returns. Code 0 enters mode_next_mode, any other opens the fatal
// error screen with that code.
void mode_dispatch(s32 code);
void mode_select_next_mode(s32 mode);
u32 mode_load_overlay_block(s32 mode);
void mode_set_arena_task();

// Game data, party files and the shared services.
void mode_init_game_data();
void mode_load_initial_game_data();
u8 mode_get_character_gear_id(u32 character);
u8 mode_get_random_byte_in_range(s32 low, s32 high);
void mode_sync_party_files();
void mode_reload_party_files(s32 extras);
void mode_unpack_party_files();
void mode_wait_for_disc_idle();
s32 mode_read_map_ahead(s32 map, s32 slot);
void mode_stop_music();

// The kernel menu.
void mode_run_kernel_menu();
void mode_kernel_menu_init_buffer(u32 index);
}

namespace mode {
// The fatal error screen of a non-zero dispatch code; it stays until the host resets the game.
void show_fatal_error(s32 code);
}  // namespace mode
