// The host's answers to the command layer, the reply form of application operations and the
// state save of --save-state-at.

#include "qel_desktop/host.h"
#include "qel_host/operations.h"

namespace qel_desktop {

namespace json = qel_core::json;
using qel_host::operations::Outcome;

json::Value app_reply(const Outcome& outcome) {
  if (outcome.ok) return json::Value{{"message", outcome.message}, {"ok", true}};
  return json::Value{{"error", outcome.message}};
}

// Offers the command to the settings, then to the achievements, and the first to give a reply ends
// the search. Only then is "cmd" compared with the names handled here, and whatever is left goes
// to the running game. Failures come back as an "error" object, so the caller always has a reply
// to send.
json::Value Host::command(const json::Value& command) {
  if (auto reply = settings_->command(command)) return std::move(*reply);
  if (auto reply = view_->achievements_command(command)) return std::move(*reply);
  // A command that is not an object has no name, matches none of the branches below and ends at
  // the game.
  const auto name = command.is_object() ? json::string_argument(command, "cmd") : std::nullopt;
  qel_host::game::Game* playing = game();
  if (name == "app") {
    auto request = qel_host::operations::agent_request(command);
    if (!request) return app_reply(Outcome::failure(request.error()));
    return app_reply(view_->app_command(playing, *request));
  }
  if (name == "panel") {
    // Without a boolean "visible" the panel stays as it is, so the same command also serves as a
    // query.
    if (const auto visible = json::boolean_argument(command, "visible")) {
      view_->set_panel_visible(*visible);
    }
    return json::Value{{"visible", view_->panel_visible()}};
  }
  if (name == "import_disc") {
    const auto path = json::string_argument(command, "path");
    if (!path) return json::Value{{"error", "import_disc needs path"}};
    auto played = play_disc(std::filesystem::path(std::string(*path)));
    if (!played) return json::Value{{"error", played.error()}};
    return json::Value{{"status", *played}};
  }
  if (name == "bios_import") {
    const auto path = json::string_argument(command, "path");
    if (!path) return json::Value{{"error", "bios_import needs path"}};
    return app_reply(view_->import_bios(playing, *path));
  }
  if (name == "first_person") {
    auto parsed = qel_settings::look::Command::parse(command);
    if (!parsed) return json::Value{{"error", parsed.error()}};
    // With no game running, the view is given 0 for the controls.
    auto reply =
        view_->first_person_command(command, playing ? playing->pad_context().controls : 0);
    if (!reply) return json::Value{{"error", reply.error()}};
    return std::move(*reply);
  }
  // The branches above also work without a game; everything from here on needs one.
  if (!playing) return json::Value{{"error", "no game: play a disc (--disc)"}};
  auto reply = playing->command(command);
  if (!reply) return json::Value{{"error", reply.error()}};
  // The movie and subtitle state is held by the view, so it is added to the game's own status
  // reply here.
  if (name == "status" && reply->is_object()) {
    (*reply)["renderer"] =
        json::Value{{"movie", view_->movie_shown()}, {"subtitle", view_->subtitle_shown()}};
  }
  return std::move(*reply);
}

}  // namespace qel_desktop
