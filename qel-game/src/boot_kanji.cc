#include <algorithm>
#include <vector>

#include "qel_game/boot.h"

namespace qel_game::boot {

namespace {

namespace memory = qel_core::memory;

constexpr std::size_t kBiosBytes = 524'288;
constexpr std::size_t kFontOffset = 0x66000;
constexpr std::size_t kFontBytes = memory::kKanjiFontEnd - memory::kKanjiFontBase;

// The least the save screens need until the text subsystem brings its checked font and drawn
// substitutes: the image's font area copied whole, or blank glyphs.
std::expected<bool, std::string> install_font(memory::GameMemory& game,
                                              std::optional<std::span<const std::uint8_t>> bios) {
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
  return !bios;
}

}  // namespace

qel_core::runtime::GameReaders BootParts::default_readers() {
  qel_core::runtime::GameReaders readers;
  readers.install_kanji_font = install_font;
  return readers;
}

}  // namespace qel_game::boot
