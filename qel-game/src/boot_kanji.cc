// The kanji font the save screens need.
#include "boot_kanji.h"

#include <algorithm>
#include <vector>

namespace qel_game::boot {

namespace {

namespace memory = qel_core::memory;

constexpr std::size_t kBiosBytes = 524'288;
// The area starts at byte 417,792, which leaves 106,496 bytes of the image after it; the exact
// size check keeps the copy inside.
constexpr std::size_t kFontOffset = 0x66000;
constexpr std::size_t kFontBytes = memory::kKanjiFontEnd - memory::kKanjiFontBase;

}  // namespace

std::expected<bool, std::string> install_font(memory::GameMemory& game,
                                              std::optional<std::span<const std::uint8_t>> bios) {
  // Zeroed first, so without an image the same write below clears the font area to blank glyphs.
  std::vector<std::uint8_t> font(kFontBytes, 0);
  if (bios) {
    if (bios->size() != kBiosBytes) {
      return std::unexpected("a BIOS image holds 524,288 bytes, this one " +
                             std::to_string(bios->size()));
    }
    std::copy_n(bios->begin() + kFontOffset, kFontBytes, font.begin());
  }
  if (auto written = game.write(memory::kKanjiFontBase, font); !written) {
    return std::unexpected(written.error().message());
  }
  // True means blank glyphs are in use.
  return !bios;
}

}  // namespace qel_game::boot
