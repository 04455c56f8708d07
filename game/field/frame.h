// The field's main routine and its frame: the frame bracket (timing, draw block switch, input,
// play record; random step, music loader step, cut countdown), the pad and play-record steps,
// the frame's eighteen stages with the frame end and its pacing, and the main routine's globals.
// Globals at their console addresses; pointers are console addresses.
#pragma once

#include "field/field.h"
#include "field/map_load.h"
#include "field/view/screen.h"
#include "runtime/memory.h"
#include "runtime/types.h"

namespace field_frame {

// Frame timing and the frame's cross-stage state.
constexpr u32 kFrameStartTime = 0x800ADB9C;            // s32, VSync(1) at the frame's start
constexpr u32 kFrameCpuTime = 0x800ADBA0;              // s32
constexpr u32 kFrameGpuTime = 0x800ADBA4;              // s32
constexpr u32 kMovementHistoryNotRecorded = 0x800C3910;  // s32
constexpr u32 kScratchpadUsedWords = 0x800ADC10;       // s32
constexpr u32 kScratchpad = 0x1F800000;

// The frame end's inputs.
constexpr u32 kScreenBandRect = 0x800AFC58;            // RECT
constexpr u32 kScreenBandWorkPixels = 0x800AF87C;      // u16*
constexpr u32 kWorkClearColor = field::kWork + __builtin_offsetof(FieldWork, clear_color);
constexpr u32 kWorkOtDepth = field::kWork + 0x15C;      // s16 ot_depth
constexpr u32 kWorkExtraVblanks = field::kWork + __builtin_offsetof(FieldWork, speed_level);
constexpr u32 kOverlaySpriteDrawModes = field::kWideOverlaySprites;
constexpr u32 kOverlaySpritePrims = field::kWideOverlaySprites + 120;
constexpr u32 kOverlaySpritePairs = 5;
constexpr u32 kDrawModeSize = 12;
constexpr u32 kSprtSize = 20;
constexpr s32 kMapChangeKeepsPicture = 3;
constexpr u32 kMinimumVblanks = 2;

// The pad step's words and inputs (u16 unless noted).
constexpr u32 kModeFieldPointerState = 0x80065848;  // s32[5]: x, y, buttons, dx, dy
constexpr u8 kMousePad = 0x12;
constexpr s32 kNoPointerButtons = -256;
constexpr u16 kBattleButton = 0x0080;

// The play record's inputs.
constexpr u32 kModeUnreadPlayRecordWord = 0x8004F2F4;
constexpr u32 kPlayClockFrameCount = 0x8004F318;  // s32
constexpr u32 kPlayClockFlags = 0x8004F328;       // s32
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
constexpr u32 kModeGearRidingLock = 0x80059179;  // u8
constexpr s16 kNoLockOverride = 255;
constexpr u32 kRideableFloor = 63;  // a floor attribute's low byte above this

// The music loader (field overlay and the mode kernel's memory).
constexpr u32 kModeMusicSeqReadPending = 0x8004F358;
constexpr s32 kStreamStepsPerFrame = 5;
constexpr s32 kPending = -1;
constexpr s32 kFullVolume = 127;

// The main routine's globals (s32 unless noted).
constexpr u32 kModeExitNotRequested = 0x800ADBD8;  // s32
constexpr u32 kArenaExitNotRequested = 0x800ADBE8;  // s32
constexpr u32 kTextImagePlaces = 0x800ADC44;        // s16[9][6]
constexpr u32 kCompassPaletteRect = 0x800B004C;     // RECT
constexpr u32 kCompassColors = 0x800AFC08;          // u16[16]
constexpr u32 kUnreadTextPair1 = 0x800C2690;        // s16[2]
constexpr u32 kUnreadTextPair2 = 0x800C38FC;        // s16[2]
constexpr u32 kSoundEffectBank = 0x8006259C;        // SoundBank*
constexpr u32 kGearModelInstantKeyframes = 0x801E85CC;

// The mode kernel's globals the main routine reads or sets.
constexpr u32 kModeFieldEnteredOnce = 0x8004F2F8;
constexpr u32 kModeResultCode = 0x800594D0;         // u8
constexpr u32 kModeBattleReturnFade = 0x8005942C;   // u8
constexpr u32 kModeWorldmapAreaLoadCount = 0x8004F304;
constexpr u32 kModeUnreadArenaDepartureCount = 0x8004F310;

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
