#pragma once

// The battle's disc files for what it loads while it runs, synthetic and laid out as the battle
// reads them: effect modules (the battle overlay image's module code), the battle directory's
// image list, sprite resource, effect bank and wave banks, member sprite files and command files
// with counted parts, gear files with the gear file table and image places, the command menu's
// files; and the portrait block and glyph sheet the portrait upload reads from memory. Banks come
// from the sound kit, TIMs from the menu kit, image lists from the gear model kit, sprite
// resources from the sprite kit.

#include <array>
#include <cstdint>
#include <expected>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "qel_core/game_globals.h"
#include "qel_core/memory/memory.h"
#include "qel_testkit/battle/records.h"
#include "qel_testkit/disc/tessalune_disc.h"
#include "qel_testkit/sound/wave_bank.h"

namespace qel_testkit::battle {

using Bytes = std::vector<std::uint8_t>;

// Directory-table entries (group + sub) of the directories the battle reads here.
inline constexpr u32 kModuleDirectory = 14;  // (12, 2): module n is file n + 2
inline constexpr u32 kMenuDirectory = 35;    // (32, 3): menu modules 1 and 2, its text 3
inline constexpr u32 kGearDirectory = 41;    // (40, 1)
inline constexpr u32 kBattleDirectory =
    44;  // (44, 0): 1 images, 2 sprites, 3 effects, 5 and 7 banks
inline constexpr u32 kMemberDirectory = 45;  // (44, 1): member sprite files and command files

// A command file: the part count, one offset per part, then the parts, each from a 4-byte
// boundary.
struct CommandFile {
  Bytes bytes;
  std::vector<u32> offsets;
};
CommandFile command_file(const std::vector<Bytes>& parts);
// A wave bank as a command file's part: the sound kit's file with "wds " in its first word,
// which the driver does not read.
Bytes wave_bank_part(const sound::WaveBankFile& bank);
// An effect bank of `effects` effects that each loop one note on both their channels, so that
// a played effect still sounds when the host looks; its instruments from wave bank `wave_bank`.
Bytes looping_effect_bank(u16 id, u16 wave_bank, u32 effects);
// The results' fanfare: effects 92 to 94 of the shared bank.
inline constexpr u32 kFanfareEffects[] = {92, 93, 94};
// An effect bank of `effects` effects for a whole battle, its instruments from wave bank
// `wave_bank`: each effect strikes one brief note on both its channels, and the fanfare's holds
// its note until it is stopped, so that the fanfare sounds over a quiet battle. Each sets its own
// envelope (rising at once, held at full level), since a resident bank's instruments do not
// rise of themselves.
Bytes battle_effect_bank(u16 id, u16 wave_bank, u32 effects);
// A sprite effect resource (the sprite kit's, with no animations) that asks for effect module
// `module` (1 to 63; 0 asks for none); its first word is 0, neither "seds" nor "wds ".
Bytes sprite_resource(u16 module);

// The kit's battle figure: 32 by 48 4-bit texels standing on the sprite's anchor (its frame
// drawn from 16 to the left and 48 up), a head in colour 2 over a body and two legs in colour 1;
// colour 0 is clear. Rows of 8 halfwords, the first texel in the low bits.
inline constexpr u32 kFigureWidth = 32, kFigureHeight = 48;
inline constexpr u32 kFigureHeadRows = 14, kFigureTrunkEnd = 40;
std::vector<u16> figure_texels();
// The figure fallen: lying on its side, its head to the left, 48 by 32 texels drawn from 24 to the
// left and 32 up of the anchor (the knock-down's fall shows it).
inline constexpr u32 kFallenWidth = kFigureHeight, kFallenHeight = kFigureWidth;
std::vector<u16> fallen_figure_texels();
// The figure's image list, as an enemy set entry carries it for the loader's upload: one image of
// (kFigureWidth + kFallenWidth) / 4 halfwords by kFigureHeight lines, the standing figure at its
// left and the fallen one beside it from its top.
Bytes figure_image_list();
// The figures' body colours (15-bit): members 0 to 2 and the enemies.
inline constexpr u16 kMemberBodies[3] = {0x7D08, 0x0F64, 0x033F};  // blue, green, yellow
inline constexpr u16 kEnemyBody = 0x109F;                          // red
inline constexpr u16 kFigureHead = 0x2B7F;

// A member's sprite file: a resource of 24 animations that each keep the battle scale and show
// frame 1 (the loader starts 1 and 23), whose animation table lies `table` bytes in; frame 1 is
// the figure with its body in `body` (the palette's one bank of 16 colours), its texels a pixel
// cell of the file. With `cell_directory` its frames are a cell directory's, as an enemy's are:
// the figure is then a directory cell at (0, 0) of the sprite's own texture place, where the
// loader uploads the enemy set entry's image list.
struct MemberSpriteFile {
  Bytes bytes;
  u32 table = 0;
};
std::expected<MemberSpriteFile, std::string> member_sprite_file(bool cell_directory = false,
                                                                u16 body = kMemberBodies[0]);
// A gear's files in the gear directory: b + 1, b + 2 and its variants b + 3 on.
struct GearFiles {
  Bytes first, second;
  std::vector<Bytes> variants;
};
// The gear directory and the two tables of the battle overlay's data that go with it.
struct GearDirectory {
  std::vector<Bytes> files;           // file n at index n - 1
  std::array<u8, 40> file_table{};    // gear g: base b at 2g, variant count at 2g + 1
  std::array<s16, 6> image_places{};  // x, y of places 0, 1, 2
};
inline constexpr u32 kGearFileTable = game_globals::battle_gear_file_table;
inline constexpr u32 kGearImagePlaces = game_globals::battle_gear_image_places;
// Gear g is gears[g] (an empty GearFiles for a gear of no files: base 0, no variants); each gear's
// files follow the previous gear's. Three image places of the kit's own.
GearDirectory gear_directory(const std::vector<GearFiles>& gears);
std::expected<void, std::string> put_gear_tables(qel_core::memory::GameMemory& memory,
                                                 const GearDirectory& gears);

// Portraits: 4-bit TIMs of 1,120 bytes, portrait c at 1,120 c in the block, each with a palette
// of 16 colours and 24 x 22 words of pixels made from c.
inline constexpr u32 kPortraitBytes = 1120;
inline constexpr u32 kPortraitWords = 24, kPortraitRows = 22;
std::vector<u16> portrait_palette(u32 c);
Bytes portrait_pixels(u32 c);
Bytes portrait_block(u32 portraits);
// The whole disc's portraits: the same 1,120-byte places, each TIM a face of kFaceSide texels
// square (hair, skin, eyes and mouth on a ground of the character's own colour, in a light frame)
// with colour 0 clear; the rest of its place is zero.
inline constexpr u32 kFaceSide = 16;
std::vector<u16> face_palette(u32 c);
Bytes face_pixels();
Bytes face_portrait_block(u32 portraits);

// A glyph sheet (a sprite sheet): cell n a single part, the values the portrait upload reads
// of it.
struct GlyphCell {
  u16 u = 0, v = 0;
  s16 mode = 0, clut_x = 0, clut_y = 0, page_x = 0, page_y = 0;
};
Bytes glyph_sheet(const std::map<u32, GlyphCell>& cells);

// The battle's directories; an empty one is left off the disc.
struct BattleFiles {
  std::map<u32, Bytes> effect_modules;  // by module number
  Bytes image_list, sprite_resource, effect_bank, wave_bank_5, wave_bank_7;
  std::vector<Bytes> member_files;  // file n of (44, 1) at index n - 1
  std::vector<Bytes> gear_files;    // file n of (40, 1) at index n - 1
  std::vector<Bytes> menu_files;    // file n of (32, 3) at index n - 1

  // Directory-table entry and files, in the form the booted runs' disc extras take.
  std::vector<std::pair<u32, std::vector<Bytes>>> directories() const;
  void add_to(disc::TessaluneDisc& disc) const;
};

}  // namespace qel_testkit::battle
