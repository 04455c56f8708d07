#pragma once

// Headset play's door: the headset options the desktop program builds from its command line
// (`XrPlay`), and `run`, which plays the booted game in an OpenXR session until the session
// ends and hands the game back (`Ended`). The loop's parts are in the other headers here:
// controls.h, scripted.h, operations.h, log.h.

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "qel_host/clock.h"

// Named here, defined in their own headers: the door holds them only by pointer.
namespace qel_settings {
class SettingsService;
}
namespace qel_host::achievements {
class Client;
class HostAchievements;
}  // namespace qel_host::achievements
namespace qel_host::assisted {}
namespace qel_host::game {
class Game;
}
namespace qel_host::operations {}
namespace qel_host::view {}

namespace qel_headset {

// The host's parts headset play is made of, by their short names.
namespace achievements = qel_host::achievements;
namespace assisted = qel_host::assisted;
namespace game = qel_host::game;
namespace operations = qel_host::operations;
namespace view = qel_host::view;

// The headset options, read-only for the loop. Frame windows are (first frame, count).
struct XrPlay {
  using Window = std::pair<std::uint64_t, std::uint64_t>;
  struct Pad {
    std::uint64_t frame = 0;
    std::uint16_t buttons = 0;                  // Gamepad bit order
    std::optional<std::array<float, 2>> panel;  // the panel's logical pixels
  };
  struct Stick {
    std::uint64_t frame = 0;
    float x = 0, y = 0;  // y up
  };
  struct Hands {
    std::uint64_t frame = 0;
    std::string gesture;  // NAME or NAME@AIM
  };

  std::optional<Window> pause;
  std::optional<std::uint64_t> exit_after_frames;
  std::optional<std::uint64_t> exit_at_frame;
  std::optional<Window> lose_tracking;
  std::vector<std::uint64_t> capture_at;
  std::vector<Hands> hands;
  std::vector<std::uint64_t> recenter_at;
  std::vector<Pad> pads;
  std::vector<Stick> sticks;
  std::optional<std::filesystem::path> capture_dir;
  std::optional<std::filesystem::path> state_path;
  std::optional<std::pair<std::uint64_t, std::filesystem::path>> save_state_at;
  // The achievements client the desktop program made, when it made one.
  std::shared_ptr<achievements::Client> achievements;
  bool show_settings = false;
  bool control = false;
  // The clock the loop, its panel and the game read, moved to each begun frame's predicted
  // display time; the steady clock without one.
  std::optional<qel_host::DisplayClock> display_clock;
};

// The game handed back when the session ended, and whether the panel's Quit ended it.
struct Ended {
  std::unique_ptr<game::Game> game;
  bool quit_requested = false;
};

// Plays the booted game in the headset until the session ends; its frame limit is the caller's.
// Every failure is its text; the game is dropped with it.
std::expected<Ended, std::string> run(const XrPlay& play,
                                      std::shared_ptr<qel_settings::SettingsService> settings,
                                      std::unique_ptr<game::Game> game);

}  // namespace qel_headset
