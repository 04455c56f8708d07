// The panel's line icon from SVG path data, and the hairline between a card's rows.
#include "qel_ui/widgets/icon.h"

namespace qel_ui::widgets {

using namespace qel_toolkit;

ElementPtr make_line_icon(std::string path) {
  ElementPtr icon = make_path(std::move(path));
  PathStyle& style = icon->path();
  style.view_box.set({0, 0, 24, 24});
  style.line_cap.set(LineCap::Round);
  style.line_join.set(LineJoin::Round);
  style.miter_limit.set(4);
  style.fill_rule.set(FillRule::NonZero);
  return icon;
}

Icon make_icon(std::string path) {
  Icon icon;
  icon.root = make_line_icon(std::move(path));
  Element& root = *icon.root;
  root.id = "root";
  root.width.set(kIconSize);
  root.height.set(kIconSize);
  PathStyle& style = root.path();
  icon.path = style.commands;
  auto color = icon.color;
  auto filled = icon.filled;
  style.fill.bind([=] { return filled.get() ? color.get() : Brush{Color{}}; });
  style.stroke.bind([=] { return filled.get() ? Brush{Color{}} : color.get(); });
  // A filled icon has no stroke, so it is not inset: it fills the whole box.
  style.stroke_width.bind([=] { return filled.get() ? 0.0f : kIconStroke; });
  return icon;
}

ElementPtr make_divider() {
  ElementPtr divider = make_rectangle();
  divider->id = "root";
  divider->rectangle().background.set(Color::argb(kDividerColor));
  divider->height.set(1);
  divider->min_width.set(0);
  divider->horizontal_stretch.set(1);
  return divider;
}

}  // namespace qel_ui::widgets
