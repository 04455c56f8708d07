// The field's ways out: the exit snapshot (one byte layout for its writer and its two restore
// passes), the teardown of a loaded map, the exit block test, the departure and game-data
// records the map changes keep, and the exit dispatch with the in-place map change and the
// exits to other modes. Pointers are console addresses; the exit and mode-change script
// commands are dispatch routines (dispatch/routines.h).
//
// The files: the exit snapshot with its two restore passes (snapshot.cc), the teardown of a
// loaded map (teardown.cc), the exit and mode-change commands with the departure record, the
// game data saved and the exit block test (exit_commands.cc), the exit dispatch with the
// in-place map change and the exits to other modes (exit_dispatch.cc), the screen transitions
// a script asks for (transitions.cc), the in-game menu from the field with the return from it
// and the gears boarded (menu_exit.cc); the game-data commands with the draw of the random
// encounters' steps (game_data_commands.cc).
#pragma once

#include "battle/global_addresses.h"
#include "field/field.h"
#include "field/global_addresses.h"
#include "field/view/audio.h"
#include "menu/global_addresses.h"
#include "mode/global_addresses.h"
#include "runtime/types.h"

namespace field_snapshot {

// The snapshot area: the mode kernel's snapshot block and the unused block after it, which end
// where the sound driver's and the mode kernel's globals begin.
constexpr u32 kArea = game_globals::field_area;         // mode_snapshot_block, u8[8956]
constexpr u32 kAreaEnd = game_globals::field_area_end;  // past commons_unused_block, u8[23860]
constexpr u32 kAreaBytes = kAreaEnd - kArea;            // 32,816
constexpr u32 kCursor = game_globals::field_cursor;     // u8* field_snapshot_cursor
constexpr u32 kPartyInGear =
    game_globals::field_party_in_gear;  // s32[3] mode_snapshot_party_in_gear

// The layout: the count byte (three bytes after it left alone), then the fixed blocks.
constexpr u32 kPanorama = 4;  // field_panorama and field_panorama_parameters
constexpr u32 kPanoramaBytes = 56;
constexpr u32 kViewMatrices = 60;  // field_view from world_angles through scale
constexpr u32 kViewMatricesBytes = 116;
constexpr u32 kAttributes = 176;  // the collision attribute words
constexpr u32 kAttributesBytes = 1024;
constexpr u32 kWork = 1200;  // field_work whole
constexpr u32 kWorkBytes = 740;
constexpr u32 kCamera = 1940;  // field_view from eye through shake_step
constexpr u32 kCameraBytes = 456;
constexpr u32 kActors = 2396;  // the actor records, then the variables
constexpr u32 kVariablesBytes = 2048;
constexpr u32 kFixedBytes = kActors + kVariablesBytes;  // 4,444

// An actor record: rotation, flags word, the sprite block, the actor, then the platform link
// and the boundary where the actor has them.
constexpr u32 kRecordRotation = 0;
constexpr u32 kRecordFlags = 8;
constexpr u32 kRecordSprite = 12;
constexpr u32 kRecordActor = 60;
constexpr u32 kRecordBytes = 372;
constexpr u32 kLinkBytes = 12;
constexpr u32 kBoundaryBytes = 16;

// The sprite block, from its start (S).
constexpr u32 kSpriteX = 0;  // x, y, z
constexpr u32 kSpriteWord80 = 16;
constexpr u32 kSpriteFrame = 18;      // written, not read back
constexpr u32 kSpriteAnimation = 20;  // s8: the animation to restart
constexpr u32 kSpriteB0 = 22;
constexpr u32 kSpritePosition = 24;       // s16: the frame position to replay to
constexpr u32 kSpriteSequencer = 28;      // two words
constexpr u32 kSpriteRendererScale = 36;  // three u16
constexpr u32 kSpriteScale = 42;
constexpr u32 kSpriteWord82 = 44;

// The record of an actor as it stands: 372, 384, 388 or 400 bytes.
inline u32 record_bytes(const FieldActor& a) {
  u32 n = kRecordBytes;
  if (a.split_flags & FieldActor::kSplitLinkMade) n += kLinkBytes;
  if (a.state & FieldActor::kStateBoundary) n += kBoundaryBytes;
  return n;
}

}  // namespace field_snapshot

namespace field_exits {

// Globals of the exits (s32 unless noted).
constexpr u32 kMusicSavedForBattle = game_globals::field_music_saved_for_battle;  // s32
constexpr u32 kBattleKind = game_globals::field_battle_kind;  // u8 mode_battle_kind
constexpr u32 kFormationSelectedIndex = game_globals::field_formation_selected_index;  // u8
constexpr u32 kMenuRequestCount = game_globals::mode_menu_request_count;               // s32
constexpr u32 kStaffRollEnabled = game_globals::mode_staff_roll_enabled;               // s32
constexpr u32 kArenaTaskParameters = game_globals::field_arena_task_parameters;        // u8[6]
constexpr u32 kMovieFadeBits = game_globals::field_movie_fade_bits;                    // s32

constexpr s32 kNotRequested = -1;
constexpr s32 kRequested = 0;
constexpr s32 kNoMenu = 255;

}  // namespace field_exits

// What field_main keeps across its frames for the dispatch: whether an encounter's battle music
// was started (never cleared while the field runs), and the latch of the gear buttons.
struct FieldLoopState {
  s32 encounter_music;
  s32 gear_latch;
};

extern "C" {
// The snapshot: written on the exits that come back; read back by the map load in two passes
// (the records before the layers start, the sprites after).
void field_save_snapshot();
void field_snapshot_restore_records();
void field_snapshot_restore_after_layers();

// Frees what the loaded map holds.
void field_teardown();

// -1 while an exit must wait for the disc, the music, actor data, party sprites or a held
// video-memory column; 0 when it may go.
s32 field_is_exit_blocked();
// The departure values a map change keeps in script variables, and the field's state written
// into the game data.
void field_event_record_departure();
void field_event_save_map_and_variables();

// The exit dispatch after the frame, with field_main's loop state (FieldLoopState*): 1 when
// the field has been left and field_main returns (a field that runs on its own), else 0.
s32 field_run_requests(u32 loop_state);

// The screen transition a script asked for, run to its end (field_main, after the frame), and
// the in-game menu with the return from it (the dispatch).
void field_run_transition();
void field_run_menu_exit();
}
