#pragma once

// The text files built into the program (translation tables, glyph files, the substitute
// kanji glyphs), by their path below qel-core/text/data.

#include <algorithm>
#include <optional>
#include <span>
#include <string_view>

namespace qel_core::embedded {

struct Text {
  std::string_view name;
  std::string_view text;
};

std::span<const Text> texts();

inline std::optional<std::string_view> find(std::string_view name) {
  const std::span<const Text> all = texts();
  const auto found =
      std::find_if(all.begin(), all.end(), [&](const Text& t) { return t.name == name; });
  if (found == all.end()) return std::nullopt;
  return found->text;
}

}  // namespace qel_core::embedded
