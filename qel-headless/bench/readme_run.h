#pragma once

// The top README's run of the test build as a command line: what `bench_slice` times as a
// process, and what a test holds against the README's own line, so that the two stay the
// same run, its card folder, screenshot and sound capture included.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace qel_headless::bench {

inline constexpr std::uint64_t kReadmeFrames = 9200;

// The program and its arguments, the disc image from `discs`, the route from `route` and the
// outputs into `out`.
inline std::vector<std::string> readme_command(const std::string& program,
                                               const std::filesystem::path& discs,
                                               const std::filesystem::path& route,
                                               const std::filesystem::path& out) {
  return {program,
          "--disc",
          (discs / "tessalune.cue").string(),
          "--inputs",
          route.string(),
          "--frames",
          std::to_string(kReadmeFrames),
          "--cards",
          (out / "cards").string(),
          "--screenshot",
          (out / "screenshot.png").string(),
          "--wav",
          (out / "audio.wav").string()};
}

}  // namespace qel_headless::bench
