#include "qel_testkit/disc/cue_writer.h"

#include <cctype>
#include <cstdio>
#include <fstream>

namespace qel_testkit::disc {

std::string msf(std::uint32_t sector) {
  char text[16];
  std::snprintf(text, sizeof text, "%02u:%02u:%02u", sector / 4500, sector / 75 % 60, sector % 75);
  return text;
}

std::string cue_sheet(const std::vector<CueFile>& files, CueStyle style) {
  const std::string end = style.crlf ? "\r\n" : "\n";
  const auto word = [&](std::string text) {
    if (style.lower_case) {
      for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
  };
  std::string out;
  if (style.comments) out += "REM synthetic disc" + end + "CATALOG 0000000000000" + end;
  for (const CueFile& f : files) {
    out += word("FILE") + " \"" + f.name + "\" " + word("BINARY") + end;
    for (const CueTrack& t : f.tracks) {
      char number[8];
      std::snprintf(number, sizeof number, "%02u", t.number);
      out += "  " + word("TRACK") + " " + number + " " + word(t.mode) + end;
      if (style.comments) out += "    " + word("FLAGS") + " DCP" + end;
      if (t.index00) out += "    " + word("INDEX") + " 00 " + msf(*t.index00) + end;
      out += "    " + word("INDEX") + " 01 " + msf(t.index01) + end;
    }
  }
  return out;
}

void write_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

void write_text(const std::filesystem::path& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

}  // namespace qel_testkit::disc
