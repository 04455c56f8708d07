#pragma once

// The settings panel's root: the one interface between the host and every part of the panel
// (its properties, callbacks and functions, generated from panel_interface.h), the root's own
// state, the frame, header and body it lays out, the section model, and the binding capture
// with its countdown.
//
// The host makes the window and hands it over: create builds the panel into it, and the host
// drives it as any toolkit window (advance/update, dispatch, frames). One panel per window.
// Change reactions (the capture timer's control and the section change) run when the window
// advances, after the change, never inside a setter.
//
// `SettingsPanel::create(window, slots)` builds the panel into a window the
// host made and drives (one panel per window; the window outlives it), hidden until `show`;
// `invoke_focus_section`, `invoke_stop_listening`, `pad_focus()`, `pointing()`; for the panel's own
// parts `listen`, `root_state()` (section list, title, text-focus flags, the capture's
// `listen_left`, the effect and limit labels) and `elements()`. `PanelSlots` holds the factories of
// the conditional children: the 38 cards (in `Card` order), the header buttons, the two navigations
// with their rule and divider, the error bar and the quit dialog; a slot without one stays empty.
// Reactions to the section and to the capture's timer run when the window advances. The capture
// counts down on the toolkit's timer with missed ticks caught up, so it ends five seconds after it
// began however the host stalls. A focus move into the section other than by a click scrolls the
// section the least that shows the control whole with `kFocusFrameReach` above and below it.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "qel_toolkit/animation.h"
#include "qel_toolkit/controls.h"
#include "qel_toolkit/element.h"
#include "qel_toolkit/input.h"
#include "qel_toolkit/property.h"
#include "qel_toolkit/window.h"
#include "qel_ui/panel/panel_interface.h"
#include "qel_ui/panel/sections.h"
#include "qel_ui/panel_globals.h"

namespace qel_ui::panel {

// The panel's size limits, which the host sizes its window by; no maximum, no stretch.
inline constexpr float kPanelMinWidth = 280, kPanelPreferredWidth = 640;
inline constexpr float kPanelMinHeight = 280, kPanelPreferredHeight = 560;
inline constexpr const char* kPanelTitle = "Settings";
// At least this logical width selects the wide arrangement (the host's rule).
inline constexpr float kWideLayoutMinWidth = 560;

// How far the widest focus frame of a section's controls reaches above or below its control
// (the ring slider's ring, 3 out with its 1.5-pixel stroke), and a little air.
inline constexpr float kFocusFrameReach = 6;

// Binding capture.
inline constexpr int kListenNone = 0, kListenShortcuts = 1, kListenGameControls = 2;
inline constexpr int kListenSeconds = 5;
inline constexpr std::int64_t kListenTickMs = 1000;

class SettingsPanel;

// What fills a conditional slot of the root, made afresh each time the slot's condition turns
// true; it is given the panel, whose properties it reads and writes. Null makes nothing.
using SlotFactory = std::function<qel_toolkit::ElementPtr(SettingsPanel&)>;

// The factories of the root's slots. The navigation slots hold what their factories make in
// holders of the slot's size (164 wide, the 1-wide rule, 72 high, the 1-high divider); a card
// sits at the cards column's x and width whatever its own width limits say.
struct PanelSlots {
  std::array<SlotFactory, kCardCount> cards;  // in Card order
  SlotFactory reset_button, quit_button;      // header, after the title
  SlotFactory wide_navigation, navigation_rule;
  SlotFactory narrow_navigation, strip_divider;
  SlotFactory error_bar;    // bottom of the main column
  SlotFactory quit_dialog;  // over everything in the frame
};

// The root's private state: for the panel's own elements (cards, navigation), never the host.
struct RootState {
  qel_toolkit::Property<Model<Section>> sections;
  qel_toolkit::Property<Text> section_title;  // bound
  // Text-entry focus: the account card's fields and the Rewind card's number fields.
  qel_toolkit::Property<bool> ra_password_focused{false}, ra_user_focused{false};
  qel_toolkit::Property<bool> rewind_history_focused{false}, rewind_interval_focused{false};
  qel_toolkit::Property<Text> ra_user_entry;
  qel_toolkit::Property<int> listen_left{0};  // whole seconds left in the running capture
  qel_toolkit::Property<Model<Text>> effect_names, fidelity_names;  // bound once
};

// The root's elements, for the panel's own parts and tests.
struct RootElements {
  qel_toolkit::ElementPtr frame, main_column;
  qel_toolkit::ElementPtr header, badge, badge_icon, title_column, title, close_column;
  qel_toolkit::ElementPtr close_button, close_touch, close_icon, close_focus;
  qel_toolkit::ElementPtr header_divider, body, content_column, section_start;
  qel_toolkit::ScrollView section_scroll;
  qel_toolkit::ElementPtr cards_viewport_content, cards_column;
  // The conditional children's places, in element order; each holds its conditional slot.
  qel_toolkit::ElementPtr reset_slot, quit_slot;
  qel_toolkit::ElementPtr wide_navigation_slot, navigation_rule_slot;
  qel_toolkit::ElementPtr narrow_navigation_slot, strip_divider_slot;
  std::array<qel_toolkit::ElementPtr, kCardCount> card_slots;
  qel_toolkit::ElementPtr error_bar_slot, quit_dialog_slot;
};

namespace detail {
template <class F>
struct CallbackFor;
template <class... A>
struct CallbackFor<void(A...)> {
  using type = qel_toolkit::Callback<A...>;
};
// A model set to null reads as an empty one, so no card meets a missing list.
template <class T>
T normalised(T value) {
  return value;
}
template <class T>
Model<T> normalised(Model<T> value) {
  return value ? value : empty_model<T>();
}
}  // namespace detail

class SettingsPanel : public std::enable_shared_from_this<SettingsPanel> {
  struct Token {};

 public:
  // Builds a panel into the host's window, which must outlive it; the tree stays hidden until
  // show. The strong handle is the host's; handlers it installs should hold as_weak().
  static std::shared_ptr<SettingsPanel> create(qel_toolkit::Window& window, PanelSlots slots = {});
  SettingsPanel(Token, qel_toolkit::Window& window, PanelSlots slots);
  // Takes the panel's tree out of the window.
  ~SettingsPanel();
  SettingsPanel(const SettingsPanel&) = delete;
  SettingsPanel& operator=(const SettingsPanel&) = delete;

  void show();
  std::weak_ptr<SettingsPanel> as_weak() { return weak_from_this(); }

#define QEL_PANEL_PROPERTY_ACCESSORS(type, name, initial)                            \
  void set_##name(type value) { name##_.set(detail::normalised(std::move(value))); } \
  type get_##name() const { return name##_.get(); }                                  \
  [[nodiscard]] qel_toolkit::Property<type>& name() { return name##_; }
  QEL_PANEL_PROPERTIES(QEL_PANEL_PROPERTY_ACCESSORS)
#undef QEL_PANEL_PROPERTY_ACCESSORS

#define QEL_PANEL_CALLBACK_ACCESSORS(name, params, args)                                  \
  void on_##name(std::function<void params> handler) { name##_.set(std::move(handler)); } \
  void invoke_##name params { name##_ args; }                                             \
  [[nodiscard]] typename detail::CallbackFor<void params>::type& name() { return name##_; }
  QEL_PANEL_CALLBACKS(QEL_PANEL_CALLBACK_ACCESSORS)
#undef QEL_PANEL_CALLBACK_ACCESSORS

  // Gives the keyboard focus to the start of the shown section, so the next Tab reaches its
  // first control.
  void invoke_focus_section();
  // Ends a binding capture; binding_note stays.
  void invoke_stop_listening();

  // This panel's globals (its window's).
  PadFocus& pad_focus() { return qel_ui::pad_focus(window_); }
  Pointing& pointing() { return qel_ui::pointing(window_); }

  // For the panel's own elements.
  // Starts a capture on a binding row, or ends it when that row is the capturing one.
  void listen(int list, int row);
  RootState& root_state() { return state_; }
  const RootElements& elements() const { return elements_; }
  qel_toolkit::Window& window() { return window_; }

  static constexpr int kPropertyCount = 0
#define QEL_PANEL_COUNT(...) +1
      QEL_PANEL_PROPERTIES(QEL_PANEL_COUNT);
  static constexpr int kCallbackCount = 0 QEL_PANEL_CALLBACKS(QEL_PANEL_COUNT);
#undef QEL_PANEL_COUNT

 private:
  void bind_computed();
  void install_reactions();
  void control_timer();
  void tick();
  void section_changed();
  void keep_in_view(qel_toolkit::Element& scope, qel_toolkit::FocusReason reason);
  void end_capture();

#define QEL_PANEL_PROPERTY_MEMBER(type, name, initial) qel_toolkit::Property<type> name##_{initial};
  QEL_PANEL_PROPERTIES(QEL_PANEL_PROPERTY_MEMBER)
#undef QEL_PANEL_PROPERTY_MEMBER
#define QEL_PANEL_CALLBACK_MEMBER(name, params, args) \
  typename detail::CallbackFor<void params>::type name##_;
  QEL_PANEL_CALLBACKS(QEL_PANEL_CALLBACK_MEMBER)
#undef QEL_PANEL_CALLBACK_MEMBER

  qel_toolkit::Window& window_;
  PanelSlots slots_;
  RootState state_;
  RootElements elements_;
  // The capture timer: a one-second interval, running while a capture counts down.
  struct CaptureTimer {
    qel_toolkit::Property<std::int64_t> interval{kListenTickMs};
    qel_toolkit::Property<bool> running{false};  // bound
    qel_toolkit::Timer timer;
  } capture_;
  std::vector<qel_toolkit::Reaction> reactions_;
};

}  // namespace qel_ui::panel
