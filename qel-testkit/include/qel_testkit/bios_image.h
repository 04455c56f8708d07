#pragma once

// Synthetic 512 KiB BIOS images for the Kanji font's check: a blank full-width space and each
// full-width digit and letter drawn unlike the others. No byte of a real BIOS is in them.

#include <cstdint>
#include <vector>

namespace qel_testkit {

inline constexpr std::size_t kBiosImageBytes = 524'288;
inline constexpr std::size_t kBiosFontOffset = 0x66000;
// Glyphs 147 to 208 are the full-width digits, capitals and small letters.
inline constexpr std::size_t kFirstTitleLetter = 147;
inline constexpr std::size_t kLastTitleLetter = 208;

inline std::vector<std::uint8_t> good_bios_image() {
  std::vector<std::uint8_t> image(kBiosImageBytes, 0);
  for (std::size_t index = kFirstTitleLetter; index <= kLastTitleLetter; index++) {
    const std::size_t at = kBiosFontOffset + 30 * index;
    image[at + 2] = static_cast<std::uint8_t>(index);
    image[at + 29] = 0x81;
  }
  // A kanji and a byte outside the font, which the install must copy or leave as they are.
  image[kBiosFontOffset + 30 * 3000 + 7] = 0x5A;
  image[0x100] = 0xEE;
  return image;
}

}  // namespace qel_testkit
