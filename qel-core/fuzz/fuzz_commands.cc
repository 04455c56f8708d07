// Command lines of any bytes sent to a session over the blob devices' game, one per input line,
// with a frame after each: every line gets a reply (an error is a reply) that reads back as
// written, and neither a reply nor a frame fails the host or holds it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "schema/tests/schema_fixture.h"
#include "session/tests/blob_devices.h"

namespace testing = qel_core::session_testing;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A line asks for at most a few frames' work; more lines only repeat what one line reaches.
  constexpr std::size_t kLines = 8;
  constexpr std::uint64_t kFrames = 16;
  qel_core::rewind::Time now;
  qel_core::control::Session<testing::FakeModule> session(
      testing::blob_game(), testing::blob_kinds(), qel_core::inspect::testing::fixture_schema(),
      [&now] { return now; });
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  for (std::size_t line = 0; line < kLines && !rest.empty(); ++line) {
    const std::size_t end = rest.find('\n');
    const std::string_view text = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    auto command = qel_core::json::parse_value(text);
    if (!command) continue;
    // A count of frames is the client's to choose, and a large one is a long run rather than a
    // hang: the fuzzer asks for a few.
    for (const std::string_view key : {"count", "max_frames", "frames"}) {
      const auto frames = qel_core::json::integer_argument(*command, key);
      if (frames && *frames > kFrames) (*command)[std::string(key)] = kFrames;
    }
    // A reply is what the host writes back on its line: it must read back as itself.
    const std::string written = qel_core::json::write_compact(session.execute(*command));
    const auto read = qel_core::json::parse_value(written);
    if (!read || qel_core::json::write_compact(*read) != written) __builtin_trap();
    (void)session.frame();
    now.seconds += 1;
  }
  return 0;
}
