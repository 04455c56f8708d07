#pragma once

// The command layer on standard input: a reading thread hands complete lines to the main
// thread over an unbounded channel, and the main loop answers every line that has arrived, one
// compact JSON reply a line on standard output, before it runs the game again. Dropping the
// `Control` disconnects the channel; the reader, never joined, ends at its next line.
//
// `wait_for` blocks until lines arrive or the reader ends.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "qel_core/json/json.h"

namespace qel_host {

// A line longer than this ends the reader, as a read error does.
inline constexpr std::size_t kMostCommandLineBytes = 64u << 20;

class Control {
 public:
  using Handler = std::function<qel_core::json::Value(const qel_core::json::Value&)>;

  // Reads standard input; ends the program with "failed to spawn thread" when no thread starts.
  static Control spawn();
  // The same over any readable descriptor, replying on `replies`.
  static Control spawn_reading(int fd, std::FILE* replies);

  Control(Control&&) noexcept = default;
  Control& operator=(Control&&) noexcept = default;
  Control(const Control&) = delete;
  ~Control();

  // The desktop's pass: every line that has arrived, answered in order by `handler`; `active`
  // is set when a line parsed as JSON.
  void poll(bool& active, const Handler& handler);
  // The headset's pass: the same without the activity flag.
  void poll(const Handler& handler);

  // Lines arrived and not yet answered; whether the reader has ended.
  std::size_t waiting() const;
  bool reader_ended() const;
  // Blocks until at least `lines` lines wait or the reader has ended, at most `limit`; whether
  // either came in time.
  bool wait_for(std::size_t lines, std::chrono::milliseconds limit) const;

  struct Shared;

 private:
  explicit Control(std::shared_ptr<Shared> shared, std::FILE* replies)
      : shared_(std::move(shared)), replies_(replies) {}
  std::shared_ptr<Shared> shared_;
  std::FILE* replies_;
};

// The reply to one line: none for a blank one, the not-JSON error for one that does not parse,
// else the handler's.
std::optional<qel_core::json::Value> answer(std::string_view line, bool& parsed,
                                            const Control::Handler& handler);
// Whether every character is Unicode white space (an empty text too).
bool blank(std::string_view text);

}  // namespace qel_host
