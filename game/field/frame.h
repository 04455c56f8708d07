// The field's main routine and its frame: the frame bracket (timing, draw block switch, input,
// play record; random step, music loader step, cut countdown), the pad and play-record steps,
// the frame's eighteen stages with the frame end and its pacing, and the main routine's globals.
// Globals at their console addresses; pointers are console addresses.
//
// The files: main.cc (start-up, map entry, resumption, music choice, fade-in, the frame loop
// with its pauses), frame_bracket.cc (the frame bracket with the music loader's step), input.cc
// (the pad, play-record and gear-riding lock steps) and frame.cc (the frame's stages with the
// frame end).
#pragma once

#include "field/field.h"
#include "field/global_addresses.h"
#include "field/map_load.h"
#include "field/view/screen.h"
#include "gear_model/global_addresses.h"
#include "mode/global_addresses.h"
#include "runtime/memory.h"
#include "runtime/types.h"

namespace field_frame {

// Frame timing and the frame's cross-stage state.
constexpr u32 kFrameStartTime =
    game_globals::field_frame_start_time;  // s32, VSync(1) at the frame's start
constexpr u32 kFrameCpuTime = game_globals::field_frame_cpu_time;  // s32
constexpr u32 kFrameGpuTime = game_globals::field_frame_gpu_time;  // s32
constexpr u32 kMovementHistoryNotRecorded =
    game_globals::field_movement_history_not_recorded;  // s32: -1 set by the frame, 0 once recorded
constexpr u32 kScratchpadUsedWords = game_globals::field_scratchpad_used_words;  // s32
constexpr u32 kScratchpad = 0x1F800000;

// The frame end's inputs.
constexpr u32 kScreenBandRect = game_globals::field_screen_band_rect;               // RECT
constexpr u32 kScreenBandWorkPixels = game_globals::field_screen_band_work_pixels;  // u16*
constexpr u32 kWorkClearColor = field::kWork + __builtin_offsetof(FieldWork, clear_color);
constexpr u32 kWorkOtDepth = field::kWork + 0x15C;  // s16 ot_depth
constexpr u32 kWorkExtraVblanks = field::kWork + __builtin_offsetof(FieldWork, speed_level);
constexpr u32 kOverlaySpritePrims = field::kWideOverlaySprites + 120;
constexpr u32 kOverlaySpritePairs = 5;
constexpr u32 kDrawModeSize = 12;
constexpr u32 kSprtSize = 20;
constexpr s32 kMapChangeKeepsPicture = 3;
constexpr u32 kMinimumVblanks = 2;

// The pad step's words and inputs (u16 unless noted).
constexpr u32 kModeFieldPointerState =
    game_globals::field_mode_field_pointer_state;  // s32[5]: x, y, buttons, dx, dy
constexpr u8 kMousePad = 0x12;
constexpr s32 kNoPointerButtons = -256;
constexpr u16 kBattleButton = 0x0080;

// The play record's inputs.
constexpr u32 kModeUnreadPlayRecordWord = game_globals::field_mode_unread_play_record_word;
constexpr u32 kPlayClockFrameCount = game_globals::mode_play_clock_frame_count;  // s32
constexpr u32 kPlayClockFlags = game_globals::field_play_clock_flags;            // s32
constexpr u32 kClockStopped = 0x80;
constexpr u32 kClockCountsDown = 0x04;
constexpr s32 kClockPeriod = 30;  // the clock ticks when the count passes it
// Script variables by byte offset.
constexpr u32 kClockVariable = 10;
constexpr u32 kPlayTimeMinutesSecondsVariable = 12;
constexpr u32 kPlayTimeHoursVariable = 14;
constexpr u32 kControlledXVariable = 30;
constexpr u32 kControlledZVariable = 32;
constexpr u32 kControlledYVariable = 34;
constexpr u32 kMonitorAbsentVariable = 80;

// The gear-riding lock.
constexpr u32 kModeGearRidingLock = game_globals::field_mode_gear_riding_lock;  // u8
constexpr s16 kNoLockOverride = 255;
constexpr u32 kRideableFloor = 63;  // a floor attribute's low byte above this

// The music loader (field overlay and the mode kernel's memory).
constexpr u32 kModeMusicSeqReadPending = game_globals::mode_music_seq_read_pending;
constexpr s32 kStreamStepsPerFrame = 5;
constexpr s32 kPending = -1;
constexpr s32 kFullVolume = 127;

// The main routine's globals (s32 unless noted).
constexpr u32 kModeExitNotRequested = game_globals::field_mode_exit_not_requested;    // s32
constexpr u32 kArenaExitNotRequested = game_globals::field_arena_exit_not_requested;  // s32
constexpr u32 kTextImagePlaces = game_globals::field_text_image_places;               // s16[9][6]
constexpr u32 kCompassPaletteRect = game_globals::field_compass_palette_rect;         // RECT
constexpr u32 kCompassColors = game_globals::field_compass_colors;                    // u16[16]
constexpr u32 kUnreadTextPair1 = game_globals::field_unread_text_pair1;               // s16[2]
constexpr u32 kUnreadTextPair2 = game_globals::field_unread_text_pair2;               // s16[2]

// The mode kernel's globals the main routine reads or sets.
constexpr u32 kModeFieldEnteredOnce = game_globals::mode_field_entered_once;
constexpr u32 kModeResultCode = game_globals::mode_result_code;  // u8
constexpr u32 kModeUnreadArenaDepartureCount =
    game_globals::field_mode_unread_arena_departure_count;

// Field work members the main routine reads.
constexpr u32 kWorkLayerGearArguments = field::kWork + 364;  // s16[4] unk21E4
constexpr u32 kWorkReturnDisplacement = field::kWork + 324;  // s32[3] unk21BC
constexpr u32 kWorkNoStartPause = field::kWork + 736;        // u8 unk2358

// Pad words and buttons of the field's main loop.
constexpr u16 kCross = 0x0040;
constexpr u16 kStart = 0x0800;

// File numbers and directories.
constexpr u16 kFieldOwnerTag = 8;
constexpr u32 kTextImageCount = 8;

inline s32& global(u32 address) { return at<s32>(address); }

}  // namespace field_frame

extern "C" {
// The frame bracket (called around each field frame) and its helpers.
void field_run_pre_frame();
void field_run_post_frame();
void field_record_gpu_time();
u32 field_scratchpad_alloc(s32 words);
void field_scratchpad_free(s32 words);
// One step of the music loader: -1 while the change is pending, 0 once done.
s32 field_music_load_step();

// The pad, play-record and gear-riding lock steps.
void field_pad_drain_queue();
void field_update_play_record();
void field_update_gear_riding_lock();

// The frame's contact stages (in field/frame/): the controlled actor's contacts with its move,
// the other actors' positions, and the talk and touch triggers.
void field_run_contact_stage();
void field_run_position_stage();
void field_run_trigger_stage();
// Platform actor `index`'s polygons under the whole-unit point (x, z): the highest surface's
// height (0x7FFFFFFF none) with the last accepted polygon's plane normal (VECTOR) at
// `normal_out`.
s32 field_platform_surface_height(s32 index, s32 x, s32 z, u32 normal_out);

// The whole frame, and its last stage.
void field_run_frame();
void field_run_frame_end(s32 start_vblank);

// The field mode's entry.
void field_main();
}
