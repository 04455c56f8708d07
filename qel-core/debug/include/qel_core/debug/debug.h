#pragma once

// A running debug operation: the steps that bring the restarted game to the requested test,
// worked through by the session frame by frame, with the status message, the frames it may still
// take and the buttons it holds on port 0. Globals are named by schema paths only.

#include <cstdint>
#include <deque>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "qel_core/debug/request.h"
#include "qel_core/json/json.h"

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

  // The operation of a valid request, with the movie's last frame for a movie test (0 for the
  // others): its step program, "Starting debug test…", the whole frame budget, no buttons.
  static Debug launch(const Request& request, std::uint16_t last_frame);

  // An operation runs while steps remain.
  bool running() const { return !steps.empty(); }
};

// What builds an operation from a request; the session holds `Debug::launch` unless a test
// gives a program of its own.
using Launch = std::function<Debug(const Request& request, std::uint16_t last_frame)>;

// The game as the steps see it. Errors are the texts that end the operation.
class StepDoor {
 public:
  virtual ~StepDoor() = default;
  // The global at a path, decoded at depth 0.
  virtual std::expected<json::Value, std::string> read(std::string_view path) = 0;
  // The session's write of an integer to the global at a path.
  virtual std::optional<std::string> write(std::string_view path, std::int64_t value) = 0;
  // The pointer held by menu_state_current.
  virtual std::expected<std::uint32_t, std::string> menu_work_area() = 0;
  virtual std::optional<std::string> store_byte(std::uint32_t address, std::uint8_t value) = 0;
  // The mode the game last reported, if it has reported one.
  virtual std::optional<std::uint32_t> current_mode() = 0;
  // How often the game read its pad queue during the last game frame.
  virtual std::uint32_t pad_reads_last_frame() = 0;
  // The game's pad word of port 0.
  virtual void set_pad_word(std::uint16_t buttons) = 0;
};

// Before a game frame: holds the operation's buttons, then runs steps from the front until one
// waits or the queue is empty ("Debug test started."). The text that ends the operation when a
// step fails or the frame budget is spent; the caller ends it.
std::optional<std::string> run_steps(Debug& operation, StepDoor& game);
// After a completed game frame: one frame less for the operation and for a front `Delay`.
void count_down(Debug& operation);

// The menu state byte lies this far into the menu work area.
inline constexpr std::uint32_t kMenuStateOffset = 805;
// The global that holds the menu work area's pointer.
inline constexpr std::string_view kMenuStateGlobal = "menu_state_current";

inline constexpr std::string_view kStarting = "Starting debug test\u2026";
inline constexpr std::string_view kStarted = "Debug test started.";
inline constexpr std::string_view kOutOfFrames =
    "The debug operation did not finish within 6000 frames.";
inline constexpr std::string_view kMenuAreaInvalid = "The menu work area is invalid.";

// The mode the restarted game's first dispatch is sent to: field 0 (by way of the kernel menu),
// battle 2, world map 3, battling 4, menu 5, movie 6.
inline std::uint32_t boot_mode(const Request& request) {
  static constexpr std::uint32_t kModes[] = {0, 2, 3, 4, 5, 6};
  return kModes[request.test.index()];
}

// Every mode the operation takes the game into: the boot mode, then the field that a field
// test's kernel menu leaves for, and the kernel menu that a movie test's movie returns to.
inline std::vector<std::uint32_t> modes_entered(const Request& request) {
  const std::uint32_t boot = boot_mode(request);
  if (std::holds_alternative<Field>(request.test)) return {boot, 1};
  if (std::holds_alternative<Movie>(request.test)) return {boot, 0};
  return {boot};
}

}  // namespace qel_core::debug
