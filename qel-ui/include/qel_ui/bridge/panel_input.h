#pragma once

// The panel's input as its host hands it over, apart from the GPU: window events delivered
// with the pad-focus mark, the binding capture's keyboard and pad sides, the pad's navigation
// of the panel by synthetic keys, and the release of everything held when the host takes the
// input away. The bridge drives one over its window; the suites drive one on the harness.
//
// `PanelInput`, the panel's input without the GPU: `dispatch` (a key press shows
// the pad-focus marks, a pointer press hides them), the key capture, `gamepad`/`poll` (the
// capture's pad side, else navigation by synthetic keys: directions from the d-pad or the left
// stick past half way, at once, 400 ms later, then every 80 ms on the host's time; South Return,
// held until South is let go; East back or close; L1 and R1 the sections; nothing while Back is
// held), `select_section`, `cancel_dialog` and `cancel_pointer` (the pad, a Return for South, the
// hold to rewind and the pointer's press let go).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "qel_toolkit/input.h"
#include "qel_toolkit/window.h"
#include "qel_ui/bridge/input_capture.h"
#include "qel_ui/bridge/settings_cell.h"
#include "qel_ui/panel/settings_panel.h"

namespace qel_ui::bridge {

enum class PadDirection : std::uint8_t { Up, Down, Left, Right };

// A newly pressed direction acts at once, again after the delay, then at every interval while
// its group stays held, on the host's time (nanoseconds).
inline constexpr std::int64_t kPadRepeatDelay = 400'000'000, kPadRepeatInterval = 80'000'000;

// The pad's navigation state; empty at the start and after cancel_pointer.
struct Pad {
  std::optional<std::uint32_t> previous;  // the last poll's input mask, none before the first
  PadDirection repeat_direction = PadDirection::Up;
  std::optional<std::int64_t> repeat_at;  // when the held direction acts again; none: never
  bool return_held = false;               // a Return press sent for South awaits its release
  bool focused = false;                   // the pad has put the focus into the panel
};

class PanelInput {
 public:
  // `now_ms` reads the toolkit's time for the window's timers. The window and the panel
  // outlive this.
  PanelInput(qel_toolkit::Window& window, panel::SettingsPanel& panel, SettingsCell settings,
             std::function<std::int64_t()> now_ms);

  // Delivers an event to the window, then runs its due timers: a key press or repeat shows the
  // pad-focus mark, a pointer press hides it. True when something took the event.
  bool dispatch(const qel_toolkit::KeyEvent& event);
  bool dispatch(const qel_toolkit::PointerEvent& event);
  // A host key event for the binding capture: true when the capture took it.
  bool listen_key(std::string_view code, bool down);

  // One pad poll: the sixteen buttons and four stick axes (missing ones count as released or
  // centred), at the host's time in seconds.
  void gamepad(std::span<const bool> buttons, std::span<const float> axes, double now);
  // The same with the poll's input mask, at the host's time in nanoseconds.
  void poll(std::uint32_t mask, std::int64_t now);

  // Synthetic keys: a press (true when the panel took it), its release, and both.
  bool key_down(qel_toolkit::Key key);
  void key_up(qel_toolkit::Key key);
  bool key(qel_toolkit::Key key);
  // Shows a section with no list open and no number field marked focused.
  void select_section(int index);
  // Closes the quit confirmation and a binding capture: true when one was open.
  bool cancel_dialog();
  // Lets go of everything held: the pad's state and capture, a Return sent for South, the
  // hold-to-rewind button and the pointer's press.
  void cancel_pointer();

  // The hold-to-rewind button's last reported state, shared with the request handlers.
  const std::shared_ptr<bool>& rewind_held() const { return rewind_held_; }
  const Pad& pad() const { return pad_; }

 private:
  void navigate(Pad& pad, std::uint32_t mask, std::uint32_t pressed, std::int64_t now);
  bool feeds_capture(Pad& pad, std::uint32_t mask, std::uint32_t previous);
  void back();
  void switch_sections(Pad& pad, std::uint32_t pressed);
  void move(PadDirection direction);
  void focus_in(Pad& pad);

  qel_toolkit::Window& window_;
  panel::SettingsPanel& panel_;
  SettingsCell settings_;
  std::function<std::int64_t()> now_ms_;
  CaptureState capture_;
  Pad pad_;
  std::shared_ptr<bool> rewind_held_ = std::make_shared<bool>(false);
};

}  // namespace qel_ui::bridge
