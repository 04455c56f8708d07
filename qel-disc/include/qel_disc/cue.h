#pragma once

// Cue sheets: the first data track with its file and start, the files named, and MSF times.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qel_disc::cue {

// The first (data) track of a cue sheet.
struct Cue {
  std::string file;                  // FILE name in force at the first TRACK line, as written
  std::uint32_t number = 0;          // the first track's number
  std::uint32_t start = 0;           // its INDEX 01, a sector of its file
  std::optional<std::uint32_t> end;  // the second track's first INDEX, when in the same file

  bool operator==(const Cue&) const = default;
};

// Cue sheets longer than this are no cue sheets of a CD.
inline constexpr std::uint64_t kMaxCueSheetBytes = 1 << 20;

std::expected<Cue, std::string> parse_cue(std::string_view text);
// Every FILE name in line order.
std::vector<std::string> files(std::string_view text);
std::vector<std::string> words(std::string_view line);
// The sector of an MM:SS:FF time value.
std::optional<std::uint32_t> msf(std::string_view text);

}  // namespace qel_disc::cue
