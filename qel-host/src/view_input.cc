// The game's input each turn the game advances: taps and assist commands before the frame,
// then the pad word from keys, gamepads, mouse, wheel and touch, with dialogue hiding, the
// first-person view and its look, and the right stick's zoom.

#include <algorithm>
#include <cmath>

#include "qel_assist/dispatch.h"
#include "qel_host/pad.h"
#include "qel_host/view.h"

namespace qel_host::view {

namespace {

namespace look = qel_settings::look;
using qel_core::action::GameAction;

// Indexed by the key numbers queued in quantity_keys_, so the order must match the deck's: 0 is
// "plus" and 3 is "none".
constexpr const char* kQuantityOps[] = {"plus", "minus", "all", "none"};

}  // namespace

// Built afresh from the deck each time, so assigning the result also drops actions that are no
// longer held.
qel_settings::bindings::ActionSet deck_actions(const qel_assist::touch::Deck& deck) {
  qel_settings::bindings::ActionSet set;
  for (const GameAction action : deck.actions()) set.insert(action);
  return set;
}

// A key that app_input_ captures never counts for the game. Otherwise it is held if it is down now
// or was latched in taken; code 0 is SDL's unknown key, and the size check keeps test within
// range.
bool View::key_held(std::string_view name, const ScancodeLatch& taken) const {
  if (app_input_.captures_key(name, live().app_bindings)) return false;
  const Scancode code = scancode(name);
  return key_down(code) || (code != 0 && code < taken.size() && taken.test(code));
}

// Refreshes the field and the deck's layout first, then empties the queues that events filled
// since the last turn. One context serves every tap, even if an earlier tap's command has already
// acted on the game.
void View::assist(game::Game& game) {
  namespace dispatch = qel_assist::dispatch;
  const qel_core::context::Context context = game.context();
  // Kept in a member because mouse_button needs it for clicks that arrive between turns. Outside
  // Walk it is empty.
  field_ = std::holds_alternative<qel_core::context::Walk>(context) ? game.field() : std::nullopt;
  if (picture_) {
    const auto [map, script_buttons] = game.deck_scene();
    const float scale =
        panel_->properties().scale_factor > 0 ? panel_->properties().scale_factor : 1;
    deck_.arrange(static_cast<float>(width_), static_cast<float>(height_),
                  {picture_->x, picture_->y, picture_->width, picture_->height}, scale,
                  {context, script_buttons, game.assisting(), map});
  }
  std::vector<std::pair<float, float>> taps;
  // Swapping empties the queue at once, so a tap that is skipped below is not tried again next
  // turn.
  taps.swap(taps_);
  std::optional<qel_core::menu::Targets> targets;
  if (!taps.empty()) targets = game.targets();
  for (const auto& [x, y] : taps) {
    const auto point = game_point(x, y);
    if (!point) continue;
    // A tap that ends a pause is used up by that and does nothing else.
    if (player_input_.unpause()) continue;
    const auto out = dispatch::tap_at(dispatch::Picture{point->first, point->second}, context,
                                      field_ ? &*field_ : nullptr, targets ? &*targets : nullptr);
    if (!out) continue;
    if (const auto* press = std::get_if<dispatch::out::Press>(&*out)) {
      qel_settings::bindings::ActionSet actions;
      for (const GameAction action : press->actions) actions.insert(action);
      player_input_.pulses.emplace_back(actions);
    } else if (const auto* target = std::get_if<dispatch::out::Target>(&*out)) {
      player_input_.target = static_cast<std::size_t>(target->index);
      player_input_.mode = qel_settings::player::PlayerInput::kFresh;
      // Written for every target, so one that needs no confirmation also ends a window left by an
      // earlier tap.
      player_input_.confirm_window = target->confirm ? 90 : 0;
    } else if (const auto* command = std::get_if<dispatch::out::Command>(&*out)) {
      (void)game.command(command->value);
    }
  }
  std::vector<qel_core::json::Value> commands;
  commands.swap(assist_commands_);
  for (const qel_core::json::Value& command : commands) (void)game.command(command);
  std::vector<std::uint8_t> keys;
  keys.swap(quantity_keys_);
  for (std::uint8_t key : keys) {
    // Unknown key numbers are skipped. Key 2, for example, sends shop_quantity with op "all".
    if (key >= std::size(kQuantityOps)) continue;
    qel_core::json::Value command = qel_core::json::Value::object();
    command["cmd"] = "shop_quantity";
    command["op"] = kQuantityOps[key];
    (void)game.command(command);
  }
  player_input_.assisted = deck_actions(deck_);
}

// The run setting must be stored before buttons is called, and it is off in first person.
// game_buttons then adapts the finished word to the view and the controls.
std::uint16_t pad_word(qel_settings::player::PlayerInput& player,
                       const qel_settings::bindings::GameBindings& bindings, double now_ms,
                       const PadContext& pad, bool first_person, bool run_by_default) {
  player.run_by_default = run_by_default && !first_person;
  const std::uint16_t word = player.buttons(bindings, now_ms, pad);
  return look::game_buttons(word, first_person, pad.controls, pad.assignment);
}

std::int32_t View::stick_zoom(double now) {
  return player_input_.zoom_steps(!game_view_->first_person(), now);
}

// Called once a turn. It settles dialogue hiding and the view first, because the zoom, the pad
// word and the look all depend on whether first person is on.
std::uint16_t View::pad_buttons(const PadContext& pad, const MenuTargets* targets) {
  context_ = pad.context;
  // Only the pointer is kept, and mouse_button uses it between turns, so the targets must stay
  // alive until the next call replaces it.
  targets_ = targets;
  // With the panel up or focus lost, gathered input is thrown away, so that movement made
  // meanwhile does not turn the view in one jump on return.
  if (*panel_visible_ || !focused()) {
    player_input_.clear();
    game_keys_pressed_.reset();
    first_person_request_ = false;
    look_delta_ = {};
    (void)deck_.take_drag();
    last_pad_time_.reset();
    dialogue_hiding_ = {};
    look_toggle_ = {};
    look_toggle_.rearm = true;
    game_view_->set_dialogue_hidden(false);
    return 0;
  }
  const Instant now = clock_();
  const double t = std::chrono::duration<double, std::milli>(now - created_).count();
  // Copied and then cleared, so a quick press counts as held for exactly one turn.
  ScancodeLatch taken = game_keys_pressed_;
  game_keys_pressed_.reset();

  const qel_settings::Settings& settings = live();
  bool select_held = deck_.held().contains(
      qel_assist::touch::Control::of(qel_assist::touch::Control::Kind::Select));
  const auto select = settings.game_bindings.play.find(GameAction::Select);
  // Every bound key is reported, held or not, so that releases reach player_input_ as well.
  for (const std::string& name : settings.game_bindings.keys()) {
    const bool held = key_held(name, taken);
    player_input_.key(settings.game_bindings, name, held);
    if (held && select != settings.game_bindings.play.end() &&
        std::ranges::find(select->second.keyboard, name) != select->second.keyboard.end())
      select_held = true;
  }
  const std::array<bool, 16> buttons =
      app_input_.gamepad_for_game(settings.app_bindings, settings.invert_trigger_chords);
  player_input_.held.set_gamepad(buttons, sticks_);
  player_input_.browse(targets);

  const bool hidden = dialogue_hiding_.update(select_held, pad_, pad.context, t);
  // A redraw is asked for only when the hiding changes, and must be tested before the new state is
  // stored.
  if (hidden != game_view_->dialogue_hidden()) needs_present_ = true;
  game_view_->set_dialogue_hidden(hidden);

  const bool was_on = game_view_->first_person();
  const bool enhanced = settings.graphics.renderer == qel_settings::graphics::Renderer::Ostravel;
  // Updated whatever the renderer, so the toggle keeps following the buttons; only acting on it
  // needs the enhanced renderer.
  const bool fired = look_toggle_.update(select_held, pad_, pad.controls);
  if (enhanced && fired) {
    game_view_->set_first_person(!was_on);
  } else if (first_person_request_) {
    const std::optional<look::Angles> current =
        was_on ? std::optional(game_view_->angles()) : std::nullopt;
    if (const auto change = look::Command{}.change(was_on, current, pad.controls, enhanced))
      game_view_->set_first_person(change->on);
  }
  // Dropped even when the buttons already switched the view, so one turn cannot leave a second
  // switch for the next.
  first_person_request_ = false;
  if (game_view_->first_person() != was_on) first_person_turned();

  const std::int32_t zoom_step = stick_zoom(t);
  const std::uint16_t word = pad_word(player_input_, settings.game_bindings, t, pad,
                                      game_view_->first_person(), settings.run_by_default);

  // Seconds since the last turn, capped so a stall cannot swing the view: 16 ms gives 0.016, a two
  // second pause 0.1, and the first turn after a reset 0.
  const float step =
      last_pad_time_ ? std::min(0.1f, std::chrono::duration<float>(now - *last_pad_time_).count())
                     : 0.0f;
  last_pad_time_ = now;
  // Mouse and drag movement is taken even when it goes unused below, or it would pile up until
  // first person begins.
  const auto [dx, dy] = std::exchange(look_delta_, {});
  const auto [drag_x, drag_y] = deck_.take_drag();
  const float scale = panel_->properties().scale_factor > 0 ? panel_->properties().scale_factor : 1;
  if (game_view_->first_person() && (pad.controls & look::kMenuScreen) == 0) {
    const auto arrows = held_arrows(taken, app_input_, settings.app_bindings);
    const Stick right = right_stick(gamepads_);
    look::Turn turn;
    turn.left = arrows[0];
    turn.right = arrows[1];
    turn.up = arrows[2];
    turn.down = arrows[3];
    turn.stick = {right.x, right.y};
    turn.mouse = {dx, dy};
    turn.drag = {drag_x / scale, drag_y / scale};
    const look::Angles change = turn.radians(step);
    game_view_->look_around(change.yaw, change.pitch);
  }
  // Left until last because it can change the live settings, which the steps above read.
  zoom(zoom_step);
  return word;
}

void View::frames_ran(std::uint32_t count) {
  player_input_.frames_ran(count);
  frames_ran_last_ = count;
}

}  // namespace qel_host::view
