#pragma once

// The panel's row for one on/off setting: a wrapping caption, the standard switch beside it,
// and the whole row as one click target under a soft hover and press highlight.
//
// `make_toggle_row` gives a `ToggleRow`: a wrapping 13-pixel caption, the standard
// switch (its `checked` is the row's), the whole row one click target ("row-touch") under a
// highlight 8 pixels wider on each side and 5 taller, fading over 140 ms to #0FFFFFFF on hover and
// #1AFFFFFF while pressed; Space or Return on the focused switch flips it. `toggled` reports each
// user change once, never one from outside. While `enabled` (the switch's own) is false neither the
// row nor the switch takes a click, key or accessible action, and the caption is #73FFFFFF.

#include <cstdint>
#include <string>

#include "qel_toolkit/controls.h"
#include "qel_toolkit/element.h"

namespace qel_ui::widgets {

inline constexpr float kToggleRowSpacing = 16;
inline constexpr float kToggleRowCaptionSize = 13;
inline constexpr std::uint32_t kToggleRowCaptionColor = 0xEBFFFFFF;
inline constexpr std::uint32_t kToggleRowCaptionDisabledColor = 0x73FFFFFF;
// The highlight reaches this far beyond the row on the left and right, and above and below.
inline constexpr float kHighlightOverhangX = 8, kHighlightOverhangY = 5;
inline constexpr float kHighlightRadius = 8;
inline constexpr std::uint32_t kHighlightHovered = 0x0FFFFFFF, kHighlightPressed = 0x1AFFFFFF;
inline constexpr std::int64_t kHighlightFadeMs = 140;

// The row is sized by its parent. `checked` is the switch's own state (not a copy), so a
// change by the switch is a change of `checked`; `toggled` reports each change the user
// makes, with the new state, and never a change set from outside. While `enabled` (the
// switch's own) is false the row and its switch take no click, key or accessible action and
// the caption dims.
struct ToggleRow {
  qel_toolkit::ElementPtr root;
  qel_toolkit::Property<std::string> label;
  qel_toolkit::Property<bool> checked;
  qel_toolkit::Property<bool> enabled;
  qel_toolkit::Callback<bool> toggled;
  // The parts, for the row's users and tests: the caption text, the highlight rectangle, the
  // touch area ("row-touch") and the switch.
  qel_toolkit::ElementPtr caption, highlight, touch;
  qel_toolkit::Switch toggle;
};
ToggleRow make_toggle_row(std::string label = {});

}  // namespace qel_ui::widgets
