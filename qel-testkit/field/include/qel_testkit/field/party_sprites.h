#pragma once

// The party's sprite files of the field directory (directory 4) and the field overlay's
// character sprite table, synthetic: a character's file is c + 5, a gear's 21 + g (21 for a
// character without gear). Each file unpacks to the map sprite bank's empty sprite followed by
// a mark of its file number, so a test can tell whose sprite a party block holds.

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "qel_core/game_globals.h"

namespace qel_testkit::field {

inline constexpr std::uint32_t kCharacterCount = 11;
inline constexpr std::uint32_t kGearCount = 20;
inline constexpr std::uint8_t kNoGear = 255;
inline constexpr std::uint32_t character_sprite_file(std::uint32_t character) {
  return character + 5;
}
inline constexpr std::uint32_t gear_sprite_file(std::uint8_t gear) {
  return gear == kNoGear ? 21 : 21u + gear;
}

// A party sprite as a party block holds it, and where its mark lies: kMarkBytes bytes, each the
// low byte of the file number, after the empty sprite's header.
inline constexpr std::uint32_t kPartySpriteMark = 8;
inline constexpr std::uint32_t kMarkBytes = 24;
std::vector<std::uint8_t> party_sprite(std::uint32_t file);
// The file as the disc holds it, LZSS-packed.
std::vector<std::uint8_t> party_sprite_file(std::uint32_t file);
// Every character's and every gear's file, with its number.
std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> party_sprite_files();

// `field_character_sprite_ids` (field overlay data): per character, its entry within the party
// range of the map's sprite bank; the kit's own values run backwards, so an index taken the
// wrong way shows.
inline constexpr std::uint32_t kCharacterSpriteIds = game_globals::field_character_sprite_ids;
inline constexpr std::array<std::uint8_t, kCharacterCount> character_sprite_ids() {
  std::array<std::uint8_t, kCharacterCount> ids{};
  for (std::uint32_t c = 0; c < kCharacterCount; ++c) {
    ids[c] = static_cast<std::uint8_t>(kCharacterCount - 1 - c);
  }
  return ids;
}

}  // namespace qel_testkit::field
