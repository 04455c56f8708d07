// The application side of each turn: the pad and its Back+Start chord, panel navigation,
// mouse capture and the cursor, finished file dialogs, shortcut keys, queued application
// requests and their results, achievements and the panel's status lines.

#include "qel_host/pad.h"
#include "qel_host/view.h"

namespace qel_host::view {

namespace {

using qel_settings::controls::AppAction;

constexpr auto kIdleCursor = std::chrono::seconds(3);

bool state_action(const AppRequest& request) {
  const auto* action = std::get_if<AppRequest::Action>(&request.value);
  if (action == nullptr) return false;
  switch (action->action) {
    case AppAction::SaveState:
    case AppAction::LoadState:
    case AppAction::ExportState:
    case AppAction::ImportState:
      return true;
    default:
      return false;
  }
}

// Must be called only for a request that holds an action, as std::get throws otherwise;
// operation_results checks state_action first. Export counts as saving, load and import do not.
bool saving(const AppRequest& request) {
  const auto& action = std::get<AppRequest::Action>(request.value).action;
  return action == AppAction::SaveState || action == AppAction::ExportState;
}

}  // namespace

// Samples the pad once a turn, so the chord, the panel and the shortcuts work from the same
// buttons and sticks.
void View::read_pad() {
  const StandardPad pad = standard_pad(gamepads_);
  pad_ = pad.buttons;
  sticks_ = {pad.left.x, pad.left.y, pad.right.x, pad.right.y};
}

// The Back+Start latch and the suppression of buttons are the chord matcher's.
void View::pad_latch() {
  if (app_input_.pad(pad_)) set_panel_visible(!*panel_visible_);
}

// Runs one turn in a fixed order: input, finished dialogs, new requests, their execution, then
// status. Returns false while a file dialog is open.
bool View::update_app(sdl::Window* window, game::Game* game) {
  read_pad();
  if (focused()) pad_latch();
  if (*panel_visible_ && focused()) {
    panel_->gamepad(pad_, sticks_, seconds());
    // The press that closed the panel reaches neither the game nor the shortcuts.
    if (!*panel_visible_) app_input_.suppress_buttons();
  }
  // Compares with the previous turn, so a close from any source is caught, and a pointer press
  // still under way on the panel is dropped.
  if (panel_was_visible_ && !*panel_visible_) panel_->cancel_pointer();
  panel_was_visible_ = *panel_visible_;
  relative_mode(window, game);
  cursor(window);

  // Taken before the poll can finish a dialog, because status needs the state from before and
  // after to pause or resume the game.
  const bool picker_was_open = operations_.picker_open();
  if (auto finished = operations_.poll(game, *settings_))
    operation_results({AppRequest::Action{finished->first}}, finished->second, game, false);

  shortcut_keys();
  keys_pressed_.reset();
  // While the panel listens for a new binding, the pressed key or button must not also trigger the
  // action it is bound to.
  const bool listening = *panel_visible_ && panel_->properties().listen_list != 0;
  if (!listening) {
    for (AppRequest& request :
         app_input_.requests(live().app_bindings, live().invert_trigger_chords))
      app_requests_->push_back(std::move(request));
  }
  // Runs after the shortcuts are queued, so a press acts in its own turn, and before status, which
  // must see a dialog opened here.
  handle_requests(window, game);
  if (achievements_)
    achievements_->update(game, frames_ran_last_ != 0, panel_.get(), overlay_.get(), seconds());
  status(game, picker_was_open);
  return !operations_.picker_open();
}

// Captures the mouse only for a running game that uses it for the camera, with the window focused
// and the panel closed. The window is told on changes only, and pending movement is cleared both
// ways so that it cannot turn the camera afterwards.
void View::relative_mode(sdl::Window* window, game::Game* game) {
  const bool wanted =
      !*panel_visible_ && focused() && game != nullptr && game->mouse_camera_active(live());
  if (wanted == relative_mouse_) return;
  if (window != nullptr) window->set_relative_mouse(wanted);
  relative_mouse_ = wanted;
  player_input_.mouse = {};
  look_delta_ = {};
}

// The cursor hides after three seconds without mouse activity, but not over the open panel. Under
// capture this code leaves it unhidden.
void View::cursor(sdl::Window* window) {
  bool hide = false;
  if (!relative_mouse_ && !*panel_visible_)
    hide = live().hide_idle_cursor && clock_() - last_mouse_activity_ >= kIdleCursor;
  if (hide == cursor_hidden_) return;
  if (window != nullptr) window->show_cursor(!hide);
  cursor_hidden_ = hide;
}

// Feeds the bound keys to the chord matcher. While the user types or records a binding the keys
// are released instead, so no shortcut stays half pressed.
void View::shortcut_keys() {
  const bool visible = *panel_visible_;
  if (visible && (panel_->text_editor_focused() || panel_->properties().listen_list != 0)) {
    app_input_.release_keyboard();
    keys_pressed_.reset();
    return;
  }
  if (!focused()) return;
  for (const auto& [action, binding] : live().app_bindings) {
    for (const std::string& name : binding.keyboard) {
      const Scancode code = scancode(name);
      // A key tapped and let go between two turns is no longer down, but its recorded press still
      // counts. The range check comes first because test throws beyond the set's size.
      const bool pressed = code != 0 && code < keys_pressed_.size() && keys_pressed_.test(code);
      app_input_.key(name, pressed || key_down(code));
    }
  }
}

// Swaps the queue out first, so a request added during execution waits for the next turn. The
// first-person toggle is only noted here and not executed.
void View::handle_requests(const sdl::Window* window, game::Game* game) {
  std::deque<AppRequest> requests;
  requests.swap(*app_requests_);
  for (const AppRequest& request : requests) {
    const auto* action = std::get_if<AppRequest::Action>(&request.value);
    if (action != nullptr && action->action == AppAction::ToggleFirstPerson) {
      first_person_request_ = true;
      continue;
    }
    const Outcome result = operations_.execute(request, window, game, *settings_);
    operation_results(request, result, game, operations_.picker_open());
  }
}

// A state action that opened its picker shows its notice once the dialog answers.
void View::operation_results(const AppRequest& request, const Outcome& result, game::Game* game,
                             bool picker_opened) {
  // The second exception compares the exact wording of a canceled dialog, so that text must match
  // the one the operations give. A failure is shown with its message, a success without one.
  if (state_action(request) && !(result.ok && picker_opened) &&
      !(result.ok && result.message == "File operation canceled."))
    overlay_->notify_state(saving(request),
                           result.ok ? std::nullopt : std::optional(result.message), seconds());
  log_operation(operation_log_, request, result, game);
  show_result(result);
}

// Executes at once and returns the outcome, bypassing the queue, with no window to give to the
// operation.
Outcome View::app_command(game::Game* game, const AppRequest& request) {
  const Outcome result = operations_.execute(request, nullptr, game, *settings_);
  operation_results(request, result, game, false);
  return result;
}

Outcome View::import_bios(game::Game* game, std::string_view path) {
  const Outcome result = operations_.import_bios_file(game, path);
  show_result(result);
  return result;
}

namespace {

// The storage status with the settings store's notice (an unreadable settings file kept)
// after the card's.
std::string with_notice(std::string status, const std::string& notice) {
  // Joins the two into one sentence: "Card ready" and "old settings kept" give "Card ready; old
  // settings kept." A status ending in a space gets no semicolon.
  if (notice.empty()) return status;
  if (!status.empty() && !status.ends_with(' ')) status += "; ";
  return status + notice + ".";
}

}  // namespace

// Without a game the panel gets fixed texts and nothing else is touched. With one, the time
// settings are synced even when the panel is hidden; only its texts wait until it is visible.
void View::status(game::Game* game, bool picker_was_open) {
  PanelProperties& props = panel_->properties();
  const bool visible = *panel_visible_;
  if (game == nullptr) {
    overlay_->set_activity(false, false);
    if (visible) {
      props.storage_status = with_notice("", settings_->store_notice());
      props.debug_available = false;
      props.debug_busy = false;
      props.debug_status = "Boot a game to use Debug.";
      props.fast_forward = false;
      props.time_status = "Boot a game to use save states and time controls.";
    }
    return;
  }
  const game::TimeActivity activity = game->time_activity();
  overlay_->set_activity(activity.fast_forward, activity.rewinding);
  if (auto synced = game->sync_time_settings(live()); !synced) props.error = synced.error();
  const bool picker_open = operations_.picker_open();
  // The game is paused and resumed on the change alone. If one dialog ends and another opens in
  // the same turn, both readings say open and the game stays paused.
  if (picker_was_open && !picker_open) game->resume();
  if (!picker_was_open && picker_open) game->pause();
  if (!visible) return;
  const auto& debug = game->session().debug;
  props.debug_available = true;
  props.debug_busy = debug.running();
  props.debug_status = debug.message;
  const auto [time_status, fast_forward] = game->time_status();
  props.time_status = time_status;
  props.fast_forward = fast_forward;
  props.storage_status = with_notice(game->storage_status(), settings_->store_notice());
  if (const bool japanese = game->japanese(); japanese != props.japanese_offered) {
    props.japanese_offered = japanese;
    panel_->refresh_languages(live());
  }
}

}  // namespace qel_host::view
