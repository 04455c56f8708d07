#pragma once

// The translation package: every built-in language's sorted tables, the added letters' glyph
// records and the active language number, laid out as one image that the game program reads
// at 0x20000000; made once per process and named by its SHA-256 digest.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "qel_core/game_globals.h"
#include "qel_core/memory/memory.h"
#include "qel_core/text/locale/glyphs.h"
#include "qel_core/text/locale/language.h"
#include "qel_core/text/locale/translations.h"

namespace qel_core::locale {

inline constexpr std::uint32_t kPackageMagic = 0x32434C51;  // "QLC2"
inline constexpr std::uint32_t kPackageBase = memory::kTranslationPackageBase;
inline constexpr std::uint32_t kActiveLanguage = kPackageBase + 4;
inline constexpr std::uint32_t kJapaneseBlock = kPackageBase + 0x14;
inline constexpr std::uint32_t kHeaderBytes = 32;
inline constexpr std::uint32_t kLanguageRecordBytes = 16;
inline constexpr std::uint32_t kGlyphRecordBytes = 28;
inline constexpr std::uint32_t kEntryRecordBytes = 16;
inline constexpr std::size_t kBuiltInLanguages = 5;

// Game globals that `activate` reads and sets.
inline constexpr std::uint32_t kTextFont = game_globals::text_font;
inline constexpr std::uint32_t kTextFontTwoByteThreshold =
    game_globals::text_font_two_byte_threshold;
// The Japanese font's first two-byte page.
inline constexpr std::uint32_t kJapaneseThreshold = 0xF0;

struct Image {
  std::vector<std::uint8_t> bytes;  // as copied to 0x20000000
  std::string id;                   // SHA-256 of the bytes, 64 lowercase hexadecimal digits
};

// The built-in files of one language: its glyph file and its twelve tables.
struct LanguageFiles {
  std::optional<std::string_view> glyphs;
  std::vector<TextFile> tables;
};
// Quillmark to Spanish.
using Tables = std::array<LanguageFiles, kBuiltInLanguages>;

// The files built into the program.
const Tables& built_in_tables();

// The package of languages 1 to N (in number order) and the merged added letters.
std::vector<std::uint8_t> package_bytes(std::span<const Translations> languages,
                                        std::span<const Glyph> glyphs);
// Builds the package from the tables; the first failure's message, with the language code in
// front for a table's.
std::expected<Image, std::string> build(const Tables& tables);
// The package of the built-in tables, made on first use and kept, as is a failure.
const std::expected<Image, std::string>& image();

// Writes the image at 0x20000000: its id, none when the memory refused it, or the build's
// error.
std::expected<std::optional<std::string>, std::string> install(
    memory::GameMemory& memory, const std::expected<Image, std::string>& image);
std::expected<std::optional<std::string>, std::string> install(memory::GameMemory& memory);

// The package's name in a save state's identity.
std::string package(std::string_view id);

// Sets the active language word and, once the game has its font, the game's two-byte
// threshold for it.
std::expected<void, memory::OutOfBounds> activate(memory::GameMemory& memory, Language language);

}  // namespace qel_core::locale
