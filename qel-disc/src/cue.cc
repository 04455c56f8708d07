// Cue sheets read line by line: the first track's file, mode and start, with every refusal named.
#include "qel_disc/cue.h"

#include "text.h"

namespace qel_disc::cue {

// Reads a cue sheet's text into the first track's file, number, mode, start and, where a second
// track shares its file, end. parse_cue splits each line into words and hands them to one Parser,
// which remembers the FILE in force and whether an INDEX now belongs to the first track, to the
// one right after it, or to neither. The first refusal ends the parsing; finish then checks what
// shows only at the sheet's end, such as a missing INDEX 01. files uses words alone, so it can
// list names from a sheet that parse_cue refuses.
std::vector<std::string> words(std::string_view line) {
  std::vector<std::string> out;
  line = text::trim(line);
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && text::is_space(line[i])) ++i;
    if (i == line.size()) break;
    // A quote opens a word only at its start; without a closing quote the word runs to the line's
    // end. FILE "a b.bin" BINARY gives three words: FILE, a b.bin and BINARY.
    if (line[i] == '"') {
      const std::size_t close = line.find('"', i + 1);
      const std::size_t end = close == std::string_view::npos ? line.size() : close;
      out.emplace_back(line.substr(i + 1, end - i - 1));
      i = close == std::string_view::npos ? line.size() : close + 1;
    } else {
      std::size_t end = i;
      while (end < line.size() && !text::is_space(line[end])) ++end;
      out.emplace_back(line.substr(i, end - i));
      i = end;
    }
  }
  return out;
}

std::optional<std::uint32_t> msf(std::string_view value) {
  std::uint32_t parts[3];
  for (int p = 0; p < 3; ++p) {
    const std::size_t colon = value.find(':');
    const bool last = p == 2;
    // The first two parts need a colon after them and the last must have none, so 02:00 and
    // 00:02:00:00 are both refused.
    if (last != (colon == std::string_view::npos)) {
      return std::nullopt;
    }
    auto number = text::parse_u32(value.substr(0, colon));
    if (!number) {
      return std::nullopt;
    }
    parts[p] = *number;
    value = last ? std::string_view{} : value.substr(colon + 1);
  }
  if (parts[1] > 59 || parts[2] > 74) {
    return std::nullopt;
  }
  // 75 frames make a second, one sector each: 01:02:03 is (60 + 2) * 75 + 3 = 4653.
  return (parts[0] * 60 + parts[1]) * 75 + parts[2];
}

std::vector<std::string> files(std::string_view text) {
  std::vector<std::string> out;
  text::for_each_line(text, [&](std::string_view line) {
    auto w = words(line);
    if (w.size() >= 2 && text::iequals(w[0], "FILE")) {
      out.push_back(std::move(w[1]));
    }
  });
  return out;
}

namespace {

struct FirstTrack {
  std::string file;
  std::uint32_t number = 0;
  std::string mode;
  std::optional<std::uint32_t> index01;
  std::optional<std::uint32_t> end;
};

struct Parser {
  std::optional<std::string> current_file;
  std::optional<FirstTrack> first;
  // At most one of these two flags is set: they say whose INDEX lines count.
  bool in_first_track = false;
  bool awaiting_end = false;

  std::optional<std::string> line(std::vector<std::string>& w) {
    std::string keyword = w[0];
    for (char& c : keyword) c = text::ascii_upper(c);
    if (keyword == "FILE") return file(w);
    if (keyword == "TRACK") return track(w);
    if (keyword == "INDEX") return index(w);
    return std::nullopt;
  }

  std::optional<std::string> file(std::vector<std::string>& w) {
    if (w.size() < 2) return "cue: FILE without a name";
    current_file = std::move(w[1]);
    // Times restart with each file, so a second track in another file must not set the first
    // track's end.
    in_first_track = awaiting_end = false;
    return std::nullopt;
  }

  std::optional<std::string> track(std::vector<std::string>& w) {
    if (first) {
      awaiting_end = in_first_track;
      in_first_track = false;
      return std::nullopt;
    }
    auto number = w.size() >= 2 ? text::parse_u32(w[1]) : std::nullopt;
    if (!number) return "cue: bad TRACK";
    std::string mode = w.size() >= 3 ? w[2] : std::string{};
    if (!current_file) return "cue: TRACK before FILE";
    first = FirstTrack{.file = *current_file, .number = *number, .mode = std::move(mode)};
    in_first_track = true;
    return std::nullopt;
  }

  std::optional<std::string> index(const std::vector<std::string>& w) {
    if (w.size() < 3) return "cue: bad INDEX";
    auto sector = msf(w[2]);
    if (!sector) return "cue: bad time " + w[2];
    if (!first) return std::nullopt;
    if (in_first_track) {
      if (text::parse_u32(w[1]) == 1u) first->index01 = *sector;
    } else if (awaiting_end) {
      // The second track's first INDEX counts whatever its number, so a pregap given as INDEX 00
      // stays out of the first track.
      first->end = *sector;
      in_first_track = awaiting_end = false;
    } else {
      in_first_track = awaiting_end = false;
    }
    return std::nullopt;
  }

  std::expected<Cue, std::string> finish() const {
    if (!first) return std::unexpected("cue: no TRACK");
    if (!text::iequals(first->mode, "MODE2/2352")) {
      return std::unexpected("cue: first track is " + first->mode + ", not MODE2/2352");
    }
    if (!first->index01) return std::unexpected("cue: first track has no INDEX 01");
    if (first->end && *first->end < *first->index01) {
      return std::unexpected("cue: second track starts before the first");
    }
    return Cue{
        .file = first->file, .number = first->number, .start = *first->index01, .end = first->end};
  }
};

}  // namespace

std::expected<Cue, std::string> parse_cue(std::string_view sheet) {
  Parser parser;
  std::optional<std::string> failure;
  text::for_each_line(sheet, [&](std::string_view line) {
    if (failure) return;
    auto w = words(line);
    // A blank line has no words, and line reads w[0] unasked.
    if (!w.empty()) failure = parser.line(w);
  });
  if (failure) return std::unexpected(*failure);
  return parser.finish();
}

}  // namespace qel_disc::cue
