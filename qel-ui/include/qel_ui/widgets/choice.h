#pragma once

// The panel's drop-down field: a rounded box showing the chosen option's text with a chevron
// at its right end. A click, Return, Space or the expand action opens its list 4 below it
// (one 32-high row per option, at most six in view); the arrow keys step the option while the
// field itself has the focus. The list keeps `PadFocus.list_open` equal to its own focus, so
// that the panel sends the gamepad's directions to it as keys.
//
// `make_choice` gives a `Choice`: a field with the current option's text and a chevron;
// `pick` clamps into the options and always reports; `open` shows a fresh list 4 below the field
// (`src/widgets/choice_list.cc`, 32-high rows, at most six in view, scrolled to keep the current
// one in view until the user scrolls), which holds its Choice weakly and keeps the Choice's
// `expanded` and `PadFocus.list_open` equal to its own focus.

#include <cstdint>
#include <string>
#include <vector>

#include "qel_toolkit/controls.h"
#include "qel_toolkit/element.h"
#include "qel_toolkit/model.h"
#include "qel_toolkit/window.h"

namespace qel_ui::widgets {

inline constexpr float kChoiceMinWidth = 130, kChoiceMinHeight = 32;
inline constexpr float kChoicePaddingLeft = 11, kChoicePaddingRight = 10, kChoiceSpacing = 8;
inline constexpr float kChevronSize = 12;
inline constexpr float kChoiceRadius = 5, kChoiceLabelSize = 13;
inline constexpr const char* kChevronPath = "M6 9 L12 15 L18 9";
inline constexpr std::uint32_t kChoiceFill = 0x33000000, kChoiceHovered = 0x0FFFFFFF;
inline constexpr std::uint32_t kChoicePressed = 0x1AFFFFFF, kChoiceBorder = 0x17FFFFFF;
inline constexpr std::uint32_t kChoiceLabel = 0xEBFFFFFF, kChevronColor = 0xA8FFFFFF;

// The list.
inline constexpr float kChoiceListGap = 4;
inline constexpr float kChoiceRowHeight = 32, kChoiceListPadding = 4;
inline constexpr int kChoiceRowsShown = 6;
inline constexpr float kChoiceListRadius = 5, kChoiceRowRadius = 3, kChoiceRowLabelInset = 8;
inline constexpr std::uint32_t kChoiceListBackground = 0xFF202329, kChoiceListBorder = 0x17FFFFFF;
inline constexpr std::uint32_t kChoiceRowPressed = 0x1AFFFFFF, kChoiceRowHovered = 0x0FFFFFFF;
inline constexpr std::uint32_t kChoiceRowCurrent = 0x17FFFFFF;

// The list's height for n options: min(n, 6) rows and its padding.
float choice_list_height(int options);

// Shown in `window`, whose `PadFocus` its list keeps. `current_index` is not clamped on
// input (outside the options the label is empty); `pick` clamps into the options (0 when
// there are none) and always reports through `changed`. `expanded` is the Choice's and its
// list's (true while the list is shown and holds the focus); its users only read it.
struct Choice {
  qel_toolkit::ElementPtr root;  // the focus area, id "root"
  qel_toolkit::Property<qel_toolkit::ModelPtr<std::string>> options;
  qel_toolkit::Property<int> current_index{0};
  qel_toolkit::Property<bool> expanded{false};
  qel_toolkit::Callback<> changed;
  // Call these; they are the widget's own.
  qel_toolkit::Callback<> open;
  qel_toolkit::Callback<int> pick;
  qel_toolkit::Callback<> close;
  // The parts, for tests: the box, its label, the chevron icon and the "touch" area.
  qel_toolkit::ElementPtr box, label, chevron, touch;
};
Choice make_choice(qel_toolkit::Window& window, std::vector<std::string> options = {});

}  // namespace qel_ui::widgets
