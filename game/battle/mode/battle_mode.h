// The battle mode: its main routine from the entry through the set-up, the turns, the rewards and
// the results to the exit into the next mode, and the stage load between set-up phases 0 and 1.
// The steps of the main routine are routines of their own, so each can be run alone.
// Named battle_mode.h: a mode.h here would stand in for the mode kernel's "mode/mode.h" in
// every battle file that includes it.
//
// main.cc: `mode_run_battle` and its steps, each a routine of its own:
// - `battle_mode_enter`: `sprite_in_battle`, the camera's start and mode 0, the task lists emptied,
//   the high overlays (files 4 to 6 of (12, 0), each read to its base through a scratch block, the
//   gear model's state at 0x801E8590-0x801E86B3 kept; their span 0x801E0000-0x801E9FFF first taken
//   from the heap's top as a battle block, so that no block lands on their code, and not read at
//   all when the top is not free), `battle_start_mode` from `mode_battle_kind`, the work pointer,
//   the three cleared blocks (`BattleGraphics`, `BattleUi`, `TurnState`), the set-up archive (file
//   3 of (12, 0)), `formation_active` from entry `formation_selected_index` of
//   `formation_encounter_set`, and both frame buffers, then the battle's own sprite packet queues
//   (15,360 bytes each, as the field's: the transitions, the cast and the effects draw from them;
//   the mode before may have left none, or stale ones in a block it freed). A formation that asks
//   for an event script stops the game through the stand-in `battle_load_event_script`, which names
//   itself: nothing reads those scripts yet.
// - `battle_mode_set_up`: the start mode's loading transition (1 shatter, 2 burst, 3 burst variant
//   1, 4 shatter in place, any other the mode's own screen shatter over the grabbed screen, all in
//   `setup/transitions.cc`), then a black screen, the growth file (file 7 of (12, 0), after the
//   high overlays' files 4 to 6), the effect pool and the effect sprite pool by the scene's counts,
//   the stage object in slot 31 (when the stage has one), HUD images 1 to 4 with the texture
//   windows and draw modes, the four message pairs, the loader task and frame mode 2.
// - `battle_mode_run_turns`: frame mode 1 (unless the exit is requested), the display turned on
//   (the loading transition ends with it off and no step names where it comes on again; without it
//   a booted battle shows a black screen), the fade in, then turns until the battle is decided or
//   its exit requested: a frame while turns are not active or nobody is due; joint-action turns for
//   the enemies of the joint mask (the mask is then cleared); the forced turn; else the first ready
//   slot of `order` from `cursor`, which the loop leaves where it is.
// - `battle_mode_collect_rewards`: experience and money of the enemies that were present, shown,
//   knocked out and not without reward; gold capped at 9,999,999.
// - `battle_mode_run_results` (after a win, unless the results are skipped): frame mode 0 and its
//   cleared HUD bytes, the member cards and summary block, `twoRowsShown`, the dimmed screen, the
//   card rows, the show bytes, each present member's share (the whole experience, split by its
//   weights) counted into levels with the stats grown from the growth file, the first card's
//   counting byte set (the tick then counts each share from its counter into the totals, a point a
//   tick, while the fanfare plays and the button is awaited; nothing else sets that byte, and the
//   press is not held back until the count is over), the fanfare and the wait for the confirm
//   button, the won items (the work area's drop entries, categories 1 to 5 naming the five
//   inventory lists), the party written back.
// - `battle_mode_next_mode`: a defeat the event script does not allow ends in mode 0; else the
//   movie when `battle_continue_to_movie_mode` is set, the field when `mode_field_return_pending`
//   is non-zero, else the world map.
// - `battle_mode_leave`: the shared effect bank's held effects (the results' fanfare) stopped, the
//   fade out, the tasks destroyed, objects 3 to 10 and both pools freed, the direction arrows, the
//   sprite packet queues, the shared effect bank removed from the driver's list (its block is a
//   battle block), every owner-tag-2 block, the task lists emptied, `sprite_in_battle` cleared,
//   then the party files with the extras, the field's text images and effect bank (read from the
//   field's directory (4, 0), selected first: the reload names files of the selected directory, and
//   the battle's loads leave (44, 0) selected) and `mode_battle_return_fade` 1 for the field or the
//   next mode's overlay, and the next mode selected; `mode_run_battle` ends with
//   `mode_dispatch`(0).
//
// stage_load.cc: `mode_load_current_battle_stage`. The formation's stage files come from one rule
// (`stage_files_of`: records, scene, the stage object's script and model; battle n's records are
// file 2n + 1 of (12, 3) and its scene file 2n + 2, a pair per battle as the enemy directory holds
// one, and no stage object). The stage records file: a 36-byte header of file offsets (sky, two
// backdrops, model parts, model table, colours, light slots, texture scrolls), a count of words
// holding file offsets to be made addresses and their offsets; a file that points outside itself
// anywhere places no record. The scene data (4 bytes into the scene file) locates the ground's
// points, its triangles (count, then 14-byte triangles, their visit stamps cleared) and a text
// offset table (count, then offsets made addresses) by the words at 0x50C, 0x510 and 0x514; a table
// outside the scene is none.
//
// The growth file (`growth_record`): a count of 16-byte records, then per character two, for levels
// below 100 and from 100: each level's experience of the two kinds and the stats the band aims at
// (attack, defence, speed, hit and evasion rates grow with the first kind; ether and ether defence
// with the second). The count is cut to the records the file holds when it is read.
#pragma once

#include "battle/battle.h"
#include "battle/global_addresses.h"
#include "runtime/types.h"

namespace battle_mode {

// The three blocks the entry clears, and the results' cards and summary.
constexpr u32 kGraphicsBytes = 41652;
constexpr u32 kUiBytes = 268;
constexpr u32 kTurnStateBytes = 760;

// The set-up directory (12, 0): the set-up archive, the three high overlays (files 4 to 6, which
// boot's digests name), then the growth file.
constexpr u32 kSetupGroup = 12, kSetupSub = 0;
constexpr s32 kArchiveFile = 3;
constexpr s32 kGrowthFile = 7;
// The high overlays, files 4 to 6 of (12, 0), each read at the entry to its base; a file that
// would reach past the next one's base is not read. The gear model's state lies inside the set-up
// overlay's span, and its bytes are kept: the field's gear models resume with it.
struct HighOverlay {
  s32 file;
  u32 base, end;
};
constexpr HighOverlay kHighOverlays[] = {
    {4, game_globals::battle_high_overlay4, game_globals::battle_high_overlay5},
    {5, game_globals::battle_high_overlay5, game_globals::battle_high_overlay6},
    {6, game_globals::battle_high_overlay6, game_globals::battle_high_overlays_end}};
constexpr u32 kKeptFrom = game_globals::battle_gear_model_kept_from;
constexpr u32 kKeptEnd = game_globals::battle_gear_model_kept_end;
// The overlays' whole span, a battle block taken from the heap's top before they are read, so
// that no block of the battle lands on their code; when the top is not free they are not read.
constexpr u32 kHighOverlaysFrom = game_globals::battle_high_overlay4;
constexpr u32 kHighOverlaysEnd = game_globals::battle_high_overlays_end;
// The stage directory (12, 3).
constexpr u32 kStageGroup = 12, kStageSub = 3;

// The formations of an encounter set, 32 bytes each.
constexpr u32 kEncounterFormations = 16;

// The battle's outcomes.
constexpr u8 kWon = 1;
constexpr u8 kEscaped = 64;
constexpr u8 kDefeated = 0x81;

constexpr u32 kGoldCap = 9999999;

// The stage's files in (12, 3) by battle number: the stage records, the scene (its data 4 bytes
// in), and the stage object's script and model files (0: the stage has no object). One rule,
// replaced as a whole when the stage layout changes.
struct StageFiles {
  u16 records, scene, script, model;
};
StageFiles stage_files_of(u8 battle);
// The stage object's two files read into battle blocks; both 0 when the stage has none.
void read_stage_object_files(u8 battle, u32* script, u32* model);

// The stage records file: a header of file offsets (0: none) to the sky, the two backdrops, the
// model parts, the model table, the colours, the four light slots and the two texture scrolls,
// then the count of words that hold file offsets to be made addresses, and their offsets.
struct StageRecordsHeader {
  u32 sky;
  u32 backdrops[2];
  u32 modelParts;
  u32 modelTable;
  u32 colors;
  u32 lightSlots;
  u32 textureScrolls;
  u32 relocationCount;
};
static_assert(sizeof(StageRecordsHeader) == 36);
constexpr u32 kMostRelocations = 4096;

// The scene data's tables: the words at these offsets locate the ground's points, its triangles
// (a count, then the triangles) and a text offset table (a count, then the offsets).
constexpr u32 kScenePointsWord = 0x50C;
constexpr u32 kSceneTrianglesWord = 0x510;
constexpr u32 kSceneTextWord = 0x514;
constexpr u32 kSceneEffectCount = 840;  // s16 entries of the effect pool
constexpr u32 kSceneSpriteCount = 842;  // s16 effect sprites

// The growth file: a count of records, then per character two 16-byte records, for levels below
// 100 and from 100: each the experience of one level of the two kinds and the stats the band
// aims at, five of the first kind (attack, defence, speed, hit and evasion rates) and two of the
// second (ether and ether defence).
struct GrowthRecord {
  u32 stepA, stepB;
  u8 targetsA[5];
  u8 targetsB[2];
  u8 pad;
};
static_assert(sizeof(GrowthRecord) == 16);
constexpr u32 kMostGrowthRecords = 2 * 16;
// The growth file read into a block whose count is cut to the records the file holds; 0 when
// there is no file.
u32 read_growth_file();
// The record of a character's band, or null when the file has none.
const GrowthRecord* growth_record(u32 file, u8 character, u8 level);

}  // namespace battle_mode

extern "C" {
// The main routine's steps, in the order it runs them.
void battle_mode_enter();
void battle_mode_set_up();
void battle_mode_run_turns();
void battle_mode_collect_rewards();
void battle_mode_run_results();
// The mode the battle hands over to, by its outcome and the flags the battle and the field left.
s32 battle_mode_next_mode();
void battle_mode_leave();
// Reads a formation's battle event script: a stand-in that stops the game naming itself.
void battle_load_event_script(u32 battle);
}
