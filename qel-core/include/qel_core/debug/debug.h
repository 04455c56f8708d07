#pragma once

// A running debug operation: the steps that bring the restarted game to the requested test,
// worked through by the session frame by frame, with the status message, the frames it may still
// take and the buttons it holds on port 0.

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <variant>

#include "qel_core/debug/request.h"

namespace qel_core::debug {

// Waits until the global at the path reads as an integer equal to the value.
struct WaitValue {
  std::string path;
  std::int64_t value = 0;
  bool operator==(const WaitValue&) const = default;
};
// Waits until the game has reported its current mode and it is this one.
struct WaitMode {
  std::uint32_t mode = 0;
  bool operator==(const WaitMode&) const = default;
};
// Stores the state byte into the menu work area once the game has allocated it.
struct MenuCommand {
  std::uint8_t command = 0;
  bool operator==(const MenuCommand&) const = default;
};
// Waits until the game read its controller during the last completed frame.
struct WaitPadRead {
  bool operator==(const WaitPadRead&) const = default;
};
// Writes the value into the global at the path.
struct Write {
  std::string path;
  std::int64_t value = 0;
  bool operator==(const Write&) const = default;
};
// Holds the buttons on port 0 from now on.
struct Hold {
  std::uint16_t buttons = 0;
  bool operator==(const Hold&) const = default;
};
// Waits this many completed frames.
struct Delay {
  std::uint32_t frames = 0;
  bool operator==(const Delay&) const = default;
};

// The kinds in their stored order: the index is the kind's number.
using Step = std::variant<WaitValue, WaitMode, MenuCommand, WaitPadRead, Write, Hold, Delay>;

// The frames an operation may take from its launch.
inline constexpr std::uint32_t kFrameBudget = 6000;

struct Debug {
  std::deque<Step> steps;  // front first
  std::string message;
  std::uint32_t frames_left = 0;
  std::uint16_t buttons = 0;

  // An operation runs while steps remain.
  bool running() const { return !steps.empty(); }
};

// Builds the operation of a valid request, with the movie's last frame for a movie test (0 for
// the others). The step programs belong with the requests; the session holds the builder.
using Launch = std::function<Debug(const Request& request, std::uint16_t last_frame)>;

// The mode the restarted game's first dispatch is sent to: field 0 (by way of the kernel menu),
// battle 2, world map 3, battling 4, menu 5, movie 6.
inline std::uint32_t boot_mode(const Request& request) {
  static constexpr std::uint32_t kModes[] = {0, 2, 3, 4, 5, 6};
  return kModes[request.test.index()];
}

}  // namespace qel_core::debug
