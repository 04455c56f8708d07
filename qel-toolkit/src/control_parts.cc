// What the standard controls share: the focus frame, number texts, saturated conversion and key
// tests.
#include "control_parts.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace qel_toolkit {

ElementPtr make_focus_frame(Element& owner, Property<bool> shown, float outset, float radius) {
  auto frame = make_rectangle();
  Element* around = &owner;
  frame->x.set(-outset);
  frame->y.set(-outset);
  frame->width.bind([around, outset] { return around->geometry().width + 2 * outset; });
  frame->height.bind([around, outset] { return around->geometry().height + 2 * outset; });
  auto& style = frame->rectangle();
  style.border_width.set(2);
  style.border_radius.set(radius + outset);
  Palette& palette = Palette::current();
  style.border_color.bind([accent = palette.accent] { return accent.get(); });
  frame->visible.bind([shown] { return shown.get(); });
  return frame;
}

std::string decimal(double value) {
  if (value == 0) return "0";  // not "-0"
  char buffer[64];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (error != std::errc()) return "0";
  return std::string(buffer, end);
}

std::optional<double> read_number(std::string_view text) {
  if (text.empty()) return std::nullopt;
  double value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

int saturate_to_int(double value) {
  if (std::isnan(value)) return 0;
  if (value <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  if (value >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  return static_cast<int>(std::trunc(value));
}

bool is_space(const KeyEvent& event) { return event.key == Key::Space || event.text == " "; }
bool is_return(const KeyEvent& event) { return event.key == Key::Return || event.text == "\n"; }

ElementPtr make_control_root(const Property<bool>& enabled, Property<bool>& has_focus) {
  ElementPtr root = make_focus_scope();
  auto& scope = root->focus_scope();
  has_focus = scope.has_focus;
  scope.enabled.bind([enabled] { return enabled.get(); });
  root->opacity.bind([enabled] { return enabled.get() ? 1.0f : 0.45f; });
  return root;
}

}  // namespace qel_toolkit
