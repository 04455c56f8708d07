#pragma once

// The box layout solver along one axis: what each item asks for (minimum, preferred, maximum,
// stretch) becomes a position and a size, and a box's own constraints follow from its items.
//
// the one-axis solver (`solve_axis`, `along`, `across`, `place_across`; spare length goes by
// stretch, and under stretch alignment to all items alike when none stretches) and `LayoutInfo`;
// `layout_info` and `height_for_width` ask an element.

#include <limits>
#include <span>
#include <vector>

namespace qel_toolkit {

inline constexpr float kUnbounded = std::numeric_limits<float>::infinity();

struct LayoutInfo {
  float min = 0;
  float preferred = 0;
  float max = kUnbounded;
  float stretch = 1;
  friend bool operator==(const LayoutInfo&, const LayoutInfo&) = default;
};

// How a box places its items along its axis when they do not fill it.
enum class Alignment { Stretch, Start, Center, End, SpaceBetween, SpaceAround };

struct Segment {
  float position = 0;
  float size = 0;
  friend bool operator==(const Segment&, const Segment&) = default;
};

// Sizes start at the preferred size (kept within minimum and maximum). Spare room goes to the
// items with stretch, in proportion to it, up to their maxima; then to the alignment. A
// shortfall is taken from the items with stretch, in proportion, down to their minima, then
// from every item that can still shrink, evenly; items never go below their minima (the box
// then overflows at its end).
std::vector<Segment> solve_axis(std::span<const LayoutInfo> items, float start, float length,
                                float spacing, Alignment alignment);
// The same into `segments`, one for each item (a layout pass's kept blocks, not a new list):
// items past the segments' count are left out.
void solve_axis(std::span<const LayoutInfo> items, float start, float length, float spacing,
                Alignment alignment, std::span<Segment> segments);

// A box's constraints along its own axis: sums of its items' plus spacing and padding; its
// stretch is the largest of its items'.
LayoutInfo along(std::span<const LayoutInfo> items, float spacing, float padding);
// A box's constraints across its axis: the largest minimum and preferred size, the smallest
// maximum (never below the minimum), plus padding; its stretch is the smallest of its items'.
LayoutInfo across(std::span<const LayoutInfo> items, float padding);

// An item's size and position across a box: as long as the box allows; when its maximum is
// smaller, placed by the alignment (Start or End; every other alignment centres it).
Segment place_across(const LayoutInfo& item, float start, float length,
                     Alignment alignment = Alignment::Center);

}  // namespace qel_toolkit
