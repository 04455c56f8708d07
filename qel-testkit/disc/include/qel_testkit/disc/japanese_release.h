#pragma once

// What the Japanese reading takes from a disc of either release, made up for tests: text tables
// in the game's layout, sectioned files, the Japanese font, field files with packed texts, the
// default names, and where each lies on the disc (directory and file numbers of the game's own
// file system). Nothing in it comes from a real disc.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "qel_testkit/disc/tessalune_disc.h"

namespace qel_testkit::disc::release {

// u16 count, u16 0, count + 1 offsets (the last one past the last text), then the texts; a
// field table carries two bytes a text (columns, rows) before them.
Bytes text_table(std::span<const Bytes> texts,
                 std::span<const std::array<std::uint8_t, 2>> windows = {});
// u32 count, count u32 offsets from the file's start, then the sections back to back.
Bytes sectioned(std::span<const Bytes> sections);
// A header of u16 fields (one-byte table at 14, lead 0xF8, its size, the narrow counts, first
// code 0x10), the one-byte glyphs (0x10 to 0xF7) and `pages` two-byte pages of 22-byte glyphs.
Bytes font(std::uint8_t narrow_one_byte, std::uint8_t narrow_first_page, std::uint32_t pages);
// A field file: its first sector gives the texts' length limit (byte 296) and where they lie
// packed (byte 332); the file is at least 340 bytes.
Bytes field_file(std::span<const std::uint8_t> texts, std::uint32_t limit, std::uint32_t at);
// 31 names of up to 10 u16 character indexes (15 ends a name), 20 bytes each.
Bytes names_file(const std::vector<std::vector<std::uint16_t>>& names);
// A system file's sections: `count` sections (at least 28), section 27 the character table
// (two bytes an index: lead or 0, then the character), the others the given texts tables.
std::vector<Bytes> system_sections(const std::map<std::uint32_t, Bytes>& tables,
                                   std::span<const std::array<std::uint8_t, 2>> characters,
                                   std::uint32_t count = 28);

// The files one disc carries; each is placed at its own directory and file number.
struct Release {
  std::optional<Bytes> font;                 // directory 1, file 6, packed
  std::optional<std::vector<Bytes>> system;  // directory 1, file 7: sections, packed
  std::optional<std::vector<std::vector<std::uint16_t>>> names;  // directory 16, file 3
  std::vector<Bytes> fields;                         // directory 4: header 183, files 184 + 2k
  std::optional<Bytes> menu_layout;                  // directory 16, file 1, section 3
  std::map<std::uint32_t, Bytes> menu_dialogs;       // directory 16, file 2, by section
  std::optional<Bytes> menu_messages;                // directory 48, file 3, section 0
  std::map<std::uint32_t, Bytes> battle;             // directory 12, file 3, sections 15, 37
  std::vector<Bytes> enemies;                        // directory 13: header 1, files 2, 4, ...
  std::array<std::optional<Bytes>, 3> battle_menus;  // directory 35, files 1 to 3
  std::vector<Bytes> battle_events;                  // directory 32, file 2, sections 1, 3, ...
  std::optional<Bytes> world_layout;                 // directory 36, file 38, section 3
  std::map<std::uint32_t, Bytes> world;              // directory 36, file v + 1
  std::vector<TessaluneDisc::Movie> movies;          // directory 25
  std::vector<Bytes> sound_banks;                    // directory 45
};

void add(TessaluneDisc& disc, const Release& release);

}  // namespace qel_testkit::disc::release
