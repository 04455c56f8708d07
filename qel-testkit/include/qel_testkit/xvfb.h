#pragma once

// A private X server for window suites: Xvfb on a free display it picks itself (-displayfd),
// DISPLAY pointed at it, ended by its pid. Every wait is bounded, so a server that does not
// come up fails the suite instead of holding it.
//
// It captures its screen through `xwd -root` as RGBA rows (`capture_root`).

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

namespace qel_testkit {

// A screen capture as `xwd -root` gives it, turned into RGBA8 rows.
struct RootCapture {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
};

class Xvfb {
 public:
  // One screen of that size at 24 bits; DISPLAY names it afterwards.
  static std::expected<Xvfb, std::string> start(
      int width, int height, std::chrono::milliseconds time_out = std::chrono::seconds(10));

  Xvfb(Xvfb&& other) noexcept;
  Xvfb& operator=(Xvfb&&) = delete;
  Xvfb(const Xvfb&) = delete;
  // Ends the server: SIGTERM, then SIGKILL if it has not gone within a second.
  ~Xvfb();

  // The whole screen through `xwd -root`, which must end within the time-out.
  std::expected<RootCapture, std::string> capture_root(
      std::chrono::milliseconds time_out = std::chrono::seconds(10)) const;

  // ":N".
  const std::string& display() const { return display_; }
  pid_t pid() const { return pid_; }

 private:
  Xvfb(pid_t pid, int pidfd, std::string display)
      : pid_(pid), pidfd_(pidfd), display_(std::move(display)) {}
  pid_t pid_;
  int pidfd_;
  std::string display_;
};

}  // namespace qel_testkit
