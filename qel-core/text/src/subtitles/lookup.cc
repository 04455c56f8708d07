// The subtitle line of the movie frame on screen, and a line's text in a language.
#include <algorithm>

#include "qel_core/game_globals.h"
#include "qel_core/readers/movie.h"
#include "qel_core/text/subtitles/subtitles.h"

namespace qel_core::subtitles {

namespace {

// The movie player's globals: the file it plays and the CD directory it chose it from.
constexpr std::uint32_t kMovieFile = game_globals::movie_file;                       // u16
// This global and the next are signed in the game but read as u32. Both are compared only for
// equality with small positive numbers, so a negative value fails to match.
constexpr std::uint32_t kMovieSavedDirectory = game_globals::movie_saved_directory;  // s32
constexpr std::uint32_t kMovieSavedIndex = game_globals::movie_saved_index;          // s32
// A subtitle is looked up only while the player's saved directory and index equal this pair.
constexpr std::uint32_t kMovieDirectory = 24;
constexpr std::uint32_t kMovieDirectoryIndex = 1;

}  // namespace

// `lines` and each language's list are parallel: the position of the wanted line in `lines` picks
// the text.
std::optional<std::string_view> Subtitles::text(const Line& wanted,
                                                locale::Language language) const {
  const auto found = std::find(lines.begin(), lines.end(), wanted);
  const auto list = texts.find(language);
  if (found == lines.end() || list == texts.end()) return std::nullopt;
  const auto position = static_cast<std::size_t>(found - lines.begin());
  // build() gives every language as many texts as there are lines. This guard covers a set filled
  // in another way, with a shorter list.
  if (position >= list->second.size()) return std::nullopt;
  return list->second[position];
}

// The returned pointer points into this set's `lines`, so it holds only while the set lives and
// its lines stay unchanged.
const Line* Subtitles::line(memory::GameMemory& memory, std::optional<std::uint32_t> mode,
                            std::uint8_t disc) const {
  const auto movie = movie::movie(memory, mode);
  if (!movie) return nullptr;
  const auto file = memory.read_u16(kMovieFile);
  const auto directory = memory.read_u32(kMovieSavedDirectory);
  const auto index = memory.read_u32(kMovieSavedIndex);
  // The negative frame must be refused before the cast below, which would turn -1 into 4294967295.
  if (!file || !directory || !index || movie->frame < 0) return nullptr;
  if (*directory != kMovieDirectory || *index != kMovieDirectoryIndex) return nullptr;
  const auto frame = static_cast<std::uint32_t>(movie->frame);
  const auto shown = std::find_if(lines.begin(), lines.end(), [&](const Line& l) {
    // The end frame is excluded: a line with first 10 and end 20 shows on frames 10 to 19, and its
    // successor may start on 20.
    return l.disc == disc && l.file == *file && l.first <= frame && frame < l.end;
  });
  return shown == lines.end() ? nullptr : &*shown;
}

// The span views the lines held by read(), and is empty when the set failed to build.
std::span<const Line> lines() {
  const auto& set = read();
  if (!set) return {};
  return set->lines;
}

std::optional<std::string_view> text(const Line& line, locale::Language language) {
  const auto& set = read();
  if (!set) return std::nullopt;
  return set->text(line, language);
}

const Line* line(memory::GameMemory& memory, std::optional<std::uint32_t> mode, std::uint8_t disc) {
  const auto& set = read();
  if (!set) return nullptr;
  return set->line(memory, mode, disc);
}

}  // namespace qel_core::subtitles
