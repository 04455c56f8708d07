// The input and frame commands' readers, in the order each command reads its arguments, and their
// handlers.
#include "qel_core/commands/input_commands.h"

#include <limits>

#include "qel_core/commands/door.h"
#include "qel_core/commands/vocabulary.h"

namespace qel_core::control {

namespace {

constexpr std::uint64_t kPorts = 2;

std::string port_refusal() { return "port is 0 or 1"; }

}  // namespace

std::expected<PadArguments, std::string> pad_arguments(const json::Value& command,
                                                       std::string_view needs) {
  // A missing port means port 0, unlike in connect_arguments, where it is an error.
  const std::uint64_t port = json::integer_argument(command, "port").value_or(0);
  const json::Value* named = json::member(command, "buttons");
  if (!named) return std::unexpected(std::string(needs));
  const auto buttons = buttons_of(*named);
  if (!buttons) return std::unexpected(buttons.error());
  // The port is judged last, so a command with both missing buttons and port 5 hears about the
  // buttons. Testing the 64-bit value before the cast matters too: 4294967296 would narrow to 0.
  if (port >= kPorts) return std::unexpected(port_refusal());
  return PadArguments{static_cast<std::uint32_t>(port), *buttons};
}

std::expected<std::vector<action::GameAction>, std::string> action_arguments(
    const json::Value& command, std::string_view needs) {
  const json::Value* named = json::member(command, "actions");
  if (!named) return std::unexpected(std::string(needs));
  return action::actions_of(*named);
}

std::uint64_t press_frames(const json::Value& command) {
  return json::integer_argument(command, "frames").value_or(1);
}

// Adds without wrapping: 100 and 5 give 105, and a sum past the largest value is held at that
// value. A wrapped sum would put the release in the past.
std::uint64_t release_at(std::uint64_t now, std::uint64_t frames) {
  // Written as a subtraction because now never exceeds the maximum, so this test itself cannot
  // overflow.
  if (frames > std::numeric_limits<std::uint64_t>::max() - now) {
    return std::numeric_limits<std::uint64_t>::max();
  }
  return now + frames;
}

std::expected<Connection, std::string> connect_arguments(const json::Value& command) {
  const auto port = json::integer_argument(command, "port");
  if (!port) return std::unexpected(std::string("connect_pad needs port"));
  const bool connected = json::boolean_argument(command, "connected").value_or(true);
  if (*port >= kPorts) return std::unexpected(port_refusal());
  return Connection{static_cast<std::uint32_t>(*port), connected};
}

std::uint64_t frame_count(const json::Value& command) {
  return json::integer_argument(command, "count").value_or(1);
}

// Only the presence of until is checked here; its content is judged when the condition is
// evaluated. The result keeps a pointer to it, not a copy, so the command must outlive the result.
std::expected<RunUntil, std::string> run_until_arguments(const json::Value& command) {
  const auto max_frames = json::integer_argument(command, "max_frames");
  if (!max_frames)
    return std::unexpected(std::string("run_until needs max_frames (it is bounded)"));
  const json::Value* until = json::member(command, "until");
  if (!until) return std::unexpected(std::string("run_until needs until"));
  return RunUntil{*max_frames, until};
}

// The first key found decides, in the order vblanks, frames, path, so an object with both vblanks
// and path waits on vblanks. Anything but an object ends in the same error as an object with none
// of them.
std::expected<Condition, std::string> condition_of(const json::Value& until) {
  using Kind = Condition::Kind;
  if (until.is_object()) {
    if (const auto at = json::integer_argument(until, "vblanks")) {
      return Condition{Kind::Vblanks, *at, {}};
    }
    if (const auto at = json::integer_argument(until, "frames")) {
      return Condition{Kind::Frames, *at, {}};
    }
    if (const auto path = json::string_argument(until, "path")) {
      return Condition{Kind::Path, 0, *path};
    }
  }
  return std::unexpected(std::string("until needs vblanks or path"));
}

// If both keys are given, equals wins and not_equals is not looked at. An absent key is an error,
// not an unmet condition, so a run with a bare path stops instead of using up its frames.
std::expected<bool, std::string> value_meets(const json::Value& until, const json::Value& value) {
  if (const json::Value* equals = json::member(until, "equals")) {
    return json::equal(value, *equals);
  }
  if (const json::Value* differs = json::member(until, "not_equals")) {
    return !json::equal(value, *differs);
  }
  return std::unexpected(std::string("a path condition needs equals or not_equals"));
}

json::Value blocked_reply(std::uint64_t frames, json::Value status) {
  return {{"blocked", true}, {"frames", frames}, {"status", std::move(status)}};
}

json::Value run_until_reply(std::uint64_t frames, bool met, json::Value status, bool blocked) {
  json::Value reply = {{"frames", frames}, {"met", met}, {"status", std::move(status)}};
  // The key is present only when the run was blocked, so its absence means false.
  if (blocked) reply["blocked"] = true;
  return reply;
}

// --- The handlers ------------------------------------------------------------------------------

namespace {

// pad and press: the buttons on the port, released after the frames of a press.
Reply pad_change(SessionDoor& session, const json::Value& command, bool timed) {
  const auto pad = pad_arguments(command, timed ? "press needs buttons" : "pad needs buttons");
  if (!pad) return std::unexpected(pad.error());
  // Asked before set_pad, so a refusal leaves the port's buttons and the queue of changes as they
  // were.
  if (auto refused = session.inspection_allows(pad->port, pad->buttons)) {
    return std::unexpected(*refused);
  }
  session.set_pad(pad->port, pad->buttons);
  if (timed) {
    const std::uint64_t now = session.services().clock.vblanks;
    // The release is queued as a change to buttons 0, which lets go of everything on the port and
    // not just what this press set. A press of 3 frames at vblank 500 is released at 503.
    session.queue_change({release_at(now, press_frames(command)), pad->port, 0});
  }
  return session.status();
}

// hold and act: the actions' buttons under the game's assignment on port 0.
Reply action_change(SessionDoor& session, const json::Value& command, bool timed) {
  const auto actions =
      action_arguments(command, timed ? "act needs actions" : "hold needs actions");
  if (!actions) return std::unexpected(actions.error());
  // The assignment is read from the session's memory on each command, so the same actions can give
  // other buttons once the game's assignment changes.
  const std::uint16_t buttons =
      action::buttons_with(*actions, action::game_assignment(session.memory()));
  if (auto refused = session.inspection_allows(0, buttons)) return std::unexpected(*refused);
  session.set_pad(0, buttons);
  if (timed) {
    const std::uint64_t now = session.services().clock.vblanks;
    session.queue_change({release_at(now, press_frames(command)), 0, 0});
  }
  return session.status();
}

}  // namespace

Reply pad_command(SessionDoor& session, const json::Value& command) {
  return pad_change(session, command, false);
}

Reply press_command(SessionDoor& session, const json::Value& command) {
  return pad_change(session, command, true);
}

Reply hold_command(SessionDoor& session, const json::Value& command) {
  return action_change(session, command, false);
}

Reply act_command(SessionDoor& session, const json::Value& command) {
  return action_change(session, command, true);
}

Reply connect_command(SessionDoor& session, const json::Value& command) {
  const auto connection = connect_arguments(command);
  if (!connection) return std::unexpected(connection.error());
  // connect_arguments has already limited the port to 0 or 1, which is what this index relies on.
  session.services().pads.ports[connection->port].connected = connection->connected;
  return session.status();
}

Reply reset_command(SessionDoor& session, const json::Value&) {
  session.record_control({{"cmd", "reset"}});
  session.reset_game();
  return session.status();
}

Reply frames_command(SessionDoor& session, const json::Value& command) {
  const std::uint64_t count = frame_count(command);
  // A count of 0 runs nothing and returns the plain status.
  for (std::uint64_t i = 0; i < count; i++) {
    const FrameResult ran = session.frame();
    if (!ran.ok()) return std::unexpected(ran.display());
    // The index equals the number of frames completed before this one, so a block on the third
    // frame reports 2.
    if (!ran.completed) return blocked_reply(i, session.status());
  }
  return session.status();
}

Reply run_until_command(SessionDoor& session, const json::Value& command) {
  const auto run = run_until_arguments(command);
  if (!run) return std::unexpected(run.error());
  for (std::uint64_t n = 0; n < run->max_frames; n++) {
    // The condition is tested before each frame, so one that already holds replies with 0 frames
    // and the game does not advance.
    const auto met = session.condition_met(*run->until);
    if (!met) return std::unexpected(met.error());
    if (*met) return run_until_reply(n, true, session.status(), false);
    const FrameResult ran = session.frame();
    if (!ran.ok()) return std::unexpected(ran.display());
    if (!ran.completed) return run_until_reply(n, false, session.status(), true);
  }
  // The loop tests only before a frame, so the state after the last one is tested here; with
  // max_frames 0 this is the only test. Running out of frames is an ordinary reply with met false,
  // not an error.
  const auto met = session.condition_met(*run->until);
  if (!met) return std::unexpected(met.error());
  return run_until_reply(run->max_frames, *met, session.status(), false);
}

Reply readiness_command(SessionDoor& session, const json::Value&) {
  return readiness_reply(session.services(), session.stopped());
}

Reply status_command(SessionDoor& session, const json::Value&) { return session.status(); }

}  // namespace qel_core::control
