// The panel's input without the GPU: window events with the pad-focus mark, the capture's sides,
// the pad's navigation by synthetic keys with its repeat, and the release of what is held.
#include "qel_ui/bridge/panel_input.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "qel_ui/bridge/binding_lists.h"
#include "qel_ui/bridge/host_requests.h"

namespace qel_ui::bridge {

namespace {

using qel_toolkit::Key;
using qel_toolkit::KeyEvent;
using qel_toolkit::KeyEventKind;

constexpr std::uint32_t input(std::size_t number, std::string_view name) {
  return kPadInputNames[number] == name ? 1u << number : 0;
}
constexpr std::uint32_t kSouth = input(0, "South"), kEast = input(1, "East");
constexpr std::uint32_t kL1 = input(4, "L1"), kR1 = input(5, "R1"), kBack = input(8, "Back");
static_assert(kSouth && kEast && kL1 && kR1 && kBack);

// Each direction's d-pad button and left-stick direction, in the order a poll looks at them.
constexpr std::array<std::uint32_t, 4> kDirectionGroups = {
    input(12, "Up") | input(16, "LStickUp"), input(13, "Down") | input(17, "LStickDown"),
    input(14, "Left") | input(18, "LStickLeft"), input(15, "Right") | input(19, "LStickRight")};
static_assert(kDirectionGroups[0] == 0x11000 && kDirectionGroups[1] == 0x22000 &&
              kDirectionGroups[2] == 0x44000 && kDirectionGroups[3] == 0x88000);

std::uint32_t group(PadDirection direction) {
  return kDirectionGroups[static_cast<std::size_t>(direction)];
}

// What a direction sends, and what follows when the panel does not take it.
struct DirectionKeys {
  Key key = Key::None;
  Key fallback = Key::None;
};

DirectionKeys direction_keys(PadDirection direction, bool list_open, bool number_focused) {
  switch (direction) {
    case PadDirection::Up:
      return {list_open ? Key::Up : Key::Backtab};
    case PadDirection::Down:
      return {list_open ? Key::Down : Key::Tab};
    case PadDirection::Left:
      if (list_open) return {};
      return number_focused ? DirectionKeys{Key::Down} : DirectionKeys{Key::Left, Key::Backtab};
    case PadDirection::Right:
      if (list_open) return {};
      return number_focused ? DirectionKeys{Key::Up} : DirectionKeys{Key::Right, Key::Tab};
  }
  return {};
}

// The direction that acts in this poll, if any: a newly pressed one (the first in order), or
// the repeated one when its time has come.
std::optional<PadDirection> fired(Pad& pad, std::uint32_t mask, std::uint32_t pressed,
                                  std::int64_t now) {
  for (std::size_t d = 0; d < kDirectionGroups.size(); ++d) {
    if ((pressed & kDirectionGroups[d]) == 0) continue;
    pad.repeat_direction = static_cast<PadDirection>(d);
    pad.repeat_at = now + kPadRepeatDelay;
    return pad.repeat_direction;
  }
  if (!pad.repeat_at) return std::nullopt;
  if ((mask & group(pad.repeat_direction)) == 0) {
    pad.repeat_at.reset();
    return std::nullopt;
  }
  if (now < *pad.repeat_at) return std::nullopt;
  pad.repeat_at = now + kPadRepeatInterval;
  return pad.repeat_direction;
}

// The host's seconds as nanoseconds, kept far enough from the ends that a repeat time fits.
std::int64_t nanoseconds(double seconds) {
  constexpr double kMost = 4.0e18;
  if (!std::isfinite(seconds)) return 0;
  return std::llround(std::clamp(seconds * 1e9, -kMost, kMost));
}

}  // namespace

PanelInput::PanelInput(qel_toolkit::Window& window, panel::SettingsPanel& panel,
                       SettingsCell settings, std::function<std::int64_t()> now_ms)
    : window_(window), panel_(panel), settings_(std::move(settings)), now_ms_(std::move(now_ms)) {}

bool PanelInput::dispatch(const KeyEvent& event) {
  if (event.is_press()) panel_.pad_focus().shown.set(true);
  const bool taken = window_.dispatch(event);
  window_.advance(now_ms_());
  return taken;
}

bool PanelInput::dispatch(const qel_toolkit::PointerEvent& event) {
  if (event.kind == qel_toolkit::PointerEventKind::Pressed) panel_.pad_focus().shown.set(false);
  const bool taken = window_.dispatch(event);
  window_.advance(now_ms_());
  return taken;
}

bool PanelInput::listen_key(std::string_view code, bool down) {
  return bridge::listen_key(capture_, panel_, settings_, code, down);
}

bool PanelInput::key_down(Key key) { return dispatch(KeyEvent::named(key, KeyEventKind::Pressed)); }

void PanelInput::key_up(Key key) { dispatch(KeyEvent::named(key, KeyEventKind::Released)); }

bool PanelInput::key(Key key) {
  const bool taken = key_down(key);
  key_up(key);
  return taken;
}

void PanelInput::select_section(int index) {
  PadFocus& focus = panel_.pad_focus();
  focus.number_focused.set(false);
  focus.list_open.set(false);
  panel_.set_selected_section(index);
  // The section's cards are made when the window advances: before the focus moves into them.
  window_.advance(now_ms_());
}

bool PanelInput::cancel_dialog() { return bridge::cancel_dialog(panel_); }

void PanelInput::gamepad(std::span<const bool> buttons, std::span<const float> axes, double now) {
  poll(pad_input_mask(buttons, axes), nanoseconds(now));
}

void PanelInput::poll(std::uint32_t mask, std::int64_t now) {
  // The state is out of its place for the whole poll: nothing the poll sets off resets it.
  Pad pad = std::exchange(pad_, Pad{});
  const std::optional<std::uint32_t> previous = std::exchange(pad.previous, mask);
  // The first poll after a reset only records what is held.
  if (previous && !feeds_capture(pad, mask, *previous)) navigate(pad, mask, mask & ~*previous, now);
  pad_ = pad;
}

bool PanelInput::feeds_capture(Pad& pad, std::uint32_t mask, std::uint32_t previous) {
  const int list = panel_.get_listen_list(), row = panel_.get_listen_row();
  if (!capture_.pad && list == panel::kListenNone) return false;
  const bool fresh = list != panel::kListenNone &&
                     (!capture_.pad || capture_.pad->list != list || capture_.pad->row != row);
  // The South press that started the capture gets its release before the capture begins.
  if (fresh && pad.return_held) {
    key_up(Key::Return);
    pad.return_held = false;
  }
  return pad_capture_step(capture_, panel_, settings_, mask, previous).captured;
}

void PanelInput::navigate(Pad& pad, std::uint32_t mask, std::uint32_t pressed, std::int64_t now) {
  if (pad.return_held && (mask & kSouth) == 0) {
    key_up(Key::Return);
    pad.return_held = false;
  }
  if (mask & kBack) {
    pad.repeat_at.reset();
    return;
  }
  const std::optional<PadDirection> direction = fired(pad, mask, pressed, now);
  if (pressed & kEast) back();
  if (!panel_.pad_focus().list_open.peek()) switch_sections(pad, pressed);
  if (!pad.focused) {
    // The first action only puts the focus into the panel.
    if (direction || (pressed & kSouth)) focus_in(pad);
    return;
  }
  if (pressed & kSouth) {
    key_down(Key::Return);
    pad.return_held = true;
  }
  if (direction) move(*direction);
}

void PanelInput::back() {
  PadFocus& focus = panel_.pad_focus();
  if (focus.list_open.peek()) {
    key(Key::Escape);
    return;
  }
  if (cancel_dialog()) {
    panel_.invoke_focus_section();
    return;
  }
  focus.backed.set(false);
  key(Key::Escape);
  // Nothing in the panel took the Escape as a step back: the panel closes.
  if (!focus.backed.peek()) panel_.invoke_close_requested();
}

void PanelInput::switch_sections(Pad& pad, std::uint32_t pressed) {
  const std::int64_t count = panel_.get_section_count();
  if (count <= 0) return;
  for (const auto& [button, step] : {std::pair{kL1, -1}, std::pair{kR1, 1}}) {
    if ((pressed & button) == 0) continue;
    const std::int64_t next = panel_.get_selected_section() + std::int64_t{step};
    select_section(static_cast<int>(((next % count) + count) % count));
    focus_in(pad);
  }
}

void PanelInput::move(PadDirection direction) {
  const PadFocus& focus = panel_.pad_focus();
  const DirectionKeys keys =
      direction_keys(direction, focus.list_open.peek(), focus.number_focused.peek());
  if (keys.key == Key::None) return;
  if (!key(keys.key) && keys.fallback != Key::None) key(keys.fallback);
}

void PanelInput::focus_in(Pad& pad) {
  panel_.invoke_focus_section();
  key(Key::Tab);
  pad.focused = true;
}

void PanelInput::cancel_pointer() {
  const Pad pad = std::exchange(pad_, Pad{});
  capture_.pad.reset();
  if (pad.return_held) key_up(Key::Return);
  capture_.pad_held = false;
  if (*rewind_held_) panel_.invoke_rewind_held(false);
  dispatch(qel_toolkit::PointerEvent{qel_toolkit::PointerEventKind::Released,
                                     {-1, -1},
                                     qel_toolkit::PointerButton::Left,
                                     false,
                                     {}});
}

}  // namespace qel_ui::bridge
