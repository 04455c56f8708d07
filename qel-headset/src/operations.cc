// Headset play's operations: an application request (Recenter its own, the rest the
// application operations'), a command-layer line, a look request, a runtime eye made
// seat-relative, and the diorama scale a gesture left written to the settings.

#include "qel_headset/operations.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <variant>

#include "qel_core/json/json.h"
#include "qel_host/achievements.h"
#include "qel_host/assisted.h"
#include "qel_host/game.h"
#include "qel_host/view_doors.h"
#include "qel_settings/look.h"
#include "qel_xr/session.h"

namespace qel_headset {

namespace {

using operations::AppAction;
using operations::AppRequest;
using operations::Outcome;

// Empty for a request that holds something other than a plain action. An empty optional equals no
// action, so operate sends such a request on to the application operations.
std::optional<AppAction> action_of(const AppRequest& request) {
  if (const auto* action = std::get_if<AppRequest::Action>(&request.value)) return action->action;
  return std::nullopt;
}

// Passes the head on only when it is tracked; without one, the assist decides whether recentring
// can succeed. A failure returns before the count and the printed line, so both stand for
// recentrings that were done.
Outcome recenter(OperateContext& context) {
  std::optional<qel_assist::headset::Pose> head;
  if (context.head) head = assisted::pose(*context.head);
  ViewAnchor anchor(context.view);
  auto done = qel_assist::headset::recenter(anchor, context.assisted.seat, head);
  if (!done) return Outcome::failure(std::move(done.error()));
  context.recenters++;
  // The matrix is column-major, so elements 12 to 14 are its translation: the seat's position in
  // the room.
  const auto& m = context.assisted.seat.room_from_seat;
  std::printf("recenter seat=%.4f,%.4f,%.4f\n", double(m[12]), double(m[13]), double(m[14]));
  return Outcome::success(std::move(*done));
}

}  // namespace

void ViewAnchor::anchor_again() { view.recenter_diorama(); }

// Runs one request and reports it on standard output, in the panel and, for saved states, on the
// overlay. Command lines with "app" come through here too, so they leave the same traces.
Outcome operate(const AppRequest& request, OperateContext& context) {
  const auto action = action_of(request);
  Outcome outcome;
  if (action == AppAction::Recenter) {
    outcome = recenter(context);
  } else {
    outcome = context.operations.execute(request, nullptr, context.game, context.settings);
    // Tells the overlay the direction: true for save and export, false for load and import. The
    // message is passed only on failure, so a failed load gives false with its text and a good
    // save gives true with none.
    const bool saving = action == AppAction::SaveState || action == AppAction::ExportState;
    if (saving || action == AppAction::LoadState || action == AppAction::ImportState) {
      context.overlay.notify_state(
          saving, outcome.ok ? std::nullopt : std::optional<std::string>(outcome.message),
          context.now);
      std::printf(
          "hud notice=%s\n",
          qel_core::json::diagnostic::quoted(context.overlay.notice().value_or("")).c_str());
    }
  }
  std::printf("%s\n", qel_host::operation_line(request, outcome, context.game).c_str());
  // Success writes an empty string, which clears an earlier request's error from the panel.
  context.panel.properties().error = outcome.ok ? std::string() : outcome.message;
  // One flush covers the lines printed above, the one from recenter included.
  std::fflush(stdout);
  return outcome;
}

// Offers the line to the settings, then the achievements, then the names handled here, and last
// the game. The first to reply wins, so a command the settings accept does not reach the later
// ones.
qel_core::json::Value command(const qel_core::json::Value& line, CommandContext& context) {
  namespace json = qel_core::json;
  const auto refusal = [](const std::string& text) { return json::Value{{"error", text}}; };
  if (auto reply = context.settings.command(line)) return std::move(*reply);
  if (context.achievements) {
    if (auto reply = context.achievements->command(line)) return std::move(*reply);
  }
  // A line that is not an object has no name, matches none of the branches below and goes on to
  // the game.
  const auto name = line.is_object() ? json::string_argument(line, "cmd") : std::nullopt;
  game::Game* game = context.operate.game;
  if (name == "app") {
    auto request = operations::agent_request(line);
    if (!request) return refusal(request.error());
    const Outcome outcome = operate(*request, context.operate);
    if (outcome.ok) return json::Value{{"message", outcome.message}, {"ok", true}};
    return refusal(outcome.message);
  }
  // Without "visible" this is a query: the flag stays as it is and the reply gives its present
  // value.
  if (name == "panel") {
    if (const auto visible = json::boolean_argument(line, "visible"))
      context.panel_shown = *visible;
    return json::Value{{"visible", context.panel_shown}};
  }
  if (name == "first_person") {
    auto parsed = qel_settings::look::Command::parse(line);
    if (!parsed) return refusal(parsed.error());
    const bool ostravel =
        context.settings.settings().graphics.renderer == qel_settings::graphics::Renderer::Ostravel;
    auto reply = first_person(context.operate.view, *parsed,
                              game ? game->pad_context().controls : 0, ostravel);
    if (!reply) return refusal(reply.error());
    return std::move(*reply);
  }
  // The branches above also work without a game; what is left needs one.
  if (!game) return refusal("no game: play a disc (--disc)");
  auto reply = game->command(line);
  if (!reply) return refusal(reply.error());
  return std::move(*reply);
}

// Works out the whole change from the state before it, then applies it, so a refused command
// leaves the view untouched.
std::expected<qel_core::json::Value, std::string> first_person(
    view::GameView& view, const qel_settings::look::Command& command, std::uint32_t field_controls,
    bool ostravel) {
  const bool on = view.first_person();
  const std::optional<qel_settings::look::Angles> angles =
      on ? std::optional(view.angles()) : std::nullopt;
  const auto change = command.change(on, angles, field_controls, ostravel);
  if (!change) return std::unexpected(change.error());
  // The mode is switched before the turn, so a command that does both turns the view in its new
  // mode.
  if (change->on != on) view.set_first_person(change->on);
  view.look_around(change->turn.yaw, change->turn.pitch);
  // Read back from the view, so the reply tells what it now holds and not what was asked; angles
  // are given only in first person.
  const bool now_on = view.first_person();
  return qel_settings::look::reply(now_on, now_on ? std::optional(view.angles()) : std::nullopt);
}

// Moves an eye from room space to the seat's. With an unturned seat at (1, 0, 2), an eye at (1.03,
// 1.6, 2) comes out at (0.03, 1.6, 0).
qel_render::enhanced::view::HeadsetEye headset_eye(const qel_xr::EyeView& eye,
                                                   const qel_assist::headset::Seat& seat) {
  const auto& o = eye.pose.orientation;
  const auto relative = seat.relative({o[0], o[1], o[2], o[3]});
  const auto& p = eye.pose.position;
  const auto position = qel_render::enhanced::diorama::transform_point(
      qel_render::enhanced::diorama::inverse(seat.room_from_seat), {p[0], p[1], p[2]});
  qel_render::enhanced::view::HeadsetEye out;
  out.orientation = {relative.x, relative.y, relative.z, relative.w};
  // OpenXR gives signed angles in radians, so the tangents keep their signs: 45 degrees to each
  // side gives left = -1 and right = 1.
  out.left = std::tan(eye.fov.angle_left);
  out.right = std::tan(eye.fov.angle_right);
  out.up = std::tan(eye.fov.angle_up);
  out.down = std::tan(eye.fov.angle_down);
  out.position = {position[0], position[1], position[2]};
  return out;
}

void commit_scale(qel_settings::SettingsService& settings, qel_assist::headset::Scaling& scaling) {
  // Takes the value and empties the field in one step, so a scale is written once. A refused one
  // is printed and dropped, not tried again at the next call.
  const auto percent = std::exchange(scaling.commit, std::nullopt);
  if (!percent) return;
  const auto done = qel_assist::headset::commit_scale(settings, *percent);
  if (done)
    std::printf("scale commit diorama_scale=%u revision=%llu\n", unsigned(*percent),
                static_cast<unsigned long long>(done->revision));
  else
    std::printf("scale commit diorama_scale=%u refused: %s\n", unsigned(*percent),
                done.error().message().c_str());
  std::fflush(stdout);
}

}  // namespace qel_headset
