// The settings panel's root: the interface between the host and every part of the panel, the
// root's own state, the section model and the binding capture with its countdown.
#include "qel_ui/panel/settings_panel.h"

#include <algorithm>

#include "root_layout.h"

namespace qel_ui::panel {

using namespace qel_toolkit;

namespace {

template <class T>
Model<T> list_of(std::vector<T> rows) {
  return std::make_shared<ListModel<T>>(std::move(rows));
}

template <std::size_t N>
Model<Text> labels(const std::array<const char*, N>& texts) {
  return list_of(std::vector<Text>(texts.begin(), texts.end()));
}

}  // namespace

// The window is the host's: its check for a platform and its window of the platform are the
// hand-over itself, so creation cannot fail here.
std::shared_ptr<SettingsPanel> SettingsPanel::create(Window& window, PanelSlots slots) {
  // Every property starts at its table value and every callback without a handler.
  auto panel = std::make_shared<SettingsPanel>(Token{}, window, std::move(slots));
  SettingsPanel& p = *panel;
  // The globals: this window's pad focus and pointing state, and the palette.
  qel_ui::pad_focus(p.window_);
  qel_ui::pointing(p.window_);
  Palette::current();
  // The tree, registered with the window, and every binding of the root.
  p.elements_ = build_root_layout(p);
  p.elements_.frame->visible.set(false);  // until show
  p.window_.root().add(p.elements_.frame);
  p.bind_computed();
  p.install_reactions();
  p.control_timer();  // with no capture the timer stays stopped
  p.window_.on_focus_moved([weak = p.weak_from_this()](Element& scope, FocusReason reason) {
    if (auto alive = weak.lock()) alive->keep_in_view(scope, reason);
  });
  create_conditional_children(p, p.elements_, p.slots_);
  return panel;
}

SettingsPanel::SettingsPanel(Token, Window& window, PanelSlots slots)
    : window_(window), slots_(std::move(slots)) {}

SettingsPanel::~SettingsPanel() {
  if (!elements_.frame) return;
  Element& root = window_.root();
  const auto& children = graph::untracked([&]() -> const auto& { return root.children(); });
  auto found = std::find(children.begin(), children.end(), elements_.frame);
  if (found != children.end()) root.remove(static_cast<std::size_t>(found - children.begin()));
}

void SettingsPanel::show() {
  elements_.frame->visible.set(true);
  window_.request_redraw();
}

void SettingsPanel::bind_computed() {
  state_.sections.set(list_of(std::vector<Section>(section_list().begin(), section_list().end())));
  auto sections = state_.sections;
  section_count_.bind([sections] {
    Model<Section> list = sections.get();
    return list ? static_cast<int>(list->size()) : 0;
  });
  state_.section_title.bind([sections, selected = selected_section_] {
    Model<Section> list = sections.get();
    int index = selected.get();
    if (!list || index < 0 || static_cast<std::size_t>(index) >= list->size()) return Text();
    return list->at(static_cast<std::size_t>(index)).title;
  });
  text_editor_focused_.bind(
      [a = state_.ra_password_focused, b = state_.ra_user_focused,
       c = state_.rewind_history_focused,
       d = state_.rewind_interval_focused] { return a.get() || b.get() || c.get() || d.get(); });
  // The lists are made on their first read and kept; a list the host sets replaces them.
  languages_.bind([] { return list_of<Text>({"English"}); });
  debug_party_.bind([] { return list_of<int>({0, 1, 2}); });
  debug_gears_.bind([] { return list_of<int>({0, 0, 0}); });
  state_.effect_names.bind([] { return labels(effect_labels()); });
  state_.fidelity_names.bind([] { return labels(fidelity_labels()); });
  capture_.running.bind([list = listen_list_, held = listen_held_] {
    return list.get() != kListenNone && !held.get();
  });
}

void SettingsPanel::install_reactions() {
  reactions_.push_back(Reaction::on_change<std::int64_t>(
      capture_.interval, [this](const std::int64_t&) { control_timer(); }));
  reactions_.push_back(
      Reaction::on_change<bool>(capture_.running, [this](const bool&) { control_timer(); }));
  reactions_.push_back(
      Reaction::on_change<int>(selected_section_, [this](const int&) { section_changed(); }));
}

void SettingsPanel::invoke_focus_section() { window_.set_focus(*elements_.section_start); }

void SettingsPanel::invoke_stop_listening() { end_capture(); }

void SettingsPanel::end_capture() {
  listen_list_.set(kListenNone);
  listen_row_.set(-1);
  listen_held_.set(false);
}

void SettingsPanel::listen(int list, int row) {
  if (list == listen_list_.peek() && row == listen_row_.peek()) {
    end_capture();  // the capturing row itself switches it off, note and count kept
    return;
  }
  listen_list_.set(list);
  listen_row_.set(row);
  listen_held_.set(false);
  state_.listen_left.set(kListenSeconds);
  binding_note_.set("");
}

// A timer that already counts at the interval keeps its phase: moving the capture to another
// row does not restart it.
void SettingsPanel::control_timer() {
  Timer& timer = capture_.timer;
  std::int64_t interval = capture_.interval.peek();
  if (!capture_.running.peek()) {
    timer.stop();
    return;
  }
  if (timer.running() && timer.interval_ms() == interval) return;
  // Ticks a stalled host missed are caught up, so the countdown keeps to the clock.
  timer.start(
      interval,
      [panel = weak_from_this()] {
        if (auto alive = panel.lock()) alive->tick();
      },
      MissedTicks::CaughtUp);
}

// A capture that runs out stores nothing and leaves the note as it is.
void SettingsPanel::tick() {
  // A tick due in the same advance as the change that stops the timer comes before the
  // timer control runs; it belongs to no countdown.
  if (!capture_.running.peek()) return;
  Property<int>& left = state_.listen_left;
  left.set(left.peek() - 1);
  if (left.peek() > 0) return;
  end_capture();
}

// A keyboard or pad move (not a click) to a control of the section scrolls the least that
// shows the control whole with its focus frame; a control taller than the view shows its top.
// The jump is the panel's other scrolls' way: the wheel and the reveals move at once.
void SettingsPanel::keep_in_view(Element& scope, FocusReason reason) {
  if (reason == FocusReason::Click || reason == FocusReason::Removed) return;
  Element* content = elements_.cards_viewport_content.get();
  Element* up = scope.parent();
  while (up != nullptr && up != content) up = up->parent();
  if (up == nullptr) return;
  const Rect shown = elements_.section_scroll.viewport->geometry();
  const Rect all = content->window_geometry();
  const Rect box = scope.window_geometry();
  const float top = box.y - all.y - kFocusFrameReach;
  const float bottom = box.y - all.y + box.height + kFocusFrameReach;
  Property<float>& offset = elements_.section_scroll.offset_y;
  float to = offset.peek();
  if (bottom > to + shown.height) to = bottom - shown.height;
  if (top < to) to = top;
  to = std::clamp(to, 0.0f, std::max(0.0f, all.height - shown.height));
  if (to != offset.peek()) offset.set(to);
}

void SettingsPanel::section_changed() {
  elements_.section_scroll.offset_y.set(0);
  for (Property<bool>* flag : {&state_.ra_password_focused, &state_.ra_user_focused,
                               &state_.rewind_history_focused, &state_.rewind_interval_focused}) {
    flag->set(false);
  }
  invoke_rewind_held(false);
  end_capture();
  binding_note_.set("");
}

}  // namespace qel_ui::panel
