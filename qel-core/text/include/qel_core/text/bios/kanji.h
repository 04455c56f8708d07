#pragma once

// The Kanji font the save screens draw titles with, at the console BIOS's own place in game
// memory: out of the player's BIOS image once it passes the check, or the built-in substitute
// that draws only what save titles hold.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qel_core/json/json_fwd.h"
#include "qel_core/memory/memory.h"

namespace qel_core::bios {

inline constexpr std::size_t kImageBytes = 524'288;
inline constexpr std::size_t kFontOffset = 0x66000;
inline constexpr std::size_t kGlyphBytes = 30;
inline constexpr std::size_t kGlyphCount = 3489;
inline constexpr std::size_t kFontBytes = kGlyphBytes * kGlyphCount;
static_assert(kFontBytes == memory::kKanjiFontEnd - memory::kKanjiFontBase);

enum class KanjiFont : std::uint8_t { Bios, Substitute };
inline constexpr std::array<std::string_view, 2> kKanjiFontNames{"bios", "substitute"};
constexpr std::string_view name_of(KanjiFont font) {
  return kKanjiFontNames[static_cast<std::size_t>(font)];
}
json::Value kanji_font_json(KanjiFont font);

using GlyphBytes = std::array<std::uint8_t, kGlyphBytes>;

// Whether an image holds a Kanji font where a PS1 BIOS keeps it; why not.
std::expected<void, std::string> check(std::span<const std::uint8_t> image);
// The glyph index of a Shift-JIS code, none for a code the font has no glyph for.
std::optional<std::uint16_t> glyph_index(std::uint16_t code);
// The glyph of a code the font has.
GlyphBytes glyph(std::span<const std::uint8_t> font, std::uint16_t code);
// The built-in substitute glyphs, in file order.
const std::vector<std::pair<std::uint16_t, GlyphBytes>>& substitute_glyphs();
// A whole font, blank but for the substitute glyphs.
std::vector<std::uint8_t> substitute_font();
// Installs the image's font (once it passes the check) or the substitute at 0x1FC66000.
std::expected<KanjiFont, std::string> install_kanji_font(
    memory::GameMemory& memory, std::optional<std::span<const std::uint8_t>> image);

}  // namespace qel_core::bios
