// The battle mode: its main routine from the entry through the set-up, the turns, the rewards and
// the results to the exit into the next mode, and the stage load between set-up phases 0 and 1.
// The steps of the main routine are routines of their own, so each can be run alone.
// Named battle_mode.h: a mode.h here would stand in for the mode kernel's "mode/mode.h" in
// every battle file that includes it.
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
