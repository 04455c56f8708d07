#pragma once

// The languages of the game's text, subtitles and voices, in their order (the language index),
// and their codes.

#include <array>
#include <cstdint>
#include <optional>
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

}  // namespace qel_core::locale
