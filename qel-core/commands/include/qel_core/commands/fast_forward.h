#pragma once

// Fast-forward rates and the pacer that lowers the multiple when the host cannot keep up.

#include <cstdint>
#include <optional>
#include <string>

#include "qel_core/json/json.h"

namespace qel_core::time {

struct FastForwardRate {
  bool uncapped = false;
  std::uint32_t n = 10;  // the multiple of a fixed rate

  static FastForwardRate fixed(std::uint32_t n) { return {false, n}; }
  static FastForwardRate unbounded() { return {true, 0}; }

  std::optional<std::string> validate() const;
  FastForwardRate increase() const;
  FastForwardRate decrease() const;
  std::string display() const;
  // "Uncapped" or {"Fixed": n}; read back by `read`, which also takes {"Uncapped": null}.
  json::Value to_json() const;
  static json::Result<FastForwardRate> read(json::Node node);
  // Uncapped or Fixed(n), as a settings message quotes it.
  std::string diagnostic() const;
  bool operator==(const FastForwardRate&) const = default;
};

class FastForwardPacer {
 public:
  // What the host achieved in one update; a new pace once a window of half a second is done.
  std::optional<std::uint32_t> note(double elapsed_seconds, std::uint32_t frames, bool fell_short,
                                    std::uint32_t factor, std::uint32_t rate);
  void clear() { *this = {}; }

 private:
  double total_seconds_ = 0;
  std::uint64_t total_frames_ = 0;
  bool fell_short_ = false;
};

}  // namespace qel_core::time
