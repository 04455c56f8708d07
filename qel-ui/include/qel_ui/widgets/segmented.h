#pragma once

// The panel's choice among a few exclusive options: a rounded track with one segment per
// option side by side, the selected one raised by a lighter fill, a heavier label and a drop
// shadow. Left and Right step the selection while the track has the focus.
//
// `make_segmented` gives a `Segmented`: a #33000000 track (its border the accent
// while it has the focus) with one segment per entry of `options`, each at least 52 wide (its
// label's widths plus 20) at ease and, squeezed below that, its insets giving way down to its
// label's longest word, spaced 2 inside a 3-pixel margin; the selected one fades to #26FFFFFF over
// 140 ms and jumps to a 600-weight label and a 1-down, 4-blur shadow. `pick` takes only an index in
// range that is not already selected and then reports it; Left and Right step it, always consumed.
// The focus area lies behind the segments, so a click on one leaves the focus where it is and a
// press on the margin takes it.

#include <cstdint>
#include <string>
#include <vector>

#include "qel_toolkit/element.h"
#include "qel_toolkit/model.h"

namespace qel_ui::widgets {

inline constexpr float kSegmentedPadding = 3, kSegmentedSpacing = 2;
inline constexpr float kSegmentedMinHeight = 32;
inline constexpr float kSegmentMinWidth = 52;
inline constexpr float kSegmentLabelInsetX = 10, kSegmentLabelInsetY = 5;
inline constexpr float kSegmentedTrackRadius = 8, kSegmentRadius = 6;
inline constexpr float kSegmentLabelSize = 12.5f;
inline constexpr std::uint32_t kSegmentedTrackFill = 0x33000000, kSegmentedTrackBorder = 0x17FFFFFF;
inline constexpr std::uint32_t kSegmentSelected = 0x26FFFFFF, kSegmentSelectedHovered = 0x2EFFFFFF;
inline constexpr std::uint32_t kSegmentPressed = 0x1AFFFFFF, kSegmentHovered = 0x0FFFFFFF;
inline constexpr std::uint32_t kSegmentShadow = 0x59000000;
inline constexpr std::uint32_t kSegmentLabelBright = 0xEBFFFFFF, kSegmentLabelDim = 0xA8FFFFFF;
inline constexpr std::int64_t kSegmentFadeMs = 140;

// The card sets its box. `current_index` may hold any int: outside the options nothing shows
// selected. `pick` selects an option in range that is not already selected, then reports it
// through `changed`; a change of `current_index` from outside reports nothing.
struct Segmented {
  qel_toolkit::ElementPtr root;   // a group holding the focus area and the segments
  qel_toolkit::ElementPtr focus;  // the focus area behind the segments, id "root"
  qel_toolkit::Property<qel_toolkit::ModelPtr<std::string>> options;
  qel_toolkit::Property<int> current_index{0};
  qel_toolkit::Callback<int> changed;
  qel_toolkit::Callback<int> pick;  // call it; it is the widget's own
  // The parts, for tests: the track rectangle and the row of segments (a horizontal box,
  // each segment a group of shadow, fill rectangle, label box and "touch" area).
  qel_toolkit::ElementPtr track, row;
};
Segmented make_segmented(std::vector<std::string> options = {});

}  // namespace qel_ui::widgets
