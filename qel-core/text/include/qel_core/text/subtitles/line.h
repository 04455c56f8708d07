#pragma once

// A movie subtitle line's timing and the picture of its text: the two values that pass between
// the subtitle tables and the runtime, the renderer and the status reply.

#include <cstdint>
#include <string>
#include <vector>

namespace qel_core::subtitles {

// One subtitle line: movie file `file` of the game's CD directory (24, 1) on disc `disc`, its
// `n`-th line, shown on the movie frames `first` to `end` - 1.
struct Line {
  std::uint8_t disc = 0;
  std::uint16_t file = 0;
  std::uint16_t n = 0;
  std::uint32_t first = 0;
  std::uint32_t end = 0;

  // "disc.file.n" in decimal, such as 1.10.3.
  std::string name() const;
  bool operator==(const Line&) const = default;
};

// An RGBA picture, 4 bytes a pixel (R, G, B, A), rows from the top.
struct Picture {
  std::vector<std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const Picture&) const = default;
};

}  // namespace qel_core::subtitles
