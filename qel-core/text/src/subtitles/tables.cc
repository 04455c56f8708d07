// The subtitle set's files read into its tables, in the order the set is checked: timings,
// texts language by language, the Japanese font codes, then the glyph additions.
#include <algorithm>

#include "embedded.h"
#include "qel_core/json/json.h"
#include "qel_core/memory/utf8.h"
#include "qel_core/text/locale/package.h"
#include "qel_core/text/subtitles/subtitles.h"

namespace qel_core::subtitles {

namespace {

using Failure = std::unexpected<std::string>;

// An empty line counts as blank, since the loop then finds nothing to refuse.
bool blank(std::string_view line) {
  for (std::size_t at = 0; at < line.size();) {
    const Decoded d = decode_utf8(line, at);
    if (!locale::is_whitespace(d.character)) return false;
    at += d.length;
  }
  return true;
}

// Empty parts are kept and there is at least one part, even for empty text. Two spaces in a row
// thus give an extra empty field, which timing() refuses by its count. The parts are views into
// `text`.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t at = text.find(separator, start);
    if (at == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, at - start));
    start = at + 1;
  }
}

// One timing line read, or the reason it is refused.
std::expected<Line, std::string> timing(std::string_view text) {
  const std::vector<std::string_view> fields = split(text, ' ');
  if (fields.size() != 3) return Failure("not `<name> <first> <end>`");
  const std::vector<std::string_view> name = split(fields[0], '.');
  if (name.size() != 3) return Failure("a name is <disc>.<file>.<n>");
  const auto disc = json::parse_integer<std::uint8_t>(name[0]);
  if (!disc) return Failure("disc");
  const auto file = json::parse_integer<std::uint16_t>(name[1]);
  if (!file) return Failure("file");
  const auto n = json::parse_integer<std::uint16_t>(name[2]);
  if (!n) return Failure("line number");
  const auto first = json::parse_integer<std::uint32_t>(fields[1]);
  if (!first) return Failure("first frame");
  const auto end = json::parse_integer<std::uint32_t>(fields[2]);
  if (!end) return Failure("end frame");
  // The end is exclusive, so equal frames would make a line that is never shown.
  if (*end <= *first) return Failure("a line ends after its first frame");
  return Line{*disc, *file, *n, *first, *end};
}

// A movie's lines stand together, numbered from 1 without a gap, none before the last ends.
bool follows(const std::vector<Line>& lines, const Line& line) {
  // A change of disc or file from the previous line starts a new movie, whose numbering must begin
  // at 1.
  if (lines.empty() || lines.back().disc != line.disc || lines.back().file != line.file) {
    return line.n == 1;
  }
  const Line& previous = lines.back();
  // Touching lines are allowed: after a line of 10 to 20 the next may start on 20, but not on 19.
  // Without overlap, the lookup by frame has a single answer within the movie's run.
  return line.n == previous.n + 1 && line.first >= previous.end;
}

std::expected<std::vector<Line>, std::string> timings(std::string_view file) {
  std::vector<Line> lines;
  for (const auto& [number, text] : lines_of(file)) {
    auto line = timing(text);
    // The order is checked only for a line that parsed. A breach replaces the line with a failure,
    // so both kinds of error get the file and line number below.
    if (line && !follows(lines, *line)) {
      line = Failure("a movie's lines are numbered from 1 and follow one another");
    }
    if (!line) return Failure("timings.txt:" + std::to_string(number) + ": " + line.error());
    lines.push_back(*line);
  }
  return lines;
}

// One language's texts, one a timing line and in its order.
std::expected<std::vector<std::string_view>, std::string> texts(std::string_view file,
                                                                std::string_view code,
                                                                std::span<const Line> lines) {
  // The texts stay views into `file`, so its bytes must outlive the set built from them.
  std::vector<std::string_view> texts;
  texts.reserve(lines.size());
  const std::string source = std::string(code) + ".txt";
  for (const auto& [number, text] : lines_of(file)) {
    const std::string where = source + ":" + std::to_string(number) + ": ";
    // Only the first space separates, so the text keeps any spaces of its own.
    const std::size_t space = text.find(' ');
    if (space == std::string_view::npos) return Failure(where + "not `<name> <text>`");
    const std::string_view name = text.substr(0, space);
    const std::string_view said = text.substr(space + 1);
    // The number of texts read so far is the index of the line due next. Once every timing line
    // has its text nothing is due, and a further line is refused.
    const std::optional<std::string> expected =
        texts.size() < lines.size() ? std::optional(lines[texts.size()].name()) : std::nullopt;
    if (!expected || name != *expected || blank(said)) {
      return Failure(where + std::string(name) + " is not the next line, " +
                     (expected ? "Some(\"" + *expected + "\")" : std::string("None")) +
                     ", or has no text");
    }
    texts.push_back(said);
  }
  // Surplus lines were refused in the loop, so only a shortage is left to catch.
  if (texts.size() < lines.size()) {
    return Failure(source + " has " + std::to_string(texts.size()) + " lines of " +
                   std::to_string(lines.size()));
  }
  return texts;
}

// A code of two or four hexadecimal digits, the character's in the Japanese release's font.
std::optional<std::uint16_t> font_code(std::string_view text) {
  // A two-digit code has a zero high byte, which japanese_glyph() takes as a one-byte code; four
  // digits can name a page as well. `41` and `0041` give the same value.
  const std::size_t characters = locale::character_count(text);
  if (characters != 2 && characters != 4) return std::nullopt;
  const auto code = json::parse_integer<std::uint16_t>(text, 16);
  return code ? std::optional(*code) : std::nullopt;
}

std::expected<std::map<char32_t, std::uint16_t>, std::string> japanese_codes(
    std::string_view file) {
  std::map<char32_t, std::uint16_t> codes;
  for (const auto& [number, text] : lines_of(file)) {
    const std::string where = "ja-font.txt:" + std::to_string(number) + ": ";
    // lines_of() drops blank lines, so there is at least one character to decode at 0.
    const Decoded character = decode_utf8(text, 0);
    const bool spaced = text.size() > character.length && text[character.length] == ' ';
    const auto code = spaced ? font_code(text.substr(character.length + 1)) : std::nullopt;
    if (!code) return Failure(where + "not `<character> <code>`");
    // emplace() leaves an existing entry alone and reports it, so a repeated character is an error
    // instead of a silent choice between two codes.
    if (!codes.emplace(character.character, *code).second) {
      return Failure(where + locale::quoted_character(character.character) + " again");
    }
  }
  return codes;
}

}  // namespace

std::vector<std::pair<std::size_t, std::string_view>> lines_of(std::string_view text) {
  std::vector<std::pair<std::size_t, std::string_view>> kept;
  const std::vector<std::string_view> lines = locale::lines_of(text);
  for (std::size_t k = 0; k < lines.size(); k++) {
    if (blank(lines[k]) || lines[k].starts_with('#')) continue;
    kept.emplace_back(k + 1, lines[k]);
  }
  return kept;
}

// The first failure ends the build and its message is passed on, so a caller gets a complete set
// or none. The timings must come first because every text is checked against them.
std::expected<Subtitles, std::string> build(const Files& files) {
  Subtitles set;
  auto lines = timings(files.timings);
  if (!lines) return Failure(std::move(lines.error()));
  set.lines = std::move(*lines);
  for (std::size_t k = 0; k < kLanguages; k++) {
    // The index serves as the language's enum value, so `files.texts` must be in the enum's order.
    const auto language = static_cast<locale::Language>(k);
    auto read = texts(files.texts[k], locale::code_of(language), set.lines);
    if (!read) return Failure(std::move(read.error()));
    set.texts.emplace(language, std::move(*read));
  }
  auto codes = japanese_codes(files.japanese_font);
  if (!codes) return Failure(std::move(codes.error()));
  set.japanese_codes = std::move(*codes);
  auto glyphs = locale::glyphs(files.glyphs);
  if (!glyphs) return Failure(std::move(glyphs.error()));
  set.glyphs = std::move(*glyphs);
  // The codes are derived from the glyphs already stored in the set, so this must follow the move
  // above.
  set.added = locale::added_codes(set.glyphs);
  return set;
}

Files built_in_files() {
  const auto file = [](std::string_view name) {
    // A file that isn't embedded becomes an empty view, the same as an empty file.
    return embedded::find("subtitles/" + std::string(name)).value_or(std::string_view{});
  };
  Files files;
  files.timings = file("timings.txt");
  for (std::size_t k = 0; k < kLanguages; k++) {
    files.texts[k] = file(std::string(locale::kLanguageCodes[k]) + ".txt");
  }
  files.japanese_font = file("ja-font.txt");
  const locale::Tables& tables = locale::built_in_tables();
  for (std::size_t k = 0; k < files.glyphs.size(); k++) files.glyphs[k] = tables[k].glyphs;
  return files;
}

// The set is built on the first call and kept for the life of the program, a failure included, so
// there is no retry. Initialisation of a local static is thread-safe, and the pointers and views
// handed out stay valid because every call returns this one object.
const std::expected<Subtitles, std::string>& read() {
  static const std::expected<Subtitles, std::string> built = build(built_in_files());
  return built;
}

}  // namespace qel_core::subtitles
