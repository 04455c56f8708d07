#pragma once

// The battle's set-up data, synthetic and laid out as the set-up phases read it: the set-up
// archive (an offset table of LZSS entries), the enemy data file with its records, AI headers and
// names, the enemy set file, the stage's scene data with its position table, the battle
// overlay's tables the set-up reads (command layouts by character, seal bits, panel columns), the
// active formation record, and the directories (12, 0), (12, 1) and (12, 3) of a TessaluneDisc.

#include <array>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "qel_core/game_globals.h"
#include "qel_core/memory/memory.h"
#include "qel_testkit/battle/records.h"
#include "qel_testkit/disc/tessalune_disc.h"

namespace qel_testkit::battle {

using Bytes = std::vector<std::uint8_t>;

// The archive's entries, numbered from 1; each table is zero-padded to its size, and one given
// larger than its size is refused.
inline constexpr u32 kSetupEntries = 38;
inline constexpr u32 kCharacters = 11, kGears = 19;
inline constexpr u32 kItemEffectsBytes = 768;
inline constexpr u32 kEnemyCommandsBytes = 8000;
inline constexpr u32 kPartyCommandsBytes = 1520;  // 38 descriptors
inline constexpr u32 kGearCommandsBytes = 1680;   // 42 descriptors
inline constexpr u32 kSecondTableFrom = 800;      // entry 37: 768 bytes from here are used
inline constexpr u32 kSecondTableBytes = kSecondTableFrom + 768;
struct SetupArchive {
  Bytes glyph_sheet;                              // entry 1
  Bytes image_list;                               // 2
  Bytes item_effects;                             // 3
  Bytes enemy_commands;                           // 4
  std::array<Bytes, kCharacters> party_commands;  // 5 + c
  Bytes item_names;                               // 16
  std::array<Bytes, kGears> gear_commands;        // 17 + g
  Bytes portraits;                                // 36
  Bytes second_table;                             // 37
  Bytes messages;                                 // 38

  // Entry k unpacked at index k - 1, each table at its size.
  std::expected<std::vector<Bytes>, std::string> entries() const;
};
// A command table of descriptors, zero-padded to `bytes`; more than fit is refused.
std::expected<Bytes, std::string> command_table(std::span<const CommandDescriptor> commands,
                                                u32 bytes);
// The count, an offset per entry from the archive's start, the LZSS-packed entries.
std::expected<Bytes, std::string> setup_archive(const SetupArchive& archive);

// An enemy of the enemy data file: its combat record and its AI scripts (no reaction or turn
// script writes 0xFFFF in the header), and its name.
struct EnemyScripts {
  Bytes script, data;
  std::optional<Bytes> reaction, turn;
};
struct Enemy {
  Combatant record{};
  EnemyScripts ai;
  std::string name;
};
// The u16 offset table fits 24 enemy numbers before byte 48.
inline constexpr u32 kEnemyNumbers = 24;
inline constexpr u32 kEnemyNameTableWord = 48;
inline constexpr u32 kEnemyRecordsFrom = 50;
inline constexpr u32 kAiHeaderBytes = 8;
inline constexpr u16 kNoScript = 0xFFFF;
// Offsets by enemy number, the name table's offset, the records from byte 50, each enemy's AI
// header (four u16 offsets from the header: script, data, reaction, turn) with its bytes, and
// the name table (a u16 offset per enemy from the table's start, then zero-ended names). A file
// past the reach of its u16 offsets is refused.
std::expected<Bytes, std::string> enemy_data_file(const std::vector<Enemy>& enemies);

// The enemy set file the loader builds the enemies from: an 8-byte header (count, first texture
// column, two unread bytes, the file's size), 12-byte entries (data offset, image reference,
// model byte, two unread bytes, variant), then each entry's data and its image list. An entry
// with images points at them; one without keeps `image_ref` (an earlier upload's number).
struct EnemySetEntry {
  Bytes data, images;
  u32 image_ref = 0;
  bool model = false;
  u8 variant = 0;
};
struct EnemySet {
  u8 column = 0;
  std::vector<EnemySetEntry> entries;  // at most 8
};
std::expected<Bytes, std::string> enemy_set_file(const EnemySet& set);

// The stage's scene data: per formation group g the party's (members 0 to 2) and the enemies'
// (members 0 to 3) places on foot in its 32-byte block, then a gear's place per group for each
// side, and the ambient colour. The stage file holds it 4 bytes in.
struct GroundPlace {
  s16 x = 0, z = 0;
};
inline constexpr u32 kFormationGroups = 8;
struct Scene {
  std::array<std::array<GroundPlace, 3>, kFormationGroups> party_on_foot{};
  std::array<std::array<GroundPlace, 4>, kFormationGroups> enemies_on_foot{};
  std::array<GroundPlace, kFormationGroups> party_gears{}, enemy_gears{};
  std::array<u8, 3> ambient{};
};
inline constexpr u32 kSceneBytes = 1252;
inline constexpr u32 kSceneAmbient = 1140;
inline constexpr u32 kSceneInStageFile = 4;
Bytes scene_data(const Scene& scene);
Bytes stage_scene_file(const Scene& scene);

// The battle overlay's tables of the set-up: a command layout pointer per character number (16
// to 18 the gear layouts), the seal bits and the panel columns by layout. The kit keeps the
// layouts' bytes right after the pointers.
inline constexpr u32 kLayoutEntries = 19;
struct SetupTables {
  std::array<std::array<u8, 8>, kLayoutEntries> layouts{};
  std::array<u16, 16> seal_bits{};
  std::array<u16, 9> panel_x{};
};
inline constexpr u32 kCommandLayouts =
    game_globals::battle_command_layouts_by_character;  // u8*[19]
inline constexpr u32 kCommandLayoutBytes = kCommandLayouts + 4 * kLayoutEntries;
inline constexpr u32 kCommandSealBits = game_globals::battle_command_seal_bits;  // u16[16]
inline constexpr u32 kPanelXByLayout = game_globals::battle_panel_x_by_layout;   // u16[9]
std::expected<void, std::string> put_setup_tables(qel_core::memory::GameMemory& memory,
                                                  const SetupTables& tables);

// The active formation the battle mode fills before set-up.
struct BattleFormation {
  u8 battle, flags;
  u8 partyGroups[3];
  u8 enemyIds[8], enemyFlags[8], enemyGroups[8];
  u8 pad1D[3];
};
static_assert(sizeof(BattleFormation) == 32);
inline constexpr u32 kFormationActive = game_globals::formation_active;
inline constexpr u8 kFixedParty = 0x10, kEventScript = 0x20, kSealSeven = 0x40, kSealEight = 0x80;

// What the set-up builds that the records above do not mirror: an enemy position's AI block
// (battle_enemy_ai_blocks) and a formation group entry (battle_formation_groups).
struct EnemyAi {
  u32 script, unk4, reaction, turnScript;
  s32 longs[4];
  u16 vars[8];
  u8 bytes[16];
};
static_assert(sizeof(EnemyAi) == 64);
struct GroupEntry {
  u8 count, members, unk2[2];
};
struct SlotFlags {
  u8 unk0, unk1, unk2[6];
};  // battle_slot_flags, by slot
inline constexpr u32 kEnemyAiBlocks = game_globals::battle_enemy_ai_blocks;  // EnemyAi[8]
inline constexpr u32 kFormationGroupEntries =
    game_globals::battle_formation_groups;                                         // GroupEntry[32]
inline constexpr u32 kEnemyNameIndices = game_globals::battle_enemy_name_indices;  // u8[8]
inline constexpr u32 kEnemyNameTable = game_globals::battle_enemy_name_table;
inline constexpr u32 kEnemyDataFile = game_globals::battle_enemy_data_file;
inline constexpr u32 kEnemySetFile = 0x101E01E0;
inline constexpr u32 kEnemyReadList = game_globals::battle_enemy_read_list;  // FileRequest[3]
inline constexpr u32 kSetupArchivePointer = game_globals::mode_battle_setup_archive;
inline constexpr u32 kSceneFilePointer = game_globals::mode_battle_scene_file;
inline constexpr u32 kItemNameTable = game_globals::battle_item_name_table;
inline constexpr u32 kMessageTable = game_globals::battle_message_table;
inline constexpr u32 kItemEffects =
    game_globals::battle_item_effects;  // then the second 768-byte table
inline constexpr u32 kPartyPanelLayout = game_globals::battle_party_panel_layout;
inline constexpr u32 kPartyMemberCount = game_globals::battle_party_member_count;
inline constexpr u32 kUsesEventScript = game_globals::battle_uses_event_script;
inline constexpr u32 kDigitTextImages =
    game_globals::battle_digit_text_images;  // ten pixel pointers
inline constexpr u32 kItemCounts = game_globals::battle_item_counts,
                     kItemIds = game_globals::battle_item_ids,
                     kItemInventoryIds = game_globals::battle_item_inventory_ids;
inline constexpr u32 kGearPartIds = game_globals::battle_gear_part_ids,
                     kGearPartCounts = game_globals::battle_gear_part_counts;
inline constexpr u32 kDirectionArrows = game_globals::battle_direction_arrows;
inline constexpr u32 kModePartyIds = game_globals::mode_battle_party_ids;

// The set-up's directories: (12, 0) with the archive as file 3, the high overlays as files 4 to
// 6 (`BattleOverlay::kPlaced`) and the growth file as file 7, (12, 1) with each battle n's
// enemy data and set files as 2n + 2 and 2n + 3 (battles 0 to 255; the others are left off, as
// the formation's byte cannot name them), (12, 3) with battle n's stage records and scene as
// files 2n + 1 and 2n + 2.
inline constexpr u32 kSetupDirectory = 12, kEnemyDirectory = 13, kStageDirectory = 15;
inline constexpr u32 kArchiveFile = 3;
inline constexpr u32 kFirstHighOverlayFile = 4, kHighOverlayFiles = 3;
inline constexpr u32 kGrowthFile = kFirstHighOverlayFile + kHighOverlayFiles;
struct EnemyFiles {
  Bytes data, set;
};
struct SetupFiles {
  Bytes archive;
  std::vector<Bytes> high_overlays;   // files 4 on, at most three; missing ones are fillers
  Bytes growth;                       // none when empty
  std::map<u32, EnemyFiles> battles;  // by battle number
  std::vector<Bytes> stage_files;     // file n at index n - 1

  std::vector<std::pair<u32, std::vector<Bytes>>> directories() const;
  void add_to(disc::TessaluneDisc& disc) const;
};

// A record of the growth file (two per character: levels below 100, then from 100): the
// experience each level takes of both kinds and the stats' targets.
struct GrowthRecord {
  u32 step_a = 0, step_b = 0;
  std::array<u8, 5> targets_a{};
  std::array<u8, 2> targets_b{};
};

// One battle's set-up as a whole: its disc data, the overlay's tables, the active formation and
// the game data the phases read. `files` gives the directories; `put_state` writes the game
// data, the formation and the tables into game memory.
struct SetupBattle {
  SetupArchive archive;
  std::vector<Enemy> enemies;
  EnemySet enemy_set;
  Scene scene;
  SetupTables tables;
  BattleFormation formation{};
  GameData data{};
  std::vector<GrowthRecord> growth;  // the booted battle's growth file

  std::expected<SetupFiles, std::string> files() const;
  std::expected<void, std::string> put_state(qel_core::memory::GameMemory& memory) const;
};

}  // namespace qel_testkit::battle
