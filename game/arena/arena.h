// The arena mode (game mode 4): its entry and frame driver, the coroutine on the runtime's
// second fiber, the parameters, settings and progress kept for it in the game data, and its
// display buffers and layers. Globals keep their console addresses (written in
// arena/globals.table); the fixed tables of the game program's own data keep module addresses.
//
// `arena_mode_main` (mode_entry.cc) runs on the game's main line: it sets up the display, creates
// the arena task and drives the frames around the task's resume (frame.cc: the buffer swap, console
// flush, sound voices, delayed frees, debug lines, the layer compaction, the vertical blank and the
// start of the frame's drawing). The task is a coroutine on the runtime's second fiber
// (coroutine.cc: `arena_task_resume` and `arena_task_yield`, the only switches, which keep
// `qel_task_fiber` right at every wait). The arena ends inside its task (`arena_mode_exit`), so the
// game goes on on the task's fiber; the next visit's fresh start is arranged by the runtime (the
// caller becomes the main line, the new task runs on the stack region the abandoned main line held,
// and `qel_task_run` swaps the two unwind areas).
//
// parameters.cc: the field's parameter bytes, the settings and their saved options word (bits above
// 15 kept), the 64 progress flags and the arena's file loaders. display.cc: the two display
// buffers, the resolution switch, the display layers and the idle-time compaction. words.cc: the
// word copy the task and the scene graph share. view.cc: the arena view's frame (the HUD or move
// information, the banner, the menu overlay, the fighters lit, the positional sound, the effects,
// the stage, the layer, the HUD's draw mode and the sky linked in the root word) and its wrapper,
// which repeats the frame's full-width fills and the background band in the widened view's margins.
// mesh.cc: a mesh face's vertices loaded, a flat polygon linked, a short vector scaled, for the
// shadow instances and the shots. measures.cc: the four lengths and distances (coprocessor squares
// of each component's low 16 bits, the table root). fixed_tables.cc: the arena's tables in the game
// program's own data (scene spots, ground friction, the HUD factor), written at each entry.
//
// Never: a console stack for the task (its locals live on the module's stack), or a switch between
// fibers anywhere but the two coroutine routines.
#pragma once

#include "arena/global_addresses.h"
#include "runtime/types.h"
#include "system/cd.h"
#include "system/gpu.h"

namespace arena {

// The frame driver's globals.
constexpr u32 kDrawBuffer = game_globals::arena_display_draw_buffer;
constexpr u32 kShownBuffer = game_globals::arena_display_shown_buffer;
constexpr u32 kOrderTable = game_globals::arena_display_order_table;
constexpr u32 kBufferIndex = game_globals::arena_display_buffer_index;
constexpr u32 kFrameCounter = game_globals::arena_mode_frame_counter;
constexpr u32 kVsyncMode = game_globals::arena_mode_vsync_mode;
constexpr u32 kDriverFlags = game_globals::arena_mode_driver_flags;
constexpr u32 kDebugFlags = game_globals::arena_mode_debug_flags;
constexpr u32 kDebugFrameHook = game_globals::arena_debug_frame_hook;
constexpr u32 kNodeDrawMode = game_globals::arena_node_draw_mode;
constexpr u32 kDebugGpuTime = game_globals::arena_debug_gpu_time;
constexpr u32 kDebugCounter = game_globals::arena_debug_counter;
constexpr u32 kFadeLevel = game_globals::arena_mode_fade_level;
constexpr u32 kGlowInVblank = game_globals::arena_mode_glow_in_vblank;
constexpr u32 kSoundBank = game_globals::arena_mode_sound_bank;
constexpr u32 kOwnSeq = game_globals::arena_mode_own_seq;  // (disc data)
constexpr u32 kMusicSeq = game_globals::arena_mode_music_seq;
constexpr u32 kNextState = game_globals::arena_mode_next_state;
constexpr u32 kMatchKind = game_globals::arena_mode_match_kind;
// The scene graph's texture overrides, -1 meaning none.
constexpr u32 kOverrideTpageX = game_globals::arena_node_override_tpage_x;
constexpr u32 kOverrideTpageY = game_globals::arena_node_override_tpage_y;
constexpr u32 kOverrideClutX = game_globals::arena_node_override_clut_x;
constexpr u32 kOverrideClutY = game_globals::arena_node_override_clut_y;
constexpr u32 kSoundVoices = game_globals::arena_sound_voices;
constexpr u32 kSoundVoiceCount = 4;

// Debug display bits of kDebugFlags.
constexpr u16 kDebugPrimitives = 1 << 0;
constexpr u16 kDebugCpuGpu = 1 << 1;
constexpr u16 kDebugFramesPerSecond = 1 << 2;
constexpr u16 kDebugHeapReport = 1 << 3;
constexpr u16 kDebugFrameHookBit = 1 << 4;
constexpr u8 kDriverScreenTile = 1 << 0;
// The entry's console code address of arena_debug_draw_sync_callback.
constexpr u32 kDrawSyncCallbackCode = 0x80088C00;
constexpr u16 kHeapOwnerTag = 6;
constexpr u32 kArenaGroup = 48;
constexpr u32 kArenaFiles = 0;
constexpr u32 kFighterFiles = 1;

// The coroutine.
constexpr u32 kCallerStack = game_globals::arena_task_caller_stack;
constexpr u32 kCurrentTask = game_globals::arena_current_task;
constexpr u32 kTasks = game_globals::arena_mode_tasks;  // (disc data)
// A task started afresh begins with the module stack pointer here (module address).
constexpr u32 kTaskFreshStack = 0x100C0FF0;

// The task record: a saved register image of which only a0 and ra are read.
struct ArenaThread {
  u32 r[32];
  u32 stack_base;
};
static_assert(sizeof(ArenaThread) == 132);
constexpr u32 kThreadArgument = 4;
constexpr u32 kThreadGp = 28;
constexpr u32 kThreadSp = 29;
constexpr u32 kThreadFp = 30;
constexpr u32 kThreadEntry = 31;
constexpr u32 kThreadStackBase = game_globals::arena_thread_stack_base;
constexpr u32 kThreadGpValue = game_globals::arena_thread_gp_value;
constexpr u32 kThreadStackBytes = 4096;
constexpr u16 kThreadHeapClass = 3;

// A sound voice of the arena: the driver reads `sound` and `mask` and clears `active`.
struct SoundVoice {
  u8 mode;  // 0 plain, 1 at a fixed point, 2 following a point
  u8 active;
  u8 voice;  // the first effect channel of the voice's pair
  u8 tag;
  u16 age;
  u16 unk6;
  s32 sound;
  s32 mask;
  s32 pos[4];  // VECTOR
  u32 follow;  // VECTOR*
};
static_assert(sizeof(SoundVoice) == 36);
static_assert(__builtin_offsetof(SoundVoice, sound) == 0x08);
static_assert(__builtin_offsetof(SoundVoice, mask) == 0x0C);

// Parameters written by the field, a byte each from the start byte, the outcome read back by it.
constexpr u32 kStartByte = game_globals::mode_arena_task_parameters;
constexpr u32 kEntryKind = kStartByte + 1;
constexpr u32 kFirstModel = kStartByte + 2;
constexpr u32 kSecondModel = kStartByte + 3;
constexpr u32 kOption6 = kStartByte + 4;
constexpr u32 kLevel = kStartByte + 5;
constexpr u32 kBoutOutcome = game_globals::mode_arena_bout_outcome;

// The settings record, rebuilt at each set-up.
struct ArenaSettings {
  u8 level;
  u8 unk1;
  u8 frame_rate;
  u8 vibration_port1;
  u8 vibration_port2;
  u8 computer_first;
  u8 computer_second;
  u8 rounds_to_win;
  u8 unk8;
  u8 motion_speed;
  u8 command;
  u8 unkB;
  s16 motion_speed_factor;
};
static_assert(sizeof(ArenaSettings) == 14);
static_assert(__builtin_offsetof(ArenaSettings, motion_speed_factor) == 12);
constexpr u32 kSettings = game_globals::arena_settings;

// The saved options word of the game data: bits 0-3 version, 4 and 5 vibration, 6-12 rounds
// to win, 13-15 level, 16 complete; the bits above 16 belong to nobody here.
constexpr u32 kOptionsVersionMask = 0xF;
constexpr u32 kOptionsSavedMask = 0xFFFF;
constexpr u32 kOptionsComplete = 1u << 16;
constexpr u32 kProgressFlags = 64;
constexpr u32 kUnlockAdded = game_globals::arena_progress_unlock_added;
constexpr u32 kSelectGears = game_globals::arena_select_gears;  // ListEntry[49], disc data
constexpr u32 kSelectGearBytes = 12;
constexpr u32 kUnlockedGear = 22;
constexpr u32 kSelectRoster = game_globals::arena_select_roster;
constexpr u32 kSelectRosterCount = game_globals::arena_select_roster_count;
constexpr u32 kSelectRosterCapacity = 49;  // the roster block's pointers
constexpr u32 kBoutSpecialRules = game_globals::arena_bout_special_rules;

// FileRequest (system/cd.h) [6]
constexpr u32 kFiles = game_globals::arena_mode_files;  // (disc data)

// Display buffers and layers.
struct ArenaDisplayBuffer {
  DRAWENV draw;
  DISPENV disp;
  u32 ot_head;
  u32 marker[4];  // SPRT_16: tag, rgb and code, xy, u v and clut
  u8 unk84[76];
  u32 area[3];    // DR_AREA
  u32 offset[3];  // DR_OFFSET
  u32 screen_tile[4];
};
static_assert(sizeof(ArenaDisplayBuffer) == 248);
static_assert(__builtin_offsetof(ArenaDisplayBuffer, disp) == 0x5C);
static_assert(__builtin_offsetof(ArenaDisplayBuffer, ot_head) == 0x70);
static_assert(__builtin_offsetof(ArenaDisplayBuffer, marker) == 0x74);
static_assert(__builtin_offsetof(ArenaDisplayBuffer, area) == 0xD0);
static_assert(__builtin_offsetof(ArenaDisplayBuffer, offset) == 0xDC);
static_assert(__builtin_offsetof(ArenaDisplayBuffer, screen_tile) == 0xE8);
constexpr u32 kDisplayBuffers = game_globals::arena_display_buffers;
constexpr u32 kDisplayBufferBytes = sizeof(ArenaDisplayBuffer);
inline constexpr u32 display_buffer(u32 i) { return kDisplayBuffers + i * kDisplayBufferBytes; }

// The display layer: a double ordering table with its per-buffer packets.
struct OtPair {
  s32 unk0;
  u32 ot[2];
  u32 last[2];
  s16 length;
  u8 flags;
  u8 shift;
  u32 area[2][3];
  u32 offset[2][3];
  u32 tile[2][4];
};
static_assert(sizeof(OtPair) == 104);
static_assert(__builtin_offsetof(OtPair, length) == 0x14);
static_assert(__builtin_offsetof(OtPair, area) == 0x18);
static_assert(__builtin_offsetof(OtPair, offset) == 0x30);
static_assert(__builtin_offsetof(OtPair, tile) == 0x48);
constexpr u8 kLayerKeepArea = 1 << 2;
constexpr u8 kLayerKeepOffset = 1 << 3;
constexpr u8 kLayerClearTile = 1 << 4;
constexpr u16 kLayerHeapClass = 12;

constexpr u32 kLayerToCompact = game_globals::arena_display_layer_to_compact;
constexpr u32 kLayerOt = game_globals::arena_display_layer_ot;
constexpr u32 kDisplayWidth = game_globals::arena_display_width;
constexpr u32 kDisplayHeight = game_globals::arena_display_height;
constexpr u32 kScreenScale = game_globals::arena_display_screen_scale;
constexpr u32 kFrameStartTime = game_globals::arena_display_frame_start_time;
constexpr u32 kIdentityMatrix = game_globals::arena_identity_matrix;  // (disc data)
constexpr s32 kDisplayLines = 218;
constexpr u32 kRootCounter1 = 0xF2000001;

// The arena's fixed tables in the game program's own data (module addresses).
constexpr u32 kSceneSpotX = 0x10000D8C;      // s32[4]
constexpr u32 kSceneSpotZ = 0x10000D9C;      // s32[4]
constexpr u32 kGroundFriction = 0x10000DAC;  // s32[4], by ground kind
constexpr u32 kHudFactor = 0x10000DEC;       // s32

}  // namespace arena

extern "C" {
// arena/coroutine.cc
void arena_task_resume(u32 thread);
void arena_task_yield();
// arena/mode_entry.cc: the entry, the two hooks and the exit, reached through dispatch.
void arena_mode_main();
void arena_mode_vblank_hook();
void arena_debug_draw_sync_callback();
void arena_mode_exit();
// arena/frame.cc: the driver's set-up and the steps of its frame around the task's resume.
void arena_mode_set_up();
u32 arena_mode_create_task();
void arena_mode_frame_start(u32 shown_dispenv);
void arena_mode_frame_finish(u32 shown_dispenv, u32 last_vblanks);
void arena_mode_draw_fade_frame();
s32 arena_mode_is_exiting();
// arena/words.cc
void arena_copy_words(u32 destination, u32 source, s32 bytes);
// arena/parameters.cc
void arena_settings_set_up();
void arena_settings_save_to_game_data();
u32 arena_progress_is_flag_set(s32 n);
void arena_progress_add_unlocked_entry();
void arena_mode_alloc_file(u32 request, s32 placement);
u32 arena_load_whole_file(s32 file);
// arena/display.cc
void arena_display_set_resolution(s32 width);
void arena_display_clear_buffers();
void arena_display_init_buffer_sprite(u32 i);
u32 arena_display_alloc_layer(s32 length);
void arena_display_start_layer(u32 layer);
void arena_display_link_layer(u32 layer);
void arena_display_compact_last_layer();
// arena/fixed_tables.cc
void arena_install_fixed_tables();
// arena/measures.cc: VECTOR* arguments.
s32 arena_vector_get_distance(u32 a, u32 b);
s32 arena_vector_get_flat_distance(u32 a, u32 b);
s32 arena_vector_get_flat_length(u32 v);
s32 arena_vector_get_length(u32 v);
}
