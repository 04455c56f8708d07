// The view's events: the event table, focus loss, key routing to the panel or the game, text
// input, the mouse, the wheel and zoom, gamepads arriving and leaving, and fingers.

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "qel_assist/dispatch.h"
#include "qel_core/memory/utf8.h"
#include "qel_host/pad.h"
#include "qel_host/view.h"

namespace qel_host::view {

namespace {

// Scancodes from 512 up are never latched: both key routes test against this bound before they set
// a bit.
constexpr std::uint32_t kMostScancodes = 512;
// These are SDL scancodes (physical keys), the kind key_down takes, unlike the keycodes that
// panel_key compares.
constexpr std::uint32_t kLeftControl = 224, kRightControl = 228;

// Covers only keys that produce no text, or whose text the panel wants as a command. A letter
// gives nullopt and send_panel_key then sends nothing for it, since printable characters reach the
// panel through text_input.
std::optional<PanelKey> panel_key(std::int32_t keycode) {
  switch (keycode) {
    case SDLK_BACKSPACE:
      return PanelKey::Backspace;
    case SDLK_TAB:
      return PanelKey::Tab;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return PanelKey::Return;
    case SDLK_ESCAPE:
      return PanelKey::Escape;
    case SDLK_DELETE:
      return PanelKey::Delete;
    case SDLK_HOME:
      return PanelKey::Home;
    case SDLK_END:
      return PanelKey::End;
    case SDLK_PAGEUP:
      return PanelKey::PageUp;
    case SDLK_PAGEDOWN:
      return PanelKey::PageDown;
    case SDLK_UP:
      return PanelKey::ArrowUp;
    case SDLK_DOWN:
      return PanelKey::ArrowDown;
    case SDLK_LEFT:
      return PanelKey::ArrowLeft;
    case SDLK_RIGHT:
      return PanelKey::ArrowRight;
    case SDLK_LSHIFT:
      return PanelKey::Shift;
    case SDLK_RSHIFT:
      return PanelKey::RightShift;
    case SDLK_LCTRL:
      return PanelKey::Control;
    case SDLK_RCTRL:
      return PanelKey::RightControl;
    case SDLK_LALT:
      return PanelKey::Alt;
    case SDLK_RALT:
      return PanelKey::AltGr;
    case SDLK_LGUI:
      return PanelKey::Meta;
    case SDLK_RGUI:
      return PanelKey::RightMeta;
    default:
      return std::nullopt;
  }
}

// Takes SDL's own numbering from 1, so the side buttons 4 and 5 become Other.
PanelButton panel_button_of(std::uint8_t button) {
  switch (button) {
    case 1:
      return PanelButton::Left;
    case 2:
      return PanelButton::Middle;
    case 3:
      return PanelButton::Right;
    default:
      return PanelButton::Other;
  }
}

// Zero, a negative density and NaN all fail the comparison and become 1, so callers can multiply
// by the result without a check. At density 2, window position 100 is pixel 200.
float density_of(const sdl::Window& window) {
  const float density = window.pixel_density();
  return density > 0 ? density : 1.0f;
}

}  // namespace

// Each input event goes either to the panel or to the game, never to both. What the game side
// gathers here (latched keys, look movement, taps, commands) waits in members until assist and
// pad_buttons take it on the next turn.
void View::handle(const sdl::Window& window, const sdl::Event& event) {
  using sdl::EventType;
  // SDL also reports touches as mouse events under this mouse id. The panel lives on those, while
  // the game drops them because it gets the same touch through the finger events; handling both
  // would count one touch twice.
  const bool touch = event.mouse == sdl::kTouchMouseId;
  if ((event.type == EventType::MouseMotion || event.type == EventType::MouseButtonDown) && !touch)
    last_mouse_activity_ = clock_();
  // Read once, so an event that opens or closes the panel is still routed wholly by the state it
  // arrived in.
  const bool visible = *panel_visible_;
  switch (event.type) {
    case EventType::WindowMouseLeave:
      if (visible) panel_->pointer({PanelPointerEvent::Kind::Exited});
      break;
    case EventType::WindowExposed:
      redraw();
      break;
    case EventType::WindowFocusGained:
      app_input_.set_focused(true);
      break;
    case EventType::WindowFocusLost:
      focus_lost();
      break;
    case EventType::KeyDown:
    case EventType::KeyUp:
      if (visible)
        route_panel_key(event);
      else
        route_game_key(event);
      break;
    case EventType::TextInput:
      // While the panel listens for a key to bind, the text that key produces is dropped, or the
      // press would be typed as well as captured.
      if (visible && panel_->properties().listen_list == 0) text_input(event.text);
      break;
    case EventType::MouseMotion:
      if (visible) {
        const auto [x, y] = panel_point(window, event.x, event.y);
        panel_->pointer({PanelPointerEvent::Kind::Moved, x, y});
      } else if (!touch) {
        game_motion(window, event);
      }
      break;
    case EventType::MouseButtonDown:
    case EventType::MouseButtonUp:
      if (visible) {
        panel_button(window, event);
      } else if (!touch) {
        // SDL numbers buttons from 1 (left, middle, right); the view from 0.
        const float density = density_of(window);
        // A button number of 0 would wrap to 255 here, which mouse_button ignores.
        mouse_button(static_cast<std::uint8_t>(event.button - 1),
                     event.type == EventType::MouseButtonDown, event.x * density,
                     event.y * density);
      }
      break;
    case EventType::MouseWheel:
      if (visible) {
        const auto [x, y] = panel_point(window, event.x, event.y);
        // One wheel unit scrolls the panel by 40, so a dy of 2 arrives as 80.
        panel_->pointer({PanelPointerEvent::Kind::Scrolled, x, y, PanelButton::Left, 40 * event.dx,
                         40 * event.dy});
      } else {
        game_wheel(event);
      }
      break;
    case EventType::GamepadAdded:
      // The event is matched by instance id but opening takes a device index, and indices shift as
      // devices come and go, so the list is searched. A pad that fails to open is not added, and
      // the inner break ends only this search.
      for (int index = 0; index < SDL_NumJoysticks(); index++) {
        if (SDL_JoystickGetDeviceInstanceID(index) != event.which) continue;
        if (auto pad = sdl::Gamepad::open(index)) gamepads_.push_back(std::move(*pad));
        break;
      }
      break;
    case EventType::GamepadRemoved:
      gamepad_removed(event.which);
      break;
    case EventType::FingerDown:
    case EventType::FingerMotion:
    case EventType::FingerUp:
    case EventType::FingerCanceled:
      // With the panel up, fingers are not passed to the touch deck; they act on the panel as
      // mouse events instead.
      if (!visible) {
        const FingerKind kind = event.type == EventType::FingerDown     ? FingerKind::Down
                                : event.type == EventType::FingerMotion ? FingerKind::Motion
                                : event.type == EventType::FingerUp     ? FingerKind::Up
                                                                        : FingerKind::Cancelled;
        finger(kind, event.which, event.x, event.y);
      }
      break;
    default:
      break;
  }
}

// Releases that happen while another window has focus may not arrive here, so held buttons and
// latched presses are dropped now rather than left stuck. Requests that come out of clearing
// app_input_ are queued, not lost.
void View::focus_lost() {
  panel_->cancel_pointer();
  player_input_.mouse = {};
  keys_pressed_.reset();
  game_keys_pressed_.reset();
  for (AppRequest& request : app_input_.clear()) app_requests_->push_back(std::move(request));
  app_input_.set_focused(false);
}

// Runs only with the panel hidden, so Escape or Back opens it. That press returns early and is
// never latched as a game key. Repeats and releases change nothing here.
void View::route_game_key(const sdl::Event& event) {
  const bool down = event.type == sdl::EventType::KeyDown;
  const bool fresh = down && !event.repeat;
  if (fresh && (event.key == SDLK_ESCAPE || event.key == SDLK_AC_BACK)) {
    set_panel_visible(!*panel_visible_);
    return;
  }
  // The latch keeps a key that goes down and up again between two turns. game_keys_pressed_ is
  // filled only here and emptied by each pad_buttons call, whereas keys_pressed_ is also filled
  // while the panel is up.
  if (fresh && event.scancode < kMostScancodes) {
    keys_pressed_.set(event.scancode);
    game_keys_pressed_.set(event.scancode);
  }
}

// The order matters: Escape or Back first, then key listening, then the latch, and last the
// panel's ordinary key handling.
void View::route_panel_key(const sdl::Event& event) {
  const bool down = event.type == sdl::EventType::KeyDown;
  const bool fresh = down && !event.repeat;
  if (fresh && (event.key == SDLK_ESCAPE || event.key == SDLK_AC_BACK)) {
    // The first Escape closes an open dialog and leaves the panel up; only when there was none to
    // cancel does it hide the panel.
    if (!panel_->cancel_dialog()) set_panel_visible(false);
    return;
  }
  if (!event.repeat) {
    const bool listening = panel_->properties().listen_list != 0;
    // Presses are offered only while a binding is being listened for, but releases are offered at
    // any time. If listen_key takes the key, it goes no further.
    if (listening || !down) {
      const std::string code = key_code(event.scancode).value_or("");
      if (panel_->listen_key(code, down)) return;
    }
    // A key pressed into a text editor or a binding must not also be latched as a shortcut.
    if (fresh && !listening && !panel_->text_editor_focused() && event.scancode < kMostScancodes)
      keys_pressed_.set(event.scancode);
  }
  send_panel_key(event);
}

// Sends only Control with a letter, and the keys panel_key names. Other letters are left out
// because text_input delivers them, and sending them here too would enter them twice.
void View::send_panel_key(const sdl::Event& event) {
  const bool down = event.type == sdl::EventType::KeyDown;
  const KeyKind kind = !down          ? KeyKind::Release
                       : event.repeat ? KeyKind::PressRepeated
                                      : KeyKind::Press;
  const bool control = (event.modifiers & (KMOD_LCTRL | KMOD_RCTRL)) != 0;
  // SDL keycodes for letters are their lowercase ASCII values, so the cast gives "c" for the C
  // key, with or without Shift.
  if (control && event.key >= 'a' && event.key <= 'z') {
    const std::string letter(1, static_cast<char>(event.key));
    // The modifiers can say Control while neither Control key is down. The panel is then given a
    // Control press before the letter and a release after it, so the shortcut still works and
    // Control does not stay held.
    const bool wrap = down && !key_down(kLeftControl) && !key_down(kRightControl);
    if (wrap) panel_->key({KeyKind::Press, PanelKey::Control});
    panel_->key({kind, letter});
    if (wrap) panel_->key({KeyKind::Release, PanelKey::Control});
    return;
  }
  if (const auto key = panel_key(event.key)) panel_->key({kind, *key});
}

// Sends the text one code point at a time, each as a press and a release, because a text event has
// no release of its own.
void View::text_input(const std::string& text) {
  // Must come before the loop, which trusts the lead byte alone for the length and would otherwise
  // split a broken sequence wrongly. For "aé" it takes one byte, then sees 0xC3 and takes two.
  const std::string valid = qel_core::replace_invalid_utf8(text);
  for (std::size_t at = 0; at < valid.size();) {
    std::size_t length = 1;
    const auto lead = static_cast<unsigned char>(valid[at]);
    if (lead >= 0xF0)
      length = 4;
    else if (lead >= 0xE0)
      length = 3;
    else if (lead >= 0xC0)
      length = 2;
    const std::string character = valid.substr(at, length);
    panel_->key({KeyKind::Press, character});
    panel_->key({KeyKind::Release, character});
    at += length;
  }
}

// Goes from window position to pixels, then relative to the centred panel, then to the panel's own
// units. With density 2, a width of 1920, a panel 1280 wide and scale 2, x = 500 becomes 1000,
// less the offset 320 is 680, and halved is 340.
std::pair<float, float> View::panel_point(const sdl::Window& window, float x, float y) const {
  const float density = density_of(window);
  const auto [panel_width, panel_height] = panel_->size();
  // A panel as wide as the view or wider starts at 0, so the offset never drops below zero.
  const float offset_x = width_ > panel_width ? static_cast<float>((width_ - panel_width) / 2) : 0;
  const float offset_y =
      height_ > panel_height ? static_cast<float>((height_ - panel_height) / 2) : 0;
  const float scale = panel_->properties().scale_factor > 0 ? panel_->properties().scale_factor : 1;
  return {(x * density - offset_x) / scale, (y * density - offset_y) / scale};
}

void View::panel_button(const sdl::Window& window, const sdl::Event& event) {
  const auto [x, y] = panel_point(window, event.x, event.y);
  const PanelButton button = panel_button_of(event.button);
  const bool touch = event.mouse == sdl::kTouchMouseId;
  if (event.type == sdl::EventType::MouseButtonDown) {
    // Set before the press is sent, so the panel already knows the press is a touch when it
    // handles it.
    panel_->set_pointer_touch(touch);
    panel_->pointer({PanelPointerEvent::Kind::Pressed, x, y, button});
    return;
  }
  panel_->pointer({PanelPointerEvent::Kind::Released, x, y, button});
  // A lifted finger leaves no pointer behind, so the panel is told it has gone; otherwise the last
  // touched spot would stay hovered.
  if (touch) panel_->pointer({PanelPointerEvent::Kind::Exited, x, y, button});
}

// The comparison has to precede the assignment. Setting the same point again does not raise
// pointer_moved, and nothing here lowers it.
void View::set_pointer(std::optional<std::pair<float, float>> point) {
  if (player_input_.pointer != point) player_input_.pointer_moved = true;
  player_input_.pointer = point;
}

// A free mouse sets the pointer on the game's screen. A captured mouse steers by its horizontal
// movement, or in first person adds to look_delta_, which pad_buttons takes once a turn.
void View::game_motion(const sdl::Window& window, const sdl::Event& event) {
  if (!relative_mouse_) {
    if (picture_) {
      const float density = density_of(window);
      set_pointer(picture_->to_screen(event.x * density, event.y * density));
    } else if (player_input_.pointer) {
      set_pointer(std::nullopt);
    }
    return;
  }
  const qel_settings::Settings& settings = live();
  if (!game_view_->first_person()) {
    player_input_.mouse.moved(event.dx, settings.mouse_sensitivity, settings.mouse_deadzone);
    return;
  }
  // Sensitivity is a percentage: at 150, a movement of 10 adds 15.
  const float factor = static_cast<float>(settings.mouse_sensitivity) / 100;
  look_delta_.first += event.dx * factor;
  look_delta_.second += event.dy * factor;
}

// Maps a pixel to game screen coordinates, or gives nullopt outside the picture. With p.x 100,
// width 720, screen_width 320 and margin 20, x = 460 gives 360 * 360 / 720 - 20 = 160; points in
// the left margin come out negative.
std::optional<std::pair<float, float>> View::game_point(float x, float y) const {
  if (!picture_ || picture_->width < 1 || picture_->height < 1) return std::nullopt;
  const Picture& p = *picture_;
  // The right and bottom edges are outside. Written as a negated test so that NaN is refused too.
  if (!(x >= p.x && y >= p.y && x < p.x + p.width && y < p.y + p.height)) return std::nullopt;
  return std::pair{(p.screen_width + 2 * p.margin) * (x - p.x) / p.width - p.margin,
                   (y - p.y) / p.height * p.screen_height};
}

void View::mouse_button(std::uint8_t button, bool down, float x, float y) {
  std::uint8_t& held = player_input_.mouse.held_buttons;
  if (button == 1 || button == 2) {
    // The held bits are 1 for left, 4 for middle and 2 for right, so they do not follow the button
    // numbers.
    const std::uint8_t bit = button == 2 ? 2 : 4;
    held = down ? held | bit : held & ~bit;
    return;
  }
  if (button != 0) return;
  if (!down) {
    // Cleared on every release, even when the press was used up as a click and never set the bit.
    held &= ~1;
    return;
  }
  if (relative_mouse_) {
    held |= 1;
    return;
  }
  // The pointer is updated before click, which is given only the targets and no position. A press
  // is then tried as a menu click, next as a click on the field, and counts as a held button only
  // if neither takes it.
  const auto point = game_point(x, y);
  if (point)
    set_pointer(point);
  else if (player_input_.pointer)
    set_pointer(std::nullopt);
  if (player_input_.click(targets_)) return;
  if (point) {
    const qel_core::field::Field* field = field_ ? &*field_ : nullptr;
    if (auto command = qel_assist::dispatch::click_at(point->first, point->second, field)) {
      assist_commands_.push_back(std::move(*command));
      return;
    }
  }
  held |= 1;
}

void View::game_wheel(const sdl::Event& event) {
  const float s = event.flipped ? -1.0f : 1.0f;
  if (const float v = event.dy * s; v != 0) {
    // The wheel zooms only when the game does not use it. The sign is turned so that scrolling up
    // lowers zoom_out.
    if (!focused() || !player_input_.wheel(-v, context_)) zoom_wheel(-v);
  }
  if (const float h = event.dx * s; h != 0 && focused() && !game_view_->first_person())
    player_input_.scroll_sideways(h, context_);
}

void View::zoom_wheel(float amount) {
  // A movement that is no number would leave the remainder unusable for good.
  if (game_view_->first_person() || !std::isfinite(amount)) return;
  // Fractions are kept between events: three movements of 0.4 add up to 1.2, which zooms one step
  // and leaves 0.2.
  zoom_remainder_ += amount;
  const float steps = std::trunc(zoom_remainder_);
  if (steps == 0) return;
  zoom_remainder_ -= steps;
  constexpr float kMost = static_cast<float>(std::numeric_limits<std::int32_t>::max());
  zoom(static_cast<std::int32_t>(std::clamp(steps, -kMost, kMost)));
}

void View::zoom(std::int32_t steps) {
  if (steps == 0) return;
  qel_settings::graphics::Graphics graphics = live().graphics;
  // Computed in 64 bits so that a huge step count cannot overflow before the clamp. From 480, one
  // step gives 505 and is held at 500.
  const std::int64_t wanted = std::clamp<std::int64_t>(
      std::int64_t{graphics.zoom_out} + std::int64_t{25} * steps, 100, 500);
  // At either limit further steps stop here, so no settings change is applied for nothing.
  if (wanted == graphics.zoom_out) return;
  graphics.zoom_out = static_cast<std::uint16_t>(wanted);
  // A refused change leaves the zoom as it was.
  (void)settings_->apply({qel_settings::SettingChange::Graphics{graphics}});
}

void View::gamepad_removed(std::int64_t id) {
  std::erase_if(gamepads_, [id](const sdl::Gamepad& pad) { return pad.id() == id; });
  // Must follow the erase, so that pad_ is read without the pad that left before app_input_ gets
  // it.
  read_pad();
  if (focused()) app_input_.pad(pad_);
}

// SDL gives finger positions as fractions of the window, so 0.5 on a width of 1920 is pixel 960.
void View::finger(FingerKind kind, std::int64_t id, float x, float y) {
  const float px = x * static_cast<float>(width_), py = y * static_cast<float>(height_);
  const double t = seconds();
  // The platform's finger identifiers are 64 bits; only their identity counts.
  const auto finger_id = static_cast<std::uint64_t>(id);
  touch_seen_ = true;
  switch (kind) {
    case FingerKind::Up:
    case FingerKind::Cancelled: {
      const auto tap = deck_.up(finger_id, px, py, t, kind == FingerKind::Cancelled);
      // Taps wait here for assist, which has the game and its current targets at hand.
      if (tap) taps_.emplace_back((*tap)[0], (*tap)[1]);
      break;
    }
    case FingerKind::Motion:
      deck_.moved(finger_id, px, py);
      break;
    case FingerKind::Down: {
      using Request = qel_assist::touch::Request;
      const Request down = deck_.down(finger_id, px, py, t);
      switch (down.kind) {
        case Request::Kind::Settings:
          // Once the panel is visible, handle no longer passes finger events on, so the lift of
          // this finger would not reach the deck. Touch state is cleared first for that reason.
          clear_touch();
          *panel_visible_ = true;
          break;
        case Request::Kind::Auto:
          app_requests_->push_back(
              {AppRequest::Action{qel_settings::controls::AppAction::ToggleAutoAdvance}});
          break;
        case Request::Kind::Look:
          first_person_request_ = true;
          break;
        case Request::Kind::Run:
          (void)settings_->apply(
              {qel_settings::SettingChange::RunByDefault{!live().run_by_default}});
          break;
        case Request::Kind::Key:
          quantity_keys_.push_back(down.key);
          break;
        case Request::Kind::None:
          break;
      }
      break;
    }
  }
  // Refreshed after every finger event, so a lifted finger's actions do not linger until the next
  // turn.
  player_input_.assisted = deck_actions(deck_);
}

}  // namespace qel_host::view
