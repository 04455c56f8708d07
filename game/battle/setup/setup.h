// The battle's set-up: four phases, run by the loading transition one per frame, that turn the
// game data, the formation, the set-up archive and the enemy files into the battle's working
// state (the slots and their records, the commands, the enemies' AI blocks, the item lists, the
// turn order and the status panel's static primitives).
//
// The files:
// - The set-up phases (`setup/`, its door `setup/setup.h`): the roster, records and tables of phase
//   0, the slots, groups, enemy blocks and member statistics of phase 1, the lists, turn order and
//   layouts of phase 2, the status panel of phase 3; the slot sprites, the loader task and the two
//   loading transitions.
#pragma once

#include "battle/battle.h"
#include "battle/effects/screen_effects.h"
#include "runtime/memory.h"
#include "runtime/types.h"
#include "system/cd.h"
#include "system/geometry.h"
#include "system/gpu.h"
#include "system/task.h"

// The formation being fought, as the battle mode fills it.
struct BattleFormation {
  u8 battle;  // the battle number: its enemy files are 2n + 2 and 2n + 3 of (12, 1)
  u8 flags;   // 0x10 fixed party, 0x20 event script, 0x40 and 0x80 seal commands 7 and 8
  u8 partyGroups[3];
  u8 enemyIds[8];  // bit 7: in a gear; 127 an empty position
  u8 enemyFlags[8];
  u8 enemyGroups[8];
  u8 pad1D[3];
};
static_assert(sizeof(BattleFormation) == 32);
static_assert(__builtin_offsetof(BattleFormation, partyGroups) == 2);
static_assert(__builtin_offsetof(BattleFormation, enemyIds) == 5);
static_assert(__builtin_offsetof(BattleFormation, enemyFlags) == 13);
static_assert(__builtin_offsetof(BattleFormation, enemyGroups) == 21);

// An enemy position's AI block, which the AI interpreter runs.
struct EnemyAi {
  u32 script;
  u32 unk4;
  u32 reaction;
  u32 turnScript;
  s32 longs[4];
  u16 vars[8];
  u8 bytes[16];
};
static_assert(sizeof(EnemyAi) == 64);
static_assert(__builtin_offsetof(EnemyAi, longs) == 16);
static_assert(__builtin_offsetof(EnemyAi, vars) == 32);
static_assert(__builtin_offsetof(EnemyAi, bytes) == 48);

// A text image: its pixels' heap block.
struct TextImage {
  u32 pixels;
};
static_assert(sizeof(TextImage) == 4);

// A member's sprite file in directory (44, 1) and its sprite's animation sequence word.
struct MemberFile {
  s32 file;
  u32 sequence;
};
static_assert(sizeof(MemberFile) == 8);

// The battle loader's task: its header, whose `update` names the current step, then its data.
struct BattleLoaderTask {
  Task task;
  u32 unused1C;
  u32 enemySet;    // the enemy set file, freed by the first step
  u32 spriteData;  // file 2 of the battle directory
  u32 images;      // file 1: an image list
  u32 soundBank;   // file 3: an effect bank
  FileRequest memberReads[4];
  FileRequest battleReads[4];
  u8 unused70[32];
  s32 countdown;  // frames before the footing check
};
static_assert(sizeof(BattleLoaderTask) == 148);
static_assert(__builtin_offsetof(BattleLoaderTask, enemySet) == 32);
static_assert(__builtin_offsetof(BattleLoaderTask, memberReads) == 48);
static_assert(__builtin_offsetof(BattleLoaderTask, battleReads) == 80);
static_assert(__builtin_offsetof(BattleLoaderTask, countdown) == 144);

// The shatter transition's 140 shards, two per 32-pixel cell, that fade and fly at the viewer.
struct ShatterShard {
  SVECTOR rotation;
  u8 unused8[8];
  VECTOR position;
  u32 unused20;
  POLY_FT3 prims[2];  // one per frame buffer
  u8 unused64[24];
};
static_assert(sizeof(ShatterShard) == 124);
static_assert(__builtin_offsetof(ShatterShard, prims) == 36);

struct ShatterBlock {
  Task main;  // only `data` is set: the block itself
  Task draw;
  s32 frame;
  ShatterShard shards[2][7][10];  // half, row, column
};
static_assert(sizeof(ShatterBlock) == 17420);

namespace battle::setup {

constexpr u32 kSetupArchive = game_globals::mode_battle_setup_archive;  // the block's address
constexpr u32 kSceneFile = game_globals::mode_battle_scene_file;
constexpr u32 kModePartyIds = game_globals::mode_battle_party_ids;
constexpr u32 kFormationActive = game_globals::formation_active;
constexpr u32 kItemNameTable = game_globals::battle_item_name_table;
constexpr u32 kEnemyDataFile = game_globals::battle_enemy_data_file;
constexpr u32 kEnemySetFile = game_globals::battle_enemy_set_file;
constexpr u32 kEnemyReadList = game_globals::battle_enemy_read_list;
constexpr u32 kEnemyNameTable = game_globals::battle_enemy_name_table;
constexpr u32 kEnemyNameIndices = game_globals::battle_enemy_name_indices;
constexpr u32 kEnemyAiBlocks = game_globals::battle_enemy_ai_blocks;
constexpr u32 kItemEffects = game_globals::battle_item_effects;
constexpr u32 kPartyPanelLayout = game_globals::battle_party_panel_layout;
constexpr u32 kForcedNextTurn = game_globals::battle_forced_next_turn;
constexpr u32 kJointActionSlots = game_globals::battle_joint_action_slots;
constexpr u32 kUsesEventScript = game_globals::battle_uses_event_script;
constexpr u32 kItemIds = game_globals::battle_item_ids;
constexpr u32 kItemCounts = game_globals::battle_item_counts;
constexpr u32 kItemInventoryIds = game_globals::battle_item_inventory_ids;
constexpr u32 kGearPartIds = game_globals::battle_gear_part_ids;
constexpr u32 kGearPartCounts = game_globals::battle_gear_part_counts;
constexpr u32 kCommandLayouts = game_globals::battle_command_layouts_by_character;
constexpr u32 kCommandSealBits = game_globals::battle_command_seal_bits;
constexpr u32 kPanelXByLayout = game_globals::battle_panel_x_by_layout;
constexpr u32 kEnemySetCopy = game_globals::battle_enemy_set_copy;
constexpr u32 kImagesToUpload = game_globals::battle_setup_images_to_upload;
constexpr u32 kMemberSpriteFiles = game_globals::battle_setup_member_sprite_files;
constexpr u32 kMemberImageWidths = game_globals::battle_setup_member_image_widths;
constexpr u32 kMemberImageX = game_globals::battle_setup_member_image_x;
constexpr u32 kStartMode = game_globals::battle_start_mode;
constexpr u32 kBurstVariant = game_globals::battle_setup_burst_variant;
constexpr u32 kShatterInPlace = game_globals::battle_setup_shatter_in_place;
constexpr u32 kBurstCurrentOt = game_globals::battle_setup_burst_current_ot;
constexpr u32 kShatterCurrentOt = game_globals::battle_setup_shatter_current_ot;
constexpr u32 kBurstTriangles[2] = {game_globals::battle_setup_burst_upper_left_triangle,
                                    game_globals::battle_setup_burst_lower_right_triangle};
constexpr u32 kShatterTriangles[2] = {game_globals::battle_setup_shatter_upper_left_triangle,
                                      game_globals::battle_setup_shatter_lower_right_triangle};
// The loader's data after its task header; the overlay's member tables' entries (characters
// past them get no member sprite, and move the next member's image by 0).
constexpr u32 kLoaderDataBytes = 120;
constexpr u32 kMemberSpriteFileCount = 14, kMemberWidthCount = 12;
constexpr u32 kEnemySetEntries = 8;
constexpr u32 kEnemySetLimit = 0x100000;  // an enemy set file's size past this makes no enemies
// The battle's end-state bytes, cleared by phase 1.
constexpr u32 kEndStateBytes[] = {game_globals::battle_continue_to_movie_mode,
                                  game_globals::battle_resume_event_script_at_end,
                                  game_globals::battle_skip_result_screens,
                                  game_globals::battle_exit_requested,
                                  game_globals::battle_defeat_allowed_by_event_script,
                                  game_globals::battle_unread_setup_flag,
                                  game_globals::battle_turn_hud_hidden};

// The second 768-byte table lies right after the first, and the first right after the 200th
// enemy command descriptor (the copy of 8,000 bytes runs 40 bytes past the 199 declared).
constexpr u32 kItemEffectBytes = 768;
constexpr u32 kSecondTable = kItemEffects + kItemEffectBytes;
constexpr u32 kSecondTableFrom = 800;
constexpr u32 kEnemyCommandBytes = 8000;
static_assert(kItemEffects ==
              kWork + __builtin_offsetof(BattleWork, enemyCommands) + kEnemyCommandBytes);

// The archive's entries.
constexpr u32 kEntryGlyphSheet = 1;
constexpr u32 kEntryImageList = 2;
constexpr u32 kEntryItemEffects = 3;
constexpr u32 kEntryEnemyCommands = 4;
constexpr u32 kEntryPartyCommands = 5;  // + character
constexpr u32 kEntryItemNames = 16;
constexpr u32 kEntryGearCommands = 17;  // + gear
constexpr u32 kEntryPortraits = 36;
constexpr u32 kEntrySecondTable = 37;
constexpr u32 kEntryMessages = 38;
constexpr u32 kPartyCommandBytes = 38 * sizeof(CommandDescriptor);
constexpr u32 kGearCommandBytes = 42 * sizeof(CommandDescriptor);
constexpr u32 kFirstPortraitGlyph = 97;

// The enemy data file: a u16 offset of each enemy's AI header by enemy number, the name table's
// offset at byte 48, the records from byte 50.
constexpr u32 kEnemyNameTableWord = 48;
constexpr u32 kEnemyRecords = 50;
constexpr u16 kNoScript = 0xFFFF;
constexpr u32 kEnemyGroup = 12, kEnemySub = 1;

// The formation's flags.
constexpr u8 kFixedParty = 0x10, kEventScript = 0x20, kSealSeven = 0x40, kSealEight = 0x80;

// The fixed party's stand-ins.
constexpr u8 kFixedCharacter = 10;
constexpr u8 kFixedGear = 17;
constexpr u8 kNoGear = 255;

// The scene data's place table (s16 x then z), by side, gear and group.
constexpr u32 kGroupBlockBytes = 32;
constexpr u32 kPartyPlaces = 4, kEnemyPlaces = 16;
constexpr u32 kPartyGearPlaces = 256, kEnemyGearPlaces = 260;
constexpr u32 kGearPlaceBytes = 8;

inline BattleFormation& formation_active() { return at<BattleFormation>(kFormationActive); }
inline EnemyAi& enemy_ai(u32 position) {
  return at<EnemyAi>(kEnemyAiBlocks + sizeof(EnemyAi) * position);
}
inline EnemyReaction& enemy_reaction(u32 position) {
  return at<EnemyReaction>(kEnemyReactions + sizeof(EnemyReaction) * position);
}

// The halves of phase 1 and phases 2 and 3.
void place_slots_and_enemies();
void prepare_member_statistics();
void prepare_inventories_and_turns();
void build_status_panel();

}  // namespace battle::setup

extern "C" {
// Runs set-up phase 0, 1, 2 or 3 to its end (phase 0 leaves its enemy-file reads running); any
// other number does nothing.
void battle_setup_run_phase(s32 phase);
// Builds slot `slot`'s sprite task from slot source `source` (both 0 to 10; others do nothing),
// placed at the slot, facing its side, registered in the slot tables.
void battle_setup_create_slot_sprite(s32 slot, s32 source);
// The battle loader's task on the main list, its first step due, and its six steps (each takes
// the task). The creation gives the task.
u32 battle_setup_create_loader();
void battle_setup_loader_build_enemies(u32 task);
void battle_setup_loader_create_members(u32 task);
void battle_setup_loader_install_battle_files(u32 task);
void battle_setup_loader_start_gear_loads(u32 task);
void battle_setup_loader_wait_gear_loads(u32 task);
void battle_setup_loader_wait_members_grounded(u32 task);
// The loading transitions: the grabbed screen as a burst sheet or as shards while the set-up
// steps run, one per frame without pending reads; they return once phase 3 has run, with the
// display off.
void battle_setup_run_burst_load_mode();
void battle_setup_run_shatter_load_mode();
// The battle mode's own transition for the other start modes: the screen shatter's 560 shards
// over the grabbed screen for at least 86 frames, the same set-up steps and phase 3 after.
void battle_setup_run_screen_shatter_load_mode();
// The pieces of the two: a block filled as the transition starts it (the grabbed picture at
// 704, 256 of video memory), the sheet's parameters a frame on (takes the block), and one
// frame's update and drawing into the battle's current table with the battle's buffer.
u32 battle_setup_burst_create();
void battle_setup_burst_update(u32 block);
void battle_setup_burst_frame(u32 block);
u32 battle_setup_shatter_create();
void battle_setup_shatter_frame(u32 block);
// The battle mode's stage load between phases 0 and 1: points `mode_battle_scene_file` and
// `mode_battle_scene_data` at the scene data.
void mode_load_current_battle_stage();
}
