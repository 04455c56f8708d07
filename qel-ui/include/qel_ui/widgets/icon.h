#pragma once

// The panel's line icon and the hairline between the rows of a card. Neither takes input or
// the focus, and neither reads a panel global or the palette.
//
// `make_icon` gives an `Icon`: SVG path data on a 24-unit grid, fitted into its box (18 x
// 18 unless set) inset by half the 1.7-pixel round stroke, in #A8FFFFFF unless `color` is bound;
// `filled` fills it with no stroke and no inset. `make_divider`: a 1-pixel #10FFFFFF rectangle as
// wide as its parent makes it.

#include <cstdint>
#include <string>

#include "qel_toolkit/element.h"

namespace qel_ui::widgets {

inline constexpr float kIconSize = 18;
inline constexpr float kIconStroke = 1.7f;
inline constexpr std::uint32_t kIconColor = 0xA8FFFFFF;
inline constexpr std::uint32_t kDividerColor = 0x10FFFFFF;

// SVG path data on a 24 x 24 grid, drawn into the icon's box (18 x 18 unless its user sets
// another square size): outlined with a 1.7-pixel round stroke that stays inside the box, or
// filled with no stroke.
struct Icon {
  qel_toolkit::ElementPtr root;  // the path element, id "root"
  qel_toolkit::Property<std::string> path;
  qel_toolkit::Property<qel_toolkit::Brush> color{
      qel_toolkit::Brush{qel_toolkit::Color::argb(kIconColor)}};
  qel_toolkit::Property<bool> filled{false};
};
Icon make_icon(std::string path = {});
// The same path on the 24-unit grid with round caps and joins, and nothing bound: its user sets
// its size, stroke and colour (elements made by the hundred, such as a binding row's marks).
qel_toolkit::ElementPtr make_line_icon(std::string path);

// A rectangle 1 pixel high in #10FFFFFF spanning the width its parent gives it.
qel_toolkit::ElementPtr make_divider();

}  // namespace qel_ui::widgets
