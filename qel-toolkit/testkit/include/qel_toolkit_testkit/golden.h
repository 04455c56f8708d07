#pragma once

// The toolkit's test kit: draw an element tree into a frame, write and read frames as PNG, and
// compare a frame with a committed golden image within a stated tolerance, writing the actual
// picture and a difference image when they differ.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

#include "qel_toolkit/element.h"
#include "qel_toolkit/window.h"

namespace qel_toolkit_testkit {

using qel_toolkit::Error;
using qel_toolkit::Frame;

// Draws the element alone in a window of width x height logical pixels at the scale.
std::expected<Frame, Error> render(const qel_toolkit::ElementPtr& element, float width,
                                   float height, float scale = 1);

std::expected<void, Error> write_png(const Frame& frame, const std::filesystem::path& path);
// Premultiplied, like the frames the toolkit draws.
std::expected<Frame, Error> read_png(const std::filesystem::path& path);

struct Difference {
  std::uint64_t differing = 0;  // pixels with some channel further apart than the tolerance
  int largest = 0;              // the largest channel difference
  double mean = 0;              // mean absolute channel difference over all channels, 0 to 255
};

// Frames of different sizes differ in every pixel.
Difference compare(const Frame& actual, const Frame& expected, int channel_tolerance);

struct Tolerance {
  int channel = 2;           // a pixel matches when no channel differs by more
  double differing = 0.001;  // the share of pixels that may fail to match
};

// Matches the frame against the golden PNG. On a mismatch (or a missing golden) writes
// NAME.actual.png and NAME.diff.png (differences amplified on black) into `output` and fails
// with the figures. With QEL_UPDATE_GOLDEN set in the environment it writes the golden instead.
std::expected<void, Error> match_golden(const Frame& frame, const std::filesystem::path& golden,
                                        const std::filesystem::path& output,
                                        Tolerance tolerance = {});

}  // namespace qel_toolkit_testkit
