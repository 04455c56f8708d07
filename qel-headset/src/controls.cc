// The controllers as headset play's gamepad and its own controls: focus, the panel's chord and
// pointer, the pause, the first-person look and the zoom stick.

#include "qel_headset/controls.h"

#include <algorithm>
#include <cmath>

#include "qel_headset/operations.h"

namespace qel_headset {

namespace {

using qel_assist::headset::PanelEvent;
using qel_assist::headset::Quad;
using view::PanelPointerEvent;

// Size of the panel's picture before the scale factor is divided out.
constexpr float kPanelWidth = 880, kPanelHeight = 1120;

float clamped(float value) { return std::clamp(value, -1.0f, 1.0f); }

qel_assist::Vec3 vec(const std::array<float, 3>& v) { return {v[0], v[1], v[2]}; }

PanelPointerEvent pointer_event(PanelPointerEvent::Kind kind, float u, float v, float scale) {
  const auto [x, y] = panel_position(u, v, scale);
  return {kind, x, y, view::PanelButton::Left};
}

// Carries one event of the hand pointer over to the panel, its fractions turned into panel
// positions. Exited has no position to carry.
void send(view::SettingsUi& panel, const PanelEvent& event) {
  using K = PanelPointerEvent::Kind;
  const float scale = panel.properties().scale_factor;
  switch (event.kind) {
    case PanelEvent::Kind::Moved:
      panel.pointer(pointer_event(K::Moved, event.u, event.v, scale));
      break;
    case PanelEvent::Kind::Pressed:
      panel.pointer(pointer_event(K::Pressed, event.u, event.v, scale));
      break;
    case PanelEvent::Kind::Released:
      panel.pointer(pointer_event(K::Released, event.u, event.v, scale));
      break;
    case PanelEvent::Kind::Exited:
      panel.pointer({K::Exited});
      break;
  }
}

}  // namespace

// The script is laid over the real controllers: it can add a press but cannot lift one that is
// held.
Gamepad gamepad(const qel_xr::input::InputState& input, std::uint16_t scripted,
                std::array<float, 2> stick) {
  const auto& left = input.controllers[0];
  const auto& right = input.controllers[1];
  Gamepad pad;
  auto& b = pad.buttons;
  b[0] = right.primary;
  b[1] = right.secondary;
  b[2] = left.primary;
  b[3] = left.secondary;
  // A trigger counts as a button only above half way; exactly 0.5 is still up.
  b[4] = left.trigger > 0.5f;
  b[kR1] = right.trigger > 0.5f;
  b[6] = left.squeezed;
  b[7] = right.squeezed;
  b[kBack] = right.thumbstick_click;
  b[kStart] = left.thumbstick_click;
  // Bit k of the script stands for button k, so 5 (binary 101) adds buttons 0 and 2.
  for (std::size_t k = 0; k < b.size(); ++k) b[k] = b[k] || (scripted >> k & 1);
  // A stick value that is not a number rests; the held input's rule keeps it out of the game.
  const float rx = clamped(right.thumbstick[0] + stick[0]);
  // The scripted stick is added before clamping, so 0.8 and 0.5 give 1, not 1.3. The vertical axes
  // are negated below: a push up, positive on the controller, becomes negative.
  const float ry = clamped(right.thumbstick[1] + stick[1]);
  pad.axes = {left.thumbstick[0], -left.thumbstick[1], rx, -ry};
  return pad;
}

// Takes fractions from the panel's left and top edges. At scale 2, (0.5, 0.25) becomes (220, 140).
// The scale must not be zero.
std::array<float, 2> panel_position(float u, float v, float scale_factor) {
  return {u * kPanelWidth / scale_factor, v * kPanelHeight / scale_factor};
}

void PanelPointer::hand_step(view::SettingsUi& panel,
                             const std::optional<qel_assist::headset::QuadHit>& hit,
                             const std::optional<qel_assist::headset::PanelStart>& start,
                             const assisted::PinchLatch& pinching) {
  const auto events = hand.update(hit, start, [&](qel_assist::gesture::Hand h) {
    return pinching[static_cast<std::size_t>(h)];
  });
  for (const PanelEvent& event : events) send(panel, event);
}

// Meets the aim's ray with the quad's plane. The fractions are not limited to the quad, so the
// caller must check for 0 to 1; nullopt means there is no usable meeting point.
std::optional<std::array<float, 2>> PanelPointer::on_panel(const qel_xr::math::Pose& aim,
                                                           const Quad& quad) {
  const auto& o = aim.orientation;
  const qel_assist::Quat turn{o[0], o[1], o[2], o[3]};
  const qel_assist::Vec3 origin = vec(aim.position);
  const qel_assist::Vec3 direction = turn.rotate({0, 0, -1});
  const qel_assist::Vec3 normal = quad.rotation.rotate({0, 0, 1});
  const float along = qel_assist::dot(direction, normal);
  // A ray nearly parallel to the plane would divide by almost zero. The negated test also turns
  // away a value that is not a number.
  if (!(std::abs(along) >= 1e-6f)) return std::nullopt;
  const float t = qel_assist::dot(quad.centre - origin, normal) / along;
  // A negative distance puts the plane behind the controller.
  if (!(t >= 0)) return std::nullopt;
  const qel_assist::Vec3 offset = origin + direction * t - quad.centre;
  // The offset runs from the quad's centre, hence the added half: on a quad 2 wide, 0.5 to the
  // right gives u = 0.75. v is subtracted instead, because it grows downwards.
  const float u = qel_assist::dot(offset, quad.rotation.rotate({1, 0, 0})) / quad.width + 0.5f;
  const float v = 0.5f - qel_assist::dot(offset, quad.rotation.rotate({0, 1, 0})) / quad.height;
  if (!std::isfinite(u) || !std::isfinite(v)) return std::nullopt;
  return std::array<float, 2>{u, v};
}

// Hands the panel over from the pinching hand to the controller's ray, then sends the ray's moves,
// trigger changes and exit.
void PanelPointer::update(view::SettingsUi& panel, const std::optional<qel_xr::math::Pose>& aim,
                          bool trigger, const Quad& quad) {
  using K = PanelPointerEvent::Kind;
  // A press the hand still holds is ended where it was made, before release, so the panel is not
  // left with a button down.
  if (hand.press) send(panel, {PanelEvent::Kind::Released, hand.press->u, hand.press->v});
  release();
  const auto at = aim ? on_panel(*aim, quad) : std::nullopt;
  const bool inside = at && (*at)[0] >= 0 && (*at)[0] < 1 && (*at)[1] >= 0 && (*at)[1] < 1;
  // Stored even when the ray misses the panel. A press or release is sent only when the trigger
  // differs from the stored value.
  const bool was_trigger = std::exchange(pad_trigger, trigger);
  if (inside) {
    const float scale = panel.properties().scale_factor;
    pad_hit = true;
    panel.pointer(pointer_event(K::Moved, (*at)[0], (*at)[1], scale));
    if (trigger != was_trigger) {
      panel.set_pointer_touch(true);
      panel.pointer(pointer_event(trigger ? K::Pressed : K::Released, (*at)[0], (*at)[1], scale));
    }
  } else if (std::exchange(pad_hit, false)) {
    // The exchange clears the hit, so leaving the panel sends one exit and further misses send
    // nothing.
    panel.pointer({K::Exited});
  }
}

std::vector<operations::AppRequest> focus(Controls& controls, bool focused, view::SettingsUi& panel,
                                          PanelPointer& pointer) {
  // Only a change of focus goes further; calling this every frame with the same state yields no
  // requests.
  if (focused == controls.app.focused()) return {};
  auto requests = controls.app.set_focused(focused);
  if (!focused) {
    panel.cancel_pointer();
    pointer.release();
  }
  return requests;
}

bool panel_flip(Controls& controls, const Gamepad& pad, bool menu_down) {
  // Runs on every call, even when the menu button already decides the flip, because game_input
  // later reads the buttons back from the same object. Chord and menu in one frame still make a
  // single flip.
  const bool chord = controls.app.pad(pad.buttons);
  const bool pressed = menu_down && !controls.menu_was_down;
  controls.menu_was_down = menu_down;
  return chord || pressed;
}

// Rewinding lifts only the pause made for the panel; a scripted pause or the headset's own still
// holds.
bool held_paused(bool scripted, const qel_assist::headset::Headset& headset, bool rewinding) {
  return scripted || headset.paused || (headset.pause_for_panel && !rewinding);
}

Looked look(Controls& controls, view::GameView& view, const Gamepad& pad, bool panel_shown,
            bool toggle_requested, std::uint32_t field_controls, bool ostravel,
            const qel_core::context::Context& context, double now_ms) {
  Looked out;
  // While the panel shows, half-made button holds are dropped and the dialogue is shown again, so
  // nothing carries over when it closes.
  if (panel_shown) {
    controls.toggle.clear();
    controls.hiding.clear();
    view.set_dialogue_hidden(false);
    return out;
  }
  // The update comes before the renderer test, so the toggle follows the buttons under every
  // renderer. A requested toggle is considered only if this one did not switch the view.
  if (controls.toggle.update(false, pad.buttons, field_controls) && ostravel) {
    view.set_first_person(!view.first_person());
  } else if (toggle_requested) {
    out.toggled = first_person(view, qel_settings::look::Command{}, field_controls, ostravel);
  }
  if (view.first_person() && qel_settings::look::turns(field_controls)) {
    const float turn = controls.snap.update(pad.axes[2]);
    if (turn != 0) view.look_around(turn, 0);
  }
  out.dialogue_hidden = controls.hiding.update(false, pad.buttons, context, now_ms);
  view.set_dialogue_hidden(out.dialogue_hidden);
  return out;
}

void game_input(qel_settings::player::PlayerInput& player, const Controls& controls,
                const Gamepad& pad, const qel_settings::Settings& settings, bool focused,
                bool panel_shown) {
  // Clearing drops input held from earlier frames, which would otherwise go on acting in the game.
  if (!focused || panel_shown) {
    player.clear();
    return;
  }
  const auto buttons =
      controls.app.gamepad_for_game(settings.app_bindings, settings.invert_trigger_chords);
  player.gamepad(buttons, pad.axes);
}

std::optional<std::uint16_t> zoom(qel_settings::player::PlayerInput& player,
                                  qel_settings::SettingsService& settings, bool allowed,
                                  double now_ms) {
  // Asked even when zooming is not allowed, so the player input learns of that too.
  const std::int32_t steps = player.zoom_steps(allowed, now_ms);
  if (steps == 0) return std::nullopt;
  const auto& now = settings.settings().graphics;
  const auto moved = now.zoomed(steps);
  // Steps that leave the value where it was are not written to the settings.
  if (moved.zoom_out == now.zoom_out) return std::nullopt;
  if (!settings.apply({qel_settings::SettingChange::Graphics{moved}})) return std::nullopt;
  return moved.zoom_out;
}

// Asks once per wanted disc. With 2 wanted and nothing asked, the panel opens; next frame 2 equals
// 2, so a panel the player has closed stays closed.
void disc_prompt(std::optional<std::uint8_t> wanted, std::optional<std::uint8_t>& asked,
                 view::SettingsUi& panel, bool& panel_shown) {
  if (wanted && wanted != asked) {
    panel.ask_for_disc(*wanted);
    panel_shown = true;
  }
  // Storing an empty wish as well lets the same disc be asked for again later.
  asked = wanted;
}

// The callbacks hold shared pointers by value, so the cells live as long as either the panel or
// the caller needs them.
PanelCells wire_panel(view::SettingsUi& panel, bool show_settings) {
  PanelCells cells{std::make_shared<bool>(show_settings), std::make_shared<bool>(false),
                   std::make_shared<std::deque<operations::AppRequest>>()};
  panel.on_close([shown = cells.panel_shown] { *shown = false; });
  panel.on_quit([quit = cells.quit_requested] { *quit = true; });
  panel.on_app_request(cells.app_requests);
  return cells;
}

}  // namespace qel_headset
