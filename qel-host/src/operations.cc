// The operations' requests and the actions that need no picker.
#include "qel_host/operations.h"

#include <limits>

#include "qel_core/commands/debug_commands.h"
#include "qel_host/game.h"
#include "qel_settings/service.h"

namespace qel_host::operations {

namespace {

using qel_settings::SettingChange;
using qel_settings::Settings;
namespace json = qel_core::json;

// Carries out the app's requests and answers each with an Outcome whose sentence is meant for the
// player. execute handles rewind holds first, refuses the rest while a file picker is open, and
// passes debug requests to the game. Actions then go down a chain in action(): a settings change,
// a fixed answer, a picker, a quick state, and last the commands that need a running game. Each
// step either answers or lets the action fall through, so the order of the chain matters.
constexpr std::string_view kNoGame = "No game session.";
constexpr std::uint32_t kMostRewindHistorySeconds = 3600;

// Stays at the largest value instead of wrapping to 0, which the min() of the callers would let
// through.
std::uint32_t plus_one(std::uint32_t value) {
  return value == std::numeric_limits<std::uint32_t>::max() ? value : value + 1;
}
// Stays at 0 instead of wrapping to the largest value, which the max() of the callers would keep.
std::uint32_t minus_one(std::uint32_t value) { return value == 0 ? 0 : value - 1; }

// A setting change and the sentence that tells the player it was kept.
struct Change {
  SettingChange change;
  // A view only, so it has to point at text that outlives the change; the sentences used are
  // string literals.
  std::string_view kept;
};

// The actions that change one setting, from the live record; none for any other action.
std::optional<Change> setting_change(AppAction action, const Settings& s) {
  switch (action) {
    case AppAction::ToggleRewind:
      // s still holds the old value, so the sentence is picked by its negation, the value about to
      // be stored.
      return Change{{SettingChange::RewindEnabled{!s.rewind_enabled}},
                    !s.rewind_enabled ? "Rewind history enabled." : "Rewind history disabled."};
    case AppAction::ToggleTriggerInversion:
      return Change{{SettingChange::InvertTriggerChords{!s.invert_trigger_chords}},
                    !s.invert_trigger_chords ? "LT rewinds and RT toggles fast-forward."
                                             : "Back+LT rewinds and Back+RT toggles fast-forward."};
    case AppAction::IncreaseFastForwardRate:
      return Change{{SettingChange::FastForwardRate{s.fast_forward_rate.increase()}},
                    "Fast-forward rate saved."};
    case AppAction::DecreaseFastForwardRate:
      return Change{{SettingChange::FastForwardRate{s.fast_forward_rate.decrease()}},
                    "Fast-forward rate saved."};
    case AppAction::IncreaseRewindInterval:
      // The interval may not pass the history length: with both at 10, min(11, 10) keeps 10. The
      // unchanged value is still applied and reported as saved.
      return Change{{SettingChange::RewindIntervalSeconds{
                        std::min(plus_one(s.rewind_interval_seconds), s.rewind_history_seconds)}},
                    "Rewind interval saved."};
    case AppAction::DecreaseRewindInterval:
      // Never below one second: from 1 the step gives 0, and max() brings it back to 1.
      return Change{{SettingChange::RewindIntervalSeconds{
                        std::max(minus_one(s.rewind_interval_seconds), 1u)}},
                    "Rewind interval saved."};
    case AppAction::IncreaseRewindHistory:
      // A history already above the limit drops to it on an increase: from 5000, min(5001, 3600)
      // gives 3600.
      return Change{{SettingChange::RewindHistorySeconds{
                        std::min(plus_one(s.rewind_history_seconds), kMostRewindHistorySeconds)}},
                    "Rewind history length saved."};
    case AppAction::DecreaseRewindHistory:
      // The other half of the same rule: the history may not fall below the interval. With both at
      // 10, max(9, 10) keeps 10.
      return Change{{SettingChange::RewindHistorySeconds{
                        std::max(minus_one(s.rewind_history_seconds), s.rewind_interval_seconds)}},
                    "Rewind history length saved."};
    case AppAction::ToggleFps:
      return Change{{SettingChange::ShowFps{!s.presentation.show_fps}},
                    "FPS display preference saved."};
    case AppAction::TogglePauseOnFocusLoss:
      return Change{{SettingChange::PauseOnFocusLoss{!s.pause_on_focus_loss}},
                    "Focus pause preference saved."};
    case AppAction::ToggleAutoAdvance: {
      // The change carries both fields, so the dwell is copied along to survive the switch.
      const qel_settings::AutoAdvance flipped{!s.auto_advance.enabled, s.auto_advance.dwell};
      return Change{{SettingChange::AutoAdvance{flipped}},
                    flipped.enabled ? "Auto-advance dialogue on: choices still wait for you."
                                    : "Auto-advance dialogue off."};
    }
    default:
      return std::nullopt;
  }
}

Outcome apply(qel_settings::SettingsService& settings, Change change) {
  auto applied = settings.apply(std::move(change.change));
  // The kept sentence is used only once the service has taken the change; otherwise the player
  // reads the service's own message.
  if (!applied) return Outcome::failure(applied.error().message());
  return Outcome::success(std::string(change.kept));
}

// The actions carried out elsewhere, or not at all, and what they answer here.
std::optional<Outcome> answered_here(AppAction action) {
  switch (action) {
    case AppAction::Rewind:
      // A plain action says nothing of press or release. Holds arrive as the Rewind and UiRewind
      // requests, which execute handles.
      return Outcome::failure("Rewind requires a held input.");
    case AppAction::RequestPersistence:
      return Outcome::success(
          "Native saves use application files. Export backups for another device.");
    case AppAction::Recenter:
      return Outcome::failure("Recentering places a headset's view; play in a headset to use it.");
    case AppAction::ToggleFirstPerson:
      return Outcome::failure("First-person view toggles in a view that shows the game.");
    default:
      return std::nullopt;
  }
}

}  // namespace

bool opens_picker(AppAction action) {
  // Used by action() to route and by agent_request to refuse. A new picker action belongs here and
  // also in export_bytes or finish_import, or it ends as an unexpected file operation.
  switch (action) {
    case AppAction::ExportState:
    case AppAction::ImportState:
    case AppAction::ExportCard1:
    case AppAction::ImportCard1:
    case AppAction::ExportCard2:
    case AppAction::ImportCard2:
    case AppAction::ExportSettings:
    case AppAction::ImportSettings:
    case AppAction::ImportBios:
      return true;
    default:
      return false;
  }
}

// Without a storage directory the object still works: settings and pickers go on, while quick
// states and the BIOS import answer with a failure.
Operations::Operations(std::optional<std::filesystem::path> storage, sdl::FileDialogs dialogs)
    : storage_(std::move(storage)), dialogs_(std::move(dialogs)) {}

Operations::Operations()
    : Operations(
          [] {
            auto settings_file = qel_settings::FileStore::default_path();
            // The storage directory is the one that holds the settings file. If that has no
            // default path there is no storage either.
            return settings_file ? std::optional(settings_file->parent_path()) : std::nullopt;
          }(),
          sdl::FileDialogs()) {}

Outcome Operations::execute(const AppRequest& request, const sdl::Window* window, game::Game* game,
                            qel_settings::SettingsService& settings) {
  // Holds come before the picker check, so a button let go while a picker is open still releases
  // rewind. Each kind of hold has its own source number, and the game keeps them in separate
  // slots.
  if (const auto* held = std::get_if<AppRequest::Rewind>(&request.value))
    return rewind(held->held, 0, game);
  if (const auto* held = std::get_if<AppRequest::UiRewind>(&request.value))
    return rewind(held->held, 1, game);
  // Only one picker may be open, because pending_ has room for a single export. Everything but the
  // holds waits for it, settings changes included.
  if (picker_open_) return Outcome::failure("Finish the open file picker first.");
  if (const auto* debug = std::get_if<AppRequest::Debug>(&request.value)) {
    if (!game) return Outcome::failure("Boot a game before using Debug.");
    const auto reply = game->command(qel_core::control::debug_control(debug->request));
    if (!reply) return Outcome::failure(reply.error());
    // Says only that the game accepted the command, not how the test ends.
    return Outcome::success("Starting debug test\u2026");
  }
  // Action is the kind that is left. A new kind of request needs its own branch above, or std::get
  // throws.
  return action(std::get<AppRequest::Action>(request.value).action, window, game, settings);
}

Outcome Operations::rewind(bool held, std::uint32_t source, game::Game* game) {
  if (!game) return Outcome::failure(std::string(kNoGame));
  if (auto set = game->set_rewind_held(held, source); !set) return Outcome::failure(set.error());
  return Outcome::success(held ? "Rewinding while held." : "Rewind released.");
}

Outcome Operations::action(AppAction action, const sdl::Window* window, game::Game* game,
                           qel_settings::SettingsService& settings) {
  // Worked out from the settings as they are now, so repeated steps build on what was last stored.
  if (auto change = setting_change(action, settings.settings())) {
    return apply(settings, std::move(*change));
  }
  if (auto answer = answered_here(action)) return std::move(*answer);
  if (opens_picker(action)) return open_picker(action, window, game, settings);
  if (action == AppAction::SaveState || action == AppAction::LoadState) {
    return quick_state(action == AppAction::SaveState, game);
  }
  // What is left needs a running game, so game_action can take a reference.
  if (!game) return Outcome::failure(std::string(kNoGame));
  return game_action(action, *game);
}

// ToggleFastForward, RetryStorage and Reset.
Outcome Operations::game_action(AppAction action, game::Game& game) {
  if (action == AppAction::RetryStorage) {
    if (auto failed = game.retry_storage()) return Outcome::failure(std::move(*failed));
    return Outcome::success("Pending card writes completed.");
  }
  // Any action other than ToggleFastForward is sent as a reset from here on. A new game action
  // must be handled before this line or it would reset the console.
  const bool fast_forward = action == AppAction::ToggleFastForward;
  const auto reply = game.command({{"cmd", fast_forward ? "fast_forward" : "reset"}});
  if (!reply) return Outcome::failure(reply.error());
  if (!fast_forward) return Outcome::success("Console reset.");
  // The sentence follows the state the game reports after the toggle. A reply without a boolean
  // fast_forward reads as off.
  const json::Value* on = reply->is_object() ? json::member(*reply, "fast_forward") : nullptr;
  if (on && on->is_boolean() && *on->get_ptr<const bool*>()) {
    return Outcome::success("Fast-forward on. Music keeps its normal tempo and pitch.");
  }
  return Outcome::success("Fast-forward off.");
}

Outcome Operations::quick_state(bool save, game::Game* game) {
  if (!storage_) return Outcome::failure("No application storage directory.");
  if (!game) return Outcome::failure(std::string(kNoGame));
  // Saving and loading use the same file name, so a load takes what the last quick save wrote
  // there.
  const std::string path = (*storage_ / kQuickStateFile).string();
  const auto reply = game->command({{"cmd", save ? "state_save" : "state_load"}, {"path", path}});
  if (!reply) return Outcome::failure(reply.error());
  return Outcome::success(std::string("State ") + (save ? "written" : "restored") + ": " + path);
}

}  // namespace qel_host::operations
