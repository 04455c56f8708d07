/*
 * Builds made-up sprite files for the characters and gears, each a run of zero bytes that ends in
 * a mark taken from its file number, and packs them with LZSS into a list of file number and
 * bytes, characters before gears.
 */
#include "qel_testkit/field/party_sprites.h"

#include "qel_testkit/lzss.h"

namespace qel_testkit::field {

std::vector<std::uint8_t> party_sprite(std::uint32_t file) {
  std::vector<std::uint8_t> bytes(kPartySpriteMark, 0);
  // The mark keeps just the low byte of the number, so files 0x105 and 0x205 would carry the same
  // one.
  bytes.insert(bytes.end(), kMarkBytes, static_cast<std::uint8_t>(file));
  return bytes;
}

std::vector<std::uint8_t> party_sprite_file(std::uint32_t file) {
  return qel_testkit::lzss::pack(party_sprite(file));
}

std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> party_sprite_files() {
  std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> files;
  for (std::uint32_t c = 0; c < kCharacterCount; ++c) {
    files.emplace_back(character_sprite_file(c), party_sprite_file(character_sprite_file(c)));
  }
  for (std::uint32_t g = 0; g < kGearCount; ++g) {
    const std::uint32_t file = gear_sprite_file(static_cast<std::uint8_t>(g));
    files.emplace_back(file, party_sprite_file(file));
  }
  return files;
}

}  // namespace qel_testkit::field
