#pragma once

// The blob devices with what the session's tests add to them, and a session over them that
// takes command lines.

#include <gtest/gtest.h>

#include "blob_devices.h"

namespace qel_core::session_testing {

inline void run_frames(Game& g, int n) {
  for (int k = 0; k < n; k++) ASSERT_TRUE(g.run_frame());
}

// A session over the blob devices, driven by command lines.
struct Commands {
  explicit Commands(std::optional<inspect::Schema> schema = std::nullopt)
      : session(blob_game(), blob_kinds(), std::move(schema), [this] { return now; }) {}
  Game& game() { return session.runtime(); }
  pad::Pad& port(int p) { return game().services().pads.ports[p]; }
  json::Value send(std::string_view line) {
    const auto command = json::parse_value(line);
    EXPECT_TRUE(command) << line;
    return session.execute(command ? *command : json::Value());
  }
  std::string run(std::string_view line) { return json::write_compact(send(line)); }
  std::string status() { return json::write_compact(session.status()); }
  // The reply's error message, or "no error".
  std::string error(std::string_view line) {
    const json::Value reply = send(line);
    const json::Value* message = json::member(reply, "error");
    return message ? *message->get_ptr<const json::Value::string_t*>() : "no error";
  }
  void frames(int n) {
    for (int k = 0; k < n; k++) ASSERT_TRUE(session.frame().ok());
  }
  // The frame after this many stalls on a disc read still being fetched.
  void stall_after(std::uint64_t frames) {
    BlobCd& cd = cd_of(game());
    cd.stall_on_run = true;
    cd.events.push_back(
        {game().services().clock.cycles + frames * clock::kFrameCycles + 100, {2, 0}});
  }
  void trap_next_frame() {
    game().module().state->scripts[0].push_back([](FakeModule::Guest& g) { g.fail(); });
    game().fibers[0] = {runtime::Fiber::Kind::Fresh, memory::kInitialStackPointer, 0};
  }

  // The session's clock, which only the tests move.
  rewind::Time now;
  control::Session<FakeModule> session;
};

}  // namespace qel_core::session_testing
