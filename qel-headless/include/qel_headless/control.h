#pragma once

// Control mode: one JSON request per line of standard input, one compact JSON reply per line
// on standard output (keys sorted). "screenshot" {"path"}, "display" (the geometry from the
// display registers), "vram" {"path"} and "reveal_frames" {"reach", "pull_back", "around",
// "margin", "count"} are answered here, every other value by the file-level commands and the
// session's command layer.

#include <cstdint>
#include <cstdio>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "qel_core/devices/gpu.h"
#include "qel_core/json/json.h"
#include "qel_core/memory/hash.h"
#include "qel_core/memory/utf8.h"
#include "qel_game/boot.h"
#include "qel_gpu/gpu.h"
#include "qel_gpu/trace.h"
#include "qel_headless/options.h"

namespace qel_headless {

struct Streams;

// A request line may be this long; a longer one is answered with an error and skipped, so that
// no input can make the program hold it all.
inline constexpr std::size_t kMostRequestBytes = 67'108'864;

// Standard input line by line, without the line feed and a carriage return before it. A line
// is read only when asked for: nothing blocks on input the caller has not asked for yet.
class LineReader {
 public:
  // A line, or none at the end of input; a failure to read, or a line that is not UTF-8,
  // is an error. A line longer than `most` bytes comes back empty as `overlong`.
  struct Line {
    std::string text;
    bool overlong = false;
  };
  explicit LineReader(int descriptor, std::size_t most = kMostRequestBytes)
      : descriptor_(descriptor), most_(most) {}
  std::expected<std::optional<Line>, std::string> next();

 private:
  // More bytes into the buffer: false at the end of input.
  std::expected<bool, std::string> fill();
  // The unread bytes up to `stop` as a line, and the line feed at `stop` read.
  Line take(std::size_t stop, bool overlong);

  int descriptor_;
  std::size_t most_;
  std::string buffer_;
  std::size_t start_ = 0;  // of the unread bytes
  bool ended_ = false;
};

// A request line is taken only as well-formed UTF-8.
using qel_core::valid_utf8;

// The "display" reply from the display registers: {"height", "mode_width", "width", "x", "y"}.
qel_core::json::Value display_reply(const qel_gpu::DisplayInfo& display);

// Video memory to a file: the 1,048,576 bytes of little-endian words when the path ends in
// ".bin" (lower case), else a 1024 x 512 PNG.
std::expected<void, std::string> write_vram(const std::filesystem::path& path,
                                            qel_core::devices::gpu::Gpu& gpu);

// The reveal settings and frame count of a "reveal_frames" request, each clamped to its field.
struct RevealRequest {
  qel_gpu::trace::Reveals reveals;
  std::uint64_t count = 1;
};
RevealRequest reveal_request(const qel_core::json::Value& command);

// FNV-1a 64 over the revealed primitives of traced frames, with the primitives counted.
struct RevealDigest {
  std::uint64_t digest = qel_core::kFnvOffsetBasis;
  std::uint64_t drawn = 0;
  std::uint64_t revealed = 0;

  void add(const qel_gpu::trace::Trace& trace);
  // The digest as 16 lower-case hexadecimal digits.
  std::string text() const;
};

// Runs up to the request's count of frames with the draw trace on: {"digest", "drawn",
// "frames", "revealed"}, or {"error", "frames"} after a trap. A frame cut short by a disc read
// ends the run uncounted. The trace is off again afterwards; the reveal settings stay.
qel_core::json::Value reveal_frames(qel_game::boot::GameSession& session,
                                    const qel_core::json::Value& command);

// One request line's reply; none for a blank line.
std::optional<qel_core::json::Value> answer_line(qel_game::boot::GameSession& session,
                                                 std::string_view line);

// The loop over standard input, then the end-of-input pictures (`--screenshot`, and `--vram`
// always as PNG). Only a failure to read the input or to write those pictures is an error.
std::expected<void, std::string> control_mode(qel_game::boot::Booted& booted,
                                              const Options& options, const Streams& streams);

}  // namespace qel_headless
