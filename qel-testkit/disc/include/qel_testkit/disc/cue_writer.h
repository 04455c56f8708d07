#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qel_testkit::disc {

struct CueTrack {
  std::uint32_t number = 1;
  std::string mode = "MODE2/2352";       // or "AUDIO"
  std::optional<std::uint32_t> index00;  // sectors within the track's file
  std::uint32_t index01 = 0;
};

struct CueFile {
  std::string name;
  std::vector<CueTrack> tracks;
};

struct CueStyle {
  bool lower_case = false;  // keywords and modes in lower case
  bool crlf = false;        // lines end in CR LF
  bool comments = false;    // REM and other lines the reader ignores
};

// "MM:SS:FF" of a sector.
std::string msf(std::uint32_t sector);
std::string cue_sheet(const std::vector<CueFile>& files, CueStyle style = {});

void write_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
void write_text(const std::filesystem::path& path, std::string_view text);

// chdman createcd from a cue sheet, with its default codecs or the given list ("cdlz,cdzl").
// Returns chdman's output when it fails.
bool chdman_available();
std::optional<std::string> chdman_createcd(const std::filesystem::path& cue,
                                           const std::filesystem::path& chd,
                                           const std::string& codecs = "");

}  // namespace qel_testkit::disc
