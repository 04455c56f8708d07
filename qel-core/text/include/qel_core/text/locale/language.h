#pragma once

// The languages of the game's text, subtitles and voices, in their order (the language index,
// the translation package's language word), their codes and names.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace qel_core::locale {

enum class Language : std::uint8_t {
  English,
  Quillmark,
  BrazilianPortuguese,
  French,
  Italian,
  Spanish,
  Japanese
};

inline constexpr std::array<std::string_view, 7> kLanguageCodes{"en", "en-x-qm", "pt-BR", "fr",
                                                                "it", "es",      "ja"};
// The values' names: their debug text and JSON form.
inline constexpr std::array<std::string_view, 7> kLanguageNames{
    "English", "Quillmark", "BrazilianPortuguese", "French", "Italian", "Spanish", "Japanese"};

// The language of a code, matched exactly (EN and pt-br are none).
constexpr std::optional<Language> from_code(std::string_view code) {
  for (std::size_t k = 0; k < kLanguageCodes.size(); k++) {
    if (kLanguageCodes[k] == code) return static_cast<Language>(k);
  }
  return std::nullopt;
}

constexpr std::string_view code_of(Language language) {
  return kLanguageCodes[static_cast<std::size_t>(language)];
}

constexpr std::string_view name_of(Language language) {
  return kLanguageNames[static_cast<std::size_t>(language)];
}

// The names of a choice, for the settings' forms.
constexpr std::span<const std::string_view> names(Language) { return kLanguageNames; }

// The language of a package language word, when it is one.
constexpr std::optional<Language> language_numbered(std::uint32_t number) {
  if (number >= kLanguageCodes.size()) return std::nullopt;
  return static_cast<Language>(number);
}

}  // namespace qel_core::locale
