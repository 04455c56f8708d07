// The about badge: the layer's logo over its name, version and tag line.

#include "control_parts.h"

namespace qel_toolkit {
namespace {

constexpr const char* kTagLine = "Retained-mode UI for qel";
// A ring with a tail, on a 24-unit grid.
constexpr const char* kLogo = "M12 3 A9 9 0 1 0 12 21 A9 9 0 1 0 12 3 M15 15 L20 20";

}  // namespace

ElementPtr make_about_badge() {
  Palette& p = Palette::current();
  auto badge = make_vertical_box();
  badge->box().padding.set(Padding::all(8));
  badge->box().spacing.set(6);
  badge->box().alignment.set(Alignment::Start);
  auto logo = make_path(kLogo);
  logo->path().view_box.set({0, 0, 24, 24});
  logo->path().stroke_width.set(2.5f);
  logo->path().line_cap.set(LineCap::Round);
  logo->path().stroke.bind([accent = p.accent] { return Brush{accent.get()}; });
  logo->width.set(40);
  logo->height.set(40);
  logo->accessible().role.set(Role::Image);
  logo->accessible().label.set(kTagLine);
  std::string words = std::string("qel toolkit ") + kToolkitVersion + "\n" + kTagLine;
  auto text = make_text(words);
  text->text().font_size.set(11);
  text->text().color.bind([muted = p.muted] { return muted.get(); });
  text->accessible().role.set(Role::Text);
  text->accessible().label.set(words);
  badge->add(logo);
  badge->add(text);
  badge->max_height.set(120);
  return badge;
}

}  // namespace qel_toolkit
