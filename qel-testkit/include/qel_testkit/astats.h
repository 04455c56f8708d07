#pragma once

// ffmpeg's astats over raw interleaved s16le stereo at 44,100 Hz, for the tests that measure
// captured audio with an independent tool.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace qel_testkit {

inline bool have_ffmpeg() { return std::system("ffmpeg -version > /dev/null 2>&1") == 0; }

// The command's standard output.
inline std::string run_tool(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  pclose(pipe);
  return out;
}

// astats' report on the raw file.
inline std::string astats_report(const std::filesystem::path& raw) {
  return run_tool("ffmpeg -hide_banner -nostdin -nostats -f s16le -ar 44100 -ac 2 -i '" +
                  raw.string() + "' -af astats -f null - 2>&1");
}

// astats' per-channel value of the statistic, in channel order.
inline std::vector<double> per_channel(const std::string& report, const std::string& statistic) {
  std::vector<double> values;
  const std::regex line("Channel: (\\d+)|" + statistic + ": (-?[0-9.]+|-inf)");
  bool in_channel = false;
  for (std::sregex_iterator it(report.begin(), report.end(), line), end; it != end; ++it) {
    if ((*it)[1].matched) {
      in_channel = true;
      continue;
    }
    // The overall figures follow the channels without a heading of their own.
    if (!in_channel || values.size() == 2) break;
    values.push_back(std::stod((*it)[2].str()));
    in_channel = false;
  }
  return values;
}

}  // namespace qel_testkit
