#pragma once

// The conversion of the packaged dummy-head measurement (a SOFA file of the MIT KEMAR set) into
// the built-in head-related container "KEMR" version 1: the 368 directions of one side, 128 taps
// per ear, channel 0 the left ear.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qel_hrtf {

// One direction of the built-in set, as the container stores it.
struct Direction {
  std::int16_t elevation = 0;
  std::uint16_t azimuth = 0;
  bool operator==(const Direction&) const = default;
};

// The set's directions, group by group in increasing elevation.
std::vector<Direction> set_directions();

// The container's bytes, or why the file cannot give them (the message names the file).
std::expected<std::vector<std::uint8_t>, std::string> convert(const std::string& path);

// A C++ source that defines qel_binaural::hrtf::kemar_container() over these bytes.
std::string byte_array_source(std::span<const std::uint8_t> bytes, std::string_view from);

}  // namespace qel_hrtf
