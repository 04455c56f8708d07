#include "qel_core/commands/input_commands.h"

#include <limits>

#include "qel_core/commands/vocabulary.h"

namespace qel_core::control {

namespace {

constexpr std::uint64_t kPorts = 2;

std::string port_refusal() { return "port is 0 or 1"; }

}  // namespace

std::expected<PadArguments, std::string> pad_arguments(const json::Value& command,
                                                       std::string_view needs) {
  const std::uint64_t port = json::integer_argument(command, "port").value_or(0);
  const json::Value* named = json::member(command, "buttons");
  if (!named) return std::unexpected(std::string(needs));
  const auto buttons = buttons_of(*named);
  if (!buttons) return std::unexpected(buttons.error());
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

std::uint64_t release_at(std::uint64_t now, std::uint64_t frames) {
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

std::expected<RunUntil, std::string> run_until_arguments(const json::Value& command) {
  const auto max_frames = json::integer_argument(command, "max_frames");
  if (!max_frames)
    return std::unexpected(std::string("run_until needs max_frames (it is bounded)"));
  const json::Value* until = json::member(command, "until");
  if (!until) return std::unexpected(std::string("run_until needs until"));
  return RunUntil{*max_frames, until};
}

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
  if (blocked) reply["blocked"] = true;
  return reply;
}

}  // namespace qel_core::control
