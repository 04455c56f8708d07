#pragma once

// The arena on a synthetic disc: mode 4's overlay image as its file carries it (made-up code at
// every row the dispatch checks on the arena's code, zeros elsewhere, and the overlay's tables
// with values of the kit's own: the mode task's, the menu pages and glyph text, the gear list,
// the effect and HUD tables, the fighters' moves, the stage's, the scene scripts of
// scene_scripts.h), directory (48, 0)'s files that the overlay's file list names (the select
// data with its text table and roster rules, the stage floor, the 37-image texture bank), the
// select-screen file, and the kit's fighters with their moves in (48, 1); and `add_arena`, which
// puts it all on a disc beside the modes already there.

#include <cstdint>
#include <expected>
#include <string>
#include <utility>
#include <vector>

#include "qel_core/game_globals.h"
#include "qel_testkit/arena/stage_files.h"
#include "qel_testkit/disc/tessalune_disc.h"

namespace qel_dispatch_test {
struct DispatchMap;
}

namespace qel_testkit::arena {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint32_t kArenaMode = 4;
// The overlay image from the overlay area up to past its last table; the arena's zeroed globals
// up to the area's end, the heap above.
inline constexpr std::uint32_t kOverlayArea = game_globals::mode_overlay_area;
inline constexpr std::uint32_t kArenaImageEnd = game_globals::arena_scene_marker_shown;
inline constexpr std::uint32_t kArenaAreaEnd = 0x8009B000;

// The overlay's tables the kit fills: the task table (its one entry the task routine's code
// address), the file list (six 8-byte requests, the sixth ending it), the own-music flag and the
// identity matrix.
inline constexpr std::uint32_t kModeTasks = game_globals::arena_mode_tasks;
inline constexpr std::uint32_t kModeFiles = game_globals::arena_mode_files;
inline constexpr std::uint32_t kOwnSeq = game_globals::arena_mode_own_seq;
inline constexpr std::uint32_t kIdentityMatrix = game_globals::arena_identity_matrix;
inline constexpr std::uint32_t kFileRequests = 6, kFileRequestBytes = 8, kReadRequests = 5;
// The mode task's: the gear list (12-byte entries, id first), the sparkle kinds' frame tables
// (effect_tables.h), the HUD gauge frame's eight points and its 16-entry palette, the wheel's
// neighbours.
inline constexpr std::uint32_t kSelectGearList = game_globals::arena_select_gears;
inline constexpr std::uint32_t kSparkle1FrameU = game_globals::arena_effect_sparkle1_frame_u,
                               kSparkle1FrameV = game_globals::arena_effect_sparkle1_frame_v,
                               kSparkle2FrameU = game_globals::arena_effect_sparkle2_frame_u,
                               kSparkle2FrameV = game_globals::arena_effect_sparkle2_frame_v,
                               kSparkle4FrameV = game_globals::arena_effect_sparkle4_frame_v;
inline constexpr std::uint32_t kGaugeLayout = game_globals::arena_hud_gauge_frame_layout,
                               kGaugePalette = game_globals::arena_hud_gauge_palette;
// Two rows of four s16 (while a side's neighbour slide is negative, then otherwise): the pick
// offsets of the portrait sliding out, the left and the right neighbour, and the x added to the
// one sliding out.
inline constexpr std::uint32_t kWheelNeighbors = game_globals::arena_select_wheel_neighbors;
// The spark emitters' routines (effect_tables.h): the five shapes' set-up, reset and draw with
// their sizes, the six placement rules and the one update callback.
inline constexpr std::uint32_t kSparkShapes = game_globals::arena_spark_shapes,
                               kSparkPlacementRules = game_globals::arena_spark_placement_rules,
                               kSparkUpdateCallbacks = game_globals::arena_spark_update_callbacks;
// The fighters' move tables (fighter_moves.h): the shot kinds, the special's name, the
// animation rules, the combo transitions and names, and the names' texts.
inline constexpr std::uint32_t kShotKinds = game_globals::arena_actor_shot_kinds,
                               kEtherAttackName = game_globals::arena_actor_ether_attack_name,
                               kAnimRules = game_globals::arena_actor_anim_rules,
                               kComboTransitions = game_globals::arena_actor_combo_transitions,
                               kComboNames = game_globals::arena_actor_combo_names,
                               kMoveNames = 0x800924C0;
// The stage's tables (stage_files.h): the colours of the three stages, the round footprint's row
// limits and the ground's draw table.
inline constexpr std::uint32_t kStageColours = game_globals::arena_stage_color_table,
                               kRowLeftLimits = game_globals::arena_stage_row_left_limits,
                               kRowRightLimits = game_globals::arena_stage_row_right_limits,
                               kGroundDrawTable = game_globals::arena_stage_ground_draw_table;
inline constexpr std::uint32_t kStages = 3, kStageRadius = 40;
// The stage floor of the height file: flat, of kind 0; each cell's look one of the two by two
// tiles of one of the four ground images (blocks of four cells), turned by its place.
inline constexpr std::uint32_t kGroundTileRow = 8;  // the images' rows in their pages, from 128
StageFloor disc_stage_floor();
// The menu pages (menu_tables.h's, each item array at its own address) and their texts.
inline constexpr std::uint32_t kMenuPages = game_globals::arena_menu_pages, kMenuPageBytes = 60;
inline constexpr std::uint32_t kMenuStrings = 0x80092300;
// The glyph text's tables (menu_tables.h): the 43 glyphs, the width scale (256: as drawn), the
// level names, frame rates, motion speeds and practice command names, the names' texts.
inline constexpr std::uint32_t kTextGlyphs = game_globals::arena_text_glyphs,
                               kTextWidthScale = game_globals::arena_text_width_scale,
                               kLevelNames = game_globals::arena_menu_level_names,
                               kFrameRates = game_globals::arena_menu_frame_rates,
                               kMotionSpeeds = game_globals::arena_menu_motion_speeds,
                               kCommandNames = game_globals::arena_menu_ai_command_names,
                               kMenuNames = 0x80092000;
// The gear list's names ("G" and the model id), drawn under the select wheels.
inline constexpr std::uint32_t kGearNames = 0x80092400;
std::string gear_name(std::uint32_t model_id);
// The victory banner of the second computer's win (overlay text), and the debug switch (a word,
// 0 in the image: the victory scene ends).
inline constexpr std::uint32_t kSecondComputerBanner =
                                   game_globals::arena_victory_second_computer_banner,
                               kDebugEnabled = game_globals::arena_debug_enabled;
std::string second_computer_banner();

// Directory (48, 0): the five files of the list as files 1 to 5 (music, effect bank, select data,
// stage heights, texture bank), the select-screen file 6, and the overlay's packed image as file
// 7, which directory 1 names (so that adding it moves no file placed before it).
inline constexpr std::uint32_t kArenaDirectory = 48;
inline constexpr std::uint32_t kFighterDirectoryEntry = kArenaDirectory + 1;
inline constexpr std::uint32_t kMusicFile = 1, kEffectBankFile = 2, kSelectDataFile = 3,
                               kStageHeightsFile = 4, kTextureBankFile = 5;
inline constexpr std::uint32_t kSelectScreenFile = 6, kPackedOverlayFile = 7;
// The kit's fighters: model ids 0 to 48 (fighter_moves.h's `disc_fighter`).
inline constexpr std::uint32_t kModelIds = 49;
// Where the fighter files' pointers were computed for (the set-up relocates by the difference).
inline constexpr std::uint32_t kFighterFileBase = 0x80100000;
// The select-screen file: 49 portraits, each a 256-byte palette and a 30 x 64 image of 16-bit
// units; portrait n's palette entry k is colour (n + k) & 0x7FFF, its image's unit i is n * 64 + i.
inline constexpr std::uint32_t kPortraits = 49, kPortraitPaletteBytes = 256;
inline constexpr std::uint32_t kPortraitImageBytes = 2 * 30 * 64;
// The select data's roster rules: one 32-byte record per model id, its move list
// (fighter_moves.h), story threshold 0 unless given.
inline constexpr std::uint32_t kRosterRuleBytes = 32;
// The effect bank, under the id the arena plays its effects from (0x60000 + the effect id): this
// many effects on the boot's shared wave bank, every id the kit's command pairs name among them,
// effect k a note of kEffectTicks at semitone k mod 12, an octave above where a channel starts.
inline constexpr std::uint16_t kEffectBankId = 6;
inline constexpr std::uint32_t kArenaEffects = 64;
inline constexpr std::uint8_t kEffectTicks = 24;
constexpr std::uint8_t effect_semitone(std::uint32_t effect) {
  return static_cast<std::uint8_t>(effect % 12);
}
// The semitone number (octave × 12 + semitone) effect k sounds at: an effect's channel starts at
// octave 5, and the note steps an octave up.
constexpr std::uint32_t effect_number(std::uint32_t effect) { return 72 + effect_semitone(effect); }
// The arena's own song (the own-music flag plays it) on voice kMusicVoice: these semitones of one
// octave, each a note of 24 ticks and a rest as long, looped.
inline constexpr std::uint8_t kMusicOctave = 7, kMusicVoice = 8;
inline constexpr std::uint8_t kMusicSemitones[] = {0, 4, 7, 11};
// The fighters' command sounds (effect_tables.h): the 64 effect pairs and the table of the kit's
// models.
inline constexpr std::uint32_t kCommandEffectPairs = game_globals::arena_sound_command_effect_pairs,
                               kDefaultCommandSounds =
                                   game_globals::arena_sound_default_command_sounds;

struct ArenaOverlay {
  std::uint32_t mode_entry = 0;  // arena_mode_main's code address
  std::uint32_t task_entry = 0;  // arena_mode_task's
  Bytes image;                   // from kOverlayArea to kArenaImageEnd
};

// The overlay for a dispatch map, with the caller's (address, bytes) tables beside the kit's;
// refused when a table lies outside the image or over checked code, or the map names no entry.
std::expected<ArenaOverlay, std::string> arena_overlay(
    const qel_dispatch_test::DispatchMap& map,
    const std::vector<std::pair<std::uint32_t, Bytes>>& tables = {});
// The same for this build's map.
std::expected<ArenaOverlay, std::string> arena_overlay(
    const std::vector<std::pair<std::uint32_t, Bytes>>& tables = {});

// The files of (48, 0) numbered from 1, without the packed overlay, and those of (48, 1): file 1
// empty, model id m's packed disc fighter as file m + 2.
std::vector<Bytes> arena_directory();
std::vector<Bytes> fighter_directory();
// The select data unpacked: an offset table of three entries (a word, the scene text table, the
// roster rules: 49 records of 32 bytes, record k's story threshold its s16 at +4).
inline constexpr std::uint32_t kRosterThresholdOffset = 4;
Bytes select_data(const std::vector<std::int16_t>& thresholds = {});
// The scene text table: a text resource table (u16 count, u16 0, u16 offsets, the texts): the
// menus' caption texts, then scene texts up to entry 69.
inline constexpr std::size_t kSceneTexts = 70;
std::vector<std::string> scene_texts();

// The texture bank: an offset table of 37 TIM images (entry 0 unused by the mode), all 4-bit on
// 16-entry palettes but the wall (entry 27), 8-bit on 256; every palette entry opaque (bit 15
// clear) and non-zero, so that the mode's treatments before upload show. The font (entry 15) is
// the kit's (menu_tables.h), at its place, its unused palette entries filled; the four ground
// images (entries 18 to 21) 8-bit, two by two tiles of the stage kit's texels at row 128 of the
// pages from x 512, their palettes on rows 480 to 483.
inline constexpr std::uint32_t kBankImages = 37, kWallImage = 27, kFontImage = 15,
                               kFirstGroundImage = 18, kGroundImages = 4;
struct BankTim {
  std::uint32_t mode;                 // 0 4-bit, 1 8-bit
  std::uint16_t x, y, width, height;  // pixels, in 16-bit words
  std::uint16_t clut_x, clut_y, colors;
  std::vector<std::uint16_t> pixels, palette;
};
std::vector<BankTim> texture_bank_images();
Bytes texture_bank();  // unpacked

// Puts the arena on `disc`: its directories, the packed overlay, directory 1's entry for it as
// file `overlay_file`, mode 4's table entry and overlay-file entry, the pad stick tables. Refused,
// with `disc` left as it was, when an arena directory already has entries or directory 1 already
// holds that file. Called after every file of a lower directory is on the disc, since directory 1's
// entry points at the sector where (48, 0) keeps the image, which such a file would move.
inline constexpr std::uint32_t kModeTable = game_globals::mode_table,
                               kModeOverlayFiles = game_globals::mode_overlay_files;
// The executable's direction-pad stick tables (x, y by the four direction bits: 0, 128 centred
// or 255), which only the arena's pad reader reads; add_arena writes them.
inline constexpr std::uint32_t kPadStickX = game_globals::pad_dpad_stick_x_table,
                               kPadStickY = game_globals::pad_dpad_stick_y_table;
Bytes pad_stick_table(bool y);
std::expected<void, std::string> add_arena(disc::TessaluneDisc& disc, const ArenaOverlay& overlay,
                                           std::uint32_t overlay_file);

}  // namespace qel_testkit::arena
