#pragma once

// A scripted controller for frames mode: entries that hold buttons over ranges of frames.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qel_headless {

struct RouteEntry {
  std::uint64_t start = 0;  // the first frame
  std::uint64_t end = 0;    // exclusive
  std::uint16_t buttons = 0;
  bool operator==(const RouteEntry&) const = default;
};

using InputRoute = std::vector<RouteEntry>;

// The buttons held at frame k: those of every entry with start <= k < end, together.
std::uint16_t buttons_at(const InputRoute& route, std::uint64_t frame);

// A route as JSON text: one array of objects with "start" and "end" (non-negative integers)
// and "buttons" (an array of button names); other keys are ignored. A refused entry is named by
// its place in the list, from 1. A text of nothing but white space is an empty file.
std::expected<InputRoute, std::string> read_input_route(std::string_view text);
// The route file, read whole; every refusal names the file.
std::expected<InputRoute, std::string> read_input_route(const std::filesystem::path& path);

}  // namespace qel_headless
