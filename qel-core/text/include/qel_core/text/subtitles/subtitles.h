#pragma once

// The movie subtitles: the timing table, one text a line in every language and the Japanese
// release's font codes, built once from the files built into the program, and the line that
// belongs to the movie frame the game shows now.

#include <array>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qel_core/memory/memory.h"
#include "qel_core/text/locale/encode.h"
#include "qel_core/text/locale/glyphs.h"
#include "qel_core/text/locale/language.h"
#include "qel_core/text/subtitles/line.h"

namespace qel_core::subtitles {

inline constexpr std::size_t kLanguages = locale::kLanguageCodes.size();

// The files a subtitle set is built from; the texts by language number.
struct Files {
  std::string_view timings;
  std::array<std::string_view, kLanguages> texts{};
  std::string_view japanese_font;
  locale::GlyphFiles glyphs{};
};

// The tables of one subtitle set. Texts are slices of the files the set was built from.
struct Subtitles {
  std::vector<Line> lines;
  std::vector<locale::Glyph> glyphs;
  locale::Added added;
  std::map<locale::Language, std::vector<std::string_view>> texts;
  std::map<char32_t, std::uint16_t> japanese_codes;

  // The line's text in the language: none for a line not in the table (all five fields
  // compared) or a language without its text.
  std::optional<std::string_view> text(const Line& line, locale::Language language) const;
  // The line of the running movie at the frame it shows, on the disc in the drive; none
  // between lines, outside directory (24, 1), without a movie or on a failed read.
  const Line* line(memory::GameMemory& memory, std::optional<std::uint32_t> mode,
                   std::uint8_t disc) const;
};

// The files built into the program (qel-core/text/data/subtitles and the glyph files).
Files built_in_files();
// Builds a set from its files: the first defect's message.
std::expected<Subtitles, std::string> build(const Files& files);
// The set of the built-in files, built on first use under a one-time guard and kept, as is a
// failure.
const std::expected<Subtitles, std::string>& read();

// Over the built-in set; after a failed build there are no lines, texts or lines to show.
std::span<const Line> lines();
std::optional<std::string_view> text(const Line& line, locale::Language language);
const Line* line(memory::GameMemory& memory, std::optional<std::uint32_t> mode, std::uint8_t disc);

// The lines of a subtitle file with their numbers from 1, blank lines and comments (a "#"
// first) left out but counted.
std::vector<std::pair<std::size_t, std::string_view>> lines_of(std::string_view text);

}  // namespace qel_core::subtitles
